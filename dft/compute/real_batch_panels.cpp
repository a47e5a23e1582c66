// Real panel copies: W adjacent real transforms (transform k starts at
// element k, its points a stride apart) turned into W contiguous panel rows
// and back. Adjacent transforms share every cache line of one stride step,
// so the copies walk the points and move all W transforms of a step
// together, four steps at a time so that each panel row receives a run of
// four consecutive values.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/compute/real_batch.h"
#include "dft/primitives/element_access.h"

using std::int64_t;

namespace NXR_BUILD_NS {
namespace real_batch {
namespace {

// Two width-templated loops do the work: forward_copy fills a panel, back_copy empties it, and the
// extern "C" entries below only fix the width and the element type. Point i of transform k sits at
// k + i * stride on the caller's side and at k * pitch + i in the panel, all counted in elements.
// The batch runner fills a panel, runs its kernel in place on each row, then calls the back entry
// of the same width. Those two calls may pass different lengths, since a packed spectrum can be
// longer than its data, so pitch has to cover the longer one.
template <int W, class T>
void forward_copy(const T* source, int64_t stride, int64_t length, int64_t pitch, T* panel) {
  // Both loops share i, so the tail resumes exactly where the groups of four end: length 10 gives
  // groups at 0 and 4, and the tail takes points 8 and 9.
  int64_t i = 0;
  // A group starts only when all four of its points exist, so no row pointer is formed for a point
  // past the end. Lengths below four skip this loop, and a length of zero or less copies nothing
  // at all.
  for (; i + 4 <= length; i += 4) {
    // The stride counts elements of T, not bytes. With stride 10 and i = 4 the four rows start at
    // source elements 40, 50, 60 and 70.
    const T* row0 = source + i * stride;
    const T* row1 = row0 + stride;
    const T* row2 = row1 + stride;
    const T* row3 = row2 + stride;
    // W is a compile-time constant, so the trip count is known and the compiler is free to unroll
    // the loop.
    for (int k = 0; k < W; ++k) {
      // With pitch 10, k = 2 and i = 4, out is panel + 24 and the group fills panel elements 24 to
      // 27. A pitch smaller than the length would let one row run into the next.
      T* out = panel + k * pitch + i;
      // The caller's array is read through read_element, while the panel is stored to directly.
      // Continuing the numbers above, source elements 42, 52, 62 and 72 land side by side.
      out[0] = read_element(row0 + k);
      out[1] = read_element(row1 + k);
      out[2] = read_element(row2 + k);
      out[3] = read_element(row3 + k);
    }
  }
  // At most three points are left here.
  for (; i < length; ++i) {
    const T* row = source + i * stride;
    // For length 10, stride 10 and pitch 10, the last point of transform 2 goes from source
    // element 92 to panel element 29. Row elements from length up to pitch are not written and
    // keep whatever the buffer held.
    for (int k = 0; k < W; ++k) panel[k * pitch + i] = read_element(row + k);
  }
}

// The mirror of forward_copy: panel element k * pitch + i goes to destination element k + i *
// stride. Only W elements of each stride step are written, so whatever lies between them stays as
// it was. For more than one point the stride must be at least W in magnitude, or two panel values
// would fall on the same destination element and only the later store would remain.
template <int W, class T>
void back_copy(T* destination, int64_t stride, int64_t length, int64_t pitch, const T* panel) {
  int64_t i = 0;
  for (; i + 4 <= length; i += 4) {
    // With W = 8 and stride 8 these rows touch end to end, so a group fills 32 consecutive
    // destination elements.
    T* row0 = destination + i * stride;
    T* row1 = row0 + stride;
    T* row2 = row1 + stride;
    T* row3 = row2 + stride;
    for (int k = 0; k < W; ++k) {
      // One run of four neighbours in row k is spread over four destination rows. With pitch 10, k
      // = 3, i = 4 and stride 8, panel elements 34 to 37 go to destination elements 35, 43, 51 and
      // 59.
      const T* in = panel + k * pitch + i;
      write_element(row0 + k, in[0]);
      write_element(row1 + k, in[1]);
      write_element(row2 + k, in[2]);
      write_element(row3 + k, in[3]);
    }
  }
  // A CCS spectrum of a transform of length 5 has 6 reals, so one group covers points 0 to 3 and
  // this loop writes points 4 and 5.
  for (; i < length; ++i) {
    T* row = destination + i * stride;
    for (int k = 0; k < W; ++k) write_element(row + k, panel[k * pitch + i]);
  }
}

}  // namespace
}  // namespace real_batch
}  // namespace NXR_BUILD_NS

namespace real_batch = NXR_BUILD_NS::real_batch;

