// Perm <-> Pack change of a real spectrum of N values (avx512 build only).
// Perm holds Re X[0], Re X[N/2], then the pairs of X[1] .. X[N/2 - 1]; Pack
// holds Re X[0], the pairs, then Re X[N/2]. Each change rotates slots
// 1 .. N-1 by one place: one masked move for the (N - 2) mod L elements
// that do not fill a 512-bit register, then whole registers, each loaded
// completely before it is stored so that the one-place shift stays correct
// in place. Masked moves touch nothing outside the array; the single
// elements move through the contract's scalar forms, since the caller's
// array may start at any byte.
#include "dft/fft/fft.h"

#include "common/simd.h"

#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

namespace {

// Perm -> Pack: data[j] = data[j + 1] for j = 1 .. N - 2, ascending.
template <class T, class Move>
void rotate_down(T* data, int count, int lanes, const Move& move) {
  const T saved = NXR_BUILD_NS::simd::load<T>(data + 1);
  const int moved = count - 2;
  const int partial = moved % lanes;
  if (partial) move(data + 2, data + 1, static_cast<unsigned>((1u << partial) - 1));
  for (int j = 1 + partial; j < count - 1; j += lanes) move(data + j + 1, data + j, ~0u);
  NXR_BUILD_NS::simd::store(data + count - 1, saved);
}

// Pack -> Perm: destination[j] = source[j - 1] for j = N - 1 .. 2,
// descending, so that source and destination may be one array.
template <class T, class Move>
void rotate_up(const T* source, T* destination, int count, int lanes, const Move& move) {
  NXR_BUILD_NS::simd::store(destination, NXR_BUILD_NS::simd::load<T>(source));
  if (count == 1) return;
  const T saved = NXR_BUILD_NS::simd::load<T>(source + count - 1);
  const int moved = count - 2;
  const int partial = moved % lanes;
  if (partial)
    move(source + count - partial - 1, destination + count - partial,
         static_cast<unsigned>((1u << partial) - 1));
  for (int j = count - partial - lanes; j >= 2; j -= lanes) move(source + j - 1, destination + j, ~0u);
  NXR_BUILD_NS::simd::store(destination + 1, saved);
}

void move_floats(const float* from, float* to, unsigned mask) {
  const __mmask16 lanes = static_cast<__mmask16>(mask);
  _mm512_mask_storeu_ps(to, lanes, _mm512_maskz_loadu_ps(lanes, from));
}
void move_doubles(const double* from, double* to, unsigned mask) {
  const __mmask8 lanes = static_cast<__mmask8>(mask);
  _mm512_mask_storeu_pd(to, lanes, _mm512_maskz_loadu_pd(lanes, from));
}

}  // namespace

extern "C" {

void NXR_DFT(kvqs_sPermToPack_32f)(float* data, int count) { rotate_down(data, count, 16, move_floats); }
void NXR_DFT(kvqs_sPermToPack_64f)(double* data, int count) { rotate_down(data, count, 8, move_doubles); }
void NXR_DFT(kvqs_sPackToPerm_32f)(const float* source, float* destination, int count) {
  rotate_up(source, destination, count, 16, move_floats);
}
void NXR_DFT(kvqs_sPackToPerm_64f)(const double* source, double* destination, int count) {
  rotate_up(source, destination, count, 8, move_doubles);
}

}  // extern "C"
