// Transform-loop drivers of real transforms whose frequency side is a real
// array in CCS, PACK or PERM. They walk the transforms of a call, bring
// strided sequences into a contiguous buffer and back, and hand unit-distance
// batches to the blocked real batch and two-dimensional transforms to the
// two-dimensional routines. Packing and scaling belong to the kernels.
//
// A packed sequence moves only the reals its format holds (n + 2 for even
// CCS, n + 1 for odd CCS, n for PACK and PERM), and a real sequence only its
// n reals: moving the format's full n + 2 would touch one real past an odd
// CCS sequence, and copying a spent buffer over the two reals after a real
// result would clobber the caller's data. A kernel that fails leaves its
// buffer unwritten: the caller's sequence never receives a half-made result.
#include <cstdint>
#include <optional>

#include "dft/compute/batch_buffer.h"
#include "dft/compute/compute.h"
#include "dft/compute/real_batch.h"
#include "dft/layout/real_layout.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace {

using two_dim_fn = int (*)(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                           const int64_t*, dfti_descriptor*, void*);
using batch_fn = int (*)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int32_t,
                         int64_t, void*);

template <class Real>
struct driver_traits;

template <>
struct driver_traits<double> {
  static constexpr auto gather = NXR_DFT(gather_d_d);
  static constexpr auto scatter = NXR_DFT(scatter_d_d);
  static constexpr batch_fn batch = NXR_DFT(xddft_out_mult);
  static constexpr two_dim_fn forward_two_dim = NXR_DFT(xdzdft2d);
  static constexpr two_dim_fn backward_two_dim = NXR_DFT(xzddft2d);
  static node_kernel_fn kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_d_forward : node->kernel_d_backward;
  }
};

template <>
struct driver_traits<float> {
  static constexpr auto gather = NXR_DFT(gather_s_s);
  static constexpr auto scatter = NXR_DFT(scatter_s_s);
  static constexpr batch_fn batch = NXR_DFT(xsdft_out_mult);
  static constexpr two_dim_fn forward_two_dim = NXR_DFT(xscdft2d);
  static constexpr two_dim_fn backward_two_dim = NXR_DFT(xcsdft2d);
  static node_kernel_fn kernel(const dfti_descriptor* node, bool forward) {
    return forward ? node->kernel_s_forward : node->kernel_s_backward;
  }
};

// Reals a packed sequence of length n holds.
int64_t packed_reals(const dfti_descriptor* node) {
  const int64_t n = node->length;
  return node->packed_format == DFTI_VAL_CCS_FORMAT ? 2 * (n / 2) + 2 : n;
}

// Buffer room: the kernels may fill the format's full n + 2 for CCS.
int64_t buffer_reals(const dfti_descriptor* node) {
  return node->length + (node->packed_format == DFTI_VAL_CCS_FORMAT ? 2 : 0);
}

// One buffer per call, taken when the first transform needs it: every
// transform of a call has the same strides, so that is transform 0.
template <class Real>
class LazyBuffer {
 public:
  explicit LazyBuffer(int64_t reals) : reals_(reals) {}
  Real* get() {
    if (!holder_) holder_.emplace(reals_, static_cast<int64_t>(sizeof(Real)));
    return *holder_ ? holder_->template as<Real>() : nullptr;
  }

 private:
  int64_t reals_;
  std::optional<batch::WorkBuffer> holder_;
};

// One rank-1 transform out of place: in at stride is, out at stride os.
template <class Real>
int one_out_of_place(const Real* in, Real* out, int64_t is, int64_t os, bool forward,
                     dfti_descriptor* node, node_kernel_fn kernel, LazyBuffer<Real>& buffer,
                     void* scratch) {
  using traits = driver_traits<Real>;
  const int64_t n = node->length;
  const int64_t packed = packed_reals(node);
  void* source = const_cast<Real*>(in);
  if (os == 1 && is == 1) return kernel(source, out, node, scratch);
  if (forward && os == 1) {
    // The output sequence is contiguous: transform the input there.
    traits::gather(n, 1, out, 0, in, is, 0);
    return kernel(out, out, node, scratch);
  }
  Real* work = buffer.get();
  if (!work) return 1;
  traits::gather(forward ? n : packed, 1, work, 0, in, is, 0);
  if (os == 1) return kernel(work, out, node, scratch);
  const int status = kernel(work, work, node, scratch);
  if (status == 0) traits::scatter(forward ? packed : n, 1, work, 0, out, os, 0);
  return status;
}

