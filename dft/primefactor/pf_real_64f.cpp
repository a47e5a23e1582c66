// Odd-length real transforms of the double-precision prime-factor engine:
// the real kernels of radices 3, 5, 7, 11 and 13, the generic ones and the
// drivers over them, written once over the precision (pf_real_exports.h).
#include "dft/primefactor/pf_real_exports.h"

NXR_PF_REAL_EXPORTS(double, 64f)
