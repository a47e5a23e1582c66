// Front doors of the out-of-place family: the public entry points with
// their size test, and the two-stride routines that read the ordering and
// operation characters and pick a variant.
#include "trans/elements.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

// Takes an out-of-place copy or transposition from the public entry points down to one variant
// routine. A public function calls entry, which compares the size with fixed limits and passes the
// call, with both strides set to one, to this build's two-stride routine or to the threading
// layer. The two-stride routines, which the dispatch table also lists, call two_stride. That uses
// the operation character to choose a slot of the element type's table and the ordering character
// to set the order of the sizes.
template <class T>
using two_stride_fn = void(char, char, uint64_t, uint64_t, T, const T*, uint64_t, uint64_t, T*,
                           uint64_t, uint64_t);
template <class T>
using variant_fn = void(uint64_t, uint64_t, T, const T*, uint64_t, uint64_t, T*, uint64_t,
                        uint64_t);

// Small matrices, or thin ones, stay in this build: the threading layer
// and the dispatch stub cost more than they could save there.
template <class T>
void entry(char ordering, char trans, uint64_t rows, uint64_t cols, T alpha, const T* a,
           uint64_t lda, T* b, uint64_t ldb, two_stride_fn<T>* this_build,
           two_stride_fn<T>* threading_layer) {
  // An empty matrix ends here, before the characters are looked at, so a wrong character goes
  // unnoticed in that case.
  if (rows == 0 || cols == 0) return;
  // All three limits must be exceeded. A 64 x 64 double matrix is exactly 32768 bytes and stays in
  // this build, 65 x 64 is 33280 and goes to the threading layer, and a matrix of 16 rows stays
  // however long they are.
  if (rows > 16 && cols > 16 && rows * sizeof(T) * cols > 32768)
    threading_layer(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);
  else
    this_build(ordering, trans, rows, cols, alpha, a, lda, 1, b, ldb, 1);
}

// The variants of one element type; the real types have no conjugating
// ones and read 'R' as 'N' and 'C' as 'T'.
template <class T>
struct variants {
  // The four slots have one type and are filled by position, so the compiler does not notice two
  // variants in the wrong order.
  variant_fn<T>* copy;
  variant_fn<T>* conjugated_copy;
  variant_fn<T>* transpose;
  variant_fn<T>* conjugate_transpose;
};

// Sizes of zero are not tested here, and a call may arrive without passing through entry. The
// variant has to cope with them, as real_transpose does by returning at once.
template <class T>
void two_stride(const variants<T>& table, char ordering, char trans, uint64_t rows,
                uint64_t cols, T alpha, const T* a, uint64_t lda, uint64_t stridea, T* b,
                uint64_t ldb, uint64_t strideb) {
  variant_fn<T>* variant = nullptr;
  // An unknown operation returns before the ordering is read. Past this switch variant holds one
  // of the table's slots, so it needs no null test as long as the tables leave no slot empty.
  switch (fold(trans)) {
    case 'N': variant = table.copy; break;
    case 'R': variant = table.conjugated_copy; break;
    case 'T': variant = table.transpose; break;
    case 'C': variant = table.conjugate_transpose; break;
    default: return;
  }
  // Variants count stored lines as rows. A column-major 3 x 5 source is five lines of three
  // elements and is passed as 5 and 3; the leading dimensions and strides already describe lines
  // and stay unswapped. An unknown ordering leaves b unwritten.
  switch (fold(ordering)) {
    case 'R': variant(rows, cols, alpha, a, lda, stridea, b, ldb, strideb); break;
    case 'C': variant(cols, rows, alpha, a, lda, stridea, b, ldb, strideb); break;
    default: return;
  }
}

// The repeated names fill the conjugating slots, which lets two_stride treat real and complex
// types alike.
const variants<float> real_single = {NXR_TRANS(nxr_somatcopy2_n), NXR_TRANS(nxr_somatcopy2_n),
                                     NXR_TRANS(nxr_somatcopy2_t), NXR_TRANS(nxr_somatcopy2_t)};
