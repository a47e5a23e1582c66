// Harness self-check: FFTW 3 against a second, independently planned FFTW 3
// of the same transform. The ratio must come out near 1; a ratio far from 1
// means the harness is unfair to one side (data, alignment, order of runs),
// not that either side is faster.
#include "bench/bench_common.h"

namespace {

using nxr::bench::FftwComplex;
using nxr::bench::FftwReal;

template <class T> class ComplexSelfCheck {
 public:
  explicit ComplexSelfCheck(int n) : n_(n), ours_({n}, 1, FFTW_FORWARD), rival_({n}, 1, FFTW_FORWARD) {}
  void ours() { ours_.execute(); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(n_); }

 private:
  int n_;
  FftwComplex<T> ours_;
  FftwComplex<T> rival_;
};

template <class T> class RealSelfCheck {
 public:
  explicit RealSelfCheck(int n) : n_(n), ours_({n}, 1, true), rival_({n}, 1, true) {}
  void ours() { ours_.execute(); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(n_) / 2; }

 private:
  int n_;
  FftwReal<T> ours_;
  FftwReal<T> rival_;
};

}  // namespace

int main(int argc, char** argv) {
  for (int n : {64, 1024, 65536}) {
    nxr::bench::register_pair<ComplexSelfCheck<double>>("selfcheck c2c double n=" + std::to_string(n), n);
    nxr::bench::register_pair<ComplexSelfCheck<float>>("selfcheck c2c float n=" + std::to_string(n), n);
  }
  nxr::bench::register_pair<RealSelfCheck<double>>("selfcheck r2c double n=4096", 4096);
  return nxr::bench::run(argc, argv);
}
