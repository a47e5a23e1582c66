// Real transforms through the descriptor interface (create, configure,
// commit once; the compute call timed) against FFTW 3's r2c and c2r on the
// same data: one-dimensional powers of two and composites, two and three
// dimensions (tiny squares and cubes among them), batches, and short
// transforms interleaved element by element, conjugate-even storage CCE,
// out of place, forward and backward, double and single, in the processor's
// own build.
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench_common.h"
#include "bench/real_1d_case.h"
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

// FFTW 3 on H real transforms interleaved element by element: element k
// of transform t at k H + t (distance 1), on both sides.
template <class T> struct InterleavedPlan;
template <> struct InterleavedPlan<double> {
  static fftw_plan make(int rank, const int* n, int h, double* reals, fftw_complex* halves,
                        bool forward) {
    return forward ? fftw_plan_many_dft_r2c(rank, n, h, reals, nullptr, h, 1, halves, nullptr, h, 1,
                                            FFTW_MEASURE)
                   : fftw_plan_many_dft_c2r(rank, n, h, halves, nullptr, h, 1, reals, nullptr, h, 1,
                                            FFTW_MEASURE);
  }
  static void execute(fftw_plan plan) { fftw_execute(plan); }
  static void destroy(fftw_plan plan) { fftw_destroy_plan(plan); }
};
template <> struct InterleavedPlan<float> {
  static fftwf_plan make(int rank, const int* n, int h, float* reals, fftwf_complex* halves,
                         bool forward) {
    return forward ? fftwf_plan_many_dft_r2c(rank, n, h, reals, nullptr, h, 1, halves, nullptr, h, 1,
                                             FFTW_MEASURE)
                   : fftwf_plan_many_dft_c2r(rank, n, h, halves, nullptr, h, 1, reals, nullptr, h, 1,
                                             FFTW_MEASURE);
  }
  static void execute(fftwf_plan plan) { fftwf_execute(plan); }
  static void destroy(fftwf_plan plan) { fftwf_destroy_plan(plan); }
};

// The interleaved batch through the descriptor interface: strides H on
// both sides, distances 1.
template <class T>
class InterleavedReal {
 public:
  InterleavedReal(std::vector<int> lengths, int howmany, bool forward)
      : forward_(forward), howmany_(howmany), points_(nxr::bench::product(lengths)) {
    std::vector<int> halves = lengths;
    halves.back() = lengths.back() / 2 + 1;
    const std::size_t real_count = points_ * std::size_t(howmany);
    const std::size_t half_count = nxr::bench::product(halves) * std::size_t(howmany);
    using Complex = std::conditional_t<sizeof(T) == 8, fftw_complex, fftwf_complex>;
    rival_reals_ = static_cast<T*>(nxr::bench::Fftw<T>::allocate(real_count * sizeof(T)));
    rival_halves_ = static_cast<std::complex<T>*>(
        nxr::bench::Fftw<T>::allocate(half_count * sizeof(std::complex<T>)));
    plan_ = InterleavedPlan<T>::make(int(lengths.size()), lengths.data(), howmany, rival_reals_,
                                     reinterpret_cast<Complex*>(rival_halves_), forward);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the interleaved batch");
    nxr::bench::fill_data(rival_reals_, real_count);
    nxr::bench::fill_data(reinterpret_cast<T*>(rival_halves_), 2 * half_count, 2);
    reals_.assign(rival_reals_, rival_reals_ + real_count);
    halves_.assign(rival_halves_, rival_halves_ + half_count);
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    std::vector<long> sizes(lengths.begin(), lengths.end());
    std::vector<long> half_sizes(halves.begin(), halves.end());
    std::vector<long> real_strides = dense_strides(sizes), half_strides = dense_strides(half_sizes);
    for (std::size_t k = 1; k < real_strides.size(); ++k) {
      real_strides[k] *= howmany;
      half_strides[k] *= howmany;
    }
    const long dimension = long(sizes.size());
    // One dimension through the one-dimensional creator: its list holds the
    // interleaved-batch record.
    long status = dimension > 1 ? DftiCreateDescriptor(&handle_, precision, DFTI_VAL_REAL, dimension,
                                                       sizes.data())
                  : precision == DFTI_VAL_DOUBLE
                      ? DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_REAL, sizes[0])
                      : DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_REAL, sizes[0]);
    auto set = [&](long result) {
      if (status == 0) status = result;
    };
    set(DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)));
    set(DftiSetValue(handle_, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
    set(DftiSetValue(handle_, DFTI_CFG_INPUT_STRIDES,
                     forward ? real_strides.data() : half_strides.data()));
    set(DftiSetValue(handle_, DFTI_CFG_OUTPUT_STRIDES,
                     forward ? half_strides.data() : real_strides.data()));
    set(DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany)));
    set(DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, 1L));
    set(DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, 1L));
    set(DftiCommitDescriptor(handle_));
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
  }
  ~InterleavedReal() {
    DftiFreeDescriptor(&handle_);
    InterleavedPlan<T>::destroy(plan_);
    nxr::bench::Fftw<T>::release(rival_reals_);
    nxr::bench::Fftw<T>::release(rival_halves_);
  }
  InterleavedReal(const InterleavedReal&) = delete;
  InterleavedReal& operator=(const InterleavedReal&) = delete;

  void ours() {
    if (forward_)
      DftiComputeForward(handle_, reals_.data(), halves_.data());
    else
      DftiComputeBackward(handle_, halves_.data(), reals_.data());
  }
  void fftw() { InterleavedPlan<T>::execute(plan_); }
  double flops() const { return nxr::bench::complex_flops(double(points_)) * howmany_ / 2; }

 private:
  bool forward_;
  int howmany_;
  std::size_t points_;
  T* rival_reals_ = nullptr;
  std::complex<T>* rival_halves_ = nullptr;
  decltype(InterleavedPlan<T>::make(0, nullptr, 0, nullptr, nullptr, true)) plan_;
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
  // Tiny squares and cubes, alone and in batches (the 32-point cube alone is
  // in the table above; its batch is kept to 100 transforms).
  const std::vector<std::pair<std::vector<int>, int>> tiny = {
      {{4, 4}, 1},        {{8, 8}, 1},           {{12, 12}, 1},         {{16, 16}, 1},
      {{32, 32}, 1},      {{4, 4}, 1000},        {{8, 8}, 1000},        {{12, 12}, 1000},
      {{16, 16}, 1000},   {{32, 32}, 1000},      {{4, 4, 4}, 1},        {{8, 8, 8}, 1},
      {{12, 12, 12}, 1},  {{16, 16, 16}, 1},     {{4, 4, 4}, 1000},
      {{8, 8, 8}, 1000},  {{12, 12, 12}, 1000},  {{16, 16, 16}, 1000},  {{32, 32, 32}, 100},
  };
  for (const bool forward : {true, false})
    for (const auto& [lengths, howmany] : tiny)
      nxr::bench::register_pair<DescriptorReal<T>>(
          std::string(prefix) + (forward ? "_fwd_" : "_bwd_") + shape(lengths, howmany), lengths,
          howmany, forward);
  // Short transforms interleaved element by element (distance 1).
  const std::vector<std::vector<int>> interleaved = {{16}, {64}, {100}, {256}, {512}, {16, 16}, {64, 64}};
  for (const bool forward : {true, false})
    for (const int howmany : {64, 1024})
      for (const auto& lengths : interleaved)
        nxr::bench::register_pair<InterleavedReal<T>>(
            std::string(prefix) + (forward ? "_fwd_" : "_bwd_") + shape(lengths, 1) +
                "_interleaved" + std::to_string(howmany),
            lengths, howmany, forward);
}

