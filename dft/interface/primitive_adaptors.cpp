// Spec builders, node kernels and inner-dimension binders of the fallback,
// over the primitive layer's DFT specs, in both precisions. The adaptors are
// written once over a precision trait (adaptor_templates.h); each
// precision's trait below names its primitives and descriptor fields, and
// the entry points are one list stamped per precision.
#include "dft/interface/adaptor_templates.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS::dfti {
namespace {

// Connects the fallback's spec builders and node kernels to the DFT primitives for float and
// double. The shared templates take a trait struct as a parameter, which supplies the primitives
// as compile-time constants and reaches the matching descriptor fields through small accessors.
// NXR_ADAPTOR_ENTRIES then stamps the exported functions once with each trait; they only choose
// template arguments and pass their pointers on. Builders are handed a node and its root, kernels
// an input, an output, the node and a work area. Both traits offer the same member names, so one
// template body can serve both.
struct single_precision {
  using real = float;
  using real_primitive = int (*)(const float*, float*, const void*, uint8_t*);

  // Each precision carries its own pair of limits, so a template can read them from the trait
  // instead of testing the type of real.
  static constexpr int64_t limit_power_of_two = adaptor_limit_single_power_of_two;
  static constexpr int64_t limit_other = adaptor_limit_single_other;

  // The init and size members come in pairs, one for each spec kind the entry points ask for:
  // ordered, out of order, split and real. auto takes whatever signature the primitive has, so a
  // wrong name with the same signature would still compile.
  static constexpr auto init_ordered = NXR_DFT(kvqsDFTInitAlloc_C_32fc);
  static constexpr auto size_ordered = NXR_DFT(kvqsDFTGetBufSize_C_32fc);
  static constexpr auto init_out_of_order = NXR_DFT(kvqsDFTOutOrdInitAlloc_C_32fc);
  static constexpr auto size_out_of_order = NXR_DFT(kvqsDFTOutOrdGetBufSize_C_32fc);
  // The split and real primitives both end in 32f; the C or R before that ending is all that tells
  // them apart.
  static constexpr auto init_split = NXR_DFT(kvqsDFTInitAlloc_C_32f);
  static constexpr auto size_split = NXR_DFT(kvqsDFTGetBufSize_C_32f);
  static constexpr auto init_real = NXR_DFT(kvqsDFTInitAlloc_R_32f);
  static constexpr auto size_real = NXR_DFT(kvqsDFTGetBufSize_R_32f);

  // Forward and backward are separate constants, so a template with a direction flag can choose
  // between them at compile time.
  static constexpr auto forward_ordered = NXR_DFT(kvqsDFTFwd_CToC_32fc);
  static constexpr auto backward_ordered = NXR_DFT(kvqsDFTInv_CToC_32fc);
  static constexpr auto forward_out_of_order = NXR_DFT(kvqsDFTOutOrdFwd_CToC_32fc);
  static constexpr auto backward_out_of_order = NXR_DFT(kvqsDFTOutOrdInv_CToC_32fc);
  static constexpr auto forward_split = NXR_DFT(kvqsDFTFwd_CToC_32f);
  static constexpr auto backward_split = NXR_DFT(kvqsDFTInv_CToC_32f);
  // This is the one real-output primitive fixed in the trait. The forward and backward real
  // primitives are read from the node by the accessors below, so they can differ from node to
  // node.
  static constexpr auto backward_perm = NXR_DFT(kvqsDFTInv_PermToR_32f);

  // As in BLAS, csscal multiplies a complex vector by a real factor, which fits the scale
  // accessors below: they return a plain float.
  static constexpr auto complex_scale = NXR_DFT(dft_csscal);
  static constexpr auto real_scale = NXR_DFT(dft_sscal);
  // These name the exported kernels that the macro at the end of the file stamps from this same
  // trait, so the trait refers to functions built on itself. That works because only their
  // addresses are needed here.
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_32fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_32fc);

