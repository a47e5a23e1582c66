// Matrix copy and transposition: B := alpha * op(A) out of place and
// AB := alpha * op(AB) in place, for single and double real (s, d) and
// single and double complex (c, z) elements.
//
// What other folders may use. The per-build routines are declared under
// this build's tag (NXR_TRANS) when the includer is per-build code; every
// build's copy is exported under its own tag. The untagged routines (the
// threading-layer entries, the dispatch stubs and the parallel hooks of the
// square transpose) are declared for everyone.
//
// Sizes, leading dimensions and strides are unsigned 64-bit element counts.
// Ordering ('R' row-major, 'C' column-major) and operation ('N', 'T', 'R'
// conjugate, 'C' conjugate transpose) are single characters in either case.
#ifndef NXR_TRANS_TRANS_H
#define NXR_TRANS_TRANS_H

#include <stdint.h>

extern "C" {

// Complex elements and complex alphas: real part first, passed by value.
typedef struct nxr_complex_float {
  float real;
  float imag;
} nxr_complex_float;
typedef struct nxr_complex_double {
  double real;
  double imag;
} nxr_complex_double;

// Two-stride out-of-place routine of one element type: (ordering, trans,
// rows, cols, alpha, A, lda, stridea, B, ldb, strideb).
typedef void nxr_somatcopy2_fn(char, char, uint64_t, uint64_t, float, const float*, uint64_t,
                               uint64_t, float*, uint64_t, uint64_t);
typedef void nxr_domatcopy2_fn(char, char, uint64_t, uint64_t, double, const double*, uint64_t,
                               uint64_t, double*, uint64_t, uint64_t);
typedef void nxr_comatcopy2_fn(char, char, uint64_t, uint64_t, nxr_complex_float,
                               const nxr_complex_float*, uint64_t, uint64_t, nxr_complex_float*,
                               uint64_t, uint64_t);
typedef void nxr_zomatcopy2_fn(char, char, uint64_t, uint64_t, nxr_complex_double,
                               const nxr_complex_double*, uint64_t, uint64_t, nxr_complex_double*,
                               uint64_t, uint64_t);

// Per-thread worker of a threaded square transpose: (n, AB, lda, thread
// index, thread count).
typedef void nxr_zimatcopy_square_t_team_fn(uint64_t, nxr_complex_double*, uint64_t, int32_t,
                                            int32_t);
typedef void nxr_cimatcopy_square_t_team_fn(uint64_t, nxr_complex_float*, uint64_t, int32_t,
                                            int32_t);

// ---- Untagged -------------------------------------------------------------

// Threading-layer entries: in this sequential library they forward to the
// dispatch stub of their type unchanged.
void nxr_trans_nxr_somatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                  float* b, uint64_t ldb, uint64_t strideb);
void nxr_trans_nxr_domatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                  double* b, uint64_t ldb, uint64_t strideb);
void nxr_trans_nxr_comatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_float alpha, const nxr_complex_float* a, uint64_t lda,
                                  uint64_t stridea, nxr_complex_float* b, uint64_t ldb,
                                  uint64_t strideb);
void nxr_trans_nxr_zomatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_double alpha, const nxr_complex_double* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                  uint64_t ldb, uint64_t strideb);

// Parallel hooks of the square transpose: non-zero when a threaded layer
// did the whole transpose with the worker; always 0 in this library.
int32_t nxr_trans_nxr_zimatcopy_square_t_par(uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                             nxr_zimatcopy_square_t_team_fn* worker);
int32_t nxr_trans_nxr_cimatcopy_square_t_par(uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                             nxr_cimatcopy_square_t_team_fn* worker);

}  // extern "C"

// The dispatch stubs (nxr_trans_nxr_somatcopy2_seq and its siblings: the
// two-stride routine of the build chosen for this processor) and the table
// of their targets, generated from trans/dispatch_entries.toml.
#include "dispatch/trans_dispatch.h"

// ---- Per build ------------------------------------------------------------
#ifdef NXR_BUILD_TAG
#include "common/build_tag.h"

