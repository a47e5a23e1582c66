// Transforms of lengths 1 to 16 for the any-length DFT spec, which calls
// them without tables or work buffers: every length through the generated
// straight-line kernel of its table row. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_SMALL_DFT_H
#define NXR_DFT_PRIMITIVES_SMALL_DFT_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/bound_transform.h"

namespace NXR_BUILD_NS {
namespace small_dft {

inline constexpr int32_t largest = 16;

// src may equal dst. scale null: unscaled; else the result times *scale.
// Real is float or double.
template <class Real>
void complex(int32_t n, bool forward, const Real* src, Real* dst, const Real* scale);
template <class Real>
void split(int32_t n, bool forward, const Real* src_re, const Real* src_im, Real* dst_re,
           Real* dst_im, const Real* scale);
// Real forward: n reals -> Perm; inverse: Perm -> n reals.
template <class Real>
void real_forward(int32_t n, const Real* src, Real* dst, const Real* scale);
template <class Real>
void real_inverse(int32_t n, const Real* src, Real* dst, const Real* scale);

// The interleaved kernel of length n (1 to largest) as a bound route of the
// any-length spec that is its record: what complex() computes for that
// spec, reached without the length dispatch. scaled: the route applies the
// spec's factor.
template <class Real>
bound_transform::complex_fn bound_complex(int32_t n, bool forward, bool scaled);
// The same kernel of an unscaled spec as a short route with its record.
template <class Real>
bound_transform::complex_binding bound_unscaled(int32_t n, bool forward);

}  // namespace small_dft
}  // namespace NXR_BUILD_NS

#endif
