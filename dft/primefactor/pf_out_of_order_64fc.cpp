// Out-of-order complex transform of the double-precision engine: the
// kernels and drivers of pf_out_of_order.h on doubles, sub-problems of up
// to 500 elements breadth-first.
#include "dft/primefactor/pf_out_of_order_exports.h"

NXR_PF_OUT_OF_ORDER_EXPORTS(double, 64fc, NXR_BUILD_NS::prime_factor::default_group_limit)
