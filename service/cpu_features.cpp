// The processor feature word and the small processor tests built on it.
// The word is probed without any vendor test; the vendor test compares the
// cpuid vendor identification with the one this build was configured for.
#include "service/cpu_internal.h"
#include "service/service.h"

#include <cpuid.h>

#include <atomic>
#include <cstring>

#ifndef NXR_VENDOR_ID
// A build can define this beforehand; a non-empty value must be exactly 12 characters long, or
// vendor_is never matches it.
#define NXR_VENDOR_ID ""
#endif

extern "C" {
// Zero means not probed yet. A probe sets bit 0 whatever it finds, so a probed word is never zero.
uint64_t __corvane_nxr_feature_indicator_x = 0;
}

namespace nxr::service::cpu {
namespace {

// Executing xgetbv raises an invalid-opcode fault unless the operating system has set OSXSAVE, so
// the caller must test that bit first.
uint64_t read_xcr0() {
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t(high) << 32) | low;
}

bool bit(uint32_t word, int index) { return (word >> index) & 1; }

// The 12 characters of cpuid leaf 0, in EBX, EDX, ECX order.
void vendor_identification(char out[12]) {
  const leaf zero = cpuid(0);
  std::memcpy(out, &zero.ebx, 4);
  std::memcpy(out + 4, &zero.edx, 4);
  std::memcpy(out + 8, &zero.ecx, 4);
}

bool vendor_is(const char* expected) {
  char vendor[12];
  vendor_identification(vendor);
  // The length test comes first because memcmp reads 12 bytes of expected, and vendor has no
  // terminator for strcmp to stop at.
  return std::strlen(expected) == 12 && std::memcmp(vendor, expected, 12) == 0;
}

// A cached 0/1 test: -1 until first computed.
template <typename Test>
int cached(std::atomic<int>& slot, Test test) {
  // Threads racing on the first call may each run the test and store their own result. Whatever is
  // stored stays for the life of the process, so a test must not depend on anything that may
  // change later.
  int value = slot.load(std::memory_order_relaxed);
  if (value < 0) {
    value = test() ? 1 : 0;
    slot.store(value, std::memory_order_relaxed);
  }
  return value;
}

std::atomic<int> vendor_cache{-1};
std::atomic<int> amd_vendor_cache{-1};
std::atomic<int> level8_cache{-1};
std::atomic<int> sse4_2_cache{-1};
std::atomic<int> ssse3_cache{-1};
std::atomic<int> bulldozer_cache{-1};
std::atomic<int> barcelona_cache{-1};
std::atomic<int> wnq_cache{-1};
// Holds a microarchitecture code rather than a 0/1 answer, so it is filled without cached(); -1
// still means not computed.
std::atomic<int> microarchitecture_cache{-1};

bool is_amd() {
  return cached(amd_vendor_cache, [] { return vendor_is("AuthenticAMD"); });
}

// Branch OFF (1) or AUTO (2): the processor tests look at the real processor.
bool branch_off_or_auto(int branch) { return branch == 1 || branch == 2; }

}  // namespace

uint64_t feature_word() {
  uint64_t word = __atomic_load_n(&__corvane_nxr_feature_indicator_x, __ATOMIC_RELAXED);
  if (word == 0) {
    __corvane_nxr_features_init_x();
    word = __atomic_load_n(&__corvane_nxr_feature_indicator_x, __ATOMIC_RELAXED);
  }
  return word;
}

bool has_features(uint64_t mask) {
  uint64_t word = __atomic_load_n(&__corvane_nxr_feature_indicator_x, __ATOMIC_RELAXED);
  // A miss is final only when the word is non-zero; a zero word leads to the probe through
  // feature_word.
  if ((word & mask) == mask) return true;
  if (word != 0) return false;
  return (feature_word() & mask) == mask;
}

bool has_level8_groups() {
  return cached(level8_cache, [] {
    // Leaf 7 is meaningful only if leaf 0 reports it as available. The operating system's register
    // state is not looked at here.
    if (cpuid(0).eax < 7) return false;
    const leaf seven = cpuid(7, 0);
    return bit(seven.edx, 2) && bit(seven.edx, 3);
  });
}

}  // namespace nxr::service::cpu

using namespace nxr::service::cpu;

