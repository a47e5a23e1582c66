// Shared pieces of the power-of-two core tests: the per-build entry points
// looked up by name, the tables a spec would hold (base sine table, index
// bit-reversal table, core twiddle table), random inputs and the oracle
// spectra, cached per precision, order and direction.
#ifndef NXR_TESTS_FFT_CORE_SUPPORT_H
#define NXR_TESTS_FFT_CORE_SUPPORT_H

#include <complex>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dft/fft/untagged/fixed_sine_tables.h"
#include "kit/builds.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::fft {

template <class T>
constexpr const char* suffix() {
  return sizeof(T) == 4 ? "32f" : "64f";
}
template <class T>
constexpr const char* precision_name() {
  return sizeof(T) == 4 ? "single" : "double";
}

// Whether a build runs the 256-bit core (and its table layout).
inline bool wide_build(std::string_view tag) { return nxr::test::find_build(tag)->core_bits == 256; }

// Whether a build exports the 512-bit core (its kvqs_initTabTwd_L1 tables
// then have that core's layout, and the radix-4 core is internal).
inline bool has_512_core(std::string_view tag) {
  return nxr::test::find_build(tag)->vector_bits == 512;
}

// Orders of the Norm and plain forms the engine hands to each build's
// radix-4 core through its exported entries (none in the 512-bit builds).
template <class T>
std::pair<int, int> norm_orders(std::string_view tag) {
  if (has_512_core(tag)) return {1, 0};
  if (sizeof(T) == 4) return {6, wide_build(tag) ? 18 : 17};
  return {4, wide_build(tag) ? 17 : 16};
}
template <class T>
std::pair<int, int> plain_orders(std::string_view tag) {
  if (has_512_core(tag)) return {1, 0};
  if (sizeof(T) == 4) return {12, wide_build(tag) ? 18 : 17};
  return {11, wide_build(tag) ? 17 : 16};
}

template <class Function>
Function* entry(const Build& build, const std::string& name) {
  Function* function = build_symbol<Function>("dft", build.tag, name);
  EXPECT_NE(function, nullptr) << build_symbol_name("dft", build.tag, name) << " missing";
  return function;
}

// Index form of the bit-reversal table: entry k = 2 rev(k) over n - 2 bits,
// then a zero terminator.
inline std::vector<std::int32_t> bitrev_index_table(int order) {
  const std::int64_t quarter = std::int64_t{1} << (order - 2);
  std::vector<std::int32_t> table(quarter + 1, 0);
  for (std::int64_t k = 0; k < quarter; ++k) {
    std::int64_t reversed = 0;
    for (int b = 0; b < order - 2; ++b) reversed |= ((k >> b) & 1) << (order - 3 - b);
    table[k] = static_cast<std::int32_t>(2 * reversed);
  }
  return table;
}

inline std::int64_t reverse_index(std::int64_t value, int bits) {
  std::int64_t result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

// The tables of one order as a spec of this build would carry them.
template <class T>
struct CoreTables {
  std::vector<T> base;  // built base sine table (orders above 10)
  const T* base_table = nullptr;
  int base_order = 10;
  std::vector<std::int32_t> bitrev;
  GuardedBuffer<T> twiddles;  // 2N scalars reserved, as the transform spec reserves

  CoreTables(const Build& build, int order, int table_base_order = 0)
      : twiddles(std::size_t{2} << order, {Interior::zero}) {
    base_order = table_base_order ? table_base_order : (order > 10 ? order : 10);
    if (base_order > 10) {
      using BaseBuilder = void*(int, void*);
      base.resize((std::size_t{1} << (base_order - 2)) + 1 + 64);
      T* aligned = reinterpret_cast<T*>((reinterpret_cast<std::uintptr_t>(base.data()) + 63) & ~std::uintptr_t{63});
      entry<BaseBuilder>(build, std::string("kvqs_initTabTwdBase_") + suffix<T>())(base_order, aligned);
      base_table = aligned;
    } else {
      if constexpr (sizeof(T) == 4)
        base_table = nxr_dft_fft_fix_twiddle_table_32f;
      else
        base_table = nxr_dft_fft_fix_twiddle_table_64f;
    }
    bitrev = bitrev_index_table(order);
    using CoreBuilder = void*(int, const T*, int, void*);
    entry<CoreBuilder>(build, std::string("kvqs_initTabTwd_L1_") + suffix<T>())(order, base_table, base_order, twiddles.data());
  }
};

// Random input of 2^order values and its spectrum in long double, cached.
template <class T>
struct Spectrum {
  std::vector<std::complex<T>> input;
  std::vector<LongComplex> output;
};

template <class T>
const Spectrum<T>& spectrum(int order, int sign) {
  static std::map<std::pair<int, int>, Spectrum<T>> cache;
  auto found = cache.find({order, sign});
  if (found != cache.end()) return found->second;
  Spectrum<T>& result = cache[{order, sign}];
  Random random(static_cast<std::uint64_t>(order * 2 + (sign > 0)));
  result.input = random.complexes<T>(std::size_t{1} << order);
  if (order <= 8)
    result.output = naive_dft(result.input, sign);
  else
    result.output = fftwl_dft(result.input, {std::size_t{1} << order}, sign);
  return result;
}

}  // namespace nxr::test::fft

#endif
