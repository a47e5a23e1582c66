// The floating-point environment of the calling thread: the x87 control
// and status words, in their own images and in the portable convention,
// and MXCSR. Only the routines that speak the portable words, and the
// rounding/precision setter, wait for pending x87 exceptions before they
// read; the others use the non-waiting forms.
#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "dft/primitives/processor_query.h"

namespace {

uint16_t control_word_now() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
uint16_t control_word_after_wait() {
  uint16_t word;
  __asm__ volatile("fstcw %0" : "=m"(word));
  return word;
}
void load_control_word(uint32_t word) {
  const uint16_t image = static_cast<uint16_t>(word);
  __asm__ volatile("fldcw %0" : : "m"(image));
}
uint16_t status_word_now() {
  uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}
uint16_t status_word_after_wait() {
  uint16_t word;
  __asm__ volatile("fstsw %0" : "=m"(word));
  return word;
}
void clear_exceptions() { __asm__ volatile("fnclex"); }

// {portable bit, x87 bit} of the six exceptions, the same in the control
// word (masks) and the status word (flags).
struct exception_bit {
  uint32_t portable;
  uint16_t x87;
};
constexpr exception_bit exception_bits[] = {{0x1, 1u << 5},  {0x2, 1u << 4},  {0x4, 1u << 3},
                                            {0x8, 1u << 2},  {0x10, 1u << 0}, {0x80000, 1u << 1}};
constexpr uint32_t portable_rounding = 0x300, portable_precision = 0x30000, portable_infinity = 0x40000;
constexpr uint32_t portable_53_bit = 0x10000, portable_24_bit = 0x20000;

uint32_t exceptions_to_portable(uint16_t x87) {
  uint32_t portable = 0;
  for (const exception_bit& bit : exception_bits)
    if (x87 & bit.x87) portable |= bit.portable;
  return portable;
}

uint32_t control_to_portable(uint16_t x87) {
  uint32_t portable = exceptions_to_portable(x87);
  portable |= static_cast<uint32_t>((x87 >> 10) & 3) << 8;
  switch ((x87 >> 8) & 3) {
    case 2: portable |= portable_53_bit; break;
    case 0: portable |= portable_24_bit; break;
    default: break;  // 64-bit, and the reserved 01 read as 64-bit
  }
  if (x87 & (1u << 12)) portable |= portable_infinity;
  return portable;
}

// Control bits outside the table are written as 0.
uint16_t control_from_portable(uint32_t portable) {
  uint16_t x87 = 0;
  for (const exception_bit& bit : exception_bits)
    if (portable & bit.portable) x87 |= bit.x87;
  x87 |= static_cast<uint16_t>(((portable & portable_rounding) >> 8) << 10);
  const uint32_t precision = portable & portable_precision;
  x87 |= static_cast<uint16_t>((precision == 0 ? 3u : precision == portable_53_bit ? 2u : 0u) << 8);
  if (portable & portable_infinity) x87 |= 1u << 12;
  return x87;
}

// MXCSR_MASK of the FXSAVE image (bytes 28-31); 0 means the processor
// predates the field and implements the default bits 0xFFBF.
uint32_t saved_mxcsr_mask() {
  alignas(16) unsigned char image[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(image));
  uint32_t mask;
  __builtin_memcpy(&mask, image + 28, 4);
  return mask;
}

uint32_t implemented_mxcsr_bits() {
  const uint32_t mask = saved_mxcsr_mask();
  return mask != 0 ? mask : 0xFFBFu;
}

void load_mxcsr(uint32_t value) { _mm_setcsr(value & implemented_mxcsr_bits()); }

constexpr uint32_t mxcsr_rounding = 0x6000;
constexpr uint32_t mxcsr_default = 0x1F80;

}  // namespace

extern "C" {

int nxr_dft_ps_get_cw_fpu(void) { return control_word_now(); }

int nxr_dft_ps_set_cw_fpu(int value, int mask) {
  const uint16_t old = control_word_now();
  load_control_word((old & ~static_cast<uint32_t>(mask)) | (static_cast<uint32_t>(value) & static_cast<uint32_t>(mask)));
  return old;
}

int nxr_dft_ps_get_sw_fpu(void) { return status_word_now(); }

int nxr_dft_ps_clear_fpu(void) {
  const uint16_t old = status_word_now();
  clear_exceptions();
  return old;
}

void nxr_dft_kvq_set_cw_fpu(int value) { load_control_word(static_cast<uint32_t>(value) & 0xFFFF); }

int nxr_dft_kvq_set_rcpc_fpu(int value, int mask) {
  const uint16_t old = control_word_after_wait();
  const uint32_t field = static_cast<uint32_t>(mask), wanted = static_cast<uint32_t>(value);
  if ((old & field) != wanted) load_control_word((old & ~field) | wanted);
  return old;
}

uint32_t nxr_dft_kvq_control87(uint32_t value, uint32_t mask) {
  const uint32_t merged = (value & mask) | (control_to_portable(control_word_after_wait()) & ~mask);
  load_control_word(control_from_portable(merged));
  return merged;
}

uint32_t nxr_dft_kvq_status87(void) { return exceptions_to_portable(status_word_after_wait()); }

uint32_t nxr_dft_kvq_clear87(void) {
  const uint16_t old = status_word_now();
  clear_exceptions();
  return exceptions_to_portable(old);
}

uint32_t nxr_dft_ps_get_ssx(void) { return _mm_getcsr(); }

uint32_t nxr_dft_ps_set_ssx(uint32_t value, uint32_t mask) {
  const uint32_t old = _mm_getcsr();
  load_mxcsr((old & ~mask) | (value & mask));
  return old;
}

uint32_t nxr_dft_kvq_clear_ssx(void) {
  const uint32_t old = _mm_getcsr();
  _mm_setcsr(mxcsr_default);
  return old;
}

void nxr_dft_kvq_set_cw_ssx(uint32_t value) { load_mxcsr(value); }

uint32_t nxr_dft_kvq_set_rc_ssx(uint32_t rc) {
  const uint32_t old = _mm_getcsr();
  if ((old & mxcsr_rounding) != rc) load_mxcsr((old & ~mxcsr_rounding) | rc);
  return old;
}

int nxr_dft_kvq_tst_daz_ssx(void) {
  const uint32_t mask = saved_mxcsr_mask();
  return mask != 0 && (mask & 0x40) ? 1 : 0;
}

int nxr_dft_kvq_isnan(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  return ((bits >> 52) & 0x7FF) == 0x7FF && (bits & ((uint64_t{1} << 52) - 1)) != 0 ? 1 : 0;
}

int nxr_dft_kvq_finite(double x) { return ((std::bit_cast<uint64_t>(x) >> 52) & 0x7FF) == 0x7FF ? 0 : 1; }

}  // extern "C"
