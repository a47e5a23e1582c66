// The column-batch first-pass codelets (double) of the build the library
// settled on (force one with NXR_DEBUG_CPU_TYPE) against FFTW 3 on the same
// batch: 1,024 interleaved transforms of one radix, element j of transform t
// at j*1024 + t (FFTW: stride 1024, distance 1), out of place, forward and
// backward. Ours calls the member once per lane group at the full count,
// writing the same layout as FFTW (out_stride 2048 reals), and, as the
// column-batch backend's first pass does, compact 64-byte rows (out_stride
// 8: the lane groups of 64 bytes of transforms one after the other, each
// N rows long); FFTW runs the same strided transform for both.
#include <complex>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "bench/bench_common.h"
#include "common/build_traits.h"
#include "service/service.h"

namespace {

constexpr int batch = 1024;
const int radices[] = {6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32, 64};
using Codelet = std::int64_t (*)(const double*, double*, std::int64_t, std::int64_t, std::int64_t);

const nxr::builds::row& settled() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return build;
  throw std::runtime_error("no build for processor code " + std::to_string(code));
}

Codelet member(int n, bool forward) {
  const std::string symbol = "nxr_dft_" + std::string(settled().tag) + "_coDFTColBatch_Compact_" +
                             (forward ? "Fwd" : "Bwd") + "_v_" + std::to_string(n) + "_d";
  auto found = reinterpret_cast<Codelet>(dlsym(RTLD_DEFAULT, symbol.c_str()));
  if (!found) throw std::runtime_error("no " + symbol);
  return found;
}

class Columns {
 public:
  Columns(int n, bool forward, bool rows)
      : n_(n), rows_(rows), output_(std::size_t(n) * batch),
        in_(static_cast<std::complex<double>*>(nxr::bench::Fftw<double>::allocate(sizeof(std::complex<double>) * n * batch))),
        out_(static_cast<std::complex<double>*>(nxr::bench::Fftw<double>::allocate(sizeof(std::complex<double>) * n * batch))) {
    plan_ = nxr::bench::Fftw<double>::complex_strided(1, &n_, batch, reinterpret_cast<fftw_complex*>(in_),
                                                      reinterpret_cast<fftw_complex*>(out_), batch, 1,
                                                      forward ? FFTW_FORWARD : FFTW_BACKWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<double*>(in_), 2 * std::size_t(n) * batch);
    lanes_ = settled().vector_bits / 128;
    member_ = member(n, forward);
  }
  ~Columns() {
    nxr::bench::Fftw<double>::destroy(plan_);
    nxr::bench::Fftw<double>::release(in_);
    nxr::bench::Fftw<double>::release(out_);
  }
  Columns(const Columns&) = delete;
  Columns& operator=(const Columns&) = delete;

  void ours() {
    const double* in = reinterpret_cast<const double*>(in_);
    double* out = reinterpret_cast<double*>(output_.data());
    if (rows_) {
      // Four double transforms fill a 64-byte row; a group of them takes N rows.
      for (int t = 0; t < batch; t += lanes_)
        member_(in + 2 * t, out + std::size_t(t / 4) * 8 * n_ + 2 * (t % 4), 2 * batch, 8, lanes_);
    } else {
      for (int t = 0; t < batch; t += lanes_) member_(in + 2 * t, out + 2 * t, 2 * batch, 2 * batch, lanes_);
    }
  }
  void fftw() { nxr::bench::Fftw<double>::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  bool rows_;
  std::vector<std::complex<double>> output_;
  std::complex<double>* in_;
  std::complex<double>* out_;
  fftw_plan plan_;
  int lanes_ = 1;
  Codelet member_ = nullptr;
};

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\nbuild %s, 1,024 transforms (stride 1024, distance 1), out of place: ratio ours/FFTW 3\n",
              std::string(settled().tag).c_str());
  std::printf("%4s | %9s %9s | %9s %9s  (ours into 64-byte rows)\n", "N", "forward", "backward", "forward",
              "backward");
  for (int n : radices) {
    std::printf("%4d |", n);
    for (const char* d : {"fwd_", "bwd_", "rows_fwd_", "rows_bwd_"}) {
      const auto found = times.find(std::string("colbatch_") + d + std::to_string(n));
      if (found == times.end()) std::printf(" %9s", "-");
      else std::printf(" %9.3f", found->second.ratio);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (settled().vector_bits < 256) {
    std::printf("build %s carries no column-batch codelets\n", std::string(settled().tag).c_str());
    return 0;
  }
  for (int n : radices) {
    for (bool rows : {false, true}) {
      const std::string prefix = rows ? "colbatch_rows_" : "colbatch_";
      nxr::bench::register_pair<Columns>(prefix + "fwd_" + std::to_string(n), n, true, rows);
      nxr::bench::register_pair<Columns>(prefix + "bwd_" + std::to_string(n), n, false, rows);
    }
  }
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
