// Drivers of the 512-bit builds' prime-factor engines, both precisions, that
// run scalar kernels: the out-of-order transforms, whose kernels read the
// rows these builds' plans lay out for them. The complex and split drivers
// are in wide_drivers_*.cpp, the odd real transforms in wide_real_32f.cpp
// and wide_real_64f.cpp.
#include "common/build_tag.h"
#include "dft/primefactor/pf_out_of_order_exports.h"
#include "dft/primefactor/wide_engine.h"

NXR_PF_OUT_OF_ORDER_EXPORTS(float, 32fc, NXR_BUILD_NS::prime_factor::wide::wide_group_limit)
NXR_PF_OUT_OF_ORDER_EXPORTS(double, 64fc, NXR_BUILD_NS::prime_factor::wide::wide_group_limit)