  // The spec accessors return a reference to the pointer field, so one accessor serves both to
  // store a new spec and to read it back. Each spec kind has its own field, so an ordered and an
  // out-of-order spec can exist on one node.
  static void*& ordered_spec(dfti_descriptor* node) { return node->spec_c; }
  static void*& out_of_order_spec(dfti_descriptor* node) { return node->spec_c_outord; }
  static void*& split_spec(dfti_descriptor* node) { return node->spec_c_split; }
  static void*& real_spec(dfti_descriptor* node) { return node->spec_s_real; }
  // Returned by reference as well, so the kernel slot can be filled through the trait.
  static node_kernel_fn& complex_forward_kernel(dfti_descriptor* node) {
    return node->kernel_c_forward;
  }
  static node_kernel_fn& complex_backward_kernel(dfti_descriptor* node) {
    return node->kernel_c_backward;
  }
  // Returned by value from a const node: the trait can read this primitive but not replace it,
  // unlike the kernel slots above.
  static dfti_routine real_forward_primitive(const dfti_descriptor* node) {
    return node->real_prim_s_forward;
  }
  static dfti_routine real_backward_primitive(const dfti_descriptor* node) {
    return node->real_prim_s_backward;
  }
  // Single precision reads the _f fields, so the factor arrives as a float with no conversion at
  // the point of use.
  static float forward_scale(const dfti_descriptor* node) { return node->node_forward_scale_f; }
  static float backward_scale(const dfti_descriptor* node) { return node->node_backward_scale_f; }
};

// Mirrors single_precision member for member. A member that a shared template uses must exist in
// both traits, or the template stops compiling for one precision.
struct double_precision {
  using real = double;
  using real_primitive = int (*)(const double*, double*, const void*, uint8_t*);

  static constexpr int64_t limit_power_of_two = adaptor_limit_double_power_of_two;
  static constexpr int64_t limit_other = adaptor_limit_double_other;

  // The pairing of init and size is the same as above, with 64fc in place of 32fc and 64f in place
  // of 32f.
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

  // zdscal is the double counterpart of csscal: complex data, real factor.
  static constexpr auto complex_scale = NXR_DFT(dft_zdscal);
  static constexpr auto real_scale = NXR_DFT(dft_dscal);
  static constexpr node_kernel_fn forward = NXR_DFT(xkvqs_fwd_64fc);
  static constexpr node_kernel_fn backward = NXR_DFT(xkvqs_inv_64fc);

  // The double specs have fields of their own, so storing one leaves the node's single-precision
  // specs in place.
  static void*& ordered_spec(dfti_descriptor* node) { return node->spec_z; }
  static void*& out_of_order_spec(dfti_descriptor* node) { return node->spec_z_outord; }
  static void*& split_spec(dfti_descriptor* node) { return node->spec_z_split; }
  static void*& real_spec(dfti_descriptor* node) { return node->spec_d_real; }
  // These slots are likewise separate from the c slots, so code that fills a kernel through one
  // trait must read it back through the same trait.
  static node_kernel_fn& complex_forward_kernel(dfti_descriptor* node) {
    return node->kernel_z_forward;
  }
  static node_kernel_fn& complex_backward_kernel(dfti_descriptor* node) {
    return node->kernel_z_backward;
  }
  static dfti_routine real_forward_primitive(const dfti_descriptor* node) {
    return node->real_prim_d_forward;
  }
  static dfti_routine real_backward_primitive(const dfti_descriptor* node) {
    return node->real_prim_d_backward;
  }
  // The fields without a suffix hold the double factors. They are separate from the _f fields, so
  // a change to one does not reach the other.
  static double forward_scale(const dfti_descriptor* node) { return node->node_forward_scale; }
  static double backward_scale(const dfti_descriptor* node) { return node->node_backward_scale; }
};

}  // namespace

// Has the same signature as single_precision::real_primitive, so its address can stand wherever
// such a primitive is expected. It sits outside the unnamed namespace, which lets other files link
// to it.
int workaround_for_DFTInv_RPack_32f(const float* source, float* destination, const void* spec,
                                    uint8_t* work) {
  return adaptors::pack_inverse<single_precision>(source, destination, spec, work);
}

// The double form differs only in its trait and element type, so a change to the method belongs in
// adaptors::pack_inverse, where both forms pick it up.
int workaround_for_DFTInv_RPack_64f(const double* source, double* destination, const void* spec,
                                    uint8_t* work) {
  return adaptors::pack_inverse<double_precision>(source, destination, spec, work);
}

}  // namespace NXR_BUILD_NS::dfti

using namespace NXR_BUILD_NS::dfti::adaptors;