// ---- Two- and three-dimensional real transforms -------------------------------
// The multi-dimensional real backends' shapes: squares alone and in batches,
// cubes, each once more under names of their own so that the group reads
// whole.
template <class T> void register_multi_dim(const char* prefix) {
  const std::vector<std::pair<std::vector<int>, int>> shapes = {
      {{64, 64}, 1},    {{100, 100}, 1}, {{256, 256}, 1}, {{512, 512}, 1},
      {{64, 64}, 16},   {{100, 100}, 8}, {{256, 256}, 4},
      {{32, 32, 32}, 1}, {{64, 64, 64}, 1}, {{128, 128, 128}, 1},
  };
  for (const bool forward : {true, false})
    for (const auto& [lengths, howmany] : shapes)
      nxr::bench::register_pair<DescriptorReal<T>>(
          std::string(prefix) + (forward ? "_md_fwd_" : "_md_bwd_") + shape(lengths, howmany), lengths,
          howmany, forward);
}

}  // namespace

// Composite lengths of the prime-factor engines (the 512-bit builds' own
// among them), both precisions; the short ones, where the recombination
// pass and the call's fixed cost weigh most, in both directions.
void register_prime_factor_lengths() {
  for (const bool forward : {true, false})
    for (const int n : {60, 100, 360, 10000, 100000}) {
      if (!forward && n > 360) continue;
      const std::string name = std::string(forward ? "_fwd_" : "_bwd_") + shape({n}, 1);
      nxr::bench::register_pair<DescriptorReal<double>>("d" + name, std::vector<int>{n}, 1, forward);
      nxr::bench::register_pair<DescriptorReal<float>>("s" + name, std::vector<int>{n}, 1, forward);
    }
}

// Odd lengths, whose real transforms run the prime-factor engine's real
// stages (radix-3 and radix-5 levels, leaves 3, 5, 7 and 11), both
// directions and precisions: "<d|s>_<fwd|bwd>_odd_<n>".
void register_odd_real_lengths() {
  for (const bool forward : {true, false})
    for (const int n : {15, 99, 225, 3375, 10125, 99225}) {
      const std::string name = std::string(forward ? "_fwd_odd_" : "_bwd_odd_") + std::to_string(n);
      nxr::bench::register_pair<DescriptorReal<double>>("d" + name, std::vector<int>{n}, 1, forward);
      nxr::bench::register_pair<DescriptorReal<float>>("s" + name, std::vector<int>{n}, 1, forward);
    }
}

int main(int argc, char** argv) {
  register_precision<double>("d");
  register_precision<float>("s");
  register_multi_dim<double>("d");
  register_multi_dim<float>("s");
  register_prime_factor_lengths();
  register_odd_real_lengths();
  return nxr::bench::run(argc, argv);
}

// ---- Long one-dimensional real transforms (AVX-512 backends) --------------------
// One transform on a descriptor of the one-dimensional kind (the general
// creator gives one length the multi-dimensional lists), where the
// even-length backend of the AVX-512 builds stands first:
// "<d|s>_<fwd|bwd>_1d_long_<n>".
namespace {

const bool long_real_registered = [] {
  for (const bool forward : {true, false})
    for (const int n : {8192, 100000, 1 << 20}) {
      const std::string name = std::string(forward ? "_fwd_" : "_bwd_") + "1d_long_" + std::to_string(n);
      nxr::bench::register_pair<nxr::bench::RealOneDim<double>>("d" + name, n, forward);
      nxr::bench::register_pair<nxr::bench::RealOneDim<float>>("s" + name, n, forward);
    }
  return true;
}();

}  // namespace
