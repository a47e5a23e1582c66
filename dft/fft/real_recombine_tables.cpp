// Twiddle tables of the real-FFT recombination, forward and inverse.
//
// One-level tables (single up to order 18, double up to order 16) hold one
// entry per k = 1 .. N/4: forward (0.5 cos, 0.5 - 0.5 sin), so that one
// complex product per pair suffices, and inverse (cos, -sin). Above those
// orders both tables are the same two-level table, fine entries W^r for
// r = 1 .. F and coarse entries W^(F q), whose product gives W^(F q + r):
// the table then stays at 8 KiB plus N/(4F) entries instead of N/4.
//
// Single-precision entries are (p0, p1) pairs stored in swapped pairs of
// entries (k = 2, 1, 4, 3, ...); double-precision entries come in blocks of
// two, (p0(k), p0(k+1), p1(k), p1(k+1)). The recombination reads them in
// that order.
#include <cmath>

#include "dft/fft/fft.h"
#include "dft/fft/real_recombine_tables.h"
#include "dft/fft/sine_folding.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace {

struct Entry {
  double p0, p1;
};

template <class T>
void write_pair_block(T* out, std::int64_t t, Entry first, Entry second) {
  if constexpr (sizeof(T) == 4) {
    // Position 2t holds entry k = 2t + 2, position 2t + 1 entry k = 2t + 1.
    out[4 * t + 0] = static_cast<T>(second.p0);
    out[4 * t + 1] = static_cast<T>(second.p1);
    out[4 * t + 2] = static_cast<T>(first.p0);
    out[4 * t + 3] = static_cast<T>(first.p1);
  } else {
    out[4 * t + 0] = first.p0;
    out[4 * t + 1] = second.p0;
    out[4 * t + 2] = first.p1;
    out[4 * t + 3] = second.p1;
  }
}

// Entries W^k = (cos, -sin) of angle 2 pi k / N, k = 1 .. count, then (two-
// level form) the coarse entries W^(fine q), q = 0 .. coarse - 1.
template <class T>
T* write_roots(T* out, const T* base_table, int base_order, int order, std::int64_t count) {
  const std::int64_t quarter = std::int64_t{1} << (base_order - 2);
  const std::int64_t stride = std::int64_t{1} << (base_order - order);
  auto root = [&](std::int64_t k) {
    return Entry{static_cast<double>(base_table[quarter - stride * k]),
                 -static_cast<double>(base_table[stride * k])};
  };
  for (std::int64_t t = 0; t < count / 2; ++t) write_pair_block(out, t, root(2 * t + 1), root(2 * t + 2));
  return out + 2 * count;
}

template <class T, bool Forward>
void* build_table(int order, const T* base_table, int base_order, void* destination) {
  T* out = static_cast<T*>(destination);
  const std::int64_t count = std::int64_t{1} << order;
  if (!two_level_recombination<T>(order)) {
    const std::int64_t quarter = std::int64_t{1} << (base_order - 2);
    const std::int64_t stride = std::int64_t{1} << (base_order - order);
    auto entry = [&](std::int64_t k) {
      const T cosine = base_table[quarter - stride * k];
      const T sine = base_table[stride * k];
      if (!Forward) return Entry{static_cast<double>(cosine), -static_cast<double>(sine)};
      // 0.5 times a table value is exact; 0.5 - 0.5 sin is one fused
      // operation in double, rounded once to the element type.
      return Entry{0.5 * static_cast<double>(cosine),
                   std::fma(-0.5, static_cast<double>(sine), 0.5)};
    };
    for (std::int64_t t = 0; t < count / 8; ++t) write_pair_block(out, t, entry(2 * t + 1), entry(2 * t + 2));
    return align64(out + 2 * (count / 4));
  }
  const std::int64_t fine = recombination_fine_count<T>();
  const std::int64_t quarter = std::int64_t{1} << (base_order - 2);
  const std::int64_t stride = std::int64_t{1} << (base_order - order);
  T* coarse = write_roots(out, base_table, base_order, order, fine);
  for (std::int64_t q = 0; q < count / (4 * fine); ++q) {
    coarse[2 * q] = base_table[quarter - stride * fine * q];
    coarse[2 * q + 1] = -base_table[stride * fine * q];
  }
  return align64(coarse + 2 * (count / (4 * fine)));
}

}  // namespace
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft;

extern "C" {

void* NXR_DFT(kvqs_initTabTwdRealRec_32f)(int order, const float* base_table, int base_order,
                                          void* destination) {
  return build_table<float, true>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwdRealRec_64f)(int order, const double* base_table, int base_order,
                                          void* destination) {
  return build_table<double, true>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwdCcsRec_32f)(int order, const float* base_table, int base_order,
                                         void* destination) {
  return build_table<float, false>(order, base_table, base_order, destination);
}
void* NXR_DFT(kvqs_initTabTwdCcsRec_64f)(int order, const double* base_table, int base_order,
                                         void* destination) {
  return build_table<double, false>(order, base_table, base_order, destination);
}

}  // extern "C"