// One rank-1 transform in place at stride s.
template <class Real>
int one_in_place(Real* data, int64_t s, bool forward, dfti_descriptor* node,
                 node_kernel_fn kernel, LazyBuffer<Real>& buffer, void* scratch) {
  using traits = driver_traits<Real>;
  if (s == 1) return kernel(data, data, node, scratch);
  const int64_t n = node->length;
  const int64_t packed = packed_reals(node);
  Real* work = buffer.get();
  if (!work) return 1;
  traits::gather(forward ? n : packed, 1, work, 0, data, s, 0);
  const int status = kernel(work, work, node, scratch);
  if (status == 0) traits::scatter(forward ? packed : n, 1, work, 0, data, s, 0);
  return status;
}

template <class Real>
int drive_out_of_place(dfti_descriptor* node, const void* input, void* output, long count,
                       void* scratch, bool forward) {
  if (count <= 0) return 0;
  using traits = driver_traits<Real>;
  const node_kernel_fn kernel = traits::kernel(node, forward);
  const int rank = node->committed_rank;
  if (node->input_distance == 1 && node->output_distance == 1 && rank == 1 && node->length != 1)
    return traits::batch(node, input, output, kernel, forward ? 0 : 1, count, scratch);
  const two_dim_fn two_dim = forward ? traits::forward_two_dim : traits::backward_two_dim;
  LazyBuffer<Real> buffer(buffer_reals(node));
  const Real* in = static_cast<const Real*>(input);
  Real* out = static_cast<Real*>(output);
  for (long t = 0; t < count; ++t) {
    int status;
    if (rank == 1)
      status = one_out_of_place(in, out, node->input_stride, node->output_stride, forward, node,
                                kernel, buffer, scratch);
    else if (rank == 2)
      status = two_dim(in, out, &node->input_stride, &node->next->input_stride,
                       &node->output_stride, &node->next->output_stride, node, scratch);
    else
      return 6;
    if (status != 0) return status;
    in += node->input_distance;
    out += node->output_distance;
  }
  return 0;
}

template <class Real>
int drive_in_place(dfti_descriptor* node, void* data, long count, void* scratch, bool forward) {
  if (count <= 0) return 0;
  using traits = driver_traits<Real>;
  const node_kernel_fn kernel = traits::kernel(node, forward);
  const int rank = node->committed_rank;
  if (node->input_distance == 1 && rank == 1 && node->length != 1)
    return traits::batch(node, data, data, kernel, forward ? 0 : 1, count, scratch);
  const two_dim_fn two_dim = forward ? traits::forward_two_dim : traits::backward_two_dim;
  LazyBuffer<Real> buffer(buffer_reals(node));
  Real* sequence = static_cast<Real*>(data);
  for (long t = 0; t < count; ++t) {
    int status;
    if (rank == 1)
      status = one_in_place(sequence, node->input_stride, forward, node, kernel, buffer, scratch);
    else if (rank == 2)
      status = two_dim(sequence, sequence, &node->input_stride, &node->next->input_stride,
                       &node->input_stride, &node->next->input_stride, node, scratch);
    else
      return 6;
    if (status != 0) return status;
    sequence += node->input_distance;
  }
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using NXR_BUILD_NS::drive_in_place;
using NXR_BUILD_NS::drive_out_of_place;

extern "C" {

int NXR_DFT(xdforward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place<double>(d, data, count, scratch, true);
}
int NXR_DFT(xdbackward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place<double>(d, data, count, scratch, false);
}
int NXR_DFT(xsforward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place<float>(d, data, count, scratch, true);
}
int NXR_DFT(xsbackward)(dfti_descriptor* d, void* data, long count, void* scratch) {
  return drive_in_place<float>(d, data, count, scratch, false);
}

int NXR_DFT(xdforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  return drive_out_of_place<double>(d, in, out, count, scratch, true);
}
int NXR_DFT(xdbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drive_out_of_place<double>(d, in, out, count, scratch, false);
}
int NXR_DFT(xsforward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                           void* scratch) {
  return drive_out_of_place<float>(d, in, out, count, scratch, true);
}
int NXR_DFT(xsbackward_out)(dfti_descriptor* d, const void* in, void* out, long count,
                            void* scratch) {
  return drive_out_of_place<float>(d, in, out, count, scratch, false);
}

}  // extern "C"
