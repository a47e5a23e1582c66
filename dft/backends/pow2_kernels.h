// The straight-line complex kernels of the 128-bit builds' power-of-two
// backends, and what those backends share: the size table's row and the
// one acceptance test. The kernels are compute functions of one whole
// transform of their length on the caller's interleaved arrays: fo and bo
// out of place (p1 into p2), fi and bi in place (p1); they read no field of
// the descriptor, read all their input before their first store and
// return 0. Their names are the build's own, not exported.
#ifndef NXR_DFT_BACKENDS_POW2_KERNELS_H
#define NXR_DFT_BACKENDS_POW2_KERNELS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/interface/descriptor.h"

#if NXR_BUILD_VECTOR_BITS == 128
namespace NXR_BUILD_NS {

// One row of a backend's size table; the table ends with a row of length 0.
struct pow2_tbl_row {
  int32_t n;
  compute_fn fo;
  compute_fn bo;
  compute_fn fi;
  compute_fn bi;
};

#define NXR_POW2_KERNELS(n)                                \
  int fo##n(dfti_descriptor*, void*, void*, void*, void*); \
  int bo##n(dfti_descriptor*, void*, void*, void*, void*); \
  int fi##n(dfti_descriptor*, void*, void*, void*, void*); \
  int bi##n(dfti_descriptor*, void*, void*, void*, void*);

namespace bkd2_z {
NXR_POW2_KERNELS(2)
NXR_POW2_KERNELS(4)
}  // namespace bkd2_z

namespace bkd2_c {
NXR_POW2_KERNELS(2)
NXR_POW2_KERNELS(4)
NXR_POW2_KERNELS(8)
}  // namespace bkd2_c

namespace bkd3_c {
NXR_POW2_KERNELS(16)
NXR_POW2_KERNELS(32)
NXR_POW2_KERNELS(64)
// The unaligned twins of fo64 and bo64, which hand over to them.
int ufo64(dfti_descriptor*, void*, void*, void*, void*);
int ubo64(dfti_descriptor*, void*, void*, void*, void*);
}  // namespace bkd3_c

namespace bkd3_z {
NXR_POW2_KERNELS(8)
NXR_POW2_KERNELS(16)
NXR_POW2_KERNELS(32)
NXR_POW2_KERNELS(64)
NXR_POW2_KERNELS(128)
}  // namespace bkd3_z

#undef NXR_POW2_KERNELS

// A straight-line backend's answer when it does not take a descriptor.
inline constexpr int pow2_backend_declines = 101;

// The commit of every straight-line backend: one interleaved complex
// transform of the precision, of a length in tbl, with unit strides, no
// input offset (nor output offset out of place) and both scales 1.0, not
// the inner descriptor of a four-step split. Only once every test has
// passed is the descriptor uncommitted and the row's kernels installed, so
// a declined descriptor keeps what it held. No backend is registered and
// nothing is allocated.
inline int pow2_commit(dfti_descriptor* d, int32_t precision, const pow2_tbl_row* tbl) {
  if (d->precision != precision || d->forward_domain != DFTI_VAL_COMPLEX)
    return pow2_backend_declines;
  if (d->committed_lengths.count != 1) return pow2_backend_declines;
  if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return pow2_backend_declines;
  if (d->input_offset != 0 || backend::inner_of_four_step(d)) return pow2_backend_declines;
  const bool in_place = d->placement == DFTI_VAL_INPLACE;
  if (!in_place && d->output_offset != 0) return pow2_backend_declines;
  if (!backend::unit_scales(d) || !backend::single_transform(d)) return pow2_backend_declines;
  const iotensor_item& dimension = d->committed_lengths.items[0];
  if (dimension.is != 1) return pow2_backend_declines;
  if (!in_place && dimension.os != 1) return pow2_backend_declines;
  const pow2_tbl_row* row = tbl;
  while (row->n != 0 && int64_t(row->n) != dimension.n) ++row;
  if (row->n == 0) return pow2_backend_declines;

  d->uncommit(d);
  backend::install(d, in_place ? row->fi : row->fo, in_place ? row->bi : row->bo);
  return 0;
}

}  // namespace NXR_BUILD_NS
#endif

#endif
