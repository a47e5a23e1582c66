// The eight descriptor kinds of one build (precision x forward domain x one
// or several dimensions): their creators and the backend list each kind
// walks at commit. Builds differ only in their lists.
#include "dft/interface/backend_records.h"
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::dfti {

#if defined(NXR_BUILD_IS_avx512_vor)

const bkd_record* const sc1d_list[] = {&NXR_DFT(bkd_c1d_colbatch),
                                       &NXR_DFT(square_1d_c2c),
                                       &NXR_DFT(bkd_large_c1d),
                                       &NXR_DFT(bkd1m_c2c_1d),
                                       &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),
                                       &NXR_DFT(bkd_ss2s_1_1),
                                       &NXR_DFT(bkd1_c),
                                       &NXR_DFT(legacy_sc1d),
                                       &NXR_DFT(bluestein_c),
                                       nullptr};
const bkd_record* const dc1d_list[] = {&NXR_DFT(bkd_z1d_colbatch),
                                       &NXR_DFT(square_1d_z2z),
                                       &NXR_DFT(bkd_large_z1d),
                                       &NXR_DFT(bkd1m_z2z_1d),
                                       &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),
                                       &NXR_DFT(bkd_ds2s_1_1),
                                       &NXR_DFT(bkd1_z),
                                       &NXR_DFT(legacy_dc1d),
                                       &NXR_DFT(bluestein_z),
                                       nullptr};
const bkd_record* const scmd_list[] = {&NXR_DFT(square_2d_c2c), &NXR_DFT(bkd_c2d),
                                       &NXR_DFT(bkd_sc2c_3d),   &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),  &NXR_DFT(bkd_ss2s_1_1),
                                       &NXR_DFT(tiny_3d_c2c),   &NXR_DFT(tiny_2d_c2c),
                                       &NXR_DFT(legacy_scmd),   nullptr};
const bkd_record* const dcmd_list[] = {&NXR_DFT(square_2d_z2z), &NXR_DFT(bkd_z2d),
                                       &NXR_DFT(bkd_dc2c_3d),   &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),  &NXR_DFT(bkd_ds2s_1_1),
                                       &NXR_DFT(tiny_3d_z2z),   &NXR_DFT(tiny_2d_z2z),
                                       &NXR_DFT(legacy_dcmd),   nullptr};

#elif defined(NXR_BUILD_IS_avx512)

const bkd_record* const sc1d_list[] = {
    &NXR_DFT(bkd_c1d_rowbatch), &NXR_DFT(bkd_c1d_colbatch), &NXR_DFT(bkd_large_c1d),
    &NXR_DFT(bkd_gene_c96),     &NXR_DFT(bkd1m_c2c_1d),     &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m),     &NXR_DFT(bkd_ss2s_1_1),     &NXR_DFT(bkd1_c),
    &NXR_DFT(legacy_sc1d),      &NXR_DFT(bluestein_c),      nullptr};
const bkd_record* const dc1d_list[] = {
    &NXR_DFT(bkd_z1d_rowbatch), &NXR_DFT(bkd_z1d_colbatch), &NXR_DFT(bkd_large_z1d),
    &NXR_DFT(bkd_gene_z96),     &NXR_DFT(bkd1m_z2z_1d),     &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m),     &NXR_DFT(bkd_ds2s_1_1),     &NXR_DFT(bkd1_z),
    &NXR_DFT(legacy_dc1d),      &NXR_DFT(bluestein_z),      nullptr};

#elif defined(NXR_BUILD_IS_avx2)

const bkd_record* const sc1d_list[] = {
    &NXR_DFT(bkd_c1d_rowbatch), &NXR_DFT(bkd_c1d_colbatch), &NXR_DFT(bkd_gene_c96),
    &NXR_DFT(bkd_cpmd_c168),    &NXR_DFT(bkd1m_c2c_1d),     &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m),     &NXR_DFT(bkd_ss2s_1_1),     &NXR_DFT(bkd1_c),
    &NXR_DFT(legacy_sc1d),      &NXR_DFT(bluestein_c),      nullptr};
const bkd_record* const dc1d_list[] = {
    &NXR_DFT(bkd_z1d_rowbatch), &NXR_DFT(bkd_z1d_colbatch), &NXR_DFT(bkd_gene_z96),
    &NXR_DFT(bkd_cpmd_z168),    &NXR_DFT(bkd1m_z2z_1d),     &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m),     &NXR_DFT(bkd_ds2s_1_1),     &NXR_DFT(bkd1_z),
    &NXR_DFT(legacy_dc1d),      &NXR_DFT(bluestein_z),      nullptr};

#elif defined(NXR_BUILD_IS_avx)

