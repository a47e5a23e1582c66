// Odd-length real transforms of the single-precision prime-factor engine:
// the real kernels of radices 3, 5, 7, 11 and 13, the generic ones and the
// drivers over them, written once over the precision (pf_real_exports.h).
// The fixed radices' roots are the float roundings of the double constants;
// for real data the plan builder lays the twiddles of an odd rest in the
// rows these kernels read.
#include "dft/primefactor/pf_real_exports.h"

NXR_PF_REAL_EXPORTS(float, 32f)
