// Large one-dimensional complex transforms through the descriptor interface
// (create, configure, commit once; DftiComputeForward timed) against FFTW 3
// on the same data, out of place, in the processor's own build. With
// workspace avoided every length here runs the four-step decomposition;
// with workspace allowed the lengths within the limits of the transform spec objects run a transform spec object,
// so the pair shows what the decomposition costs or saves.
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

namespace {

using nxr::bench::FftwComplex;

template <class T>
class LargeForward {
 public:
  LargeForward(int length, int workspace)
      : rival_({length}, 1, FFTW_FORWARD), length_(length) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    long status = DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 1L, long(length));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_WORKSPACE, workspace);
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0)
      throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    output_.resize(rival_.elements());
  }
  ~LargeForward() { DftiFreeDescriptor(&handle_); }
  LargeForward(const LargeForward&) = delete;
  LargeForward& operator=(const LargeForward&) = delete;

  void ours() { DftiComputeForward(handle_, rival_.input(), output_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(length_)); }

 private:
  FftwComplex<T> rival_;
  int length_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<T>> output_;
};

void register_all() {
  // Powers of two from 2^20 to 2^24, a power of three, and composites of
  // one and five million points.
  const int lengths[] = {1 << 20, 1 << 21, 1 << 22, 1 << 24, 1594323, 1000000, 5000000};
  for (const int n : lengths) {
    for (const auto& [workspace, tag] :
         {std::pair{int(DFTI_VAL_AVOID), "avoid"}, std::pair{int(DFTI_VAL_ALLOW), "allow"}}) {
      const std::string suffix = std::to_string(n) + "_" + tag;
      nxr::bench::register_pair<LargeForward<double>>("z_fwd_" + suffix, n, workspace);
      nxr::bench::register_pair<LargeForward<float>>("c_fwd_" + suffix, n, workspace);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
