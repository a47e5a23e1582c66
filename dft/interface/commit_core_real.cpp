// Commit cores of the real kinds: every node gets real kernels over a real
// spec in the packed format the caller chose, and the nodes after the root
// also complex kernels over a complex spec, since the later dimensions of a
// real transform run on complex data.
#include "common/build_traits.h"
#include "dft/backends/pow2_codelets.h"
#include "dft/compute/compute.h"
#include "dft/interface/commit_core.h"
#include "dft/interface/commit_core_steps.h"
#include "dft/interface/primitive_adaptors.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS::dfti::core {
namespace {

struct compute_pair {
  compute_fn forward;
  compute_fn backward;
};

struct real_pair {
  dfti_routine forward;
  dfti_routine backward;
};

template <class Function>
dfti_routine routine(Function* function) {
  return reinterpret_cast<dfti_routine>(function);
}

struct single_real {
  static constexpr auto thread_decision_1d = NXR_DFT(threaded_mode_definition_s_r2c_1d);
  static constexpr auto thread_decision_md = NXR_DFT(threaded_mode_definition_s_r2c_md);
  static constexpr auto bind_inner_dimension = NXR_DFT(complex_for_real_dft_c);
  static constexpr auto build_real_spec = NXR_DFT(c_kvq_real_init);
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_rtocomplex_32f);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_complextor_32f);
  static constexpr bool single_precision = true;
#if NXR_BUILD_VECTOR_BITS == 128
  static int install_codelets(dfti_descriptor* node) {
    if (const int status = NXR_DFT(set_codelet_sf)(node); status != 0) return status;
    return NXR_DFT(set_codelet_sb)(node);
  }
#endif
  // Two-dimensional routines: conjugate-even storage, real storage.
  static real_pair two_dimensional(bool conjugate_even) {
    if (conjugate_even) return {routine(NXR_DFT(xsccdft2d)), routine(NXR_DFT(xccsdft2d))};
    return {routine(NXR_DFT(xscdft2d)), routine(NXR_DFT(xcsdft2d))};
  }
  static void install_two_dimensional(dfti_descriptor* root, const real_pair& pair) {
    root->dft2d_s_forward = pair.forward;
    root->dft2d_s_backward = pair.backward;
  }
  static constexpr compute_pair compute[2][2] = {
      {{NXR_DFT(compute_fwd_s_r2c_1d_i), NXR_DFT(compute_bwd_s_r2c_1d_i)},
       {NXR_DFT(compute_fwd_s_r2c_1d_o), NXR_DFT(compute_bwd_s_r2c_1d_o)}},
      {{NXR_DFT(compute_fwd_s_r2c_md_i), NXR_DFT(compute_bwd_s_r2c_md_i)},
       {NXR_DFT(compute_fwd_s_r2c_md_o), NXR_DFT(compute_bwd_s_r2c_md_o)}}};

  static real_pair ccs() {
    return {routine(NXR_DFT(kvqsDFTFwd_RToCCS_32f)), routine(NXR_DFT(kvqsDFTInv_CCSToR_32f))};
  }
  static real_pair pack() {
    if constexpr (build::is("def"))
      return {routine(NXR_DFT(kvqsDFTFwd_RToPack_32f)), routine(NXR_DFT(kvqsDFTInv_PackToR_32f))};
    else
      return {routine(NXR_DFT(kvqsDFTFwd_RToPack_32f)), routine(workaround_for_DFTInv_RPack_32f)};
  }
  static real_pair perm() {
    return {routine(NXR_DFT(kvqsDFTFwd_RToPerm_32f)), routine(NXR_DFT(kvqsDFTInv_PermToR_32f))};
  }
  static void bind(dfti_descriptor* node, const real_pair& pair) {
    node->kernel_s_forward = forward;
    node->kernel_s_backward = backward;
    node->real_prim_s_forward = pair.forward;
    node->real_prim_s_backward = pair.backward;
  }
  using real = float;
  static const void* real_spec(const dfti_descriptor* node) { return node->spec_s_real; }
  static bool unit_forward_scale(const dfti_descriptor* node) {
    return node->node_forward_scale_f == 1.0f;
  }
  static bool unit_backward_scale(const dfti_descriptor* node) {
    return node->node_backward_scale_f == 1.0f;
  }
};

struct double_real {
  static constexpr auto thread_decision_1d = NXR_DFT(threaded_mode_definition_d_r2c_1d);
  static constexpr auto thread_decision_md = NXR_DFT(threaded_mode_definition_d_r2c_md);
  static constexpr auto bind_inner_dimension = NXR_DFT(complex_for_real_dft_d);
  static constexpr auto build_real_spec = NXR_DFT(z_kvq_real_init);
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_rtocomplex_64f);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_complextor_64f);
  static constexpr bool single_precision = false;
