// The per-build side of the descriptor interface, for per-build code of any
// folder: the constructor and the creators of the eight descriptor kinds,
// the dimension-list operations, the verbose line and version copier.
#ifndef NXR_DFT_INTERFACE_BUILD_INTERFACE_H
#define NXR_DFT_INTERFACE_BUILD_INTERFACE_H

#include <cstdio>

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

// A descriptor (or node) with default settings and this build's tables; no
// backend list. 0, 1 out of memory, 2 a length below 1 or a rank outside
// 1 to 7.
int NXR_DFT(dfti_create_node)(dfti_descriptor** out, int precision, int domain, int rank,
                              const long* lengths);

// Creators of the descriptor kinds: the constructor plus the kind's backend
// list. Lengths fastest dimension first.
int NXR_DFT(dfti_create_srmd)(dfti_descriptor** out, int dimension, const long* lengths);
int NXR_DFT(dfti_create_scmd)(dfti_descriptor** out, int dimension, const long* lengths);
int NXR_DFT(dfti_create_drmd)(dfti_descriptor** out, int dimension, const long* lengths);
int NXR_DFT(dfti_create_dcmd)(dfti_descriptor** out, int dimension, const long* lengths);
int NXR_DFT(dfti_create_sr1d)(dfti_descriptor** out, long length);
int NXR_DFT(dfti_create_sc1d)(dfti_descriptor** out, long length);
int NXR_DFT(dfti_create_dr1d)(dfti_descriptor** out, long length);
int NXR_DFT(dfti_create_dc1d)(dfti_descriptor** out, long length);

// Dimension lists. create: 1 when the items cannot be had (a count of 0
// included). copy modes: 0 {n, is, os}, 1 {n, is, is}, 2 {n, os, os},
// 3 {n, os, is}; 1 when a larger array cannot be had (destination kept).
int NXR_DFT(Iotensor_create)(Iotensor* tensor, int count);
void NXR_DFT(Iotensor_destroy)(Iotensor* tensor);
int NXR_DFT(Iotensor_copy)(Iotensor* destination, const Iotensor* source, int mode);
// Ascending input stride, by exchange.
void NXR_DFT(Iotensor_sort)(Iotensor* tensor);
// Drops unit lengths, keeping at least one item.
void NXR_DFT(Iotensor_remove1)(Iotensor* tensor);
// Merges neighbours contiguous on both sides; answers the new count.
int NXR_DFT(Iotensor_compress)(Iotensor* tensor);
int NXR_DFT(Iotensor_join)(Iotensor* destination, const Iotensor* first, const Iotensor* second);
int NXR_DFT(Iotensor_is_inplace)(const Iotensor* tensor);
void NXR_DFT(Iotensor_print)(const Iotensor* tensor, FILE* stream);

void NXR_DFT(dfti_verbose)(dfti_descriptor* descriptor);
int NXR_DFT(dfti_get_version_string)(char* buffer, size_t length);

}  // extern "C"

namespace NXR_BUILD_NS::dfti {

extern const dfti_methods static_methods;
extern nxrapi_entries static_nxrapi_entries;

void static_uncommit(dfti_descriptor* descriptor);
void static_destroy(dfti_descriptor* descriptor);
int static_dfti_commit(dfti_descriptor* descriptor);
int static_dt_commit(dfti_descriptor* descriptor);

// The descriptor's threading hooks; a table not yet filled answers as the
// sequential library does.
int hook_max_threads(const dfti_descriptor* descriptor);
int hook_dynamic(const dfti_descriptor* descriptor);
int hook_is_sequential(const dfti_descriptor* descriptor);

}  // namespace NXR_BUILD_NS::dfti

#endif