const bkd_record* const sc1d_list[] = {&NXR_DFT(aofft_sc1d),
                                       &NXR_DFT(bkd_c1d_colbatch),
                                       &NXR_DFT(bkd_gene_c96),
                                       &NXR_DFT(bkd_cpmd_c168),
                                       &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),
                                       &NXR_DFT(bkd_ss2s_1_1),
                                       &NXR_DFT(bkd1_c),
                                       &NXR_DFT(legacy_sc1d),
                                       &NXR_DFT(bluestein_c),
                                       nullptr};
const bkd_record* const dc1d_list[] = {&NXR_DFT(aofft_dc1d),
                                       &NXR_DFT(bkd_z1d_colbatch),
                                       &NXR_DFT(bkd_gene_z96),
                                       &NXR_DFT(bkd_cpmd_z168),
                                       &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m),
                                       &NXR_DFT(bkd_ds2s_1_1),
                                       &NXR_DFT(bkd1_z),
                                       &NXR_DFT(legacy_dc1d),
                                       &NXR_DFT(bluestein_z),
                                       nullptr};

#else  // sv3, sv, def

const bkd_record* const sc1d_list[] = {
    &NXR_DFT(bkd_as2s_n_m), &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ss2s_1_1),
    &NXR_DFT(bkd3_c),       &NXR_DFT(bkd2_c),       &NXR_DFT(bkd1_c),
    &NXR_DFT(legacy_sc1d),  &NXR_DFT(bluestein_c),  nullptr};
const bkd_record* const dc1d_list[] = {
    &NXR_DFT(bkd_as2s_n_m), &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ds2s_1_1),
    &NXR_DFT(bkd3_z),       &NXR_DFT(bkd2_z),       &NXR_DFT(bkd1_z),
    &NXR_DFT(legacy_dc1d),  &NXR_DFT(bluestein_z),  nullptr};

#endif

#if defined(NXR_BUILD_IS_avx512)

const bkd_record* const scmd_list[] = {
    &NXR_DFT(bkd_c2d),      &NXR_DFT(bkd_sc2c_3d),  &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ss2s_1_1), &NXR_DFT(tiny_3d_c2c),
    &NXR_DFT(tiny_2d_c2c),  &NXR_DFT(legacy_scmd),  nullptr};

#elif defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)

const bkd_record* const scmd_list[] = {&NXR_DFT(bkd_c2d),      &NXR_DFT(rect_2d_c2c_sp),
                                       &NXR_DFT(bkd_sc2c_3d),  &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ss2s_1_1),
                                       &NXR_DFT(tiny_3d_c2c),  &NXR_DFT(tiny_2d_c2c),
                                       &NXR_DFT(legacy_scmd),  nullptr};

#endif

#if defined(NXR_BUILD_IS_avx512) || defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)

const bkd_record* const dcmd_list[] = {
    &NXR_DFT(bkd_z2d),      &NXR_DFT(bkd_dc2c_3d),  &NXR_DFT(bkd_as2s_n_m),
    &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ds2s_1_1), &NXR_DFT(tiny_3d_z2z),
    &NXR_DFT(tiny_2d_z2z),  &NXR_DFT(legacy_dcmd),  nullptr};

#endif

#if defined(NXR_BUILD_IS_sv3) || defined(NXR_BUILD_IS_sv)

const bkd_record* const scmd_list[] = {
    &NXR_DFT(bkd_sc2c_3d), &NXR_DFT(bkd_as2s_n_m), &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ss2s_1_1),
    &NXR_DFT(tiny_3d_c2c), &NXR_DFT(tiny_2d_c2c),  &NXR_DFT(legacy_scmd),  nullptr};
const bkd_record* const dcmd_list[] = {
    &NXR_DFT(bkd_dc2c_3d), &NXR_DFT(bkd_as2s_n_m), &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ds2s_1_1),
    &NXR_DFT(tiny_3d_z2z), &NXR_DFT(tiny_2d_z2z),  &NXR_DFT(legacy_dcmd),  nullptr};

#elif defined(NXR_BUILD_IS_def)

const bkd_record* const scmd_list[] = {&NXR_DFT(bkd_sc2c_3d),  &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ss2s_1_1),
                                       &NXR_DFT(legacy_scmd),  nullptr};
const bkd_record* const dcmd_list[] = {&NXR_DFT(bkd_dc2c_3d),  &NXR_DFT(bkd_as2s_n_m),
                                       &NXR_DFT(bkd_as2s_1_m), &NXR_DFT(bkd_ds2s_1_1),
                                       &NXR_DFT(legacy_dcmd),  nullptr};

#endif

#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) || \
    defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)

const bkd_record* const srmd_list[] = {&NXR_DFT(tiny_2d_c2s),
                                       &NXR_DFT(tiny_3d_c2s),
                                       &NXR_DFT(bkd_sr2c_3d),
                                       &NXR_DFT(bkd_sr2c_2d),
                                       &NXR_DFT(dnn_s2c_2d_small_batch),
                                       &NXR_DFT(legacy_srmd),
                                       nullptr};