extern "C" {

// float: out of place
void NXR_TRANS(nxr_somatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols, float alpha,
                              const float* a, uint64_t lda, float* b, uint64_t ldb);
void NXR_TRANS(nxr_somatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                   float* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_somatcopy2_n)(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda,
                                 uint64_t stridea, float* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_somatcopy2_t)(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda,
                                 uint64_t stridea, float* b, uint64_t ldb, uint64_t strideb);

// double: out of place
void NXR_TRANS(nxr_domatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols, double alpha,
                              const double* a, uint64_t lda, double* b, uint64_t ldb);
void NXR_TRANS(nxr_domatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                   double* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_domatcopy2_n)(uint64_t m, uint64_t n, double alpha, const double* a,
                                 uint64_t lda, uint64_t stridea, double* b, uint64_t ldb,
                                 uint64_t strideb);
void NXR_TRANS(nxr_domatcopy2_t)(uint64_t m, uint64_t n, double alpha, const double* a,
                                 uint64_t lda, uint64_t stridea, double* b, uint64_t ldb,
                                 uint64_t strideb);

// nxr_complex_float: out of place
void NXR_TRANS(nxr_comatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_float alpha, const nxr_complex_float* a, uint64_t lda,
                              nxr_complex_float* b, uint64_t ldb);
void NXR_TRANS(nxr_comatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   nxr_complex_float alpha, const nxr_complex_float* a,
                                   uint64_t lda, uint64_t stridea, nxr_complex_float* b,
                                   uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_comatcopy2_n)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_comatcopy2_r)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_comatcopy2_c)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_comatcopy2_t)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb);

// nxr_complex_double: out of place
void NXR_TRANS(nxr_zomatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_double alpha, const nxr_complex_double* a, uint64_t lda,
                              nxr_complex_double* b, uint64_t ldb);
void NXR_TRANS(nxr_zomatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   nxr_complex_double alpha, const nxr_complex_double* a,
                                   uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                   uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_zomatcopy2_n)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_zomatcopy2_r)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_zomatcopy2_c)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb);
void NXR_TRANS(nxr_zomatcopy2_t)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb);

// nxr_complex_float: in place
void NXR_TRANS(nxr_cimatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_float alpha, nxr_complex_float* ab, uint64_t lda,
                              uint64_t ldb);
void NXR_TRANS(nxr_cimatcopy_square_t)(uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                       nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_square_c)(uint64_t n, nxr_complex_float* ab, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_square_r)(uint64_t n, nxr_complex_float* ab, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_square_n)(uint64_t n, nxr_complex_float* ab, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_mipt_t)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_mipt_c)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_mipt_n)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha);
void NXR_TRANS(nxr_cimatcopy_mipt_r)(uint64_t m, uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_float alpha);
int32_t NXR_TRANS(csqtrans)(nxr_complex_float* ab, uint64_t n, uint64_t lda);
void NXR_TRANS(nxr_cimatcopy_square_t_team)(uint64_t n, nxr_complex_float* ab, uint64_t lda,
                                            int32_t thread_index, int32_t thread_count);
void NXR_TRANS(nxr_cimatcopy_square_t_64x64n)(nxr_complex_float* a, nxr_complex_float* b,
                                              uint64_t lda, uint64_t count);
void NXR_TRANS(csqtrans_team)(nxr_complex_float* ab, uint64_t n, uint64_t lda, int32_t thread_index,
                              int32_t thread_count, int32_t* status);

// nxr_complex_double: in place
void NXR_TRANS(nxr_zimatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_double alpha, nxr_complex_double* ab, uint64_t lda,
                              uint64_t ldb);
void NXR_TRANS(nxr_zimatcopy_square_t)(uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                       nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_square_c)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_square_r)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_square_n)(uint64_t n, nxr_complex_double* ab,
                                       nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_mipt_t)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_mipt_c)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_mipt_n)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha);
void NXR_TRANS(nxr_zimatcopy_mipt_r)(uint64_t m, uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                     uint64_t ldb, nxr_complex_double alpha);
int32_t NXR_TRANS(zsqtrans)(nxr_complex_double* ab, uint64_t n, uint64_t lda);
void NXR_TRANS(nxr_zimatcopy_square_t_team)(uint64_t n, nxr_complex_double* ab, uint64_t lda,
                                            int32_t thread_index, int32_t thread_count);
void NXR_TRANS(nxr_zimatcopy_square_t_64x64n)(nxr_complex_double* a, nxr_complex_double* b,
                                              uint64_t lda, uint64_t count);
void NXR_TRANS(zsqtrans_team)(nxr_complex_double* ab, uint64_t n, uint64_t lda,
                              int32_t thread_index, int32_t thread_count, int32_t* status);

// Bulk byte copy of count bytes into dst of capacity dst_size bytes;
// copies nothing when a pointer is null, a size is 0 or count > dst_size.
void NXR_TRANS(nxr_unrollcopy)(void* dst, uint64_t dst_size, const void* src, uint64_t count);

}  // extern "C"

#endif  // NXR_BUILD_TAG

#endif
