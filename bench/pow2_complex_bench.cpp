// One-dimensional complex powers of two from 64 to 16384 points through the
// descriptor interface (general creator, one transform, forward), in place
// and out of place, both precisions, against FFTW 3 on the same data. These
// lengths run the in-cache core of the 256-bit builds (and the straight-line
// kernels below it); run with NXR_DEBUG_CPU_TYPE=4 or 5 to pick the build.
// The last lines are one table of both precisions and placements.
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
class Pow2Forward {
 public:
  Pow2Forward(int n, bool in_place) : in_place_(in_place), rival_({n}, 1, FFTW_FORWARD, in_place), n_(n) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    long status = DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 1L, long(n));
    if (status == 0 && !in_place)
      status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    if (in_place) {
      // Both sides transform their own array over and over, so the values
      // grow to infinities and NaNs, which cost the vector units nothing
      // extra (only subnormals would); both sides see the same values.
      mine_.assign(rival_.input(), rival_.input() + n);
    } else {
      mine_.resize(std::size_t(n));
    }
  }
  ~Pow2Forward() { DftiFreeDescriptor(&handle_); }
  Pow2Forward(const Pow2Forward&) = delete;
  Pow2Forward& operator=(const Pow2Forward&) = delete;

  void ours() {
    if (in_place_)
      DftiComputeForward(handle_, mine_.data());
    else
      DftiComputeForward(handle_, rival_.input(), mine_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)); }

 private:
  bool in_place_;
  FftwComplex<T> rival_;
  int n_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<T>> mine_;
};

const std::vector<int>& lengths() {
  static const std::vector<int> table = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  return table;
}

std::string name(char precision, bool in_place, int n) {
  return std::string(1, precision) + (in_place ? "_fwd_ip_" : "_fwd_oop_") + std::to_string(n);
}

void register_all() {
  for (bool in_place : {false, true})
    for (int n : lengths()) {
      nxr::bench::register_pair<Pow2Forward<double>>(name('z', in_place, n), n, in_place);
      nxr::bench::register_pair<Pow2Forward<float>>(name('c', in_place, n), n, in_place);
    }
}

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\n%-7s | %-9s %-9s | %-9s %-9s\n", "n", "z oop", "z ip", "c oop", "c ip");
  for (int n : lengths()) {
    std::printf("%-7d", n);
    for (char precision : {'z', 'c'}) {
      std::printf(" |");
      for (bool in_place : {false, true}) {
        const auto found = times.find(name(precision, in_place, n));
        if (found == times.end())
          std::printf(" %-9s", "-");
        else
          std::printf(" %-9.3f", found->second.ratio);
      }
    }
    std::printf("\n");
  }
  std::printf("ratio = our time / FFTW 3 time (FFTW_MEASURE, one thread), forward, one transform\n");
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
