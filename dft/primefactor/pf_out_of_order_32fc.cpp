// Out-of-order complex transform of the single-precision engine: the
// kernels and drivers of pf_out_of_order.h on floats, sub-problems of up
// to 2000 elements breadth-first.
#include "dft/primefactor/pf_out_of_order_exports.h"

NXR_PF_OUT_OF_ORDER_EXPORTS(float, 32fc, NXR_BUILD_NS::prime_factor::single_group_limit)