const variants<double> real_double = {NXR_TRANS(nxr_domatcopy2_n), NXR_TRANS(nxr_domatcopy2_n),
                                      NXR_TRANS(nxr_domatcopy2_t), NXR_TRANS(nxr_domatcopy2_t)};
// The order is n, r, t, c, following the fields of variants, and differs from the order of the
// in-place tables.
const variants<nxr_complex_float> complex_single = {
    NXR_TRANS(nxr_comatcopy2_n), NXR_TRANS(nxr_comatcopy2_r), NXR_TRANS(nxr_comatcopy2_t),
    NXR_TRANS(nxr_comatcopy2_c)};
const variants<nxr_complex_double> complex_double = {
    NXR_TRANS(nxr_zomatcopy2_n), NXR_TRANS(nxr_zomatcopy2_r), NXR_TRANS(nxr_zomatcopy2_t),
    NXR_TRANS(nxr_zomatcopy2_c)};

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

// The strides are distances between neighbours within a line, counted in elements: with stridea =
// 2, element j of line i is a[i * lda + 2 * j]. The signature must stay equal to two_stride_fn,
// because entry receives this function as a pointer.
void NXR_TRANS(nxr_somatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                   float* b, uint64_t ldb, uint64_t strideb) {
  two_stride(real_single, ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_domatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                   double* b, uint64_t ldb, uint64_t strideb) {
  two_stride(real_double, ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_comatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   nxr_complex_float alpha, const nxr_complex_float* a,
                                   uint64_t lda, uint64_t stridea, nxr_complex_float* b,
                                   uint64_t ldb, uint64_t strideb) {
  two_stride(complex_single, ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
             strideb);
}
void NXR_TRANS(nxr_zomatcopy2_seq)(char ordering, char trans, uint64_t rows, uint64_t cols,
                                   nxr_complex_double alpha, const nxr_complex_double* a,
                                   uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                   uint64_t ldb, uint64_t strideb) {
  two_stride(complex_double, ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
             strideb);
}

// The first routine handed over belongs to this build, while the par name carries no build macro.
// Both take the same arguments, so entry can choose between them by size alone.
void NXR_TRANS(nxr_somatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              float alpha, const float* a, uint64_t lda, float* b, uint64_t ldb) {
  entry(ordering, trans, rows, cols, alpha, a, lda, b, ldb, NXR_TRANS(nxr_somatcopy2_seq),
        nxr_trans_nxr_somatcopy2_par);
}
void NXR_TRANS(nxr_domatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              double alpha, const double* a, uint64_t lda, double* b,
                              uint64_t ldb) {
  entry(ordering, trans, rows, cols, alpha, a, lda, b, ldb, NXR_TRANS(nxr_domatcopy2_seq),
        nxr_trans_nxr_domatcopy2_par);
}
void NXR_TRANS(nxr_comatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_float alpha, const nxr_complex_float* a, uint64_t lda,
                              nxr_complex_float* b, uint64_t ldb) {
  entry(ordering, trans, rows, cols, alpha, a, lda, b, ldb, NXR_TRANS(nxr_comatcopy2_seq),
        nxr_trans_nxr_comatcopy2_par);
}
// At 16 bytes an element the byte limit is reached soonest here: 45 x 45 is 32400 bytes and stays
// in this build, 46 x 46 is 33856 and goes to the threading layer.
void NXR_TRANS(nxr_zomatcopy)(char ordering, char trans, uint64_t rows, uint64_t cols,
                              nxr_complex_double alpha, const nxr_complex_double* a,
                              uint64_t lda, nxr_complex_double* b, uint64_t ldb) {
  entry(ordering, trans, rows, cols, alpha, a, lda, b, ldb, NXR_TRANS(nxr_zomatcopy2_seq),
        nxr_trans_nxr_zomatcopy2_par);
}

}  // extern "C"
