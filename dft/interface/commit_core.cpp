// Commit cores of the complex kinds: after the thread decision, every node
// of the fallback's chain gets its one-dimensional kernel and spec, the
// root its two-dimensional routine, compute functions, data-pointer count
// and scratch size. The specs serve every length the primitive layer
// takes; long unit-stride 1-D transforms beyond its limits, or whose caller
// avoids workspace, take the four-step decomposition instead, and what
// neither serves is refused with 9.
#include "dft/backends/pow2_codelets.h"
#include "dft/codelets/zsmallradix.h"
#include "dft/compute/compute.h"
#include "dft/compute/row_transform.h"
#include "dft/interface/commit_core.h"
#include "dft/interface/commit_core_steps.h"
#include "dft/interface/primitive_adaptors.h"
#include "dft/layout/layout.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/fft_columns.h"

extern "C" int NXR_DFT(transfer_kvq_nxr_error)(int status);

namespace NXR_BUILD_NS::dfti::core {
namespace {

struct compute_pair {
  compute_fn forward;
  compute_fn backward;
};

struct single_complex {
  static constexpr bool double_precision = false;
  static constexpr auto thread_decision_1d = NXR_DFT(threaded_mode_definition_s_c2c_1d);
  static constexpr auto thread_decision_md = NXR_DFT(threaded_mode_definition_s_c2c_md);
  static constexpr auto build_spec = NXR_DFT(kvq_init_s_c2c);
  static constexpr auto build_split_spec = NXR_DFT(kvq_init_s_ri2ri);
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_32fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_32fc);
  static constexpr node_kernel_fn forward_out_of_order = NXR_DFT(xkvqs_fwd_rev_32fc);
  static constexpr node_kernel_fn backward_out_of_order = NXR_DFT(xkvqs_inv_rev_32fc);
  static constexpr node_kernel_fn forward_split = NXR_DFT(xkvqs_fwd_32f);
  static constexpr node_kernel_fn backward_split = NXR_DFT(xkvqs_inv_32f);
  static constexpr auto four_step_setup = NXR_DFT(xc_init_data_1d_via_2d);
  static constexpr node_kernel_fn four_step_forward = NXR_DFT(xc_1d_via_2d_f);
  static constexpr node_kernel_fn four_step_backward = NXR_DFT(xc_1d_via_2d_b);
  static constexpr auto two_dimensional_in_place = NXR_DFT(xcdft2d);
  static constexpr auto two_dimensional_out_of_place = NXR_DFT(xcdft2d_out);
  // Indexed [several dimensions][out of place].
  static constexpr compute_pair compute[2][2] = {
      {{NXR_DFT(compute_fwd_s_c2c_1d_i), NXR_DFT(compute_bwd_s_c2c_1d_i)},
       {NXR_DFT(compute_fwd_s_c2c_1d_o), NXR_DFT(compute_bwd_s_c2c_1d_o)}},
      {{NXR_DFT(compute_fwd_s_c2c_md_i), NXR_DFT(compute_bwd_s_c2c_md_i)},
       {NXR_DFT(compute_fwd_s_c2c_md_o), NXR_DFT(compute_bwd_s_c2c_md_o)}}};

