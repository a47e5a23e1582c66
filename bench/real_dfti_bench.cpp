// Real transforms through the descriptor interface (create, configure,
// commit once; the compute call timed) against FFTW 3's r2c and c2r on the
// same data: one-dimensional powers of two and composites, two and three
// dimensions, and batches, conjugate-even storage CCE, out of place, forward
// and backward, double and single, in the processor's own build.
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

namespace {

using nxr::bench::FftwReal;

// Offset 0, then row-major strides of a dense array of `lengths`.
std::vector<long> dense_strides(const std::vector<long>& lengths) {
  std::vector<long> strides(lengths.size() + 1, 0);
  long stride = 1;
  for (std::size_t k = lengths.size(); k-- > 0;) {
    strides[k + 1] = stride;
    stride *= lengths[k];
  }
  return strides;
}

long product(const std::vector<long>& lengths) {
  long total = 1;
  for (const long length : lengths) total *= length;
  return total;
}

// A committed real descriptor for one direction: reals dense, halves dense
// (the last length n/2+1), transforms one after the other. 0 or the status.
long make_real(dfti_descriptor** handle, int precision, const std::vector<long>& lengths,
               int howmany, bool forward) {
  std::vector<long> halves = lengths;
  halves.back() = lengths.back() / 2 + 1;
  std::vector<long> real_strides = dense_strides(lengths), half_strides = dense_strides(halves);
  const long dimension = long(lengths.size());
  long status =
      dimension == 1
          ? DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, 1L, lengths[0])
          : DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, dimension, lengths.data());
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  if (status != 0) return status;
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)));
  set(DftiSetValue(*handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
  // The call's input is the real side forward, the halves backward.
  set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, forward ? real_strides.data() : half_strides.data()));
  set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, forward ? half_strides.data() : real_strides.data()));
  if (howmany > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)));
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, forward ? product(lengths) : product(halves)));
    set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE, forward ? product(halves) : product(lengths)));
  }
  set(DftiCommitDescriptor(*handle));
  return status;
}

template <class T>
class DescriptorReal {
 public:
  DescriptorReal(std::vector<int> lengths, int howmany, bool forward)
      : forward_(forward),
        howmany_(howmany),
        rival_(lengths, howmany, forward),
        points_(nxr::bench::product(lengths)) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    const long status =
        make_real(&handle_, precision, std::vector<long>(lengths.begin(), lengths.end()), howmany, forward);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    // Forward, our side reads FFTW's input. FFTW's c2r destroys its input, so
    // backward our side keeps its own copy of the same halves.
    reals_.resize(rival_.real_elements());
    halves_.assign(rival_.halves(), rival_.halves() + rival_.half_elements());
  }
  ~DescriptorReal() { DftiFreeDescriptor(&handle_); }
  DescriptorReal(const DescriptorReal&) = delete;
  DescriptorReal& operator=(const DescriptorReal&) = delete;

  void ours() {
    if (forward_)
      DftiComputeForward(handle_, rival_.reals(), halves_.data());
    else
      DftiComputeBackward(handle_, halves_.data(), reals_.data());
  }
  void fftw() { rival_.execute(); }
  // Half the nominal complex count, the usual convention for real data.
  double flops() const { return nxr::bench::complex_flops(double(points_)) * howmany_ / 2; }

 private:
  bool forward_;
  int howmany_;
  FftwReal<T> rival_;
  std::size_t points_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<T> reals_;
  std::vector<std::complex<T>> halves_;
};

std::string shape(const std::vector<int>& lengths, int howmany) {
  std::string text;
  for (std::size_t k = 0; k < lengths.size(); ++k)
    text += (k ? "x" : "") + std::to_string(lengths[k]);
  if (howmany > 1) text += "_batch" + std::to_string(howmany);
  return text;
}

template <class T> void register_precision(const char* prefix) {
  const std::vector<std::pair<std::vector<int>, int>> shapes = {
      {{64}, 1},        {{1000}, 1},     {{1024}, 1},       {{4096}, 1},
      {{65536}, 1},     {{64, 64}, 1},   {{100, 100}, 1},   {{256, 256}, 1},
      {{32, 32, 32}, 1}, {{1024}, 100},
      // Odd lengths (a real prime-factor plan of the full length) and even
      // ones (a complex plan of half the length) where the engine serves.
      {{135}, 1},       {{3375}, 1},     {{6000}, 1},
  };
  for (const bool forward : {true, false})
    for (const auto& [lengths, howmany] : shapes)
      nxr::bench::register_pair<DescriptorReal<T>>(
          std::string(prefix) + (forward ? "_fwd_" : "_bwd_") + shape(lengths, howmany), lengths,
          howmany, forward);
}

}  // namespace

int main(int argc, char** argv) {
  register_precision<double>("d");
  register_precision<float>("s");
  return nxr::bench::run(argc, argv);
}
