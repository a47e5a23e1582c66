// Processor identification for the cache-aware fills. The leaf-2 descriptor
// table is only meaningful for the processor family whose descriptors it
// decodes, hence the vendor test; processors with the deterministic cache
// leaf (4) are asked that instead.
#include "dft/primitives/processor_query.h"

#include <cpuid.h>

#include <atomic>

#include "service/service.h"

namespace {

std::atomic<nxr_dft_registers_fn> registers_override{nullptr};
std::atomic<nxr_dft_vendor_fn> vendor_override{nullptr};

// The cache record: status 1 means "not determined yet". Two plain values
// in the original design; atomics here so that concurrent first calls are
// well defined (both store the same answer).
std::atomic<int> own_status{1};
std::atomic<int> cache_size{0};

// Second- and third-level cache descriptors of 128 KiB and more, largest
// first, so that the first match is the largest cache reported.
constexpr int32_t kib = 1024, mib = 1024 * 1024;
const int32_t table_cache[56][2] = {
    {0xEC, 24 * mib}, {0xEB, 18 * mib}, {0x4D, 16 * mib}, {0xEA, 12 * mib}, {0x4C, 12 * mib},
    {0xE4, 8 * mib},  {0xDE, 8 * mib},  {0x4B, 8 * mib},  {0x47, 8 * mib},  {0x4E, 6 * mib},
    {0x4A, 6 * mib},  {0xE3, 4 * mib},  {0xDD, 4 * mib},  {0xD8, 4 * mib},  {0x49, 4 * mib},
    {0x29, 4 * mib},  {0x46, 4 * mib},  {0x48, 3 * mib},  {0xE2, 2 * mib},  {0xDC, 2 * mib},
    {0xD7, 2 * mib},  {0xD2, 2 * mib},  {0x25, 2 * mib},  {0x7D, 2 * mib},  {0x85, 2 * mib},
    {0x45, 2 * mib},  {0xD6, 1 * mib},  {0xD1, 1 * mib},  {0x23, 1 * mib},  {0x87, 1 * mib},
    {0x7C, 1 * mib},  {0x78, 1 * mib},  {0x84, 1 * mib},  {0x44, 1 * mib},  {0xD0, 512 * kib},
    {0x22, 512 * kib}, {0x7B, 512 * kib}, {0x80, 512 * kib}, {0x86, 512 * kib}, {0x3E, 512 * kib},
    {0x7F, 512 * kib}, {0x83, 512 * kib}, {0x43, 512 * kib}, {0x3D, 384 * kib}, {0x21, 256 * kib},
    {0x7A, 256 * kib}, {0x82, 256 * kib}, {0x3C, 256 * kib}, {0x3F, 256 * kib}, {0x42, 256 * kib},
    {0x3A, 192 * kib}, {0x79, 128 * kib}, {0x39, 128 * kib}, {0x3B, 128 * kib}, {0x41, 128 * kib},
    {0, 0}};

int determine(int* sizeB) {
  if (nxr_dft_kvq_has_cpuid() == 0 || nxr_dft_kvq_max_cpuid_input() < 2 ||
      nxr_dft_kvq_is_GenuineCorvane() == 0) {
    own_status.store(36, std::memory_order_relaxed);
    *sizeB = cache_size.load(std::memory_order_relaxed);
    return 36;
  }
  int64_t size = 0;
  if (nxr_dft_kvq_max_cpuid_input() < 4) {
    size = nxr_dft_ownGetCacheSize(table_cache);
  } else {
    for (int subleaf = 0; subleaf < 32; ++subleaf) {
      int regs[4];
      nxr_dft_ownGetReg(regs, 4, subleaf);
      const int type = regs[0] & 31;
      if (type == 0) break;
      if (type == 2) continue;  // instruction cache
      const uint32_t ebx = static_cast<uint32_t>(regs[1]);
      // ways x partitions x line size x sets; computed wide so that a
      // corrupt answer cannot wrap into a small positive size.
      const int64_t bytes = int64_t((ebx >> 22) + 1) * int64_t(((ebx >> 12) & 0x3FF) + 1) *
                            int64_t((ebx & 0xFFF) + 1) * (int64_t(static_cast<uint32_t>(regs[2])) + 1);
      if (bytes > size) size = bytes;
    }
    if (size > INT32_MAX) size = INT32_MAX;
  }
  if (size <= 0) {
    cache_size.store(0, std::memory_order_relaxed);
    own_status.store(37, std::memory_order_relaxed);
    *sizeB = 0;
    return 37;
  }
  cache_size.store(static_cast<int>(size), std::memory_order_relaxed);
  own_status.store(0, std::memory_order_relaxed);
  *sizeB = static_cast<int>(size);
  return 0;
}

}  // namespace

extern "C" {

void nxr_dft_ownGetReg(int regs[4], int leaf, int subleaf) {
  if (const nxr_dft_registers_fn answer = registers_override.load(std::memory_order_acquire)) {
    answer(regs, leaf, subleaf);
    return;
  }
  unsigned a, b, c, d;
  __cpuid_count(static_cast<unsigned>(leaf), static_cast<unsigned>(subleaf), a, b, c, d);
  regs[0] = static_cast<int>(a);
  regs[1] = static_cast<int>(b);
  regs[2] = static_cast<int>(c);
  regs[3] = static_cast<int>(d);
}

int nxr_dft_kvq_has_cpuid(void) { return 1; }

int nxr_dft_kvq_max_cpuid_input(void) {
  int regs[4];
  nxr_dft_ownGetReg(regs, 0, 0);
  return regs[0];
}

int nxr_dft_kvq_is_GenuineCorvane(void) {
  if (const nxr_dft_vendor_fn answer = vendor_override.load(std::memory_order_acquire)) return answer() != 0;
  return nxr_serv_corvane_cpu_true();
}

int nxr_dft_ownGetCacheSize(const int32_t table[][2]) {
  int regs[4];
  nxr_dft_ownGetReg(regs, 2, 0);
  if ((regs[0] & 0xFF) != 1) return -1;
  unsigned char descriptors[16];
  int count = 0;
  for (int r = 0; r < 4; ++r) {
    const uint32_t value = static_cast<uint32_t>(regs[r]);
    if (value & 0x80000000u) continue;  // register holds no descriptors
    for (int byte = (r == 0 ? 1 : 0); byte < 4; ++byte) descriptors[count++] = (value >> (8 * byte)) & 0xFF;
  }
  // The table ends at the first code word 0; only a code's low byte names
  // a descriptor. A zero byte is an empty slot, never a descriptor.
  for (int entry = 0; table[entry][0] != 0; ++entry)
    for (int i = 0; i < count; ++i)
      if (descriptors[i] != 0 && descriptors[i] == (table[entry][0] & 0xFF)) return table[entry][1];
  return -1;
}

int nxr_dft_kvqGetMaxCacheSizeB(int* sizeB) {
  if (sizeB == nullptr) return -8;
  const int status = own_status.load(std::memory_order_relaxed);
  if (status != 1) {
    *sizeB = cache_size.load(std::memory_order_relaxed);
    return status;
  }
  return determine(sizeB);
}

void nxr_dft_kvqSetProcessorQuery(nxr_dft_registers_fn registers, nxr_dft_vendor_fn vendor) {
  registers_override.store(registers, std::memory_order_release);
  vendor_override.store(vendor, std::memory_order_release);
  cache_size.store(0, std::memory_order_relaxed);
  own_status.store(1, std::memory_order_relaxed);
}

}  // extern "C"
