// Short power-of-two transforms through the descriptor interface (create,
// configure, commit once; the compute call timed) against FFTW 3 on the
// same data: one-dimensional complex transforms of 2 to 128 points (double)
// and 2 to 64 (single), forward and backward, and real transforms of 2 to 64
// points (conjugate-even storage CCE), forward and backward, one transform,
// out of place. These are the lengths the 128-bit builds (def, sv, sv3) run
// as one straight-line kernel or codelet call: run them in a forced build
// (NXR_DEBUG_CPU_TYPE) against the SSE2-only FFTW 3 (a bench build made with
// NXR_BENCH_FFTW_PREFIX=$HOME/.cache/fftw-sse2).
#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "bench/real_1d_case.h"
#include "nxr_dfti.h"

namespace {

using nxr::bench::FftwComplex;

void require(long status, const char* what) {
  if (status != 0) throw std::runtime_error(std::string(what) + ": status " + std::to_string(status));
}

template <class T>
class Complex1d {
 public:
  Complex1d(int n, bool forward) : forward_(forward), rival_({n}, 1, forward ? FFTW_FORWARD : FFTW_BACKWARD), n_(n) {
    require(sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_COMPLEX, long(n))
                           : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_COMPLEX, long(n)),
            "create");
    require(DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), "placement");
    require(DftiCommitDescriptor(handle_), "commit");
    output_.resize(rival_.elements());
  }
  ~Complex1d() { DftiFreeDescriptor(&handle_); }
  Complex1d(const Complex1d&) = delete;
  Complex1d& operator=(const Complex1d&) = delete;

  void ours() {
    if (forward_)
      DftiComputeForward(handle_, rival_.input(), output_.data());
    else
      DftiComputeBackward(handle_, rival_.input(), output_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  bool forward_;
  FftwComplex<T> rival_;
  int n_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<T>> output_;
};

void register_all() {
  for (const bool forward : {true, false}) {
    const std::string direction = forward ? "fwd" : "bwd";
    for (int n = 2; n <= 128; n *= 2)
      nxr::bench::register_pair<Complex1d<double>>("complex_double_" + direction + "/" + std::to_string(n),
                                                   n, forward);
    for (int n = 2; n <= 64; n *= 2)
      nxr::bench::register_pair<Complex1d<float>>("complex_single_" + direction + "/" + std::to_string(n),
                                                  n, forward);
    for (int n = 2; n <= 64; n *= 2)
      nxr::bench::register_pair<nxr::bench::RealOneDim<double>>("real_double_" + direction + "/" + std::to_string(n), n,
                                                forward);
    for (int n = 2; n <= 64; n *= 2)
      nxr::bench::register_pair<nxr::bench::RealOneDim<float>>("real_single_" + direction + "/" + std::to_string(n), n,
                                               forward);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
