// What the any-length DFT spec builds on, one face per precision: its kind
// tags and method bounds, the power-of-two child FFT spec, the root,
// direct and recombination tables, the direct kernels, the chirp
// convolution and the scaling pass. The spec's size query, initialisation,
// release and transforms are written once against this face
// (dft_spec_setup.h, dft_complex.cpp, dft_real.cpp). Internal to the
// folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_SPEC_ENGINE_H
#define NXR_DFT_PRIMITIVES_DFT_SPEC_ENGINE_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/real_recombination_64f.h"

namespace NXR_BUILD_NS {

// Lets the DFT spec code be written once as a template over the element type: each specialisation
// supplies kind tags, bounds and static functions that forward to the exported routines of its
// precision. There is no object and no state; spec, child, table and work memory pass through as
// arguments. Setup code asks for sizes, fills or creates tables and child transforms, and the
// transforms then call the direct, convolution, prime-factor or power-of-two functions on what
// setup left. The primary template is declared without a body, so an element type other than float
// or double fails to compile.
template <class Real>
struct dft_engine;

// Generates the members that differ between precisions only by suffix. P is pasted into split,
// real and table names, PC into single-pointer complex names: with 32f and 32fc,
// kvqsFFTFree_C_##PC becomes kvqsFFTFree_C_32fc before NXR_DFT adds the build's prefix. The bodies
// use real_kind and split_kind, which the surrounding struct must define. Each line but the last
// ends in a backslash, so a // comment inside would swallow the lines after it.
#define NXR_DFT_ENGINE_FACE(Real, P, PC)                                                          \
  static constexpr const dft_plan::limits& bound = dft_plan::bounds<Real>;                        \
  static int fft_size(bool real, int order, int flag, int hint, int32_t* s, int32_t* i,          \
                      int32_t* w) {                                                               \
    return real ? NXR_DFT(kvqsFFTGetSize_R_##P)(order, flag, hint, s, i, w)                       \
                : NXR_DFT(kvqsFFTGetSize_C_##PC)(order, flag, hint, s, i, w);                     \
  }                                                                                               \
  static int fft_init(bool real, void** child, int order, int flag, int hint, uint8_t* memory,   \
                      uint8_t* init) {                                                            \
    return real ? NXR_DFT(kvqsFFTInit_R_##P)(child, order, flag, hint, memory, init)              \
                : NXR_DFT(kvqsFFTInit_C_##PC)(child, order, flag, hint, memory, init);            \
  }                                                                                               \
  static int fft_init_allocated(int32_t kind, void** child, int order, int flag, int hint) {     \
    if (kind == real_kind) return NXR_DFT(kvqsFFTInitAlloc_R_##P)(child, order, flag, hint);      \
    if (kind == split_kind) return NXR_DFT(kvqsFFTInitAlloc_C_##P)(child, order, flag, hint);     \
    return NXR_DFT(kvqsFFTInitAlloc_C_##PC)(child, order, flag, hint);                            \
  }                                                                                               \
  static int fft_buffer_size(int32_t kind, const void* child, int32_t* bytes) {                   \
    if (kind == real_kind) return NXR_DFT(kvqsFFTGetBufSize_R_##P)(child, bytes);                 \
    if (kind == split_kind) return NXR_DFT(kvqsFFTGetBufSize_C_##P)(child, bytes);                \
    return NXR_DFT(kvqsFFTGetBufSize_C_##PC)(child, bytes);                                       \
  }                                                                                               \
  static void fft_free(int32_t kind, void* child) {                                               \
    if (kind == real_kind)                                                                        \
      NXR_DFT(kvqsFFTFree_R_##P)(child);                                                          \
    else if (kind == split_kind)                                                                  \
      NXR_DFT(kvqsFFTFree_C_##P)(child);                                                          \
    else                                                                                          \
      NXR_DFT(kvqsFFTFree_C_##PC)(child);                                                         \
  }                                                                                               \
  template <bool Forward>                                                                         \
  static int fft_complex(const Real* src, Real* dst, const void* child, uint8_t* work) {          \
    return Forward ? NXR_DFT(kvqsFFTFwd_CToC_##PC)(src, dst, child, work)                         \
                   : NXR_DFT(kvqsFFTInv_CToC_##PC)(src, dst, child, work);                        \
  }                                                                                               \
  template <bool Forward>                                                                         \
  static int fft_split(const Real* src_re, const Real* src_im, Real* dst_re, Real* dst_im,        \
                       const void* child, uint8_t* work) {                                        \
    return Forward                                                                                \
               ? NXR_DFT(kvqsFFTFwd_CToC_##P)(src_re, src_im, dst_re, dst_im, child, work)        \
               : NXR_DFT(kvqsFFTInv_CToC_##P)(src_re, src_im, dst_re, dst_im, child, work);       \
  }                                                                                               \
  static int fft_forward_perm(const Real* src, Real* dst, const void* child, uint8_t* work) {     \
    return NXR_DFT(kvqsFFTFwd_RToPerm_##P)(src, dst, child, work);                                \
  }                                                                                               \
  static int fft_inverse_perm(const Real* src, Real* dst, const void* child, uint8_t* work) {     \
    return NXR_DFT(kvqsFFTInv_PermToR_##P)(src, dst, child, work);                                \
  }                                                                                               \
  static int fft_inverse_ccs(const Real* src, Real* dst, const void* child, uint8_t* work) {      \
    return NXR_DFT(kvqsFFTInv_CCSToR_##P)(src, dst, child, work);                                 \
  }                                                                                               \
  static int32_t base_size(int32_t n) { return NXR_DFT(ownsGetSizeTabDftBase_##P)(n); }           \
  static uint8_t* init_base(int32_t n, void* at) { return NXR_DFT(ownsInitTabDftBase_##P)(n, at); } \
  static Real* create_base(int32_t n) { return NXR_DFT(ownsCreateTabDftBase_##P)(n); }            \
  static int32_t direct_size(int32_t m) { return NXR_DFT(ownsGetSizeTabDftDir_##P)(m); }          \
  static uint8_t* init_direct(int32_t m, const Real* base, int32_t base_length, void* at) {       \
    return NXR_DFT(ownsInitTabDftDir_##P)(m, base, base_length, at);                              \
  }                                                                                               \
  static void* create_direct(int32_t m, const Real* base, int32_t base_length) {                  \
    return NXR_DFT(ownsCreateTabDftDir_##P)(m, base, base_length);                                \
  }                                                                                               \
  static int64_t recombination_sizes(int32_t n) {                                                 \
    return int64_t{NXR_DFT(ownsGetSizeTabDftFwdRec_##P)(n)} +                                     \
           NXR_DFT(ownsGetSizeTabDftInvRec_##P)(n);                                               \
  }                                                                                               \
  static uint8_t* init_forward_rec(int32_t n, const Real* base, void* at) {                       \
    return NXR_DFT(ownsInitTabDftFwdRec_##P)(n, base, at);                                        \
  }                                                                                               \
  static uint8_t* init_inverse_rec(int32_t n, const Real* base, void* at) {                       \
    return NXR_DFT(ownsInitTabDftInvRec_##P)(n, base, at);                                        \
  }                                                                                               \
  static void* create_forward_rec(int32_t n, const Real* base) {                                  \
    return NXR_DFT(ownsCreateTabDftFwdRec_##P)(n, base);                                          \
  }                                                                                               \
  static void* create_inverse_rec(int32_t n, const Real* base) {                                  \
    return NXR_DFT(ownsCreateTabDftInvRec_##P)(n, base);                                          \
  }                                                                                               \
  static void recombine_forward(Real* data, int32_t half, const void* table) {                    \
    NXR_DFT(ownsrDftFwdRecombine_##P)(data, half, table);                                         \
  }                                                                                               \
  static void recombine_inverse(const Real* src, Real* dst, int32_t half, const void* table) {    \
    NXR_DFT(ownsrDftInvRecombine_##P)(src, dst, half, table);                                     \
  }                                                                                               \
  static void direct_complex(const Real* src, Real* dst, int32_t n, int dir, const void* table,   \
                             void* work) {                                                        \
    NXR_DFT(ownscDft_Dir_##PC)(src, dst, n, dir, table, work);                                    \
  }                                                                                               \
  static void direct_split(const Real* src_re, const Real* src_im, Real* dst_re, Real* dst_im,    \
                           int32_t n, int dir, const void* table, void* work) {                   \
    NXR_DFT(ownscDft_Dir_##P)(src_re, src_im, dst_re, dst_im, n, dir, table, work);               \
  }                                                                                               \
  static void direct_real_forward(const Real* src, Real* dst, int32_t n, const void* table,      \
                                  void* work) {                                                   \
    NXR_DFT(ownsrDftFwd_Dir_##P)(src, dst, n, table, work);                                       \
  }                                                                                               \
  static void direct_real_inverse(const Real* src, Real* dst, int32_t n, const void* table,      \
                                  void* work) {                                                   \
    NXR_DFT(ownsrDftInv_Dir_##P)(src, dst, n, table, work);                                       \
  }                                                                                               \
  static int convolution_size(void* scratch, int32_t n, int32_t* s, int32_t* i, int32_t* w) {     \
    return NXR_DFT(ownsGetSizeDftConv_##P)(scratch, n, n, s, i, w);                               \
  }                                                                                               \
  static int convolution_init(void* spec, int32_t n, const Real* base, int32_t base_length,       \
                              uint8_t* memory, uint8_t* init) {                                   \
    return NXR_DFT(ownsInitDftConv_##P)(spec, n, base, base_length, memory, init);                \
  }                                                                                               \
  static int convolution_init_allocated(void* spec, int32_t n, const Real* base,                  \
                                        int32_t base_length) {                                    \
    return NXR_DFT(ownsInitAllocDftConv_##P)(spec, n, base, base_length);                         \
  }                                                                                               \
  static int convolution_complex(const void* spec, const Real* src, Real* dst, int32_t n,         \
                                 int dir, uint8_t* work) {                                        \
    return NXR_DFT(ownscDft_Conv_##PC)(spec, src, dst, n, dir, work);                             \
  }                                                                                               \
  static int convolution_split(const void* spec, const Real* src_re, const Real* src_im,          \
                               Real* dst_re, Real* dst_im, int dir, uint8_t* work) {              \
    return NXR_DFT(ownscDft_Conv_##P)(spec, src_re, src_im, dst_re, dst_im, dir, work);           \
  }                                                                                               \
  static int convolution_real_forward(const void* spec, const Real* src, Real* dst,               \
                                      uint8_t* work) {                                            \
    return NXR_DFT(ownsrDftFwd_Conv_##P)(spec, src, dst, work);                                   \
  }                                                                                               \
  static int convolution_real_inverse(const void* spec, const Real* src, Real* dst,               \
                                      uint8_t* work) {                                            \
    return NXR_DFT(ownsrDftInv_Conv_##P)(spec, src, dst, work);                                   \
  }                                                                                               \
  static void scale(Real* data, int32_t count, Real factor) {                                     \
    NXR_DFT(kvqsMulC_##P##_I)(factor, data, count);                                               \
  }

// The prime-factor engine, reached only where bound.prime_factor holds (the
// builds that carry it). Out-of-order output of the large mode leaves the
// forward spectrum in the plan's digit-reversed order, which the inverse
// reads; odd real lengths keep Perm order on the spectrum side.
#define NXR_DFT_PRIME_FACTOR_FACE(Real, P, PC)                                                   \
  static int prime_factor_size(void* scratch, int32_t n, int32_t base_length, int32_t* tables,   \
                               int32_t* init) {                                                  \
    return NXR_DFT(ownsGetSizeDftPrimeFact_##P##_##P)(scratch, n, base_length, tables, init);     \
  }                                                                                              \
  static void prime_factor_init(void* spec, int32_t n, const Real* base, int32_t base_length,    \
                                uint8_t** memory, uint8_t** init) {                              \
    NXR_DFT(ownsInitDftPrimeFact_##P##_##P)(spec, n, base, base_length, memory, init);           \
  }                                                                                              \
  static int prime_factor_init_allocated(void* spec, int32_t n, const Real* base,                \
                                         int32_t base_length) {                                  \
    return NXR_DFT(ownsInitAllocDftPrimeFact_##P)(spec, n, base, base_length);                   \
  }                                                                                              \
  static void prime_factor_complex(const void* spec, bool forward, const Real* src, Real* dst,   \
                                   uint8_t* work) {                                              \
    if (forward)                                                                                 \
      NXR_DFT(ownscDftFwd_PrimeFact_##PC)(spec, src, dst, work);                                 \
    else                                                                                         \
      NXR_DFT(ownscDftInv_PrimeFact_##PC)(spec, src, dst, work);                                 \
  }                                                                                              \
  static void prime_factor_split(const void* spec, bool forward, const Real* src_re,             \
                                 const Real* src_im, Real* dst_re, Real* dst_im, uint8_t* work) { \
    if (forward)                                                                                 \
      NXR_DFT(ownscrDftFwd_PrimeFact_##P)(spec, src_re, src_im, dst_re, dst_im, work);           \
    else                                                                                         \
      NXR_DFT(ownscrDftInv_PrimeFact_##P)(spec, src_re, src_im, dst_re, dst_im, work);           \
  }                                                                                              \
  static void prime_factor_out_of_order(const void* spec, bool forward, const Real* src,         \
                                        Real* dst, uint8_t* work) {                              \
    if (forward)                                                                                 \
      NXR_DFT(ownscDftFwd_OutOrd_##PC)(spec, src, dst, work);                                    \
    else                                                                                         \
      NXR_DFT(ownscDftInv_OutOrd_##PC)(spec, src, dst, work);                                    \
  }                                                                                              \
  static void prime_factor_real(const void* spec, bool forward, const Real* src, Real* dst,      \
                                uint8_t* work) {                                                 \
    if (forward)                                                                                 \
      NXR_DFT(ownsrDftFwd_PrimeFact_##P)(spec, src, dst, work);                                  \
    else                                                                                         \
      NXR_DFT(ownsrDftInv_PrimeFact_##P)(spec, src, dst, work);                                  \
  }

// A full specialisation is an ordinary class, so the bodies of its plain member functions are
// compiled whether or not they are called. Each exported routine they name must therefore be
// declared in one of the included headers, in every build.
template <>
struct dft_engine<float> {
  // No branch tests this tag: the kind switches compare with real_kind and split_kind and send the
  // rest to the 32fc routines. A new kind would silently take that path until it got its own test.
  // The tags come from nxr::primitives, not from the per-build namespace.
  static constexpr int32_t complex_kind = nxr::primitives::dft_kind_complex_32f;
  // Selects the child FFT routines that keep real and imaginary parts in separate arrays. The test
  // occurs in fft_init_allocated, fft_buffer_size and fft_free, and the three must agree: a child
  // built as split has to be measured and freed as split.
  static constexpr int32_t split_kind = nxr::primitives::dft_kind_split_32f;
  // Tested first in the same three functions. fft_size and fft_init take a bool instead of a kind,
  // since they serve the in-memory route, which the exported entries offer for the complex and
  // real kinds alone; a split kind has no way to be expressed there.
  static constexpr int32_t real_kind = nxr::primitives::dft_kind_real_32f;
  // For the child FFT this kind behaves as complex, falling through to the 32fc routines. It
  // differs on the prime-factor side, where prime_factor_out_of_order calls separate OutOrd
  // routines.
  static constexpr int32_t out_of_order_kind = nxr::primitives::dft_kind_out_of_order_32f;
  // The direction is passed in three ways, so check it when moving a call. fft_complex and
  // fft_split take a template argument, fixed at compile time; direct_complex, direct_split and
  // the complex and split convolutions take an int, where 1 is forward; the real functions have
  // one name per direction. convolution_size passes n twice, as length and as base length, while
  // convolution_init takes the two separately. recombination_sizes widens its first operand to 64
  // bits before adding: two sizes of 1,500,000,000 give 3,000,000,000, beyond the int32_t limit of
  // 2,147,483,647.
  NXR_DFT_ENGINE_FACE(float, 32f, 32fc)
  // The convolution's inner transform is a complex any-length DFT spec.
  static void free_convolution_child(void* child) { NXR_DFT(kvqsDFTFree_C_32fc)(child); }
  // Here direction is a runtime bool, and the transforms return nothing, so no status can be
  // passed on from them. prime_factor_init receives the addresses of its memory and init pointers,
  // which allows the callee to move both forward for whatever is placed next; convolution_init
  // gets plain pointers and cannot do that to its caller. The size routine's name carries the
  // suffix twice, giving ownsGetSizeDftPrimeFact_32f_32f, but the allocating one carries it once.
  NXR_DFT_PRIME_FACTOR_FACE(float, 32f, 32fc)
};

// Mirrors the float specialisation member for member, because the shared templates use the same
// names for both. A function added to one must be added to the other, or the templates that call
// it stop compiling for that precision.
template <>
struct dft_engine<double> {
  // Again the untested default of the kind switches, here leading to the 64fc routines. A 32f tag
  // is not meant to reach this struct, as the comparisons are made with the 64f tags below.
  static constexpr int32_t complex_kind = nxr::primitives::dft_kind_complex_64f;
  // Routes child setup, buffer query and release to the 64f complex routines. At run time
  // fft_split takes the place of fft_complex and passes four data pointers instead of two.
  static constexpr int32_t split_kind = nxr::primitives::dft_kind_split_64f;
  // The real child offers a forward transform to Perm and inverses from Perm and from CCS. There
  // is no member that writes Pack or CCS, so a forward result in those layouts has to be
  // rearranged from another one.
  static constexpr int32_t real_kind = nxr::primitives::dft_kind_real_64f;
  // Distinct from complex_kind although both use the same child FFT routines, which keeps a spec
  // for the reordered spectrum apart from one with natural order.
  static constexpr int32_t out_of_order_kind = nxr::primitives::dft_kind_out_of_order_64f;
  // This expansion names 64f recombination routines that dft_spec.h declares only for 32f, so it
  // depends on the separate include of real_recombination_64f.h. Child FFTs are given by order,
  // not length: order 10 stands for 1024 points. A length therefore has to be turned into its
  // exponent before fft_size or an fft_init call.
  NXR_DFT_ENGINE_FACE(double, 64f, 64fc)
  static void free_convolution_child(void* child) { NXR_DFT(kvqsDFTFree_C_64fc)(child); }
  // The Free call above takes no kind, so the convolution's child is released as complex even when
  // the outer spec is real or split. In this face the layout is chosen by function instead of by
  // tag: complex, split, out-of-order and real data each have their own member, and the caller has
  // to pick the one that matches its spec. None takes a length, which comes from the prime-factor
  // spec passed first.
  NXR_DFT_PRIME_FACTOR_FACE(double, 64f, 64fc)
};

#undef NXR_DFT_ENGINE_FACE
#undef NXR_DFT_PRIME_FACTOR_FACE

}  // namespace NXR_BUILD_NS

#endif