  static node_kernel_fn& forward_slot(dfti_descriptor* node) { return node->kernel_c_forward; }
  static node_kernel_fn& backward_slot(dfti_descriptor* node) { return node->kernel_c_backward; }
  static void clear_parallel_kernels(dfti_descriptor* node) {
    node->kernel_c_par_forward = nullptr;
    node->kernel_c_par_backward = nullptr;
  }
  static dfti_routine& two_dimensional_slot(dfti_descriptor* root) { return root->dft2d_c; }
  using real = float;
  static const void* ordered_spec(const dfti_descriptor* node) { return node->spec_c; }
  static bool unit_forward_scale(const dfti_descriptor* node) {
    return node->node_forward_scale_f == 1.0f;
  }
  static bool unit_backward_scale(const dfti_descriptor* node) {
    return node->node_backward_scale_f == 1.0f;
  }
};

struct double_complex {
  static constexpr bool double_precision = true;
  static constexpr auto thread_decision_1d = NXR_DFT(threaded_mode_definition_d_c2c_1d);
  static constexpr auto thread_decision_md = NXR_DFT(threaded_mode_definition_d_c2c_md);
  static constexpr auto build_spec = NXR_DFT(kvq_init_d_c2c);
  static constexpr auto build_split_spec = NXR_DFT(kvq_init_d_ri2ri);
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_64fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_64fc);
  static constexpr node_kernel_fn forward_out_of_order = NXR_DFT(xkvqs_fwd_rev_64fc);
  static constexpr node_kernel_fn backward_out_of_order = NXR_DFT(xkvqs_inv_rev_64fc);
  static constexpr node_kernel_fn forward_split = NXR_DFT(xkvqs_fwd_64f);
  static constexpr node_kernel_fn backward_split = NXR_DFT(xkvqs_inv_64f);
  static constexpr auto four_step_setup = NXR_DFT(xz_init_data_1d_via_2d);
  static constexpr node_kernel_fn four_step_forward = NXR_DFT(xz_1d_via_2d_f);
  static constexpr node_kernel_fn four_step_backward = NXR_DFT(xz_1d_via_2d_b);
  static constexpr auto two_dimensional_in_place = NXR_DFT(xzdft2d);
  static constexpr auto two_dimensional_out_of_place = NXR_DFT(xzdft2d_out);
  static constexpr compute_pair compute[2][2] = {
      {{NXR_DFT(compute_fwd_d_c2c_1d_i), NXR_DFT(compute_bwd_d_c2c_1d_i)},
       {NXR_DFT(compute_fwd_d_c2c_1d_o), NXR_DFT(compute_bwd_d_c2c_1d_o)}},
      {{NXR_DFT(compute_fwd_d_c2c_md_i), NXR_DFT(compute_bwd_d_c2c_md_i)},
       {NXR_DFT(compute_fwd_d_c2c_md_o), NXR_DFT(compute_bwd_d_c2c_md_o)}}};

  static node_kernel_fn& forward_slot(dfti_descriptor* node) { return node->kernel_z_forward; }
  static node_kernel_fn& backward_slot(dfti_descriptor* node) { return node->kernel_z_backward; }
  static void clear_parallel_kernels(dfti_descriptor* node) {
    node->kernel_z_par_forward = nullptr;
    node->kernel_z_par_backward = nullptr;
  }
  static dfti_routine& two_dimensional_slot(dfti_descriptor* root) { return root->dft2d_z; }
  using real = double;
  static const void* ordered_spec(const dfti_descriptor* node) { return node->spec_z; }
  static bool unit_forward_scale(const dfti_descriptor* node) {
    return node->node_forward_scale == 1.0;
  }
  static bool unit_backward_scale(const dfti_descriptor* node) {
    return node->node_backward_scale == 1.0;
  }
};

template <class Kind>
void bind_pair(dfti_descriptor* node, node_kernel_fn forward, node_kernel_fn backward) {
  Kind::forward_slot(node) = forward;
  Kind::backward_slot(node) = backward;
}

// A double-precision dimension of 3 to 63 points that is not a power of two
// runs one straight-line codelet per call in place of the adaptor over its
// DFT record; the record is still made, for the node's work size. Builds with wide
// vectors have no codelets.
template <class Kind>
void bind_codelet(dfti_descriptor* node) {
#if defined(NXR_HAS_ZSMALLRADIX)
  if constexpr (Kind::double_precision) {
    const uint64_t slot = uint64_t(node->length) - 2;
    if (slot <= uint64_t(zsmallradix_slots - 1) && !power_of_two(node->length))
      bind_pair<Kind>(node, NXR_DFT(zsmallradix_forward)[slot], NXR_DFT(zsmallradix_inverse)[slot]);
  }
#else
  (void)node;
#endif
}

