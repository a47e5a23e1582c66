// Feature tests and identification of the processor. Every identification
// read goes through nxr_dft_ownGetReg, so the test seam answers for all of
// them; only XGETBV and the time-stamp counter ask the processor directly.
#include <x86intrin.h>

#include <cstdint>

#include "dft/primitives/processor_query.h"

namespace {

// Member order matches the register order nxr_dft_ownGetReg writes, since leaf_of fills this
// struct by position.
struct identification {
  uint32_t eax, ebx, ecx, edx;
};

identification leaf_of(uint32_t leaf, uint32_t subleaf = 0) {
  int regs[4];
  nxr_dft_ownGetReg(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
  return {static_cast<uint32_t>(regs[0]), static_cast<uint32_t>(regs[1]), static_cast<uint32_t>(regs[2]),
          static_cast<uint32_t>(regs[3])};
}

int bit_of(uint32_t word, int index) { return static_cast<int>((word >> index) & 1u); }

// The flag in edx bit 28 is not enough by itself: bits 16-23 of ebx must also give more than one
// logical processor, so a set flag with a count of 1 yields 0.
int htt_of(const identification& one) { return bit_of(one.edx, 28) && ((one.ebx >> 16) & 0xFF) > 1 ? 1 : 0; }

// XGETBV faults unless the operating system has enabled it (OSXSAVE), so
// the register-state word is read only after that bit.
int avx_of(const identification& one) {
  if (!bit_of(one.ecx, 27) || !bit_of(one.ecx, 28)) return 0;
  uint32_t low, high;
  // The instruction writes edx as well as eax, so high has to be listed as an output even though
  // only low is tested.
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  // Bits 1 and 2 are the SSE and AVX register states, and both must be enabled: 7 passes, 3 does
  // not.
  return (low & 6u) == 6u ? 1 : 0;
}

}  // namespace

extern "C" {

int nxr_dft_kvq_has_rdtsc(void) { return bit_of(leaf_of(1).edx, 4); }
int nxr_dft_kvq_is_mmx_extension(void) { return bit_of(leaf_of(1).edx, 23); }
int nxr_dft_kvq_is_ssx_extension(void) { return bit_of(leaf_of(1).edx, 25); }
int nxr_dft_kvq_is_dva_extension(void) { return bit_of(leaf_of(1).edx, 26); }
int nxr_dft_kvq_is_htt_extension(void) { return htt_of(leaf_of(1)); }
int nxr_dft_kvq_is_dvb_extension(void) { return bit_of(leaf_of(1).ecx, 0); }
int nxr_dft_kvq_is_dvc_extension(void) { return bit_of(leaf_of(1).ecx, 9); }
int nxr_dft_kvq_is_sse41_extension(void) { return bit_of(leaf_of(1).ecx, 19); }
int nxr_dft_kvq_is_sse42_extension(void) { return bit_of(leaf_of(1).ecx, 20); }
int nxr_dft_kvq_is_movbe(void) { return bit_of(leaf_of(1).ecx, 22); }
int nxr_dft_kvq_is_avx_extension(void) { return avx_of(leaf_of(1)); }

int nxr_dft_kvq_is_zr64t_extension(void) {
  // The highest extended leaf is checked first, because the answer to an unsupported leaf carries
  // no meaning.
  if (leaf_of(0x80000000u).eax < 0x80000001u) return 0;
  return bit_of(leaf_of(0x80000001u).edx, 29);
}

int nxr_dft_kvq_get_cores_on_die(void) {
  // The comparison is signed, so a maximum leaf with its top bit set also reports one core.
  if (static_cast<int32_t>(leaf_of(0).eax) < 4) return 1;
  // The field stores the count less one: 3 means 4 cores, and the result lies between 1 and 64.
  return static_cast<int>((leaf_of(4, 0).eax >> 26) & 0x3F) + 1;
}

void nxr_dft_kvq_get_tollix_ident(int32_t record[23]) {
  const identification one = leaf_of(1), two = leaf_of(2);
  const uint32_t signature = one.eax;
  // Signature fields are stored raw, with the extended parts kept apart in record[18] and
  // record[19]. For 0x906EA, family is 6, stepping 10, model 14, extended family 0 and extended
  // model 9.
  record[0] = static_cast<int32_t>((signature >> 8) & 0xF);
  record[1] = static_cast<int32_t>(signature & 0xF);
  record[2] = static_cast<int32_t>((signature >> 4) & 0xF);
  record[3] = static_cast<int32_t>((signature >> 12) & 0x3);
  record[4] = static_cast<int32_t>(one.edx);
  record[5] = static_cast<int32_t>(two.eax);
  record[6] = static_cast<int32_t>(two.edx);
  record[7] = bit_of(one.edx, 23);
  // record[8] belongs to the caller.
  record[9] = bit_of(one.edx, 25);
  record[10] = bit_of(one.edx, 26);
  record[11] = htt_of(one);
  record[12] = bit_of(one.ecx, 0);
  record[13] = nxr_dft_kvq_is_zr64t_extension();
  record[14] = bit_of(one.ecx, 9);
  record[15] = nxr_dft_kvq_get_cores_on_die();
  record[16] = bit_of(one.ecx, 19);
  record[17] = bit_of(one.ecx, 20);
  record[18] = static_cast<int32_t>((signature >> 20) & 0xFF);
  record[19] = static_cast<int32_t>((signature >> 16) & 0xF);
  record[20] = bit_of(one.ecx, 22);
  // This is the bare processor bit, without the XGETBV test of avx_of, so it can be 1 while
  // nxr_dft_kvq_is_avx_extension returns 0.
  record[21] = bit_of(one.ecx, 28);
  record[22] = bit_of(one.ecx, 27);
}

// RDTSC does not serialize, so earlier instructions may still be executing when the counter is
// read.
uint64_t nxr_dft_kvq_get_tollix_counter(void) { return __rdtsc(); }

}  // extern "C"
