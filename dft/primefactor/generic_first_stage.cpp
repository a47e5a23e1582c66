// Generic first stage: count DFTs of an odd length p on input gathered with
// a stride (the untwiddled leaf stage of a prime-factor transform whose
// leaf radix has no straight-line kernel), written interleaved.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/generic_pair_dft.h"

namespace NXR_BUILD_NS {
namespace generic_radix {
namespace {

// Transform t reads element (t + j count) stride; Gather(e) gives element e.
template <class Real, bool Inverse, class Gather>
void first_stage(Gather gather, int32_t stride, Real* dst, int32_t p, int32_t count,
                 const void* dir_table, void* scratch) {
  // Nothing is written to dst for a rejected size, so even p = 1 is not copied through. An even p
  // passes this test but breaks the kernel's pairing of input j with p - j, so callers must pass
  // an odd one.
  if (p < 3 || count < 1) return;
  // Only wraps pointers into the caller's table, finding the wrap index 2p reals in; a table built
  // for another p or the other precision would be misread.
  const direct_table<Real> dir(dir_table, p);
  // Widened before multiplying, since count times stride may exceed 32 bits. With count = 4 and
  // stride = 2 the step is 8, so transform 1 reads elements 2, 10, 18 for p = 3.
  const int64_t step = int64_t{count} * stride;
  for (int64_t t = 0; t < count; ++t) {
    const int64_t first = t * stride;
    // Outputs are packed per transform although inputs are spread out: for p = 3, transform 1
    // starts at real 6.
    Real* out = dst + 2 * t * p;
    // The kernel reads all p inputs before its first output, but that protects one transform only.
    // With p = 3, count = 2, stride = 1, transform 0 writes elements 0 to 2 while transform 1
    // still needs element 1, so src and dst must not overlap. Scratch is refilled for each
    // transform, so concurrent calls need their own.
    pair_dft_column<Real, Inverse>::run(
        p, dir, static_cast<Real*>(scratch), [&](int32_t j) { return gather(first + j * step); },
        [&](int32_t k, cvec<Real> y) { store_complex(out + 2 * k, y); });
  }
}

// The stride counts complex elements here; the loader doubles the index to reach the real part.
template <class Real, bool Inverse>
void interleaved_first_stage(const Real* src, int32_t stride, Real* dst, int32_t p, int32_t count,
                             const void* dir, void* scratch) {
  first_stage<Real, Inverse>([src](int64_t e) { return load_complex(src + 2 * e); }, stride, dst, p,
                             count, dir, scratch);
}

// One index addresses both arrays, so they share a stride, counted in reals of each; only the
// input is split, the output stays interleaved.
template <class Real, bool Inverse>
void split_first_stage(const Real* src_re, const Real* src_im, int32_t stride, Real* dst, int32_t p,
                       int32_t count, const void* dir, void* scratch) {
  first_stage<Real, Inverse>(
      [src_re, src_im](int64_t e) { return make_complex(src_re[e], src_im[e]); }, stride, dst, p,
      count, dir, scratch);
}

}  // namespace
}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_Prime_32fc)(const float* src, int32_t stride, float* dst, int32_t p,
                                     int32_t count, const void* dir, void* scratch) {
  NXR_BUILD_NS::generic_radix::interleaved_first_stage<float, false>(src, stride, dst, p, count,
                                                                     dir, scratch);
}
// Swapping the direction exchanges outputs k and p - k; output 0, a plain sum, is the same either
// way. Forward then inverse on one length-5 transform gives 5 times the input, up to rounding.
void NXR_DFT(ownscDftInv_Prime_32fc)(const float* src, int32_t stride, float* dst, int32_t p,
                                     int32_t count, const void* dir, void* scratch) {
  NXR_BUILD_NS::generic_radix::interleaved_first_stage<float, true>(src, stride, dst, p, count, dir,
                                                                    scratch);
}
// A folded pair takes four doubles, so p = 7 with its three pairs needs 96 bytes of scratch,
// against 48 in single precision.
void NXR_DFT(ownscDftFwd_Prime_64fc)(const double* src, int32_t stride, double* dst, int32_t p,
                                     int32_t count, const void* dir, void* scratch) {
  NXR_BUILD_NS::generic_radix::interleaved_first_stage<double, false>(src, stride, dst, p, count,
                                                                      dir, scratch);
}
void NXR_DFT(ownscDftInv_Prime_64fc)(const double* src, int32_t stride, double* dst, int32_t p,
                                     int32_t count, const void* dir, void* scratch) {
  NXR_BUILD_NS::generic_radix::interleaved_first_stage<double, true>(src, stride, dst, p, count,
                                                                     dir, scratch);
}

void NXR_DFT(ownscrDftFwd_Prime_32f)(const float* src_re, const float* src_im, int32_t stride,
                                     float* dst, int32_t p, int32_t count, const void* dir,
                                     void* scratch) {
  NXR_BUILD_NS::generic_radix::split_first_stage<float, false>(src_re, src_im, stride, dst, p,
                                                               count, dir, scratch);
}
void NXR_DFT(ownscrDftInv_Prime_32f)(const float* src_re, const float* src_im, int32_t stride,
                                     float* dst, int32_t p, int32_t count, const void* dir,
                                     void* scratch) {
  NXR_BUILD_NS::generic_radix::split_first_stage<float, true>(src_re, src_im, stride, dst, p, count,
                                                              dir, scratch);
}
void NXR_DFT(ownscrDftFwd_Prime_64f)(const double* src_re, const double* src_im, int32_t stride,
                                     double* dst, int32_t p, int32_t count, const void* dir,
                                     void* scratch) {
  NXR_BUILD_NS::generic_radix::split_first_stage<double, false>(src_re, src_im, stride, dst, p,
                                                                count, dir, scratch);
}
void NXR_DFT(ownscrDftInv_Prime_64f)(const double* src_re, const double* src_im, int32_t stride,
                                     double* dst, int32_t p, int32_t count, const void* dir,
                                     void* scratch) {
  NXR_BUILD_NS::generic_radix::split_first_stage<double, true>(src_re, src_im, stride, dst, p,
                                                               count, dir, scratch);
}

}  // extern "C"
