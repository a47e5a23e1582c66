// Double-precision spec builders, node kernels and inner-dimension binder
// of the fallback, over the primitive layer's double-precision DFT specs.
#include "dft/interface/adaptor_templates.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS::dfti {
namespace {

// Supplies the double-precision half of adaptor code that is written once as templates: this
// struct names the length limits, primitive routines, scaling routines and descriptor slots, and
// the templates reach them through the traits alias. The exported functions below hold no logic
// beyond picking a spec kind, a direction or an output order at compile time. Builders put a spec
// into a node first; the kernels then run that stored spec, so a kernel needs the builder of its
// own kind to have succeeded on the same node.
struct double_precision {
  using real = double;
  using real_primitive = int (*)(const double*, double*, const void*, uint8_t*);

  // Powers of two may be four times longer than other lengths: 2^25 is within the first limit of
  // 2^26, while 2^25 + 1 is over the second limit of 2^24.
  static constexpr int64_t limit_power_of_two = adaptor_limit_double_power_of_two;
  static constexpr int64_t limit_other = adaptor_limit_double_other;

  // Each init routine is paired with the size query of the same family; mixing families would size
  // the work buffer for a different spec.
  static constexpr auto init_ordered = NXR_DFT(kvqsDFTInitAlloc_C_64fc);
  static constexpr auto size_ordered = NXR_DFT(kvqsDFTGetBufSize_C_64fc);
  static constexpr auto init_out_of_order = NXR_DFT(kvqsDFTOutOrdInitAlloc_C_64fc);
  static constexpr auto size_out_of_order = NXR_DFT(kvqsDFTOutOrdGetBufSize_C_64fc);
  static constexpr auto init_split = NXR_DFT(kvqsDFTInitAlloc_C_64f);
  static constexpr auto size_split = NXR_DFT(kvqsDFTGetBufSize_C_64f);
  static constexpr auto init_real = NXR_DFT(kvqsDFTInitAlloc_R_64f);
  static constexpr auto size_real = NXR_DFT(kvqsDFTGetBufSize_R_64f);

  static constexpr auto forward_ordered = NXR_DFT(kvqsDFTFwd_CToC_64fc);
  static constexpr auto backward_ordered = NXR_DFT(kvqsDFTInv_CToC_64fc);
  static constexpr auto forward_out_of_order = NXR_DFT(kvqsDFTOutOrdFwd_CToC_64fc);
  static constexpr auto backward_out_of_order = NXR_DFT(kvqsDFTOutOrdInv_CToC_64fc);
  static constexpr auto forward_split = NXR_DFT(kvqsDFTFwd_CToC_64f);
  static constexpr auto backward_split = NXR_DFT(kvqsDFTInv_CToC_64f);
  static constexpr auto backward_perm = NXR_DFT(kvqsDFTInv_PermToR_64f);

  static constexpr auto complex_scale = NXR_DFT(dft_zdscal);
  static constexpr auto real_scale = NXR_DFT(dft_dscal);
  // These are the in-order kernels, so they fit the ordered spec slot and not the out-of-order
  // one.
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_64fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_64fc);

  // Slots are returned by reference so that shared code can store into the node as well as read
  // from it. Each kind has its own slot, so one node can hold a complex and a real spec together.
  static void*& ordered_spec(dfti_descriptor* node) { return node->spec_z; }
  static void*& out_of_order_spec(dfti_descriptor* node) { return node->spec_z_outord; }
  static void*& split_spec(dfti_descriptor* node) { return node->spec_z_split; }
  static void*& real_spec(dfti_descriptor* node) { return node->spec_d_real; }
  static node_kernel_fn& complex_forward_kernel(dfti_descriptor* node) {
    return node->kernel_z_forward;
  }
  static node_kernel_fn& complex_backward_kernel(dfti_descriptor* node) {
    return node->kernel_z_backward;
  }
  // Returned by value: the real primitive is chosen per node at run time and only read here,
  // unlike the fixed complex entries above.
  static dfti_routine real_forward_primitive(const dfti_descriptor* node) {
    return node->real_prim_d_forward;
  }
  static dfti_routine real_backward_primitive(const dfti_descriptor* node) {
    return node->real_prim_d_backward;
  }
  // The node's scale, not the root's overall one: commit gives the caller's factor to a single
  // node and 1.0 to the others. With lengths 8, 4 and 16 the node of length 4 carries it, so the
  // product is scaled once.
  static double forward_scale(const dfti_descriptor* node) { return node->node_forward_scale; }
  static double backward_scale(const dfti_descriptor* node) { return node->node_backward_scale; }
};

}  // namespace