// A length of one copies its one point too: a transform of a single real
// (or a single-real packed row) would otherwise reach its kernel unread.
extern "C" {

// The number in an entry's name has to equal its template argument, because the runner picks the
// entry by using the panel width as a table index. Stride and length come by pointer and are
// dereferenced here, so neither may be null; pitch comes by value.
void NXR_DFT(dft_row_ddcopy_2)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<2>(source, *stride, *length, pitch, panel);
}
// The unnamed descriptor is not used, but it is part of the runner's DoubleBack pointer type, so
// dropping it would break the table of back copies.
void NXR_DFT(dft_row_ddcopy_back_2)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<2>(destination, *stride, *length, pitch, panel);
}

// The runner's block widths are powers of two, so a width of 3 comes only from a remainder: 11
// transforms in blocks of 8 leave 3.
void NXR_DFT(dft_row_ddcopy_3)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<3>(source, *stride, *length, pitch, panel);
}
// The runner calls a back entry only after the kernel has returned 0 for each row, so a failing
// row leaves the whole panel unwritten.
void NXR_DFT(dft_row_ddcopy_back_3)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<3>(destination, *stride, *length, pitch, panel);
}

// Width 4 is a full block when log2_block is 2, and also a remainder: 12 transforms in blocks of 8
// give 8 and 4.
void NXR_DFT(dft_row_ddcopy_4)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<4>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_ddcopy_back_4)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<4>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_ddcopy_5)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<5>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_ddcopy_back_5)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<5>(destination, *stride, *length, pitch, panel);
}

// The last of the six rows starts at 5 * pitch, so the panel must hold at least 5 * pitch + length
// elements.
void NXR_DFT(dft_row_ddcopy_6)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<6>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_ddcopy_back_6)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<6>(destination, *stride, *length, pitch, panel);
}

// The largest remainder a block of 8 can leave, as with 15 transforms.
void NXR_DFT(dft_row_ddcopy_7)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<7>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_ddcopy_back_7)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<7>(destination, *stride, *length, pitch, panel);
}

// The widest double panel. It matches DoubleReal::widest, to which the runner clamps larger block
// requests, so a wider entry would need both that constant and the tables extended.
void NXR_DFT(dft_row_ddcopy_8)(const double* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, double* panel) {
  real_batch::forward_copy<8>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_ddcopy_back_8)(double* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const double* panel,
                                   const dfti_descriptor*) {
  real_batch::back_copy<8>(destination, *stride, *length, pitch, panel);
}

// The float entries use the same two templates, with T deduced from the pointer arguments.
void NXR_DFT(dft_row_sscopy_2)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<2>(source, *stride, *length, pitch, panel);
}
// Unlike the double versions, the float back entries take no descriptor; SingleReal::copy_back
// accepts one and drops it, so the runner can call both precisions alike.
void NXR_DFT(dft_row_sscopy_back_2)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<2>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_3)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<3>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_3)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<3>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_4)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<4>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_4)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<4>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_5)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<5>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_5)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<5>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_6)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<6>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_6)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<6>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_7)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<7>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_7)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<7>(destination, *stride, *length, pitch, panel);
}

// In single precision 8 is a full block when log2_block is 3, and otherwise a remainder of 16.
void NXR_DFT(dft_row_sscopy_8)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<8>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_8)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<8>(destination, *stride, *length, pitch, panel);
}

// Widths 9 to 15 are reached only as remainders of a block of 16: 25 transforms give 16 and 9.
void NXR_DFT(dft_row_sscopy_9)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<9>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_9)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<9>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_10)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<10>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_10)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<10>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_11)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<11>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_11)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<11>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_12)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<12>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_12)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<12>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_13)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<13>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_13)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<13>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_14)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<14>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_14)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<14>(destination, *stride, *length, pitch, panel);
}

void NXR_DFT(dft_row_sscopy_15)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<15>(source, *stride, *length, pitch, panel);
}
void NXR_DFT(dft_row_sscopy_back_15)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<15>(destination, *stride, *length, pitch, panel);
}

// The widest float panel, matching SingleReal::widest.
void NXR_DFT(dft_row_sscopy_16)(const float* source, const int64_t* stride, const int64_t* length,
                              int64_t pitch, float* panel) {
  real_batch::forward_copy<16>(source, *stride, *length, pitch, panel);
}
// The length here is the count of reals written, which for an out-of-place forward CCS transform
// of length 8 is 10 although only 8 were read.
void NXR_DFT(dft_row_sscopy_back_16)(float* destination, const int64_t* stride,
                                   const int64_t* length, int64_t pitch, const float* panel) {
  real_batch::back_copy<16>(destination, *stride, *length, pitch, panel);
}

}  // extern "C"