// A node runs its primitive transform itself where the adaptor would add
// nothing to it: its kernels are the ordered adaptors (not a codelet) and
// the direction's scale is exactly 1 (a NaN scale keeps the adaptor, which
// applies it). The root's direct path calls the bound transform without the
// adaptor, and the adaptor calls it for every other caller of the kernel.
template <class Kind>
void bind_spec_transform(dfti_descriptor* node) {
  node->bound_forward = nullptr;
  node->bound_backward = nullptr;
  node->bound_record = nullptr;
  node->bound_work_when_shared = false;
  if (Kind::forward_slot(node) != Kind::forward || Kind::backward_slot(node) != Kind::backward)
    return;
  using namespace NXR_BUILD_NS::bound_transform;
  const void* spec = Kind::ordered_spec(node);
  const complex_binding forward = bind_complex<typename Kind::real>(spec, true);
  const complex_binding backward = bind_complex<typename Kind::real>(spec, false);
  if (forward.run == nullptr || backward.run == nullptr) return;
  node->bound_record = forward.record;
  node->bound_work_when_shared = forward.work_when_shared && backward.work_when_shared;
  if (Kind::unit_forward_scale(node)) node->bound_forward = forward.run;
  if (Kind::unit_backward_scale(node)) node->bound_backward = backward.run;
}

#if NXR_BUILD_VECTOR_BITS != 512
// The batch of a one-dimensional root whose driver, on one thread without
// scratch, calls the node kernel once per unit-stride row: those calls
// alone, with the bound transform in place of the adaptor that would only
// call it, and a short transform's kernel in place of its route.
template <class Real, bool Forward>
int node_rows(dfti_descriptor* root, void* input, void* output) {
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  const int64_t in_step = 2 * root->input_distance;
  const int64_t out_step = 2 * (in_place ? root->input_distance : root->output_distance);
  const int64_t count = root->number_of_transforms;
  auto* in = static_cast<Real*>(input);
  auto* out = static_cast<Real*>(output);
  const spec_transform_fn run = Forward ? root->bound_forward : root->bound_backward;
  if (const auto kernel =
          NXR_BUILD_NS::bound_transform::short_kernel<Real, Forward>(run, root->bound_record)) {
    for (int64_t t = 0; t < count; ++t) kernel(in + t * in_step, out + t * out_step);
    return 0;
  }
  if (run != nullptr) {
    for (int64_t t = 0; t < count; ++t)
      if (const int status = run(root->bound_record, in + t * in_step, out + t * out_step, nullptr))
        return NXR_DFT(transfer_kvq_nxr_error)(status);
    return 0;
  }
  const node_kernel_fn kernel = sizeof(Real) == 8
                                    ? (Forward ? root->kernel_z_forward : root->kernel_z_backward)
                                    : (Forward ? root->kernel_c_forward : root->kernel_c_backward);
  for (int64_t t = 0; t < count; ++t)
    if (const int status = kernel(in + t * in_step, out + t * out_step, root, nullptr)) return status;
  return 0;
}
#endif

#if NXR_BUILD_VECTOR_BITS == 128
// The 128-bit builds' batch of a few adjacent columns (distance 1, a
// stride between the points of each): the column groups that the
// multi-dimensional backends hand over one call at a time. The driver
// would take a pool block for the group, gather it, run the node kernel on
// each row and scatter it back, behind the compute entry and the driver's
// dispatch: about 700 instructions a group, a tenth of a 32 x 32 x 32
// transform. Here the group goes through a buffer in the frame, with the
// driver's row pitch, and each row through the transform the driver's rows
// reach, so every bit comes out the same.
constexpr int64_t column_group_bytes = 16384;

template <class Real>
int64_t column_pitch(int64_t n) {
  // As the driver pads: rows a multiple of 2 KiB long would share cache sets.
  constexpr int64_t element = 2 * int64_t(sizeof(Real));
  return (n * element) % 2048 == 0 ? n + 64 / element : n;
}

