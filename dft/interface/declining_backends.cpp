// Backends whose own code has not landed yet: each record declines every
// configuration, so a commit walks past it as if the backend did not
// serve the configuration. A backend's folder takes its record over by
// defining it there and dropping its line here.
#include "dft/interface/backend_records.h"

namespace {

// Answers dfti_backend_declines (100) without reading either argument, which keeps the rule that a
// decline leaves the descriptor untouched. walk_backends goes on at any nonzero status, so the
// next record in the list gets its turn. If this record is the last one, the 100 is turned into
// DFTI_STATUS_INCONSISTENT_CONFIGURATION and does not reach the caller.
int declines(const bkd_record*, dfti_descriptor*) { return dfti_backend_declines; }

}  // namespace

extern "C" {

// One-dimensional complex transforms.
#if defined(NXR_BUILD_IS_avx512) || defined(NXR_BUILD_IS_avx2)
const bkd_record NXR_DFT(bkd_c1d_rowbatch) = {declines, nullptr};
// The null detach fits a record that owns nothing: declines does not call accept_descriptor, so
// its commit never makes the record a descriptor's active_backend. A commit that can accept needs
// a real detach beside it.
const bkd_record NXR_DFT(bkd_z1d_rowbatch) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) || \
    defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
// This guard is wider than the one before: the avx and avx512_vor builds get this pair but not the
// rowbatch pair. The guards differ from group to group, so a record that moves out must keep being
// defined for the same builds.
const bkd_record NXR_DFT(bkd_c1d_colbatch) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_z1d_colbatch) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512) || defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
// The avx512_vor build is left out here, although it has the pair above.
const bkd_record NXR_DFT(bkd_gene_c96) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_gene_z96) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
// Neither of the two avx512 builds defines this pair.
const bkd_record NXR_DFT(bkd_cpmd_c168) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_cpmd_z168) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) || defined(NXR_BUILD_IS_avx2)
// Here avx is the build left out, while avx512_vor is in again.
const bkd_record NXR_DFT(bkd1m_c2c_1d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd1m_z2z_1d) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512)
// Both avx512 builds, and no other, define this pair.
const bkd_record NXR_DFT(bkd_large_c1d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_large_z1d) = {declines, nullptr};
#endif
// These six records stand outside any guard, so every build defines them. A real backend that
// covers only some builds must leave a declining record for the rest, or a list that still refers
// to the name fails to link.
const bkd_record NXR_DFT(bkd1_c) = {declines, nullptr};
const bkd_record NXR_DFT(bkd1_z) = {declines, nullptr};
const bkd_record NXR_DFT(bluestein_c) = {declines, nullptr};
const bkd_record NXR_DFT(bluestein_z) = {declines, nullptr};
const bkd_record NXR_DFT(bluestein_s) = {declines, nullptr};
const bkd_record NXR_DFT(bluestein_d) = {declines, nullptr};

// Multi-dimensional, real and split-storage transforms.
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) || \
    defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
const bkd_record NXR_DFT(bkd_c2d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_z2d) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
// A guard of its own, because this record exists in fewer builds than the pair above: avx2 and avx
// only.
const bkd_record NXR_DFT(rect_2d_c2c_sp) = {declines, nullptr};
#endif
// Twelve more records without a guard. With the six above and the four bkd3 and bkd2 records they
// make up all 22 that a def build takes from here.
const bkd_record NXR_DFT(bkd_sc2c_3d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_dc2c_3d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_sr2c_2d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_sr2c_3d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_dr2c_2d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_dr2c_3d) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_ss2s_1_1) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_ds2s_1_1) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_as2s_n_m) = {declines, nullptr};
const bkd_record NXR_DFT(bkd_as2s_1_m) = {declines, nullptr};
const bkd_record NXR_DFT(par_1d_r2c_s) = {declines, nullptr};
const bkd_record NXR_DFT(par_1d_r2c_d) = {declines, nullptr};
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) ||                     \
    defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx) || defined(NXR_BUILD_IS_sv3) || \
    defined(NXR_BUILD_IS_sv)
// Of the build tags tested here, def alone goes without these eight.
const bkd_record NXR_DFT(tiny_2d_c2c) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_2d_c2s) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_2d_z2d) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_2d_z2z) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_3d_c2c) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_3d_c2s) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_3d_z2d) = {declines, nullptr};
const bkd_record NXR_DFT(tiny_3d_z2z) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512) || \
    defined(NXR_BUILD_IS_avx2) || defined(NXR_BUILD_IS_avx)
// The same four builds as the colbatch pair; the sv3, sv and def builds have none of these.
const bkd_record NXR_DFT(dnn_s2c_1d_small_batch) = {declines, nullptr};
const bkd_record NXR_DFT(dnn_s2c_2d_small_batch) = {declines, nullptr};
const bkd_record NXR_DFT(dnn_d2z_1d_small_batch) = {declines, nullptr};
const bkd_record NXR_DFT(dnn_d2z_2d_small_batch) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor) || defined(NXR_BUILD_IS_avx512)
const bkd_record NXR_DFT(even_real_f32) = {declines, nullptr};
const bkd_record NXR_DFT(even_real_f64) = {declines, nullptr};
#endif
#if defined(NXR_BUILD_IS_avx512_vor)
// Defined for avx512_vor alone, so even the plain avx512 build must not list them.
const bkd_record NXR_DFT(square_1d_c2c) = {declines, nullptr};
const bkd_record NXR_DFT(square_1d_z2z) = {declines, nullptr};
const bkd_record NXR_DFT(square_2d_c2c) = {declines, nullptr};
const bkd_record NXR_DFT(square_2d_z2z) = {declines, nullptr};
#endif

// Straight-line power-of-two transforms of the SSE builds.
#if defined(NXR_BUILD_IS_sv3) || defined(NXR_BUILD_IS_sv) || defined(NXR_BUILD_IS_def)
const bkd_record NXR_DFT(bkd3_c) = {declines, nullptr};
// This guard names exactly the three tags that the four-way avx guards leave out, so no build has
// both these and the colbatch records.
const bkd_record NXR_DFT(bkd3_z) = {declines, nullptr};
const bkd_record NXR_DFT(bkd2_c) = {declines, nullptr};
const bkd_record NXR_DFT(bkd2_z) = {declines, nullptr};
#endif

// Offload of large one-dimensional complex transforms.
#if defined(NXR_BUILD_IS_avx)
const bkd_record NXR_DFT(aofft_sc1d) = {declines, nullptr};
// The avx build alone has this pair; avx2 does not inherit it, since each guard tests exact build
// tags.
const bkd_record NXR_DFT(aofft_dc1d) = {declines, nullptr};
#endif

}  // extern "C"
