// The backend records of one build, by name, as the kinds' backend lists
// order them. Each backend's own folder defines its record; a build defines
// only the records its lists name.
#ifndef NXR_DFT_INTERFACE_BACKEND_RECORDS_H
#define NXR_DFT_INTERFACE_BACKEND_RECORDS_H

#include "common/build_tag.h"
#include "dft/interface/descriptor.h"

extern "C" {

// One-dimensional complex transforms.
extern const bkd_record NXR_DFT(bkd_c1d_rowbatch), NXR_DFT(bkd_z1d_rowbatch);
extern const bkd_record NXR_DFT(bkd_c1d_colbatch), NXR_DFT(bkd_z1d_colbatch);
extern const bkd_record NXR_DFT(bkd_gene_c96), NXR_DFT(bkd_gene_z96);
extern const bkd_record NXR_DFT(bkd_cpmd_c168), NXR_DFT(bkd_cpmd_z168);
extern const bkd_record NXR_DFT(bkd1m_c2c_1d), NXR_DFT(bkd1m_z2z_1d);
extern const bkd_record NXR_DFT(bkd1_c), NXR_DFT(bkd1_z);
extern const bkd_record NXR_DFT(bkd_large_c1d), NXR_DFT(bkd_large_z1d);
extern const bkd_record NXR_DFT(bluestein_c), NXR_DFT(bluestein_z);
extern const bkd_record NXR_DFT(bluestein_s), NXR_DFT(bluestein_d);

// Multi-dimensional, real and split-storage transforms.
extern const bkd_record NXR_DFT(bkd_c2d), NXR_DFT(bkd_z2d), NXR_DFT(rect_2d_c2c_sp);
extern const bkd_record NXR_DFT(bkd_sc2c_3d), NXR_DFT(bkd_dc2c_3d);
extern const bkd_record NXR_DFT(bkd_sr2c_2d), NXR_DFT(bkd_sr2c_3d);
extern const bkd_record NXR_DFT(bkd_dr2c_2d), NXR_DFT(bkd_dr2c_3d);
extern const bkd_record NXR_DFT(bkd_ss2s_1_1), NXR_DFT(bkd_ds2s_1_1);
extern const bkd_record NXR_DFT(bkd_as2s_n_m), NXR_DFT(bkd_as2s_1_m);
extern const bkd_record NXR_DFT(par_1d_r2c_s), NXR_DFT(par_1d_r2c_d);
extern const bkd_record NXR_DFT(tiny_2d_c2c), NXR_DFT(tiny_2d_c2s);
extern const bkd_record NXR_DFT(tiny_2d_z2d), NXR_DFT(tiny_2d_z2z);
extern const bkd_record NXR_DFT(tiny_3d_c2c), NXR_DFT(tiny_3d_c2s);
extern const bkd_record NXR_DFT(tiny_3d_z2d), NXR_DFT(tiny_3d_z2z);
extern const bkd_record NXR_DFT(dnn_s2c_1d_small_batch), NXR_DFT(dnn_s2c_2d_small_batch);
extern const bkd_record NXR_DFT(dnn_d2z_1d_small_batch), NXR_DFT(dnn_d2z_2d_small_batch);
extern const bkd_record NXR_DFT(even_real_f32), NXR_DFT(even_real_f64);
extern const bkd_record NXR_DFT(square_1d_c2c), NXR_DFT(square_1d_z2z);
extern const bkd_record NXR_DFT(square_2d_c2c), NXR_DFT(square_2d_z2z);

// Straight-line power-of-two transforms of the SSE builds.
extern const bkd_record NXR_DFT(bkd3_c), NXR_DFT(bkd3_z), NXR_DFT(bkd2_c), NXR_DFT(bkd2_z);

// Offload of large one-dimensional complex transforms.
extern const bkd_record NXR_DFT(aofft_sc1d), NXR_DFT(aofft_dc1d);

// The general fallback of each kind.
extern const bkd_record NXR_DFT(legacy_sr1d), NXR_DFT(legacy_srmd);
extern const bkd_record NXR_DFT(legacy_sc1d), NXR_DFT(legacy_scmd);
extern const bkd_record NXR_DFT(legacy_dr1d), NXR_DFT(legacy_drmd);
extern const bkd_record NXR_DFT(legacy_dc1d), NXR_DFT(legacy_dcmd);

}  // extern "C"

#endif