template <class Real, bool Forward>
int node_columns(dfti_descriptor* root, void* input, void* output) {
  using rows_of = NXR_BUILD_NS::batch::RowTransform<Real, NXR_BUILD_NS::batch::row_kind::complex>;
  const node_kernel_fn kernel = sizeof(Real) == 8
                                    ? (Forward ? root->kernel_z_forward : root->kernel_z_backward)
                                    : (Forward ? root->kernel_c_forward : root->kernel_c_backward);
  // The node's work, where it wants some, page-aligned in the frame as the
  // compute entry places it.
  alignas(4096) unsigned char work[column_group_bytes];
  const rows_of transform(kernel, root, root->scratch_size > 0 ? work : nullptr);
  const int64_t n = root->length, count = root->number_of_transforms, pitch = column_pitch<Real>(n);
  alignas(256) Real rows[column_group_bytes / sizeof(Real)];
  const auto gather = sizeof(Real) == 8 ? NXR_DFT(gather_z_z) : NXR_DFT(gather_c_c);
  const auto scatter = sizeof(Real) == 8 ? NXR_DFT(scatter_z_z) : NXR_DFT(scatter_c_c);
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  gather(n, count, rows, pitch, input, root->input_stride, 1);
  // A failing row leaves the whole group unwritten, as the driver's block.
  for (int64_t t = 0; t < count; ++t)
    if (const int status = transform(rows + 2 * t * pitch)) return status;
  scatter(n, count, rows, pitch, in_place ? input : output,
          in_place ? root->input_stride : root->output_stride, 1);
  return 0;
}

// Where the group's transform has a column form (fft_columns.h), the
// columns run on it where they lie, the form's lanes of them a call, as
// the driver's blocks run them: the same results without the copies into
// the frame and back, which took about a tenth of a 32 x 32 x 32 complex
// transform (its plane columns) and of a 64 x 64 real one. Only columns
// that share no element qualify, and only where their points spread over
// the first-level cache sets: a 1 KiB stride or more puts the points of a
// column in a few sets, where the frame's copy reads each line once.
template <class Real, bool Forward>
NXR_BUILD_NS::fft_columns::column_run<Real> column_form(dfti_descriptor* root) {
  using rows_of = NXR_BUILD_NS::batch::RowTransform<Real, NXR_BUILD_NS::batch::row_kind::complex>;
  const node_kernel_fn kernel = sizeof(Real) == 8
                                    ? (Forward ? root->kernel_z_forward : root->kernel_z_backward)
                                    : (Forward ? root->kernel_c_forward : root->kernel_c_backward);
  return rows_of(kernel, root, nullptr).columns();
}

template <class Real, bool Forward>
int node_column_forms(dfti_descriptor* root, void* input, void* output) {
  const auto columns = column_form<Real, Forward>(root);
  if (!columns) return node_columns<Real, Forward>(root, input, output);
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  const int64_t in_stride = 2 * root->input_stride;
  const int64_t out_stride = 2 * (in_place ? root->input_stride : root->output_stride);
  auto* in = static_cast<const Real*>(input);
  auto* out = static_cast<Real*>(in_place ? input : output);
  const int64_t lanes = columns.lanes();
  for (int64_t t = 0; t < root->number_of_transforms; t += lanes)
    columns(in + 2 * t, out + 2 * t, in_stride, out_stride);
  return 0;
}

// Whether a group bound to node_columns may take node_column_forms in one
// direction: a column form, a whole number of its calls of columns, columns
// apart on both sides and spread.
template <class Real, bool Forward>
bool column_forms_apply(dfti_descriptor* root) {
  const int64_t count = root->number_of_transforms, n = root->length;
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  const int64_t in_stride = root->input_stride;
  const int64_t out_stride = in_place ? in_stride : root->output_stride;
  const auto apart = [count](int64_t stride) { return stride >= count || -stride >= count; };
  if (!apart(in_stride) || !apart(out_stride)) return false;
  const auto columns = column_form<Real, Forward>(root);
  // The group's address is not known at commit: its points are counted
  // from a line boundary (strides of whole lines visit the same number of
  // sets from any address, other strides about as many).
  return columns && count % columns.lanes() == 0 && columns.runs_well(nullptr, in_stride, n) &&
         columns.runs_well(nullptr, out_stride, n);
}

