// Entry points of the vector primitives beyond the layer's shared helpers
// (primitives.h): fill, zero and copy kernels, for callers inside the
// library that pick a kernel themselves.
#ifndef NXR_DFT_PRIMITIVES_VECTOR_PRIMITIVES_H
#define NXR_DFT_PRIMITIVES_VECTOR_PRIMITIVES_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"

extern "C" {

NXR_EXPORT uint8_t* NXR_DFT(ownsSet_8u_E9)(uint8_t value, uint8_t* dst, int32_t len);
NXR_EXPORT uint16_t* NXR_DFT(ownsSet_16u_E9)(uint16_t value, uint16_t* dst, int32_t len);
NXR_EXPORT int32_t* NXR_DFT(ownsSet_32s_E9)(int32_t value, int32_t* dst, int32_t len);
NXR_EXPORT void* NXR_DFT(ownsSet_64sc_M7)(const void* value, void* dst, uint32_t len);
NXR_EXPORT uint8_t* NXR_DFT(ownsSet_8u)(uint8_t value, uint8_t* dst, int32_t len);
NXR_EXPORT uint16_t* NXR_DFT(ownsSet_16u)(uint16_t value, uint16_t* dst, int32_t len);
NXR_EXPORT int32_t* NXR_DFT(ownsSet_32s)(int32_t value, int32_t* dst, int32_t len);
NXR_EXPORT int64_t* NXR_DFT(ownsSet_64s)(int64_t value, int64_t* dst, int32_t len);
NXR_EXPORT uint8_t* NXR_DFT(ownsCopy_8u)(const uint8_t* src, uint8_t* dst, int32_t len);

}  // extern "C"

#endif
