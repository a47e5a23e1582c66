// Short double-complex transforms through the descriptor interface (create,
// configure, commit once; DftiComputeForward timed, out of place) against
// FFTW 3 on the same data: every length from 3 to 64, one transform. Each
// length is measured twice: as committed (a straight-line codelet where
// the length is not a power of two) and with the node's kernels put back to
// the adaptor over the primitive-layer spec, which is what such a length
// ran before it had codelets. The backward direction and in-place calls
// (DftiComputeBackward, one pointer; FFTW planned the same way) are timed
// as committed only, since the forward and inverse codelets and the two
// placements differ in their entry paths and in which fused forms they
// take. The last lines are the tables of both.
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "bench/bench_common.h"
#include "common/build_traits.h"
#include "dft/interface/descriptor.h"
#include "nxr_dfti.h"
#include "service/service.h"

namespace {

using nxr::bench::FftwComplex;

// The adaptor of the build the library settled on: the kernel a node held
// before the codelets.
node_kernel_fn adaptor(const char* name) {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all) {
    if (build.code != code) continue;
    const std::string symbol = "nxr_dft_" + std::string(build.tag) + "_" + name;
    if (void* found = dlsym(RTLD_DEFAULT, symbol.c_str()))
      return reinterpret_cast<node_kernel_fn>(found);
  }
  throw std::runtime_error(std::string("no adaptor ") + name);
}

template <bool before, bool forward = true, bool in_place = false>
class ShortForward {
 public:
  explicit ShortForward(int n)
      : rival_({n}, 1, forward ? FFTW_FORWARD : FFTW_BACKWARD, in_place), n_(n) {
    long status = DftiCreateDescriptor(&handle_, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 1L, long(n));
    if (status == 0)
      status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT,
                            int(in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE));
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0)
      throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    if (before) {
      handle_->kernel_z_forward = adaptor("xkvqs_fwd_64fc");
      handle_->kernel_z_backward = adaptor("xkvqs_inv_64fc");
    }
    if (!in_place) output_.resize(rival_.elements());
    data_.assign(rival_.input(), rival_.input() + rival_.elements());
  }
  ~ShortForward() { DftiFreeDescriptor(&handle_); }
  ShortForward(const ShortForward&) = delete;
  ShortForward& operator=(const ShortForward&) = delete;

  // In place, each side transforms its own copy of the data again and
  // again: the values grow alike on both sides.
  void ours() {
    if (in_place)
      forward ? DftiComputeForward(handle_, data_.data()) : DftiComputeBackward(handle_, data_.data());
    else if (forward)
      DftiComputeForward(handle_, rival_.input(), output_.data());
    else
      DftiComputeBackward(handle_, rival_.input(), output_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  FftwComplex<double> rival_;
  int n_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<double>> output_;
  std::vector<std::complex<double>> data_;
};

void register_all() {
  for (int n = 3; n <= 64; ++n) {
    nxr::bench::register_pair<ShortForward<false>>("z_fwd_" + std::to_string(n), n);
    nxr::bench::register_pair<ShortForward<true>>("z_fwd_adaptor_" + std::to_string(n), n);
    nxr::bench::register_pair<ShortForward<false, false>>("z_bwd_" + std::to_string(n), n);
    nxr::bench::register_pair<ShortForward<false, true, true>>("z_fwd_inplace_" + std::to_string(n), n);
    nxr::bench::register_pair<ShortForward<false, false, true>>("z_bwd_inplace_" + std::to_string(n), n);
  }
}

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\n%6s | %11s %11s %7s | %11s %11s %7s\n", "n", "now ns", "FFTW ns", "ratio",
              "before ns", "FFTW ns", "ratio");
  auto cell = [&](const std::string& name) {
    const auto found = times.find(name);
    if (found == times.end()) {
      std::printf(" | %11s %11s %7s", "-", "-", "-");
      return;
    }
    std::printf(" | %11.1f %11.1f %7.3f", found->second.ours_ns, found->second.fftw_ns,
                found->second.ratio);
  };
  for (int n = 3; n <= 64; ++n) {
    std::printf("%6d", n);
    cell("z_fwd_" + std::to_string(n));
    cell("z_fwd_adaptor_" + std::to_string(n));
    std::printf("\n");
  }
  std::printf(
      "ratio = our time / FFTW 3 time (FFTW_MEASURE, one thread), out of place, forward;\n"
      "before = the node's kernels put back to the adaptor over the DFT record\n");
  bool any = false;
  for (const char* kind : {"z_bwd_", "z_fwd_inplace_", "z_bwd_inplace_"})
    any = any || times.count(kind + std::to_string(3));
  if (!any) return;
  std::printf("\n%6s | %11s %11s %7s | %11s %11s %7s | %11s %11s %7s\n", "n", "bwd ns", "FFTW ns",
              "ratio", "fwd in ns", "FFTW ns", "ratio", "bwd in ns", "FFTW ns", "ratio");
  for (int n = 3; n <= 64; ++n) {
    std::printf("%6d", n);
    cell("z_bwd_" + std::to_string(n));
    cell("z_fwd_inplace_" + std::to_string(n));
    cell("z_bwd_inplace_" + std::to_string(n));
    std::printf("\n");
  }
  std::printf("ratio = our time / FFTW 3 time: backward out of place, forward and backward in place\n");
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
