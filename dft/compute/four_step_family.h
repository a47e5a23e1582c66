// What the double and single four-step families differ in, so that the
// setup, the passes and the kernels are written once: element type, the
// pitch rounding of work rows, the mirrored front of the twiddle table, the
// group of columns moved at once, and the layout, scaling, transposition
// and kernel slots each family uses. Internal to the folder.
#ifndef NXR_DFT_COMPUTE_FOUR_STEP_FAMILY_H
#define NXR_DFT_COMPUTE_FOUR_STEP_FAMILY_H

#include <complex>
#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/compute/four_step.h"
#include "dft/interface/build_interface.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"
#include "trans/trans.h"

namespace NXR_BUILD_NS::four_step {

// Builds with the AVX2 gathers take smaller groups: their gathers already
// move a whole 64-byte line per group row.
inline constexpr int64_t wide_build_factor = build::has("avx2") ? 1 : 2;

template <class Real>
struct family;

template <>
struct family<double> {
  using real = double;
  using element = std::complex<double>;
  using matrix_element = nxr_complex_double;
  // Row pitches are odd multiples of 4 elements (64 bytes), so that rows of
  // a matrix never map to the same cache sets.
  static constexpr int64_t pitch_quantum = 4;
  // w(m) is readable at arguments down to -table_front.
  static constexpr int64_t table_front = 4;
  static constexpr int64_t group = 4 * wide_build_factor;
  static constexpr auto gather = NXR_DFT(gather_z_z);
  static constexpr auto scatter = NXR_DFT(scatter_z_z);
  static constexpr auto scale_vector = NXR_DFT(dft_zdscal);
  static constexpr auto transpose_in_place = NXR_TRANS(nxr_zimatcopy);
  static constexpr auto create_inner = NXR_DFT(dfti_create_dc1d);
  static node_kernel_fn kernel(const dfti_descriptor* d, bool forward) {
    return forward ? d->kernel_z_forward : d->kernel_z_backward;
  }
  static double node_scale(const dfti_descriptor* d, bool forward) {
    return forward ? d->node_forward_scale : d->node_backward_scale;
  }
};

template <>
struct family<float> {
  using real = float;
  using element = std::complex<float>;
  using matrix_element = nxr_complex_float;
  static constexpr int64_t pitch_quantum = 8;
  static constexpr int64_t table_front = 8;
  static constexpr int64_t group = 8 * wide_build_factor;
  static constexpr auto gather = NXR_DFT(gather_c_c);
  static constexpr auto scatter = NXR_DFT(scatter_c_c);
  static constexpr auto scale_vector = NXR_DFT(dft_csscal);
  static constexpr auto transpose_in_place = NXR_TRANS(nxr_cimatcopy);
  static constexpr auto create_inner = NXR_DFT(dfti_create_sc1d);
  static node_kernel_fn kernel(const dfti_descriptor* d, bool forward) {
    return forward ? d->kernel_c_forward : d->kernel_c_backward;
  }
  static float node_scale(const dfti_descriptor* d, bool forward) {
    return forward ? d->node_forward_scale_f : d->node_backward_scale_f;
  }
};

// The smallest odd multiple of the quantum not below n.
template <class Real>
constexpr int64_t row_pitch(int64_t n) {
  constexpr int64_t q = family<Real>::pitch_quantum;
  return ((n + q - 1) & ~(q - 1)) | q;
}

// exp(-2 pi i j2 k1 / N), conjugated when sign is -1, from two entries of
// the quarter-square table: w(j2 + k1) conj(w(j2 - k1)). w is even, so the
// second entry is read at |j2 - k1|.
template <class Real>
inline std::complex<Real> twiddle(const std::complex<Real>* table, int64_t j2, int64_t k1,
                                  int sign) {
  constexpr int64_t front = family<Real>::table_front;
  const int64_t difference = j2 >= k1 ? j2 - k1 : k1 - j2;
  const std::complex<Real> a = table[front + j2 + k1];
  const std::complex<Real> b = table[front + difference];
  const Real re = a.real() * b.real() + a.imag() * b.imag();
  const Real im = a.imag() * b.real() - a.real() * b.imag();
  return {re, sign > 0 ? im : -im};
}

// x * t with the plain four-product formula (no special cases for
// infinities: they cannot arise from finite data and unit twiddles).
template <class Real>
inline std::complex<Real> multiply(std::complex<Real> x, std::complex<Real> t) {
  return {x.real() * t.real() - x.imag() * t.imag(), x.real() * t.imag() + x.imag() * t.real()};
}

}  // namespace NXR_BUILD_NS::four_step

#endif
