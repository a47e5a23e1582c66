// Conjugation in reverse order, and the one-pass copy and mirror with which
// the short 16-bit half-spectrum expansions avoid a copy followed by a
// flip. A vector of source elements is reversed in its lanes and
// conjugated; the flips walk the source from its end and the destination
// from its start, stores aligned once single elements have carried the
// destination to a vector boundary.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/conjugate_kernels.h"
#include "dft/primitives/conjugate_lanes.h"
#include "dft/primitives/element_access.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

// dst[k] = conj src[count - 1 - k]; src and dst disjoint.
template <class S>
void flip_elements(const S* src, S* dst, int64_t count) {
  using L = conjugation::lanes_of<S>;
  using V = typename L::vector;
  constexpr int64_t per_vector = L::width / 2;
  int64_t k = 0;
  const int64_t lead = conjugation::units_to_boundary(dst, 2 * sizeof(S), sizeof(V), count);
  for (; k < lead; ++k) {
    write_element(dst + 2 * k, read_element(src + 2 * (count - 1 - k)));
    write_element(dst + 2 * k + 1, L::conjugate_part(read_element(src + 2 * (count - 1 - k) + 1)));
  }
  const typename L::operation op = L::phase(false);
  for (; k + 2 * per_vector <= count; k += 2 * per_vector) {
    const V a = L::load(src + 2 * (count - k - per_vector));
    const V b = L::load(src + 2 * (count - k - 2 * per_vector));
    L::store(dst + 2 * k, L::apply(conjugation::reverse_complex(a), op));
    L::store(dst + 2 * (k + per_vector), L::apply(conjugation::reverse_complex(b), op));
  }
  for (; k + per_vector <= count; k += per_vector)
    L::store(dst + 2 * k, L::apply(conjugation::reverse_complex(L::load(src + 2 * (count - k - per_vector))), op));
  for (; k < count; ++k) {
    write_element(dst + 2 * k, read_element(src + 2 * (count - 1 - k)));
    write_element(dst + 2 * k + 1, L::conjugate_part(read_element(src + 2 * (count - 1 - k) + 1)));
  }
}

// copy[j] = src[j] and mirror[count - 1 - j] = conj src[j], blocks from the
// top down, each loaded before its copy is stored: a copy area at or after
// src then never overwrites an element still to be read.
void extend_elements(const int16_t* src, int16_t* copy, int16_t* mirror, int64_t count) {
  using L = conjugation::lanes_of<int16_t>;
  using V = L::vector;
  constexpr int64_t per_vector = L::width / 2;
  const L::operation op = L::phase(false);
  int64_t top = count;
  for (; top >= per_vector; top -= per_vector) {
    const int64_t j = top - per_vector;
    const V v = L::load(src + 2 * j);
    L::store(copy + 2 * j, v);
    L::store(mirror + 2 * (count - top), L::apply(conjugation::reverse_complex(v), op));
  }
  for (int64_t j = top - 1; j >= 0; --j) {
    const int16_t re = read_element(src + 2 * j), im = read_element(src + 2 * j + 1);
    write_element(copy + 2 * j, re);
    write_element(copy + 2 * j + 1, im);
    write_element(mirror + 2 * (count - 1 - j), re);
    write_element(mirror + 2 * (count - 1 - j) + 1, L::conjugate_part(im));
  }
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsConjFlip_64fc_M7)(const double* src, double* dst, uint32_t len) { flip_elements(src, dst, len); }
void NXR_DFT(ownsConjFlip_32fc_M7)(const float* src, float* dst, uint32_t len) { flip_elements(src, dst, len); }
void NXR_DFT(ownsConjFlip_16sc_M7)(const int16_t* src, int16_t* dst, uint32_t len) { flip_elements(src, dst, len); }
void NXR_DFT(ownsConjExtend_16sc_M7)(const int16_t* src, int16_t* copy, int16_t* mirror, uint32_t len) {
  extend_elements(src, copy, mirror, len);
}

}  // extern "C"