// Whether the driver would run the root's batch as one gathered block of
// node-kernel rows: one block of its size (4 double or 8 single columns
// at most), not handed to the batch engine (in place), with work that fits
// the frame.
template <class Kind>
bool one_column_group(const dfti_descriptor* root) {
  using Real = typename Kind::real;
  const int64_t count = root->number_of_transforms;
  if (root->input_distance != 1 || root->input_stride == 1) return false;
  if (root->placement != DFTI_VAL_INPLACE &&
      (root->output_distance != 1 || root->output_stride == 1))
    return false;
  if (count < 2 || count > (Kind::double_precision ? 4 : 8) || root->length < 2) return false;
  if (count * column_pitch<Real>(root->length) * 2 * int64_t(sizeof(Real)) > column_group_bytes)
    return false;
  if (root->scratch_size > column_group_bytes) return false;
#if defined(NXR_BUILD_IS_sv3)
  if (root->active_backend == NXR_DFT(batchfft_hook)(Kind::double_precision ? 1 : 0)) return false;
#endif
  return true;
}
#endif

// Exposes the root's batch as node_rows where the driver would do just
// that: rank 1, interleaved, ordered, unit strides, no offsets, one thread,
// no scratch, and distances that keep the driver on its row loop; in the
// 128-bit builds a group of a few columns as node_columns.
template <class Kind>
void bind_batch_pass(dfti_descriptor* root) {
  root->pass_forward = nullptr;
  root->pass_backward = nullptr;
#if NXR_BUILD_VECTOR_BITS != 512
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  if (root->committed_rank != 1 || root->next != nullptr || root->four_step != nullptr) return;
  if (root->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || root->ordering != DFTI_VAL_ORDERED) return;
  if (root->thread_count != 1 || root->input_offset != 0 || root->output_offset != 0) return;
#if NXR_BUILD_VECTOR_BITS == 128
  if (one_column_group<Kind>(root)) {
    using Real = typename Kind::real;
    root->pass_forward = column_forms_apply<Real, true>(root) ? node_column_forms<Real, true>
                                                               : node_columns<Real, true>;
    root->pass_backward = column_forms_apply<Real, false>(root) ? node_column_forms<Real, false>
                                                                 : node_columns<Real, false>;
    return;
  }
#endif
  if (root->scratch_size != 0) return;
  if (root->input_stride != 1 || (!in_place && root->output_stride != 1)) return;
  if (root->length != 1 && root->input_distance == 1 && (in_place || root->output_distance == 1))
    return;
  using Real = typename Kind::real;
  root->pass_forward = node_rows<Real, true>;
  root->pass_backward = node_rows<Real, false>;
#endif
}

template <class Kind>
int bind_node(dfti_descriptor* node, dfti_descriptor* root) {
  if (root->complex_storage == DFTI_VAL_REAL_REAL) {
    node->spec_path = 1;
    bind_pair<Kind>(node, Kind::forward_split, Kind::backward_split);
    return Kind::build_split_spec(node, root);
  }
  // The flag says what this commit bound, not an earlier one.
  node->path_flags &= ~dfti_path_four_step;
  if (four_step_candidate(node, root, Kind::double_precision) &&
      Kind::four_step_setup(node, root) == 0) {
    node->spec_path = 0;
    bind_pair<Kind>(node, Kind::four_step_forward, Kind::four_step_backward);
    if (root->number_of_transforms == 1) node->path_flags |= dfti_path_four_step;
    return 0;
  }
#if NXR_BUILD_VECTOR_BITS == 128
  // Single-complex nodes of 2 and 4 points run straight-line codelets in
  // the 128-bit builds when the first dimension has unit strides, in either
  // ordering: no spec and no scratch.
  if constexpr (!Kind::double_precision) {
    if ((node->length == 2 || node->length == 4) && root->input_stride == 1 &&
        root->output_stride == 1) {
      node->work_size = 0;
      if (const int status = NXR_DFT(set_codelet_cf)(node); status != 0) return status;
      return NXR_DFT(set_codelet_cb)(node);
    }
  }
#endif
  // Any other answer of the setup leaves the node to its spec, whose
  // builder refuses lengths beyond the limits of the transform spec objects with 9.
  if (!power_of_two(node->length))
    if (const int status = attach_batch_plans(node, root, Kind::double_precision); status != 0)
      return status;
  node->spec_path = 1;
  if (root->ordering == DFTI_VAL_ORDERED) {
    bind_pair<Kind>(node, Kind::forward, Kind::backward);
    bind_codelet<Kind>(node);
  } else {
    bind_pair<Kind>(node, Kind::forward_out_of_order, Kind::backward_out_of_order);
  }
  if (const int status = Kind::build_spec(node, root); status != 0) return status;
  bind_spec_transform<Kind>(node);
  return 0;
}

