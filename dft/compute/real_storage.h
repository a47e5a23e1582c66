// What other folders may use of the two-dimensional real transforms whose
// frequency side is kept in a real array in one of the packed formats CCS,
// PACK or PERM (the node's packed_format). The one-dimensional real-storage
// drivers (xdforward ... xsbackward_out) are declared in compute.h.
//
// Conventions:
//   - node is the row node (N0 = node->length reals per row); node->next is
//     the column node (N1 = next->length rows);
//   - strides count reals and are passed by address (callers pass the nodes'
//     input_stride / output_stride fields): is0 / os0 the element stride,
//     is1 / os1 the row stride of the input / output;
//   - a CCS array holds N1 + 2 rows of N0 + 2 reals, PACK and PERM arrays N1
//     rows of N0 reals;
//   - input and output may be the same array (in place);
//   - the kernels come from the nodes: the row node's real kernel for the
//     rows, the column node's real kernel for the DC and Nyquist columns and
//     its complex kernel for the interior columns;
//   - each answers 0, 1 when its work buffer cannot be had (nothing
//     written), or the first non-zero status of a kernel or called routine.
#ifndef NXR_DFT_COMPUTE_REAL_STORAGE_H
#define NXR_DFT_COMPUTE_REAL_STORAGE_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/interface/descriptor.h"

extern "C" {

// Forward: real input to packed real output.
NXR_EXPORT int NXR_DFT(xdzdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xscdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);

// Backward: packed real input to real output.
NXR_EXPORT int NXR_DFT(xzddft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);
NXR_EXPORT int NXR_DFT(xcsdft2d)(const void* input, void* output, const std::int64_t* is0,
                                 const std::int64_t* is1, const std::int64_t* os0,
                                 const std::int64_t* os1, dfti_descriptor* node, void* scratch);

}  // extern "C"

#endif
