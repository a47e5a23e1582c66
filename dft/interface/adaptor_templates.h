// The adaptor and spec-builder bodies shared by both precisions; each
// precision's file instantiates them with a traits record naming its
// primitive operations. Internal to the folder.
#ifndef NXR_DFT_INTERFACE_ADAPTOR_TEMPLATES_H
#define NXR_DFT_INTERFACE_ADAPTOR_TEMPLATES_H

#include <cstdint>

#include "dft/interface/primitive_adaptors.h"
#include "dft/layout/real_layout.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/primitives.h"

extern "C" int NXR_DFT(transfer_kvq_nxr_error)(int status);

namespace NXR_BUILD_NS::dfti::adaptors {

// Which spec a builder makes, and where it keeps it.
enum class spec_kind { ordered, out_of_order, split, real };

inline bool power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Scaling is skipped only for exactly 1.0; a NaN scale poisons the output
// as the caller asked.
template <class Traits>
void scale_complex(void* data, int64_t count, typename Traits::real factor) {
  if (factor == typename Traits::real(1)) return;
  const int64_t increment = 1;
  Traits::complex_scale(&count, &factor, data, &increment);
}

template <class Traits>
void scale_real(typename Traits::real* data, int64_t count, typename Traits::real factor) {
  if (factor == typename Traits::real(1)) return;
  const int64_t increment = 1;
  Traits::real_scale(&count, &factor, data, &increment);
}

inline int descriptor_status(int primitive_status) {
  return primitive_status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(primitive_status);
}

template <class Traits, spec_kind kind>
void*& spec_field(dfti_descriptor* node) {
  if constexpr (kind == spec_kind::ordered) return Traits::ordered_spec(node);
  if constexpr (kind == spec_kind::out_of_order) return Traits::out_of_order_spec(node);
  if constexpr (kind == spec_kind::split) return Traits::split_spec(node);
  return Traits::real_spec(node);
}

template <class Traits, spec_kind kind>
int build_spec(dfti_descriptor* node, dfti_descriptor* root) {
  const int64_t n = node->length;
  const int64_t limit = power_of_two(n) ? Traits::limit_power_of_two : Traits::limit_other;
  if (n > limit) return DFTI_STATUS_LENGTH_TOO_LARGE;
  void*& spec = spec_field<Traits, kind>(node);
  int32_t work_bytes = 0;
  int status = 0;
  // Scaling stays with the adaptors (flag 8), so that one pass on the
  // chosen node serves the whole transform.
  if constexpr (kind == spec_kind::ordered) {
    status = Traits::init_ordered(&spec, int32_t(n), nxr::primitives::kvq_no_scaling, 0);
    if (status == 0) status = Traits::size_ordered(spec, &work_bytes);
  } else if constexpr (kind == spec_kind::out_of_order) {
    status = Traits::init_out_of_order(&spec, int32_t(n), nxr::primitives::kvq_no_scaling, 0);
    if (status == 0) status = Traits::size_out_of_order(spec, &work_bytes);
  } else if constexpr (kind == spec_kind::split) {
    status = Traits::init_split(&spec, int32_t(n), nxr::primitives::kvq_no_scaling, 0);
    if (status == 0) status = Traits::size_split(spec, &work_bytes);
  } else {
    status = Traits::init_real(&spec, int32_t(n), nxr::primitives::kvq_no_scaling, 0);
    if (status == 0) status = Traits::size_real(spec, &work_bytes);
  }
  node->work_size = work_bytes;
  if (status != 0) {
    root->uncommit(root);
    return NXR_DFT(transfer_kvq_nxr_error)(status);
  }
  return 0;
}

template <class Traits>
int bind_inner_dimension(dfti_descriptor* node, dfti_descriptor* root) {
  Traits::complex_forward_kernel(node) = Traits::forward;
  Traits::complex_backward_kernel(node) = Traits::backward;
  node->spec_path = 1;
  // The real cores always come here with a real root and take the ordered
  // complex spec the real transform's later dimensions need.
  const int status = build_spec<Traits, spec_kind::ordered>(node, root);
  if (status != 0) return status;
  if (uint64_t(node->work_size) > uint64_t(root->scratch_size)) root->scratch_size = node->work_size;
  return 0;
}

template <class Traits, bool forward, bool out_of_order>
int complex_adaptor(void* input, void* output, dfti_descriptor* node, void* work) {
  if constexpr (!out_of_order) {
    // The primitive transform itself, bound at commit where the scale is 1.
    if (const spec_transform_fn run = forward ? node->bound_forward : node->bound_backward)
      return descriptor_status(run(node->bound_record, input, output, static_cast<uint8_t*>(work)));
  }
  using Real = typename Traits::real;
  const auto* source = static_cast<const Real*>(input);
  auto* destination = static_cast<Real*>(output);
  auto* buffer = static_cast<uint8_t*>(work);
  int status;
  if constexpr (out_of_order)
    status = (forward ? Traits::forward_out_of_order : Traits::backward_out_of_order)(
        source, destination, Traits::out_of_order_spec(node), buffer);
  else
    status = (forward ? Traits::forward_ordered : Traits::backward_ordered)(
        source, destination, Traits::ordered_spec(node), buffer);
  scale_complex<Traits>(destination, node->length,
                        forward ? Traits::forward_scale(node) : Traits::backward_scale(node));
  return descriptor_status(status);
}

template <class Traits, bool forward>
int split_adaptor(void* input, void* output, dfti_descriptor* node, void* work) {
  using Real = typename Traits::real;
  Real* const* source = static_cast<Real* const*>(input);
  Real* const* destination = static_cast<Real* const*>(output);
  const int status = (forward ? Traits::forward_split : Traits::backward_split)(
      source[0], source[1], destination[0], destination[1], Traits::split_spec(node),
      static_cast<uint8_t*>(work));
  const auto factor = forward ? Traits::forward_scale(node) : Traits::backward_scale(node);
  scale_real<Traits>(destination[0], node->length, factor);
  scale_real<Traits>(destination[1], node->length, factor);
  return descriptor_status(status);
}

template <class Traits>
int real_forward_adaptor(void* input, void* output, dfti_descriptor* node, void* work) {
  // The layout's primitive, bound at commit where the scale is 1.
  if (const spec_transform_fn run = node->bound_forward)
    return descriptor_status(run(node->bound_record, input, output, static_cast<uint8_t*>(work)));
  using Real = typename Traits::real;
  auto* destination = static_cast<Real*>(output);
  const auto primitive = reinterpret_cast<typename Traits::real_primitive>(
      Traits::real_forward_primitive(node));
  const int status = primitive(static_cast<const Real*>(input), destination,
                               Traits::real_spec(node), static_cast<uint8_t*>(work));
  // CCS and CCE end with the Nyquist imaginary part, always 0 for even n,
  // so scaling n+1 values covers every meaningful one.
  const bool complex_end = node->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX ||
                           node->packed_format == DFTI_VAL_CCS_FORMAT;
  scale_real<Traits>(destination, node->length + (complex_end ? 1 : 0), Traits::forward_scale(node));
  return descriptor_status(status);
}

template <class Traits>
int real_backward_adaptor(void* input, void* output, dfti_descriptor* node, void* work) {
  // Bound at commit only where this adaptor would run the layout's
  // primitive alone.
  if (const spec_transform_fn run = node->bound_backward)
    return descriptor_status(run(node->bound_record, input, output, static_cast<uint8_t*>(work)));
  using Real = typename Traits::real;
  const auto* source = static_cast<const Real*>(input);
  auto* destination = static_cast<Real*>(output);
  auto* buffer = static_cast<uint8_t*>(work);
  const bool complex_layout = node->packed_format == DFTI_VAL_CCS_FORMAT ||
                              node->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX;
  int status;
  if (node->committed_rank >= 2 && node->placement == DFTI_VAL_NOT_INPLACE && complex_layout) {
    // The column pass of an out-of-place multi-dimensional transform
    // leaves the rows in PERM order; in place they keep the complex order.
    status = Traits::backward_perm(source, destination, Traits::real_spec(node), buffer);
  } else {
    const auto primitive = reinterpret_cast<typename Traits::real_primitive>(
        Traits::real_backward_primitive(node));
    status = primitive(source, destination, Traits::real_spec(node), buffer);
    if (node->packed_format == DFTI_VAL_CCS_FORMAT && node->placement == DFTI_VAL_INPLACE)
      write_element(destination + node->length, Real(0));
  }
  scale_real<Traits>(destination, node->length, Traits::backward_scale(node));
  return descriptor_status(status);
}

// PACK holds the Nyquist value last, PERM second; move it and run the PERM
// inverse. Walking down from the top lets source and destination coincide.
template <class Traits>
int pack_inverse(const typename Traits::real* source, typename Traits::real* destination,
                 const void* spec, uint8_t* work) {
  using Real = typename Traits::real;
  const auto* record = reinterpret_cast<const nxr::primitives::dft_spec<Real>*>(
      nxr::primitives::align_64(static_cast<const char*>(spec)));
  const int32_t n = record->length;
  write_element(destination, read_element(source));
  if (n % 2 != 0) {
    for (int32_t k = 1; k < n; ++k) write_element(destination + k, read_element(source + k));
  } else if (n >= 2) {
    const Real nyquist = read_element(source + n - 1);
    for (int32_t k = n - 1; k >= 2; --k) write_element(destination + k, read_element(source + k - 1));
    write_element(destination + 1, nyquist);
  }
  return Traits::backward_perm(destination, destination, spec, work);
}

}  // namespace NXR_BUILD_NS::dfti::adaptors

#endif
