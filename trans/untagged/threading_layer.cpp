// The untagged threading layer of the matrix copy: the entries in front of
// the dispatch stubs, and the parallel hooks of the square transpose.
#include "trans/trans.h"

extern "C" {

// A sequential library: the threading layer forwards unchanged.
void nxr_trans_nxr_somatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                  float* b, uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_somatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_domatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                  double* b, uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_domatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_comatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_float alpha, const nxr_complex_float* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_float* b,
                                  uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_comatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_zomatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_double alpha, const nxr_complex_double* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                  uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_zomatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}

// No threads to share the square transpose with: never done here.
int32_t nxr_trans_nxr_zimatcopy_square_t_par(uint64_t, nxr_complex_double*, uint64_t,
                                             nxr_zimatcopy_square_t_team_fn*) {
  return 0;
}
int32_t nxr_trans_nxr_cimatcopy_square_t_par(uint64_t, nxr_complex_float*, uint64_t,
                                             nxr_cimatcopy_square_t_team_fn*) {
  return 0;
}

}  // extern "C"
