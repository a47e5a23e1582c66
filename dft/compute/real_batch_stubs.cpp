// Stand-ins of the batched real routines: answer 0 and do nothing.
#include <cstdint>

#include "dft/compute/real_batch.h"

extern "C" {

// Gives the batched real entry points and the panel copies empty bodies, so that code calling them
// links without the copy loops or the batch runner. The int routines return 0, which the working
// runner also returns for a completed batch, so the status alone does not show that the output was
// left unchanged. The void copies leave their destination as it was. No argument is read, so
// pointers, counts and strides may hold anything, and the kernel is never called.
int NXR_DFT(xzddft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int64_t, void*) { return 0; }
// The out_copy form passes strides, count and distances as arguments, where the out_mult form
// takes a descriptor and a count and leaves the layout to the descriptor.
int NXR_DFT(xzddft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
int NXR_DFT(xcsdft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int64_t, void*) { return 0; }
int NXR_DFT(xcsdft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
// This form has four 64-bit integers where the out_copy form has five, so the two signatures are
// not interchangeable.
int NXR_DFT(xzddft1d_copy)(const void*, void*, std::int64_t, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
int NXR_DFT(xcsdft1d_copy)(const void*, void*, std::int64_t, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
int NXR_DFT(xdzdft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int64_t, void*) { return 0; }
int NXR_DFT(xdzdft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
int NXR_DFT(xscdft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int64_t, void*) { return 0; }
int NXR_DFT(xscdft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*) { return 0; }
// This one and its xsdft counterpart carry an extra 32-bit argument before the count. In the
// working routine it is the direction, where any nonzero value means backward; here it has no
// effect.
int NXR_DFT(xddft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int32_t, std::int64_t, void*) { return 0; }
// The parameters match the working definition, including the work buffer, the log2 block size and
// the scratch pointer at the end. The buffer is not touched, so a caller must not expect
// transformed rows in it afterwards.
int NXR_DFT(xddft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*, std::int32_t, void*) { return 0; }
// The working version can return 1 when its buffer size would overflow or the allocation fails.
// Nothing is allocated here, so that result cannot occur.
int NXR_DFT(xsdft_out_mult)(dfti_descriptor*, const void*, void*, node_kernel_fn, std::int32_t, std::int64_t, void*) { return 0; }
int NXR_DFT(xsdft1d_out_copy)(const void*, std::int64_t, void*, std::int64_t, node_kernel_fn, dfti_descriptor*, std::int64_t, std::int64_t, std::int64_t, std::int32_t, void*, std::int32_t, void*) { return 0; }
// The panel copies are defined for the same widths as the working ones, 2 to 8 in double and 2 to
// 16 in float, because the runner's tables take the address of each one. Where NXR_DFT yields the
// same name for both, a program may link only one of the two definitions.
void NXR_DFT(dft_row_ddcopy_2)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_3)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_4)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_5)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_6)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_7)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
void NXR_DFT(dft_row_ddcopy_8)(const double*, const std::int64_t*, const std::int64_t*, std::int64_t, double*) {}
// The descriptor stays in the double back copies so that their type still fits the table of
// function pointers.
void NXR_DFT(dft_row_ddcopy_back_2)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_3)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_4)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_5)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_6)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_7)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
void NXR_DFT(dft_row_ddcopy_back_8)(double*, const std::int64_t*, const std::int64_t*, std::int64_t, const double*, const dfti_descriptor*) {}
// The panel keeps its former contents, so a kernel run on its rows after this call would work on
// whatever the buffer held before.
void NXR_DFT(dft_row_sscopy_2)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_3)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_4)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_5)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_6)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_7)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_8)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_9)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_10)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_11)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_12)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_13)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_14)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_15)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
void NXR_DFT(dft_row_sscopy_16)(const float*, const std::int64_t*, const std::int64_t*, std::int64_t, float*) {}
// The float back copies have no descriptor parameter. With C linkage a name cannot be overloaded,
// so a parameter list that disagrees with a visible declaration is a compile error.
void NXR_DFT(dft_row_sscopy_back_2)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_3)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_4)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_5)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_6)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_7)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_8)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_9)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_10)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_11)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_12)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_13)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_14)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
void NXR_DFT(dft_row_sscopy_back_15)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}
// The widest back copy; like the others it returns without looking at the length, so the
// destination is unchanged for any input.
void NXR_DFT(dft_row_sscopy_back_16)(float*, const std::int64_t*, const std::int64_t*, std::int64_t, const float*) {}

}  // extern "C"
