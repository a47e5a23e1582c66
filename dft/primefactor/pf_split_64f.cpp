// Split-complex drivers of the double-precision prime-factor engine.
//
// Kernel sets: the inner stages are the interleaved transform's; the split
// leaf kernels of radices 2 to 16 and the split outermost stages of
// radices 2, 3, 4, 5, 7, 11 and 13 read and write the caller's arrays; the
// other radices (odd primes above 13) take the generic kernels.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/pf_stages.h"
#include "dft/primefactor/pf_split.h"
#include "dft/primefactor/prime_factor.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using split64 = split_kernels<double>;

// The split outermost kernels take their table typed.
template <auto Kernel>
void outer(const double* src, double* dst_re, double* dst_im, int32_t r, const void* tw) {
  // The auto parameter accepts a kernel of either direction without a named function type. The
  // wrapper exists for its signature, whose const void* table matches the slots; the pointer
  // itself is unchanged, and it must refer to doubles.
  Kernel(src, dst_re, dst_im, r, static_cast<const double*>(tw));
}

constexpr split64 make_split_forward() {
  // Slots not assigned below, such as leaf 9 or outer 6, keep the value these braces give them, so
  // a new radix needs its own line here and in make_split_inverse.
  split64 set{};
  set.stages = forward_stages_64();
  set.generic_leaf = NXR_DFT(ownscrDftFwd_Prime_64f);
  // Radix 2 is stored without the wrapper, as its kernel already has the slot's signature; the
  // generic kernels are stored the same way.
  set.outer[2] = NXR_DFT(ownscrDftFwd_Fact2_64f);
  set.leaf[2] = NXR_DFT(ownscrDftFwd_Prime2_64f);
  set.leaf[3] = NXR_DFT(ownscrDftFwd_Prime3_64f);
  set.leaf[4] = NXR_DFT(ownscrDftFwd_Prime4_64f);
  set.leaf[5] = NXR_DFT(ownscrDftFwd_Prime5_64f);
  set.leaf[6] = NXR_DFT(ownscrDftFwd_Prime6_64f);
  set.leaf[7] = NXR_DFT(ownscrDftFwd_Prime7_64f);
  set.leaf[8] = NXR_DFT(ownscrDftFwd_Prime8_64f);
  set.leaf[11] = NXR_DFT(ownscrDftFwd_Prime11_64f);
  set.leaf[13] = NXR_DFT(ownscrDftFwd_Prime13_64f);
  set.leaf[16] = NXR_DFT(ownscrDftFwd_Prime16_64f);
  // Each instantiation is a separate function, so the kernel is fixed at compile time and the slot
  // needs no extra state to know which one to call.
  set.outer[3] = outer<NXR_DFT(ownscrDftFwd_Fact3_64f)>;
  set.outer[4] = outer<NXR_DFT(ownscrDftFwd_Fact4_64f)>;
  set.outer[5] = outer<NXR_DFT(ownscrDftFwd_Fact5_64f)>;
  set.outer[7] = outer<NXR_DFT(ownscrDftFwd_Fact7_64f)>;
  set.outer[11] = outer<NXR_DFT(ownscrDftFwd_Fact11_64f)>;
  set.outer[13] = outer<NXR_DFT(ownscrDftFwd_Fact13_64f)>;
  set.generic_outer = NXR_DFT(ownscrDftFwd_Fact_64f);
  return set;
}

constexpr split64 make_split_inverse() {
  // The same slots are filled as in the forward set. The two lists are written out by hand, so a
  // slot added to one alone would leave the directions supporting different radices.
  split64 set{};
  // The inner stages must be of the same direction as the leaf and outermost kernels, since all of
  // them work on one transform.
  set.stages = inverse_stages_64();
  set.generic_leaf = NXR_DFT(ownscrDftInv_Prime_64f);
  set.outer[2] = NXR_DFT(ownscrDftInv_Fact2_64f);
  set.leaf[2] = NXR_DFT(ownscrDftInv_Prime2_64f);
  set.leaf[3] = NXR_DFT(ownscrDftInv_Prime3_64f);
  set.leaf[4] = NXR_DFT(ownscrDftInv_Prime4_64f);
  set.leaf[5] = NXR_DFT(ownscrDftInv_Prime5_64f);
  set.leaf[6] = NXR_DFT(ownscrDftInv_Prime6_64f);
  set.leaf[7] = NXR_DFT(ownscrDftInv_Prime7_64f);
  set.leaf[8] = NXR_DFT(ownscrDftInv_Prime8_64f);
  set.leaf[11] = NXR_DFT(ownscrDftInv_Prime11_64f);
  set.leaf[13] = NXR_DFT(ownscrDftInv_Prime13_64f);
  set.leaf[16] = NXR_DFT(ownscrDftInv_Prime16_64f);
  set.outer[3] = outer<NXR_DFT(ownscrDftInv_Fact3_64f)>;
  set.outer[4] = outer<NXR_DFT(ownscrDftInv_Fact4_64f)>;
  set.outer[5] = outer<NXR_DFT(ownscrDftInv_Fact5_64f)>;
  set.outer[7] = outer<NXR_DFT(ownscrDftInv_Fact7_64f)>;
  set.outer[11] = outer<NXR_DFT(ownscrDftInv_Fact11_64f)>;
  set.outer[13] = outer<NXR_DFT(ownscrDftInv_Fact13_64f)>;
  set.generic_outer = NXR_DFT(ownscrDftInv_Fact_64f);
  return set;
}

// The sets are constants shared by all calls; what varies from call to call comes in through spec,
// the arrays and work.
constexpr split64 split_forward = make_split_forward();
constexpr split64 split_inverse = make_split_inverse();

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownscrDftFwd_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  // The spec must be a dft_spec<double>, as the cast cannot tell. The unqualified names resolve
  // through the using-directive above, which also reaches the sets in the unnamed namespace.
  run_split(*static_cast<const dft_spec<double>*>(spec), split_forward, src_re, src_im, dst_re,
            dst_im, work);
  // The status is a constant and carries nothing back from run_split.
  return 0;
}

int NXR_DFT(ownscrDftInv_PrimeFact_64f)(const void* spec, const double* src_re,
                                        const double* src_im, double* dst_re, double* dst_im,
                                        uint8_t* work) {
  // The inverse is chosen by the set alone; spec is read as the same type as in the forward entry.
  run_split(*static_cast<const dft_spec<double>*>(spec), split_inverse, src_re, src_im, dst_re,
            dst_im, work);
  return 0;
}

}  // extern "C"