const bkd_record* const drmd_list[] = {&NXR_DFT(tiny_3d_z2d),
                                       &NXR_DFT(tiny_2d_z2d),
                                       &NXR_DFT(bkd_dr2c_3d),
                                       &NXR_DFT(bkd_dr2c_2d),
                                       &NXR_DFT(dnn_d2z_2d_small_batch),
                                       &NXR_DFT(legacy_drmd),
                                       nullptr};

#elif defined(NXR_BUILD_IS_sv3) || defined(NXR_BUILD_IS_sv)

const bkd_record* const srmd_list[] = {&NXR_DFT(tiny_2d_c2s), &NXR_DFT(tiny_3d_c2s),
                                       &NXR_DFT(bkd_sr2c_3d), &NXR_DFT(bkd_sr2c_2d),
                                       &NXR_DFT(legacy_srmd), nullptr};
const bkd_record* const drmd_list[] = {&NXR_DFT(tiny_3d_z2d), &NXR_DFT(tiny_2d_z2d),
                                       &NXR_DFT(bkd_dr2c_3d), &NXR_DFT(bkd_dr2c_2d),
                                       &NXR_DFT(legacy_drmd), nullptr};

#else  // def

const bkd_record* const srmd_list[] = {&NXR_DFT(bkd_sr2c_3d), &NXR_DFT(bkd_sr2c_2d),
                                       &NXR_DFT(legacy_srmd), nullptr};
const bkd_record* const drmd_list[] = {&NXR_DFT(bkd_dr2c_3d), &NXR_DFT(bkd_dr2c_2d),
                                       &NXR_DFT(legacy_drmd), nullptr};

#endif

#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512)

const bkd_record* const sr1d_list[] = {
    &NXR_DFT(even_real_f32), &NXR_DFT(par_1d_r2c_s), &NXR_DFT(dnn_s2c_1d_small_batch),
    &NXR_DFT(legacy_sr1d),   &NXR_DFT(bluestein_s),  nullptr};
const bkd_record* const dr1d_list[] = {
    &NXR_DFT(even_real_f64), &NXR_DFT(par_1d_r2c_d), &NXR_DFT(dnn_d2z_1d_small_batch),
    &NXR_DFT(legacy_dr1d),   &NXR_DFT(bluestein_d),  nullptr};

#elif defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)

const bkd_record* const sr1d_list[] = {&NXR_DFT(par_1d_r2c_s), &NXR_DFT(dnn_s2c_1d_small_batch),
                                       &NXR_DFT(legacy_sr1d), &NXR_DFT(bluestein_s), nullptr};
const bkd_record* const dr1d_list[] = {&NXR_DFT(par_1d_r2c_d), &NXR_DFT(dnn_d2z_1d_small_batch),
                                       &NXR_DFT(legacy_dr1d), &NXR_DFT(bluestein_d), nullptr};

#else  // sv3, sv, def

const bkd_record* const sr1d_list[] = {&NXR_DFT(par_1d_r2c_s), &NXR_DFT(legacy_sr1d),
                                       &NXR_DFT(bluestein_s), nullptr};
const bkd_record* const dr1d_list[] = {&NXR_DFT(par_1d_r2c_d), &NXR_DFT(legacy_dr1d),
                                       &NXR_DFT(bluestein_d), nullptr};

#endif

namespace {

int create_several(dfti_descriptor** out, int precision, int domain, int dimension,
                   const long* lengths, const bkd_record* const* list) {
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (dimension <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;
  const int status = NXR_DFT(dfti_create_node)(out, precision, domain, dimension, lengths);
  if (status == 0) (*out)->backend_list = list;
  return status;
}

int create_one(dfti_descriptor** out, int precision, int domain, long length,
               const bkd_record* const* list) {
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (length <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;
  const int status = NXR_DFT(dfti_create_node)(out, precision, domain, 1, &length);
  if (status == 0) (*out)->backend_list = list;
  return status;
}

}  // namespace
}  // namespace NXR_BUILD_NS::dfti

extern "C" {

using namespace NXR_BUILD_NS::dfti;

int NXR_DFT(dfti_create_srmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_SINGLE, DFTI_VAL_REAL, dimension, lengths, srmd_list);
}
int NXR_DFT(dfti_create_scmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_SINGLE, DFTI_VAL_COMPLEX, dimension, lengths, scmd_list);
}
int NXR_DFT(dfti_create_drmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, dimension, lengths, drmd_list);
}
int NXR_DFT(dfti_create_dcmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, dimension, lengths, dcmd_list);
}
int NXR_DFT(dfti_create_sr1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_SINGLE, DFTI_VAL_REAL, length, sr1d_list);
}
int NXR_DFT(dfti_create_sc1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_SINGLE, DFTI_VAL_COMPLEX, length, sc1d_list);
}
int NXR_DFT(dfti_create_dr1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, length, dr1d_list);
}
int NXR_DFT(dfti_create_dc1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, length, dc1d_list);
}

}  // extern "C"
