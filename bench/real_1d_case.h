// One real transform of length n on a descriptor of the one-dimensional
// kind, out of place, spectrum in CCE, against FFTW's r2c or c2r of the same
// data. Forward, our side reads FFTW's input; backward, FFTW's c2r destroys
// its input, so our side keeps its own copy of the same halves.
#ifndef NXR_BENCH_REAL_1D_CASE_H
#define NXR_BENCH_REAL_1D_CASE_H

#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

namespace nxr::bench {

template <class T>
class RealOneDim {
 public:
  RealOneDim(int n, bool forward) : forward_(forward), n_(n), rival_({n}, 1, forward) {
    const long length = n;
    long status = sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_REAL, length)
                                 : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_REAL, length);
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0)
      status = DftiSetValue(handle_, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX));
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    reals_.resize(rival_.real_elements());
    halves_.assign(rival_.halves(), rival_.halves() + rival_.half_elements());
  }
  ~RealOneDim() { DftiFreeDescriptor(&handle_); }
  RealOneDim(const RealOneDim&) = delete;
  RealOneDim& operator=(const RealOneDim&) = delete;

  void ours() {
    if (forward_)
      DftiComputeForward(handle_, rival_.reals(), halves_.data());
    else
      DftiComputeBackward(handle_, halves_.data(), reals_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return complex_flops(double(n_)) / 2; }

 private:
  bool forward_;
  int n_;
  FftwReal<T> rival_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<T> reals_;
  std::vector<std::complex<T>> halves_;
};

}  // namespace nxr::bench

#endif
