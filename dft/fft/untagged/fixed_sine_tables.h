// The two constant base sine tables of base order 10 (257 entries each,
// sin(2 pi k / 1024)); one copy serves all processor builds.
#ifndef NXR_DFT_FFT_UNTAGGED_FIXED_SINE_TABLES_H
#define NXR_DFT_FFT_UNTAGGED_FIXED_SINE_TABLES_H

#include "common/export.h"

extern "C" {
NXR_EXPORT extern const float nxr_dft_fft_fix_twiddle_table_32f[257];
NXR_EXPORT extern const double nxr_dft_fft_fix_twiddle_table_64f[257];
}

#endif