#if NXR_BUILD_VECTOR_BITS == 128
  static int install_codelets(dfti_descriptor* node) {
    if (const int status = NXR_DFT(set_codelet_df)(node); status != 0) return status;
    return NXR_DFT(set_codelet_db)(node);
  }
#endif
  static real_pair two_dimensional(bool conjugate_even) {
    if (conjugate_even) return {routine(NXR_DFT(xdzzdft2d)), routine(NXR_DFT(xzzddft2d))};
    return {routine(NXR_DFT(xdzdft2d)), routine(NXR_DFT(xzddft2d))};
  }
  static void install_two_dimensional(dfti_descriptor* root, const real_pair& pair) {
    root->dft2d_d_forward = pair.forward;
    root->dft2d_d_backward = pair.backward;
  }
  static constexpr compute_pair compute[2][2] = {
      {{NXR_DFT(compute_fwd_d_r2c_1d_i), NXR_DFT(compute_bwd_d_r2c_1d_i)},
       {NXR_DFT(compute_fwd_d_r2c_1d_o), NXR_DFT(compute_bwd_d_r2c_1d_o)}},
      {{NXR_DFT(compute_fwd_d_r2c_md_i), NXR_DFT(compute_bwd_d_r2c_md_i)},
       {NXR_DFT(compute_fwd_d_r2c_md_o), NXR_DFT(compute_bwd_d_r2c_md_o)}}};

  static real_pair ccs() {
    return {routine(NXR_DFT(kvqsDFTFwd_RToCCS_64f)), routine(NXR_DFT(kvqsDFTInv_CCSToR_64f))};
  }
  static real_pair pack() {
    if constexpr (build::is("def"))
      return {routine(NXR_DFT(kvqsDFTFwd_RToPack_64f)), routine(NXR_DFT(kvqsDFTInv_PackToR_64f))};
    else
      return {routine(NXR_DFT(kvqsDFTFwd_RToPack_64f)), routine(workaround_for_DFTInv_RPack_64f)};
  }
  static real_pair perm() {
    return {routine(NXR_DFT(kvqsDFTFwd_RToPerm_64f)), routine(NXR_DFT(kvqsDFTInv_PermToR_64f))};
  }
  static void bind(dfti_descriptor* node, const real_pair& pair) {
    node->kernel_d_forward = forward;
    node->kernel_d_backward = backward;
    node->real_prim_d_forward = pair.forward;
    node->real_prim_d_backward = pair.backward;
  }
  using real = double;
  static const void* real_spec(const dfti_descriptor* node) { return node->spec_d_real; }
  static bool unit_forward_scale(const dfti_descriptor* node) {
    return node->node_forward_scale == 1.0;
  }
  static bool unit_backward_scale(const dfti_descriptor* node) {
    return node->node_backward_scale == 1.0;
  }
};

// In place with complex conjugate-even elements, one array holds reals
// and complex values: every offset and stride on one side must be twice
// the other's.
bool pairs_in_ratio(int64_t a, int64_t b) { return a == 2 * b || b == 2 * a; }

bool in_place_layout_pairs(const dfti_descriptor* root) {
  if (root->placement != DFTI_VAL_INPLACE ||
      root->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX)
    return true;
  if (!pairs_in_ratio(root->input_offset, root->output_offset)) return false;
  for (int i = 1; i < root->lengths.count; ++i)
    if (!pairs_in_ratio(root->lengths.items[i].is, root->lengths.items[i].os)) return false;
  return true;
}

template <class Kind>
bool choose_real_pair(const dfti_descriptor* root, real_pair* pair) {
  if (root->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX ||
      root->packed_format == DFTI_VAL_CCS_FORMAT)
    *pair = Kind::ccs();
  else if (root->packed_format == DFTI_VAL_PACK_FORMAT)
    *pair = Kind::pack();
  else if (root->packed_format == DFTI_VAL_PERM_FORMAT)
    *pair = Kind::perm();
  else
    return false;
  return true;
}

// The 128-bit builds run real nodes of 2 to 64 points (32 at rank 2 and more
// in the single multi-dimensional core) through straight-line codelets when
// the first dimension has unit strides. Not with conjugate-even storage in
// PACK or PERM format: the multi-dimensional routines then hand the rows
// over in the order the general kernel reads there (CCS, or PERM out of
// place), which is not the packed format the codelets follow.
template <class Kind, bool several_dimensions>
bool takes_codelets(const dfti_descriptor* node, const dfti_descriptor* root) {
#if NXR_BUILD_VECTOR_BITS == 128
  const int64_t n = node->length;
  const int64_t longest =
      Kind::single_precision && several_dimensions && root->committed_rank >= 2 ? 32 : 64;
  if (!power_of_two(n) || n < 2 || n > longest) return false;
  if (root->input_stride != 1 || root->output_stride != 1) return false;
  return root->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX ||
         root->packed_format == DFTI_VAL_CCS_FORMAT || root->packed_format == DFTI_VAL_CCE_FORMAT;
#else
  (void)node;
  (void)root;
  return false;
#endif
}

