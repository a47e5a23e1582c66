// The transform of one contiguous row of the blocked batches and of the
// two-dimensional passes. Their kernel is most often the fallback's node
// adaptor, which, when the node has its unscaled transform bound, only
// forwards the row to that transform (or, for a short complex one, to its
// straight-line kernel). The row then goes there directly, with the same
// arrays, scratch and status translation. That saves about 8 instructions
// a row on a bound complex transform (2 % of a 64-point double one in the
// 512-bit builds), 15 to 20 on a real one and about 30 on a short kernel
// (a fifth of a 16-point single row in avx2). Any other kernel is called
// as it is.
#ifndef NXR_DFT_COMPUTE_ROW_TRANSFORM_H
#define NXR_DFT_COMPUTE_ROW_TRANSFORM_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"
#include "dft/interface/primitive_adaptors.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/fft_columns.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace batch {

// Complex rows in and out, or real rows with their conjugate-even side.
enum class row_kind { complex, real };

// The node adaptors of each kind and precision, per direction.
template <class S, row_kind kind>
struct row_adaptors;
template <>
struct row_adaptors<double, row_kind::complex> {
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_64fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_64fc);
};
template <>
struct row_adaptors<float, row_kind::complex> {
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_32fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_32fc);
};
template <>
struct row_adaptors<double, row_kind::real> {
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_rtocomplex_64f);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_complextor_64f);
};
template <>
struct row_adaptors<float, row_kind::real> {
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_rtocomplex_32f);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_complextor_32f);
};

template <class S, row_kind kind>
class RowTransform {
 public:
  RowTransform(node_kernel_fn kernel, dfti_descriptor* node, void* scratch)
      : kernel_(kernel), node_(node), scratch_(scratch) {
    using adaptors = row_adaptors<S, kind>;
    const bool forward = kernel == adaptors::forward;
    if (!forward && kernel != adaptors::backward) return;
    run_ = forward ? node->bound_forward : node->bound_backward;
    record_ = node->bound_record;
    if constexpr (kind == row_kind::complex)
      short_ = forward ? bound_transform::short_kernel<S, true>(run_, record_)
                       : bound_transform::short_kernel<S, false>(run_, record_);
    // A route that only hands the row to a straight-line kernel of the
    // whole transform (a power of two up to the kernels' largest order, and
    // 64 points in double where the core takes a kernel for it) is passed
    // by as well: about 60 instructions a row, 4 % of a 64-point double one.
    if constexpr (kind == row_kind::complex)
      if (short_ == nullptr)
        short_ = forward ? bound_transform::whole_kernel<S, true>(run_, record_)
                         : bound_transform::whole_kernel<S, false>(run_, record_);
    // A real route whose half-length transform is a straight-line kernel
    // is run here step by step, past its layers (bound_transform.h).
    if constexpr (kind == row_kind::real)
      real_half_ = forward ? bound_transform::real_half_route<S, true>(run_, record_)
                           : bound_transform::real_half_route<S, false>(run_, record_);
    forward_ = forward;
  }
  // The row kernel's column form (fft_columns.h), or an empty one: what
  // the rows get, for the form's lanes() transforms lying element by
  // element.
  // Looked up when asked: most callers' layouts never take it.
  fft_columns::column_run<S> columns() const {
    if constexpr (kind != row_kind::complex) return {};
    if (run_ == nullptr) return {};
    if (const auto kernel =
            fft_columns::of(forward_ ? bound_transform::whole_kernel<S, true>(run_, record_)
                                     : bound_transform::whole_kernel<S, false>(run_, record_)))
      return fft_columns::column_run<S>(kernel);
    return forward_ ? fft_columns::column_run<S>::template of_core<true>(
                          bound_transform::in_cache_core<S, true>(run_, record_))
                    : fft_columns::column_run<S>::template of_core<false>(
                          bound_transform::in_cache_core<S, false>(run_, record_));
  }
  int operator()(const S* input, S* output) const {
    if constexpr (kind == row_kind::real) {
      if (real_half_.half != nullptr) {
        if (forward_) {
          real_half_.half(input, output);
          real_half_.rest(output, output, real_half_.half_length, real_half_.table);
        } else {
          real_half_.rest(input, output, real_half_.half_length, real_half_.table);
          real_half_.half(output, output);
        }
        return 0;
      }
    }
    if (short_ != nullptr) {
      short_(input, output);
      return 0;
    }
    if (run_ != nullptr) {
      const int status = run_(record_, input, output, static_cast<std::uint8_t*>(scratch_));
      return status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(status);
    }
    return kernel_(const_cast<S*>(input), output, node_, scratch_);
  }
  int operator()(S* row) const { return (*this)(row, row); }

 private:
  node_kernel_fn kernel_;
  dfti_descriptor* node_;
  void* scratch_;
  spec_transform_fn run_ = nullptr;
  const void* record_ = nullptr;
  void (*short_)(const S*, S*) = nullptr;
  bound_transform::real_half_kernel<S> real_half_;
  bool forward_ = false;
};

}  // namespace batch
}  // namespace NXR_BUILD_NS

#endif