// For length 4, PACK holds R0 R1 I1 R2 and PERM holds R0 R2 R1 I1.
int workaround_for_DFTInv_RPack_64f(const double* source, double* destination, const void* spec,
                                    uint8_t* work) {
  return adaptors::pack_inverse<double_precision>(source, destination, spec, work);
}

}  // namespace NXR_BUILD_NS::dfti

using namespace NXR_BUILD_NS::dfti::adaptors;
using traits = NXR_BUILD_NS::dfti::double_precision;

extern "C" {

// Any ordering other than DFTI_VAL_ORDERED selects the out-of-order spec, so the node's ordering
// must be set before this call.
int NXR_DFT(kvq_init_d_c2c)(dfti_descriptor* node, dfti_descriptor* root) {
  return node->ordering == DFTI_VAL_ORDERED ? build_spec<traits, spec_kind::ordered>(node, root)
                                            : build_spec<traits, spec_kind::out_of_order>(node, root);
}

int NXR_DFT(kvq_init_d_ri2ri)(dfti_descriptor* node, dfti_descriptor* root) {
  return build_spec<traits, spec_kind::split>(node, root);
}

// Ignores the node's ordering, unlike the c2c builder: the complex spec here is ordered in every
// case.
int NXR_DFT(kvq_init_d_r2c)(dfti_descriptor* node, dfti_descriptor* root) {
  return build_spec<traits, spec_kind::ordered>(node, root);
}

// The dimension argument is accepted for the shared signature and ignored.
int NXR_DFT(z_kvq_real_init)(dfti_descriptor* node, dfti_descriptor* root, int) {
  return build_spec<traits, spec_kind::real>(node, root);
}

int NXR_DFT(complex_for_real_dft_d)(dfti_descriptor* node, dfti_descriptor* root) {
  return bind_inner_dimension<traits>(node, root);
}

// The first flag is the direction, true for forward; the second selects the rev variant.
int NXR_DFT(xkvqs_fwd_64fc)(void* input, void* output, dfti_descriptor* node, void* work) {
  return complex_adaptor<traits, true, false>(input, output, node, work);
}

int NXR_DFT(xkvqs_inv_64fc)(void* input, void* output, dfti_descriptor* node, void* work) {
  return complex_adaptor<traits, false, false>(input, output, node, work);
}

int NXR_DFT(xkvqs_fwd_rev_64fc)(void* input, void* output, dfti_descriptor* node, void* work) {
  return complex_adaptor<traits, true, true>(input, output, node, work);
}

int NXR_DFT(xkvqs_inv_rev_64fc)(void* input, void* output, dfti_descriptor* node, void* work) {
  return complex_adaptor<traits, false, true>(input, output, node, work);
}

// Relies on the split spec from kvq_init_d_ri2ri, which has a slot apart from the interleaved
// ones.
int NXR_DFT(xkvqs_fwd_64f)(void* input, void* output, dfti_descriptor* node, void* work) {
  return split_adaptor<traits, true>(input, output, node, work);
}

int NXR_DFT(xkvqs_inv_64f)(void* input, void* output, dfti_descriptor* node, void* work) {
  return split_adaptor<traits, false>(input, output, node, work);
}

// Needs the node's real primitive bound as well as its real spec built.
int NXR_DFT(xkvqs_fwd_rtocomplex_64f)(void* input, void* output, dfti_descriptor* node,
                                      void* work) {
  return real_forward_adaptor<traits>(input, output, node, work);
}

int NXR_DFT(xkvqs_inv_complextor_64f)(void* input, void* output, dfti_descriptor* node,
                                      void* work) {
  return real_backward_adaptor<traits>(input, output, node, work);
}

}  // extern "C"