extern "C" {

void __corvane_nxr_features_init_x(void) {
  const leaf zero = cpuid(0);
  uint64_t word = 1;
  if (zero.eax >= 1) {
    const leaf one = cpuid(1);
    // A leaf the processor lacks stays all zero, so the features read from it come out absent.
    const leaf seven = zero.eax >= 7 ? cpuid(7, 0) : leaf{};
    const leaf extended_max = cpuid(0x80000000);
    const leaf extended = extended_max.eax >= 0x80000001 ? cpuid(0x80000001) : leaf{};
    const bool fxsr = bit(one.edx, 24);
    const bool osxsave = bit(one.ecx, 27);
    const uint64_t xcr0 = osxsave ? read_xcr0() : 0;
    // Y: the operating system saves the vector registers; Z: also the
    // AVX-512 state; B: also the bound registers.
    const bool ymm = osxsave && (xcr0 & 0x6) == 0x6;
    const bool zmm = ymm && (xcr0 & 0xE0) == 0xE0;
    const bool bounds = ymm && (xcr0 & 0x18) == 0x18;
    // The 64-bit one is needed because indexes go up to 39, beyond the width of an int.
    auto set = [&word](int index, bool present) {
      if (present) word |= uint64_t(1) << index;
    };
    set(1, bit(one.edx, 0));
    set(2, bit(one.edx, 15));
    set(3, bit(one.edx, 23));
    set(4, fxsr);
    set(5, fxsr && bit(one.edx, 25));
    set(6, fxsr && bit(one.edx, 26));
    set(7, fxsr && bit(one.ecx, 0));
    set(8, fxsr && bit(one.ecx, 9));
    set(9, fxsr && bit(one.ecx, 19));
    set(10, fxsr && bit(one.ecx, 20));
    set(11, fxsr && bit(one.ecx, 22));
    set(12, fxsr && bit(one.ecx, 23));
    set(13, fxsr && bit(one.ecx, 1));
    set(14, fxsr && bit(one.ecx, 25));
    set(15, ymm && bit(one.ecx, 29));
    set(16, ymm && bit(one.ecx, 28));
    set(17, bit(one.ecx, 30));
    set(18, ymm && bit(one.ecx, 12));
    set(19, bit(seven.ebx, 3) && bit(seven.ebx, 8));
    set(20, bit(extended.ecx, 5));
    set(21, bit(seven.ebx, 4));
    set(22, bit(seven.ebx, 11));
    set(23, ymm && bit(seven.ebx, 5));
    set(24, zmm && bit(seven.ebx, 17));
    set(27, zmm && bit(seven.ebx, 16));
    set(28, bit(seven.ebx, 19));
    set(29, bit(seven.ebx, 18));
    set(30, zmm && bit(seven.ebx, 21));
    // Extended model above base model: eax 0x106C2 gives (1 << 4) + 0xC = 0x1C, which sets bit 31.
    const uint32_t model = (((one.eax >> 16) & 0xF) << 4) + ((one.eax >> 4) & 0xF);
    set(31, model == 0x1C || model == 0x26 || model == 0x27);
    set(32, zmm && bit(seven.ebx, 27));
    set(33, zmm && bit(seven.ebx, 26));
    set(34, zmm && bit(seven.ebx, 28));
    set(35, fxsr && bit(seven.ebx, 29));
    set(36, bounds && bit(seven.ebx, 14));
    set(37, zmm && bit(seven.ebx, 30));
    set(38, zmm && bit(seven.ebx, 31));
    set(39, zmm && bit(seven.ecx, 1));
  }
  // Published in one store after all bits are gathered, so a concurrent reader sees zero or a
  // complete word, never a partial one.
  __atomic_store_n(&__corvane_nxr_feature_indicator_x, word, __ATOMIC_RELAXED);
}

// An empty configured identification accepts every processor.
int nxr_serv_corvane_cpu_true(void) {
  return cached(vendor_cache, [] {
    constexpr const char* configured = NXR_VENDOR_ID;
    return configured[0] == '\0' || vendor_is(configured);
  });
}

int nxr_serv_corvane_cpu(void) {
  const int branch = nxr_serv_cbwr_get(1);
  if (branch_off_or_auto(branch)) return nxr_serv_corvane_cpu_true();
  // With a pinned branch the answer comes from the branch alone, whatever the processor is.
  return branch == 3 ? 0 : 1;
}

int nxr_serv_cpuhasqzt(void) {
  const int branch = nxr_serv_cbwr_get(1);
  if (branch_off_or_auto(branch)) return nxr_serv_cpu_detect() >= 3 ? 1 : 0;
  // Branch 8 is the first that branch_type maps to type 3, which matches the threshold used on the
  // real processor.
  return branch >= 8 ? 1 : 0;
}

int nxr_serv_cpuhasjzp_true(void) { return has_features(sse4_1_bit) ? 1 : 0; }

int nxr_serv_cpuhasjzp(void) {
  const int branch = nxr_serv_cbwr_get(1);
  if (branch_off_or_auto(branch)) return nxr_serv_cpuhasjzp_true();
  // Branches 6 and 7 both map to type 2; this test separates them, giving microarchitecture 32 for
  // 6 and 33 for 7.
  return branch >= 7 ? 1 : 0;
}

int nxr_serv_cpuiszelksse4_2(void) {
  // Tested outside the cache, so the 0 given under a pinned branch is not remembered as a fact
  // about the processor.
  if (!branch_off_or_auto(nxr_serv_cbwr_get(1))) return 0;
  // The mask covers bits 1, 3 and 7 to 14, so aes_bit is required along with sse4_2_bit.
  return cached(sse4_2_cache, [] { return nxr_serv_corvane_cpu_true() && has_features(0x7F8A); });
}

int nxr_serv_cpuiszelkssse3(void) {
  if (!branch_off_or_auto(nxr_serv_cbwr_get(1))) return 0;
  // Bits 1, 3, 7, 8 and 11: ssse3_bit is required, but neither SSE4 bit is.
  return cached(ssse3_cache, [] { return nxr_serv_corvane_cpu_true() && has_features(0x98A); });
}

int nxr_serv_cpuisvqz(void) {
  if (!branch_off_or_auto(nxr_serv_cbwr_get(1))) return 0;
  const uint64_t word = feature_word();
  // One bit must be present and the other absent, which has_features cannot express, hence the
  // direct use of the word.
  return (word & mpx_bit) && !(word & avx512dq_bit) ? 1 : 0;
}

int nxr_serv_cpuiswnq(void) {
  return cached(wnq_cache, [] {
    const int branch = nxr_serv_cbwr_get(1);
    // A fresh type is asked for because nxr_serv_cpu_detect stores a detected 8 as 6. The branch
    // is read inside the cached test, so the first answer also fixes its effect.
    return nxr_serv_get_cpu_type(1) == 8 && (branch_off_or_auto(branch) || branch == 13);
  });
}

int nxr_serv_cpuisbulldozer(void) {
  if (!branch_off_or_auto(nxr_serv_cbwr_get(1))) return 0;
  return cached(bulldozer_cache, [] {
    if (!is_amd() || !has_features(avx_bit)) return false;
    if (cpuid(0x80000000).eax < 0x80000001) return false;
    // Bit 16 of this leaf's ECX reports FMA4.
    return bit(cpuid(0x80000001).ecx, 16);
  });
}

int nxr_serv_cpuisitbarcelona(void) {
  if (!branch_off_or_auto(nxr_serv_cbwr_get(1))) return 0;
  // The mask keeps the extended and base family and ignores model and stepping: 0x00100F42 matches
  // (family 0xF + 1 = 0x10), 0x00600F12 does not.
  return cached(barcelona_cache,
                [] { return is_amd() && (cpuid(1).eax & 0x0FF00F00) == 0x00100F00; });
}

int nxr_serv_get_microarchitecture(void) {
  // Checked before the cache, so this 0 is not stored.
  if (nxr_serv_corvane_cpu() == 0) return 0;
  int value = microarchitecture_cache.load(std::memory_order_relaxed);
  if (value >= 0) return value;
  switch (nxr_serv_cpu_detect()) {
    case 2: value = nxr_serv_cpuhasjzp() ? 33 : 32; break;
    // Code 66 needs branch 1 as well as AES; under branch 2 the result is 64 even when AES is
    // present.
    case 3: value = has_features(aes_bit) && nxr_serv_cbwr_get(1) == 1 ? 66 : 64; break;
    case 4: value = 128; break;
    default: value = 0; break;
  }
  // The default 0, as for types 5 to 7, is cached like any other code.
  microarchitecture_cache.store(value, std::memory_order_relaxed);
  return value;
}

}  // extern "C"