extern "C" {

// traits: the precision trait; r, c: the precision's real and complex
// letters (s, c or d, z); P, PC: its real and complex suffixes.
#define NXR_ADAPTOR_ENTRIES(traits, r, c, P, PC)                                                    \
  int NXR_DFT(kvq_init_##r##_c2c)(dfti_descriptor* node, dfti_descriptor* root) {                  \
    return node->ordering == DFTI_VAL_ORDERED                                                      \
               ? build_spec<traits, spec_kind::ordered>(node, root)                                \
               : build_spec<traits, spec_kind::out_of_order>(node, root);                          \
  }                                                                                                \
  int NXR_DFT(kvq_init_##r##_ri2ri)(dfti_descriptor* node, dfti_descriptor* root) {                \
    return build_spec<traits, spec_kind::split>(node, root);                                       \
  }                                                                                                \
  int NXR_DFT(kvq_init_##r##_r2c)(dfti_descriptor* node, dfti_descriptor* root) {                  \
    return build_spec<traits, spec_kind::ordered>(node, root);                                     \
  }                                                                                                \
  int NXR_DFT(c##_kvq_real_init)(dfti_descriptor* node, dfti_descriptor* root, int) {              \
    return build_spec<traits, spec_kind::real>(node, root);                                        \
  }                                                                                                \
  int NXR_DFT(xkvqs_fwd_##PC)(void* input, void* output, dfti_descriptor* node, void* work) {      \
    return complex_adaptor<traits, true, false>(input, output, node, work);                        \
  }                                                                                                \
  int NXR_DFT(xkvqs_inv_##PC)(void* input, void* output, dfti_descriptor* node, void* work) {      \
    return complex_adaptor<traits, false, false>(input, output, node, work);                       \
  }                                                                                                \
  int NXR_DFT(xkvqs_fwd_rev_##PC)(void* input, void* output, dfti_descriptor* node, void* work) {  \
    return complex_adaptor<traits, true, true>(input, output, node, work);                         \
  }                                                                                                \
  int NXR_DFT(xkvqs_inv_rev_##PC)(void* input, void* output, dfti_descriptor* node, void* work) {  \
    return complex_adaptor<traits, false, true>(input, output, node, work);                        \
  }                                                                                                \
  int NXR_DFT(xkvqs_fwd_##P)(void* input, void* output, dfti_descriptor* node, void* work) {       \
    return split_adaptor<traits, true>(input, output, node, work);                                 \
  }                                                                                                \
  int NXR_DFT(xkvqs_inv_##P)(void* input, void* output, dfti_descriptor* node, void* work) {       \
    return split_adaptor<traits, false>(input, output, node, work);                                \
  }                                                                                                \
  int NXR_DFT(xkvqs_fwd_rtocomplex_##P)(void* input, void* output, dfti_descriptor* node,          \
                                        void* work) {                                              \
    return real_forward_adaptor<traits>(input, output, node, work);                                \
  }                                                                                                \
  int NXR_DFT(xkvqs_inv_complextor_##P)(void* input, void* output, dfti_descriptor* node,          \
                                        void* work) {                                              \
    return real_backward_adaptor<traits>(input, output, node, work);                               \
  }

// With s, c, 32f and 32fc this line defines, among others, kvq_init_s_c2c, c_kvq_real_init,
// xkvqs_fwd_32fc and xkvqs_fwd_32f. The c2c builder follows node->ordering, while the r2c builder
// asks for an ordered spec whatever the node says. In complex_adaptor the first flag is true for
// the fwd names and the second for the rev names. The real builder ignores its last argument,
// which is there for the signature only.
NXR_ADAPTOR_ENTRIES(NXR_BUILD_NS::dfti::single_precision, s, c, 32f, 32fc)
NXR_ADAPTOR_ENTRIES(NXR_BUILD_NS::dfti::double_precision, d, z, 64f, 64fc)
#undef NXR_ADAPTOR_ENTRIES

// The inner-dimension binders are named by the real-domain letter.
int NXR_DFT(complex_for_real_dft_c)(dfti_descriptor* node, dfti_descriptor* root) {
  // The trait is spelt with its namespace because the using directive above brings in only the
  // adaptors namespace. The suffix c selects single precision.
  return bind_inner_dimension<NXR_BUILD_NS::dfti::single_precision>(node, root);
}
// The suffix d selects double precision; both binders return the template's status unchanged.
int NXR_DFT(complex_for_real_dft_d)(dfti_descriptor* node, dfti_descriptor* root) {
  return bind_inner_dimension<NXR_BUILD_NS::dfti::double_precision>(node, root);
}

}  // extern "C"
