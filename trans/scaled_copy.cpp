// Copies that keep the lines as they are: the scaled copy ('N'), the
// scaled conjugated copy ('R') and, by recursive halving, the conjugate
// transpose ('C'). A dense copy with alpha exactly one is one bulk byte
// copy, which keeps every bit (NaN payloads, signed zeros).
#include "trans/recursive.h"
#include "trans/scale_line.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

// Line by line; within a line the elements in pairs, then the odd one.
template <class T, bool conjugated>
void scale_lines(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda, uint64_t stridea,
                 T* b, uint64_t ldb, uint64_t strideb) {
  for (uint64_t i = 0; i < m; ++i) {
    const T* from = a + i * lda;
    T* to = b + i * ldb;
    // scale_line receives no strides, so it can take over a line only when the elements are
    // adjacent on both sides.
    if (stridea == 1 && strideb == 1) {
      scale_line<T, conjugated>(n, alpha, from, to);
      continue;
    }
    uint64_t j = 0;
    // The test is written j + 2 <= n because n is unsigned, and n - 1 would wrap for an empty
    // line. For n = 5 the pairs start at 0 and 2, leaving j at 4 for the tail.
    for (; j + 2 <= n; j += 2) {
      // Both elements are loaded before either is stored, so the first store cannot alter the
      // second source value.
      const T first = from[j * stridea];
      const T second = from[(j + 1) * stridea];
      // The choice is a plain conditional, so conjugate must also compile for float and double,
      // although those types only come here with conjugated false.
      to[j * strideb] = scale(alpha, conjugated ? conjugate(first) : first);
      to[(j + 1) * strideb] = scale(alpha, conjugated ? conjugate(second) : second);
    }
    if (j < n) {
      const T last = from[j * stridea];
      to[j * strideb] = scale(alpha, conjugated ? conjugate(last) : last);
    }
  }
}

template <class T>
void scaled_copy(uint64_t m, uint64_t n, T alpha, const T* a, uint64_t lda, uint64_t stridea,
                 T* b, uint64_t ldb, uint64_t strideb) {
  // Leading dimensions equal to n mean there are no gaps between lines, so the matrix is one
  // block. With a larger ldb, a bulk copy would overwrite the elements between the lines of b.
  if (stridea == 1 && strideb == 1 && lda == n && ldb == n && is_one(alpha)) {
    // For 3 lines of 4 doubles this is 96 bytes. It serves as both capacity and count, and an
    // empty matrix gives 0, for which nxr_unrollcopy returns at once.
    const uint64_t bytes = m * sizeof(T) * n;
    NXR_TRANS(nxr_unrollcopy)(b, bytes, a, bytes);
    return;
  }
  scale_lines<T, false>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

void NXR_TRANS(nxr_somatcopy2_n)(uint64_t m, uint64_t n, float alpha, const float* a, uint64_t lda,
                                 uint64_t stridea, float* b, uint64_t ldb, uint64_t strideb) {
  // T is deduced from alpha and the pointers, so these entries need no template arguments.
  scaled_copy(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_domatcopy2_n)(uint64_t m, uint64_t n, double alpha, const double* a,
                                 uint64_t lda, uint64_t stridea, double* b, uint64_t ldb,
                                 uint64_t strideb) {
  scaled_copy(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_comatcopy2_n)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb) {
  scaled_copy(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_zomatcopy2_n)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb) {
  scaled_copy(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}

// The conjugated copy always multiplies, by one too.
void NXR_TRANS(nxr_comatcopy2_r)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb) {
  // This bypasses scaled_copy, whose byte copy would leave the imaginary signs unchanged. The
  // arguments are explicit because conjugated cannot be deduced from any parameter.
  scale_lines<nxr_complex_float, true>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_zomatcopy2_r)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb) {
  scale_lines<nxr_complex_double, true>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}

void NXR_TRANS(nxr_comatcopy2_c)(uint64_t m, uint64_t n, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb) {
  // Elements change position here, so the line loops above cannot serve.
  transpose_by_halves<nxr_complex_float, true>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}
void NXR_TRANS(nxr_zomatcopy2_c)(uint64_t m, uint64_t n, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb) {
  transpose_by_halves<nxr_complex_double, true>(m, n, alpha, a, lda, stridea, b, ldb, strideb);
}

}  // extern "C"