template <class Kind, bool several_dimensions>
int commit_complex(dfti_descriptor* root) {
  // No split-storage kernel writes backward-scrambled order, and no driver
  // of this path walks split arrays in more than one dimension: refusing
  // here keeps a commit from promising a transform that compute would refuse.
  if (root->complex_storage == DFTI_VAL_REAL_REAL &&
      (root->ordering == DFTI_VAL_BACKWARD_SCRAMBLED || root->committed_rank > 1)) {
    root->uncommit(root);
    return DFTI_STATUS_NOT_IMPLEMENTED;
  }
  // Whatever this commit binds, it binds afresh.
  root->bound_forward = nullptr;
  root->bound_backward = nullptr;
  root->bound_record = nullptr;
  root->bound_work_when_shared = false;
  nxr::dft::clear_direct_routes(root);
  const auto decision = several_dimensions ? Kind::thread_decision_md : Kind::thread_decision_1d;
  if (const int status = decision(root, root->dynamic); status != 0) return status;

  const int rank = root->committed_rank;
  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  if (several_dimensions && rank == 2)
    Kind::two_dimensional_slot(root) =
        in_place ? reinterpret_cast<dfti_routine>(Kind::two_dimensional_in_place)
                 : reinterpret_cast<dfti_routine>(Kind::two_dimensional_out_of_place);

  const bool bind = rank == 1 ? (root->number_of_transforms > 1 || root->thread_count == 1)
                              : rank >= 2;
  if (bind) {
    int64_t index = 0;
    for (dfti_descriptor* node = root; node; node = node->next, ++index) {
      copy_root_settings(node, root, index);
      Kind::clear_parallel_kernels(node);
      if (const int status = bind_node<Kind>(node, root); status != 0) return status;
      note_scratch(root, node);
      node->commit_status = DFTI_VAL_COMMITTED;
    }
  }

  bind_batch_pass<Kind>(root);
  NXR_BUILD_NS::bind_direct_routes(root);
  const compute_pair& compute = Kind::compute[several_dimensions && rank != 1][in_place ? 0 : 1];
  root->compute_forward = compute.forward;
  root->compute_backward = compute.backward;
  const bool split = root->complex_storage == DFTI_VAL_REAL_REAL;
  root->data_pointer_count = in_place ? (split ? 2 : 1) : (split ? 4 : 2);
  root->commit_status = DFTI_VAL_COMMITTED;
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::dfti::core

using NXR_BUILD_NS::dfti::core::commit_complex;
using NXR_BUILD_NS::dfti::core::double_complex;
using NXR_BUILD_NS::dfti::core::single_complex;

extern "C" {

int NXR_DFT(commit_descriptor_core_s_c2c_1d)(dfti_descriptor* root) {
  return commit_complex<single_complex, false>(root);
}

int NXR_DFT(commit_descriptor_core_s_c2c_md)(dfti_descriptor* root) {
  return commit_complex<single_complex, true>(root);
}

int NXR_DFT(commit_descriptor_core_d_c2c_1d)(dfti_descriptor* root) {
  return commit_complex<double_complex, false>(root);
}

int NXR_DFT(commit_descriptor_core_d_c2c_md)(dfti_descriptor* root) {
  return commit_complex<double_complex, true>(root);
}

}  // extern "C"
