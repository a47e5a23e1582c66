// The whole test kit in one include: oracles (naive long-double DFT, packed
// real formats, FFTW 3), error measure, guarded buffers, replayable random
// data, subprocesses and processor builds. Everything is in nxr::test.
#ifndef NXR_TESTS_KIT_KIT_H
#define NXR_TESTS_KIT_KIT_H

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/layout.h"
#include "kit/naive_dft.h"
#include "kit/packed_2d.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"
#include "kit/subprocess.h"

#endif
