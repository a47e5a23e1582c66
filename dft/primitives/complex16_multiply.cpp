// Complex 16-bit multiply kernels, one scale mode each. A part of an exact
// complex product of int16 values can reach 2^31, one past int32; the body
// in integer_multiply_kernels.h forms both parts exactly and gives that one
// value the rule's result for 2^31, so the constant kernels for an
// imaginary constant part of -32768 (the `Ovf` names, which a caller picks
// because the negated part does not exist in int16) share it with the
// others. Constants arrive as one word, real part in the low half.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/integer_multiply_kernels.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/multiply_kernels.h"

namespace NXR_BUILD_NS {
namespace {

constexpr int complex_bound_sf = -64;

void mul_16sc(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  integer::multiply_16sc(a, integer::vector_operand<int16_t>{b}, d, len, sf);
}
void mul_constant_16sc(int val, int16_t* sd, int len, int sf) {
  const auto word = static_cast<uint32_t>(val);
  const integer::constant_operand<int16_t> constant(static_cast<int16_t>(word & 0xFFFF),
                                                    static_cast<int16_t>(word >> 16));
  integer::multiply_16sc(sd, constant, sd, len, sf);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsMulC_16sc_I)(int val, int16_t* sd, int len) { mul_constant_16sc(val, sd, len, 0); }
void NXR_DFT(ownsMulC_16sc_I_1Sfs)(int val, int16_t* sd, int len) { mul_constant_16sc(val, sd, len, 1); }
void NXR_DFT(ownsMulC_16sc_I_PosSfs)(int val, int16_t* sd, int len, int k) { mul_constant_16sc(val, sd, len, k); }
void NXR_DFT(ownsMulC_16sc_I_NegSfs)(int val, int16_t* sd, int len, int k) { mul_constant_16sc(val, sd, len, -k); }
void NXR_DFT(ownsMulC_16sc_I_Bound)(int val, int16_t* sd, int len) {
  mul_constant_16sc(val, sd, len, complex_bound_sf);
}
void NXR_DFT(ownsMulC_16sc_I_Ovf)(int val, int16_t* sd, int len) { mul_constant_16sc(val, sd, len, 0); }
void NXR_DFT(ownsMulC_16sc_I_1OvfSfs)(int val, int16_t* sd, int len) { mul_constant_16sc(val, sd, len, 1); }
void NXR_DFT(ownsMulC_16sc_I_PosOvfSfs)(int val, int16_t* sd, int len, int k) {
  mul_constant_16sc(val, sd, len, k);
}
void NXR_DFT(ownsMulC_16sc_I_NegOvfSfs)(int val, int16_t* sd, int len, int k) {
  mul_constant_16sc(val, sd, len, -k);
}
void NXR_DFT(ownsMulC_16sc_I_BoundOvf)(int val, int16_t* sd, int len) {
  mul_constant_16sc(val, sd, len, complex_bound_sf);
}

void NXR_DFT(ownsMul_16sc)(const int16_t* a, const int16_t* b, int16_t* d, int len) { mul_16sc(a, b, d, len, 0); }
void NXR_DFT(ownsMul_16sc_I)(const int16_t* s, int16_t* sd, int len) { mul_16sc(sd, s, sd, len, 0); }
void NXR_DFT(ownsMul_16sc_1Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  mul_16sc(a, b, d, len, 1);
}
void NXR_DFT(ownsMul_16sc_I_1Sfs)(const int16_t* s, int16_t* sd, int len) { mul_16sc(sd, s, sd, len, 1); }
void NXR_DFT(ownsMul_16sc_PosSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  mul_16sc(a, b, d, len, k);
}
void NXR_DFT(ownsMul_16sc_I_PosSfs)(const int16_t* s, int16_t* sd, int len, int k) { mul_16sc(sd, s, sd, len, k); }
void NXR_DFT(ownsMul_16sc_NegSfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int k) {
  mul_16sc(a, b, d, len, -k);
}
void NXR_DFT(ownsMul_16sc_I_NegSfs)(const int16_t* s, int16_t* sd, int len, int k) { mul_16sc(sd, s, sd, len, -k); }
void NXR_DFT(ownsMul_16sc_Bound)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  mul_16sc(a, b, d, len, complex_bound_sf);
}
void NXR_DFT(ownsMul_16sc_I_Bound)(const int16_t* s, int16_t* sd, int len) {
  mul_16sc(sd, s, sd, len, complex_bound_sf);
}

}  // extern "C"