// A one-dimensional root runs its real primitive transform itself where the
// adaptor would add nothing to the layout's primitive: a direction of scale
// exactly 1, and not the backward directions that do more than the
// primitive (PACK's inverse, which this build may route through PERM, and
// CCS in place, which clears the last imaginary part). The direct path
// calls it without the adaptor, the adaptor for the batch loops.
template <class Kind>
void bind_direct_transform(dfti_descriptor* root) {
  using namespace NXR_BUILD_NS::bound_transform;
  if (root->committed_rank != 1) return;
  const bool ccs = root->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX ||
                   root->packed_format == DFTI_VAL_CCS_FORMAT;
  const real_layout layout = ccs                                           ? real_layout::ccs
                             : root->packed_format == DFTI_VAL_PACK_FORMAT ? real_layout::pack
                                                                           : real_layout::perm;
  const void* spec = Kind::real_spec(root);
  const complex_binding forward = bind_real<typename Kind::real>(spec, true, layout);
  if (forward.run == nullptr) return;
  root->bound_record = forward.record;
  if (Kind::unit_forward_scale(root)) root->bound_forward = forward.run;
  const bool backward_is_primitive =
      layout != real_layout::pack &&
      !(root->packed_format == DFTI_VAL_CCS_FORMAT && root->placement == DFTI_VAL_INPLACE);
  if (backward_is_primitive && Kind::unit_backward_scale(root))
    root->bound_backward = bind_real<typename Kind::real>(spec, false, layout).run;
}

template <class Kind, bool several_dimensions>
int commit_real(dfti_descriptor* root) {
  // Whatever this commit binds, it binds afresh.
  root->bound_forward = nullptr;
  root->bound_backward = nullptr;
  root->bound_record = nullptr;
  root->bound_work_when_shared = false;
  nxr::dft::clear_direct_routes(root);
  if (!in_place_layout_pairs(root)) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  const auto decision = several_dimensions ? Kind::thread_decision_md : Kind::thread_decision_1d;
  if (const int status = decision(root, root->dynamic); status != 0) return status;
  const int rank = root->committed_rank;
  if (several_dimensions && rank == 2)
    Kind::install_two_dimensional(
        root, Kind::two_dimensional(root->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX));

  int64_t index = 0;
  for (dfti_descriptor* node = rank > 0 ? root : nullptr; node; node = node->next, ++index) {
    copy_root_settings(node, root, index);
    if (several_dimensions && root->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX &&
        rank >= 3)
      return DFTI_STATUS_NOT_IMPLEMENTED;
    if (node != root)
      if (const int status = Kind::bind_inner_dimension(node, root); status != 0) return status;
    real_pair pair;
    if (!choose_real_pair<Kind>(root, &pair)) {
      root->uncommit(root);
      return DFTI_STATUS_NOT_IMPLEMENTED;
    }
    Kind::bind(node, pair);
#if NXR_BUILD_VECTOR_BITS == 128
    if (takes_codelets<Kind, several_dimensions>(node, root)) {
      // No real spec: the first node needs no work memory, a later one
      // keeps what its complex kernels need.
      if (node == root) node->work_size = 0;
      if (const int status = Kind::install_codelets(node); status != 0) return status;
      note_scratch(root, node);
      node->commit_status = DFTI_VAL_COMMITTED;
      continue;
    }
#endif
    node->spec_path = 1;
    if (const int status = Kind::build_real_spec(node, root, int(index)); status != 0)
      return status;
    if (node == root) bind_direct_transform<Kind>(root);
    note_scratch(root, node);
    node->commit_status = DFTI_VAL_COMMITTED;
  }

  const bool in_place = root->placement == DFTI_VAL_INPLACE;
  NXR_BUILD_NS::bind_direct_routes(root);
  const compute_pair& compute = Kind::compute[several_dimensions && rank != 1][in_place ? 0 : 1];
  root->compute_forward = compute.forward;
  root->compute_backward = compute.backward;
  root->data_pointer_count = in_place ? 1 : 2;
  root->commit_status = DFTI_VAL_COMMITTED;
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::dfti::core

using NXR_BUILD_NS::dfti::core::commit_real;
using NXR_BUILD_NS::dfti::core::double_real;
using NXR_BUILD_NS::dfti::core::single_real;

extern "C" {

int NXR_DFT(commit_descriptor_core_s_r2c_1d)(dfti_descriptor* root) {
  return commit_real<single_real, false>(root);
}

int NXR_DFT(commit_descriptor_core_s_r2c_md)(dfti_descriptor* root) {
  return commit_real<single_real, true>(root);
}

int NXR_DFT(commit_descriptor_core_d_r2c_1d)(dfti_descriptor* root) {
  return commit_real<double_real, false>(root);
}

int NXR_DFT(commit_descriptor_core_d_r2c_md)(dfti_descriptor* root) {
  return commit_real<double_real, true>(root);
}

}  // extern "C"
