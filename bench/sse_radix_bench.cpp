// Prime-factor lengths whose stages are radix 7, 11 and 13, through the
// descriptor interface (commit once; the compute call timed) against FFTW 3
// on the same data, out of place, one thread, FFTW_MEASURE: the interleaved
// lengths of the single and the double engine in both directions (the
// inverse runs its own stage variants), and forward split storage with an
// outermost factor of 11 or 13. Meant for the SSE builds, forced with
// NXR_DEBUG_CPU_TYPE=0 (def) or 3 (sv3) against the SSE2-only FFTW 3
// (-DNXR_BENCH_FFTW_PREFIX=~/.cache/fftw-sse2).
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

namespace {

using nxr::bench::Fftw;
using nxr::bench::FftwArray;
using nxr::bench::FftwComplex;

template <class T>
dfti_descriptor* commit(int n, bool split) {
  dfti_descriptor* handle = nullptr;
  const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  long status = DftiCreateDescriptor(&handle, precision, DFTI_VAL_COMPLEX, 1L, long(n));
  if (status == 0) status = DftiSetValue(handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
  if (status == 0 && split)
    status = DftiSetValue(handle, DFTI_CFG_COMPLEX_STORAGE, int(DFTI_VAL_REAL_REAL));
  if (status == 0) status = DftiCommitDescriptor(handle);
  if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
  return handle;
}

template <class T>
class Interleaved {
 public:
  Interleaved(int n, bool forward)
      : n_(n), forward_(forward), rival_({n}, 1, forward ? FFTW_FORWARD : FFTW_BACKWARD),
        output_(std::size_t(n)), handle_(commit<T>(n, false)) {}
  ~Interleaved() { DftiFreeDescriptor(&handle_); }
  Interleaved(const Interleaved&) = delete;
  Interleaved& operator=(const Interleaved&) = delete;
  void ours() {
    if (forward_)
      DftiComputeForward(handle_, rival_.input(), output_.data());
    else
      DftiComputeBackward(handle_, rival_.input(), output_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  bool forward_;
  FftwComplex<T> rival_;
  std::vector<std::complex<T>> output_;
  dfti_descriptor* handle_;
};

template <class T>
class Split {
 public:
  explicit Split(int n)
      : n_(n), re_in_(n_), im_in_(n_), re_fftw_(n_), im_fftw_(n_), re_out_(n_), im_out_(n_) {
    plan_ = Fftw<T>::split(n, 1, re_in_.data(), im_in_.data(), re_fftw_.data(), im_fftw_.data());
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the split transform");
    nxr::bench::fill_data(re_in_.data(), n_, 1);
    nxr::bench::fill_data(im_in_.data(), n_, 2);
    handle_ = commit<T>(n, true);
  }
  ~Split() {
    DftiFreeDescriptor(&handle_);
    Fftw<T>::destroy(plan_);
  }
  Split(const Split&) = delete;
  Split& operator=(const Split&) = delete;
  void ours() {
    DftiComputeForward(handle_, re_in_.data(), im_in_.data(), re_out_.data(), im_out_.data());
  }
  void fftw() { Fftw<T>::execute(plan_); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  std::size_t n_;
  FftwArray<T, T> re_in_, im_in_, re_fftw_, im_fftw_, re_out_, im_out_;
  typename Fftw<T>::Plan plan_ = nullptr;
  dfti_descriptor* handle_ = nullptr;
};

// Interleaved: 7 7 11, 8 7 11 (final conversion in the radix-11 stage),
// 7 7 7 11 and 8 7 7 11 (depth-first) in single precision; 4 7 11, 7 11 13,
// 2 7 11 13 and 4 7 11 13 in double. Split: outermost 11 or 13 over rests
// of every layout.
const int kSingle[] = {539, 616, 3773, 4312};
const int kDouble[] = {308, 1001, 2002, 4004};
const int kSplit[] = {44, 130, 165, 660, 728, 1001, 2548, 4004};

void register_all() {
  for (const bool forward : {true, false}) {
    const std::string direction = forward ? "fwd_" : "bwd_";
    for (int n : kSingle)
      nxr::bench::register_pair<Interleaved<float>>("c_" + direction + std::to_string(n), n, forward);
    for (int n : kDouble)
      nxr::bench::register_pair<Interleaved<double>>("z_" + direction + std::to_string(n), n, forward);
  }
  for (int n : kSplit) {
    nxr::bench::register_pair<Split<float>>("c_split_" + std::to_string(n), n);
    nxr::bench::register_pair<Split<double>>("z_split_" + std::to_string(n), n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
