// The bridge between the fallback's nodes and the primitive layer's DFT
// specs: spec builders that give a node its spec and work size within the
// descriptor layer's length limits, the node kernels (adaptors) that run a
// spec on one row and apply the node's own scale, and the inner-dimension
// binders of the real cores.
#ifndef NXR_DFT_INTERFACE_PRIMITIVE_ADAPTORS_H
#define NXR_DFT_INTERFACE_PRIMITIVE_ADAPTORS_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

// Longest node a spec is built for, by precision and kind of length.
inline constexpr int64_t adaptor_limit_single_power_of_two = int64_t{1} << 27;
inline constexpr int64_t adaptor_limit_single_other = int64_t{1} << 25;
inline constexpr int64_t adaptor_limit_double_power_of_two = int64_t{1} << 26;
inline constexpr int64_t adaptor_limit_double_other = int64_t{1} << 24;

extern "C" {

// Spec builders: (node, root) -> 0, 9 (node too long, nothing touched), or
// the translated primitive status (1 memory, 7 otherwise) after the root
// has been uncommitted.
int NXR_DFT(kvq_init_s_c2c)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(kvq_init_s_ri2ri)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(kvq_init_s_r2c)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(c_kvq_real_init)(dfti_descriptor* node, dfti_descriptor* root, int dimension);

// Inner-dimension binders of the real cores: complex kernels and an
// ordered complex spec for a node after the root.
int NXR_DFT(complex_for_real_dft_c)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(kvq_init_d_c2c)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(kvq_init_d_ri2ri)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(kvq_init_d_r2c)(dfti_descriptor* node, dfti_descriptor* root);
int NXR_DFT(z_kvq_real_init)(dfti_descriptor* node, dfti_descriptor* root, int dimension);
int NXR_DFT(complex_for_real_dft_d)(dfti_descriptor* node, dfti_descriptor* root);

// Node kernels over single- and double-precision specs. Split kernels take
// pointers to {real array, imaginary array} pairs.
int NXR_DFT(xkvqs_fwd_32fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_32fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_rev_32fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_rev_32fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_32f)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_32f)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_rtocomplex_32f)(void* input, void* output, dfti_descriptor* node,
                                      void* work);
int NXR_DFT(xkvqs_inv_complextor_32f)(void* input, void* output, dfti_descriptor* node,
                                      void* work);
int NXR_DFT(xkvqs_fwd_64fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_64fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_rev_64fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_rev_64fc)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_64f)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_inv_64f)(void* input, void* output, dfti_descriptor* node, void* work);
int NXR_DFT(xkvqs_fwd_rtocomplex_64f)(void* input, void* output, dfti_descriptor* node,
                                      void* work);
int NXR_DFT(xkvqs_inv_complextor_64f)(void* input, void* output, dfti_descriptor* node,
                                      void* work);

}  // extern "C"

namespace NXR_BUILD_NS::dfti {

// PACK to real through the PERM inverse: the layouts differ only in where
// the Nyquist value sits. Source and destination may be the same array.
int workaround_for_DFTInv_RPack_32f(const float* source, float* destination, const void* spec,
                                    uint8_t* work);
int workaround_for_DFTInv_RPack_64f(const double* source, double* destination, const void* spec,
                                    uint8_t* work);

}  // namespace NXR_BUILD_NS::dfti

#endif
