// Processor queries and the floating-point environment routines: the
// queries against the compiler's <cpuid.h> on this processor and, through
// the identification seam, against made-up processors for the edges a real
// one does not show; the environment routines against _mm_getcsr and the
// x87 store instructions. Every test that touches the environment puts the
// x87 control word and MXCSR back and clears the x87 exception flags.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <immintrin.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dft/primitives/processor_query.h"

namespace nxr::test::baseline {
namespace {

struct Registers {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Registers real_leaf(uint32_t leaf, uint32_t subleaf = 0) {
  Registers r;
  __cpuid_count(leaf, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

int bit(uint32_t word, int index) { return static_cast<int>((word >> index) & 1); }

uint64_t xcr0() {
  uint32_t low, high;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (uint64_t{high} << 32) | low;
}

// ---------------------------------------------------------------------------
// The real processor.

TEST(ProcessorQuery, GetRegMatchesCpuid) {
  for (auto [leaf, subleaf] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {1, 0}, {2, 0}, {4, 0}, {4, 1}, {7, 0}, {0x80000000u, 0}}) {
    int regs[4];
    nxr_dft_ownGetReg(regs, static_cast<int>(leaf), static_cast<int>(subleaf));
    const Registers want = real_leaf(leaf, subleaf);
    // Leaf 1 EBX carries the running core's APIC id; compare the rest.
    const uint32_t ebx_mask = leaf == 1 ? 0x00FFFFFFu : 0xFFFFFFFFu;
    EXPECT_EQ(static_cast<uint32_t>(regs[0]), want.eax) << "leaf " << leaf;
    EXPECT_EQ(static_cast<uint32_t>(regs[1]) & ebx_mask, want.ebx & ebx_mask) << "leaf " << leaf;
    EXPECT_EQ(static_cast<uint32_t>(regs[2]), want.ecx) << "leaf " << leaf;
    EXPECT_EQ(static_cast<uint32_t>(regs[3]), want.edx) << "leaf " << leaf;
  }
}

TEST(ProcessorQuery, FeatureTestsMatchCpuid) {
  const Registers one = real_leaf(1);
  EXPECT_EQ(nxr_dft_kvq_has_cpuid(), 1);
  EXPECT_EQ(nxr_dft_kvq_max_cpuid_input(), static_cast<int>(__get_cpuid_max(0, nullptr)));
  EXPECT_EQ(nxr_dft_kvq_has_rdtsc(), bit(one.edx, 4));
  EXPECT_EQ(nxr_dft_kvq_is_mmx_extension(), bit(one.edx, 23));
  EXPECT_EQ(nxr_dft_kvq_is_ssx_extension(), bit(one.edx, 25));
  EXPECT_EQ(nxr_dft_kvq_is_dva_extension(), bit(one.edx, 26));
  EXPECT_EQ(nxr_dft_kvq_is_htt_extension(), bit(one.edx, 28) && ((one.ebx >> 16) & 0xFF) > 1 ? 1 : 0);
  EXPECT_EQ(nxr_dft_kvq_is_dvb_extension(), bit(one.ecx, 0));
  EXPECT_EQ(nxr_dft_kvq_is_dvc_extension(), bit(one.ecx, 9));
  EXPECT_EQ(nxr_dft_kvq_is_sse41_extension(), bit(one.ecx, 19));
  EXPECT_EQ(nxr_dft_kvq_is_sse42_extension(), bit(one.ecx, 20));
  EXPECT_EQ(nxr_dft_kvq_is_movbe(), bit(one.ecx, 22));
  const int avx = bit(one.ecx, 27) && bit(one.ecx, 28) && (xcr0() & 6) == 6;
  EXPECT_EQ(nxr_dft_kvq_is_avx_extension(), avx);
  const bool extended = __get_cpuid_max(0x80000000u, nullptr) >= 0x80000001u;
  EXPECT_EQ(nxr_dft_kvq_is_zr64t_extension(), extended ? bit(real_leaf(0x80000001u).edx, 29) : 0);
  // This machine runs 64-bit code with AVX-512: both must say so.
  EXPECT_EQ(nxr_dft_kvq_is_zr64t_extension(), 1);
  EXPECT_EQ(nxr_dft_kvq_is_avx_extension(), 1);
  const int cores = __get_cpuid_max(0, nullptr) >= 4 ? static_cast<int>((real_leaf(4, 0).eax >> 26) & 0x3F) + 1 : 1;
  EXPECT_EQ(nxr_dft_kvq_get_cores_on_die(), cores);
}

TEST(ProcessorQuery, CounterAdvances) {
  const uint64_t first = nxr_dft_kvq_get_tollix_counter();
  const uint64_t second = nxr_dft_kvq_get_tollix_counter();
  EXPECT_GT(first, 0u);
  EXPECT_GE(second, first);
}

// ---------------------------------------------------------------------------
// Made-up processors through the seam.

std::map<uint32_t, Registers> fake_leaves;
std::vector<uint32_t> fake_reads;

void fake_registers(int regs[4], int leaf, int subleaf) {
  fake_reads.push_back(static_cast<uint32_t>(leaf));
  // Leaf 4 subleaves are not needed beyond the first.
  const auto found = subleaf == 0 ? fake_leaves.find(static_cast<uint32_t>(leaf)) : fake_leaves.end();
  const Registers r = found == fake_leaves.end() ? Registers{} : found->second;
  regs[0] = static_cast<int>(r.eax), regs[1] = static_cast<int>(r.ebx);
  regs[2] = static_cast<int>(r.ecx), regs[3] = static_cast<int>(r.edx);
}

class FakeProcessor : public ::testing::Test {
 protected:
  void install(std::map<uint32_t, Registers> leaves) {
    fake_leaves = std::move(leaves);
    fake_reads.clear();
    nxr_dft_kvqSetProcessorQuery(fake_registers, nullptr);
  }
  void TearDown() override { nxr_dft_kvqSetProcessorQuery(nullptr, nullptr); }
};

// Each single-bit test sees exactly its bit of leaf 1, and only through the
// seam.
TEST_F(FakeProcessor, EachFeatureBitReadsItsOwnBit) {
  struct Row {
    const char* name;
    int (*query)();
    bool in_edx;
    int index;
  };
  const Row rows[] = {{"rdtsc", nxr_dft_kvq_has_rdtsc, true, 4},          {"mmx", nxr_dft_kvq_is_mmx_extension, true, 23},
                      {"sse", nxr_dft_kvq_is_ssx_extension, true, 25},      {"sse2", nxr_dft_kvq_is_dva_extension, true, 26},
                      {"sse3", nxr_dft_kvq_is_dvb_extension, false, 0},     {"ssse3", nxr_dft_kvq_is_dvc_extension, false, 9},
                      {"sse4.1", nxr_dft_kvq_is_sse41_extension, false, 19}, {"sse4.2", nxr_dft_kvq_is_sse42_extension, false, 20},
                      {"movbe", nxr_dft_kvq_is_movbe, false, 22}};
  for (const Row& row : rows) {
    for (int set = 0; set < 2; ++set) {
      // Every other bit of both words is the opposite of the one tested.
      const uint32_t word = set ? (1u << row.index) : ~(1u << row.index);
      install({{0, {13, 0, 0, 0}}, {1, {0, 0, row.in_edx ? ~0u : word, row.in_edx ? word : ~0u}}});
      EXPECT_EQ(row.query(), set) << row.name;
      EXPECT_EQ(fake_reads, std::vector<uint32_t>{1}) << row.name;
    }
  }
}

TEST_F(FakeProcessor, SeveralLogicalProcessorsNeedTheBitAndACountAboveOne) {
  const uint32_t htt = 1u << 28;
  const struct {
    uint32_t edx, logical;
    int want;
  } cases[] = {{htt, 1, 0}, {htt, 2, 1}, {htt, 255, 1}, {0, 4, 0}, {htt, 0, 0}};
  for (const auto& c : cases) {
    install({{1, {0, c.logical << 16, 0, c.edx}}});
    EXPECT_EQ(nxr_dft_kvq_is_htt_extension(), c.want) << "edx " << c.edx << " count " << c.logical;
  }
}

TEST_F(FakeProcessor, SixtyFourBitNeedsTheExtendedLeaf) {
  const uint32_t lm = 1u << 29;
  install({{0x80000000u, {0x80000000u, 0, 0, 0}}, {0x80000001u, {0, 0, 0, lm}}});
  EXPECT_EQ(nxr_dft_kvq_is_zr64t_extension(), 0);
  EXPECT_EQ(fake_reads, std::vector<uint32_t>{0x80000000u});
  install({{0x80000000u, {0x80000008u, 0, 0, 0}}, {0x80000001u, {0, 0, 0, lm}}});
  EXPECT_EQ(nxr_dft_kvq_is_zr64t_extension(), 1);
  install({{0x80000000u, {0x80000001u, 0, 0, 0}}, {0x80000001u, {0, 0, 0, ~lm}}});
  EXPECT_EQ(nxr_dft_kvq_is_zr64t_extension(), 0);
}

// Without OSXSAVE the register-state word must not be read (it would
// fault); with both bits the real XGETBV of this machine decides.
TEST_F(FakeProcessor, AvxNeedsBothBitsAndTheSavedState) {
  const uint32_t osxsave = 1u << 27, avx = 1u << 28;
  install({{1, {0, 0, avx, 0}}});
  EXPECT_EQ(nxr_dft_kvq_is_avx_extension(), 0);
  install({{1, {0, 0, osxsave, 0}}});
  EXPECT_EQ(nxr_dft_kvq_is_avx_extension(), 0);
  install({{1, {0, 0, osxsave | avx, 0}}});
  EXPECT_EQ(nxr_dft_kvq_is_avx_extension(), (xcr0() & 6) == 6 ? 1 : 0);
}

TEST_F(FakeProcessor, CoresOnTheDie) {
  const uint32_t seven_more = 7u << 26;
  install({{0, {3, 0, 0, 0}}, {4, {seven_more | 0x21, 0, 0, 0}}});
  EXPECT_EQ(nxr_dft_kvq_get_cores_on_die(), 1);
  EXPECT_EQ(fake_reads, std::vector<uint32_t>{0});
  // The highest leaf compares as a signed value.
  install({{0, {0x80000004u, 0, 0, 0}}, {4, {seven_more, 0, 0, 0}}});
  EXPECT_EQ(nxr_dft_kvq_get_cores_on_die(), 1);
  install({{0, {4, 0, 0, 0}}, {4, {seven_more | 0x21, 0, 0, 0}}});
  EXPECT_EQ(nxr_dft_kvq_get_cores_on_die(), 8);
  install({{0, {22, 0, 0, 0}}, {4, {0xFC000000u, 0, 0, 0}}});
  EXPECT_EQ(nxr_dft_kvq_get_cores_on_die(), 64);
}

TEST_F(FakeProcessor, IdentificationRecord) {
  // Family 6, model 0xA, stepping 3, type 2, extended model 9, extended
  // family 0x12.
  const uint32_t signature = (0x12u << 20) | (9u << 16) | (2u << 12) | (6u << 8) | (0xAu << 4) | 3u;
  const uint32_t edx = (1u << 23) | (1u << 26) | (1u << 28) | 0x10;
  const uint32_t ecx = (1u << 0) | (1u << 19) | (1u << 22) | (1u << 27);
  install({{0, {11, 0, 0, 0}},
           {1, {signature, 3u << 16, ecx, edx}},
           {2, {0x665B5001u, 0, 0, 0x00C3D2E1u}},
           {4, {3u << 26, 0, 0, 0}},
           {0x80000000u, {0x80000008u, 0, 0, 0}},
           {0x80000001u, {0, 0, 0, 1u << 29}}});
  int32_t record[23];
  for (int32_t& field : record) field = -77;
  nxr_dft_kvq_get_tollix_ident(record);
  const int32_t want[23] = {6, 3, 0xA, 2, static_cast<int32_t>(edx), 0x665B5001, 0x00C3D2E1, 1, -77, 0, 1, 1,
                            1, 1, 0, 4, 1, 0, 0x12, 9, 1, 0, 1};
  for (int i = 0; i < 23; ++i) EXPECT_EQ(record[i], want[i]) << "field " << i + 1;
}

// Leaf 2 as tables of descriptors: AL must be 1, a register with bit 31 set
// carries nothing, only a code's low byte counts, and the first matching
// entry of the table wins.
TEST_F(FakeProcessor, CacheSizeFromDescriptors) {
  const int32_t only_terminator[][2] = {{0, 0}};
  const int32_t table[][2] = {{0x149, 4 << 20}, {0x2C, 32 << 10}, {0x7D, 2 << 20}, {0xE4, 8 << 20}, {0, 0}, {0x30, 1}};
  const struct {
    Registers leaf2;
    const int32_t (*table)[2];
    int want;
    const char* what;
  } cases[] = {
      {{0x00004901u, 0, 0, 0}, only_terminator, -1, "terminator only"},
      {{0x00004902u, 0, 0, 0}, table, -1, "AL of 2"},
      {{0x00004902u, 0, 0, 0}, nullptr, -1, "AL of 2, table never read"},
      {{0x00004900u, 0, 0, 0}, table, -1, "AL of 0"},
      {{0x00004901u, 0, 0, 0}, table, 4 << 20, "0x149 names 0x49"},
      {{0x7D2C0001u, 0, 0, 0}, table, 32 << 10, "first table entry wins"},
      {{0x80004901u, 0x7D, 0, 0}, table, 2 << 20, "EAX with bit 31 carries nothing"},
      {{0x00000001u, 0x80000049u, 0x800000E4u, 0x0000E400u}, table, 8 << 20, "EBX, ECX ignored, EDX read"},
      {{0x00000001u, 0, 0, 0x30000000u}, table, -1, "entries after the terminator"},
      {{0x00000001u, 0, 0, 0}, table, -1, "no descriptors"},
  };
  for (const auto& c : cases) {
    install({{2, c.leaf2}});
    EXPECT_EQ(nxr_dft_ownGetCacheSize(c.table), c.want) << c.what;
  }
}

// ---------------------------------------------------------------------------
// The floating-point environment.

uint16_t x87_control() {
  uint16_t word;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}
void set_x87_control(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word)); }
uint16_t x87_status() {
  uint16_t word;
  __asm__ volatile("fnstsw %0" : "=m"(word));
  return word;
}

uint32_t implemented_mxcsr() {
  alignas(16) unsigned char image[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(image));
  uint32_t mask;
  std::memcpy(&mask, image + 28, 4);
  return mask != 0 ? mask : 0xFFBF;
}

// x87 division, which the environment's rounding and flags govern.
long double x87_divide(long double a, long double b) {
  volatile long double x = a, y = b;
  return x / y;
}
float sse_divide(float a, float b) {
  volatile float x = a, y = b;
  return x / y;
}

class Environment : public ::testing::Test {
 protected:
  // Flags are cleared first: a test that unmasks an exception whose flag
  // is still set from earlier arithmetic would trap at the next waiting
  // x87 instruction.
  void SetUp() override {
    saved_control_ = x87_control();
    saved_mxcsr_ = _mm_getcsr();
    __asm__ volatile("fnclex");
  }
  void TearDown() override {
    __asm__ volatile("fnclex");
    set_x87_control(saved_control_);
    _mm_setcsr(saved_mxcsr_);
  }
  uint16_t saved_control_ = 0;
  uint32_t saved_mxcsr_ = 0;
};

TEST_F(Environment, MxcsrReadAndMaskedWrite) {
  EXPECT_EQ(nxr_dft_ps_get_ssx(), _mm_getcsr());
  _mm_setcsr(0x1F80);
  EXPECT_EQ(nxr_dft_ps_set_ssx(0x6000 | 0x8040, 0x6000), 0x1F80u);
  EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x6000);
  // Every bit asked for: the ones the processor lacks are dropped, not
  // loaded (which would fault).
  const uint32_t old = _mm_getcsr();
  EXPECT_EQ(nxr_dft_ps_set_ssx(0xFFFFFFFFu, 0xFFFFFFFFu), old);
  EXPECT_EQ(_mm_getcsr(), implemented_mxcsr());
  EXPECT_EQ(nxr_dft_ps_get_ssx(), implemented_mxcsr());
}

TEST_F(Environment, MxcsrWholeWordAndClear) {
  nxr_dft_kvq_set_cw_ssx(0xFFFFFFFFu);
  EXPECT_EQ(_mm_getcsr(), implemented_mxcsr());
  nxr_dft_kvq_set_cw_ssx(0x1F80 | 0x8000 | 0x0040);
  EXPECT_EQ(_mm_getcsr(), 0x1F80u | 0x8000 | (implemented_mxcsr() & 0x0040));
  // A raised flag, then the default word.
  _mm_setcsr(0x1F80 | 0x4000);
  EXPECT_TRUE(std::isinf(sse_divide(1.0f, 0.0f)));
  const uint32_t raised = _mm_getcsr();
  EXPECT_NE(raised & 0x4, 0u);
  EXPECT_EQ(nxr_dft_kvq_clear_ssx(), raised);
  EXPECT_EQ(_mm_getcsr(), 0x1F80u);
}

TEST_F(Environment, MxcsrRoundingField) {
  _mm_setcsr(0x1F80);
  EXPECT_EQ(nxr_dft_kvq_set_rc_ssx(0x6000), 0x1F80u);
  EXPECT_EQ(_mm_getcsr(), 0x7F80u);
  // Again: nothing to change, the current word comes back.
  EXPECT_EQ(nxr_dft_kvq_set_rc_ssx(0x6000), 0x7F80u);
  EXPECT_EQ(_mm_getcsr(), 0x7F80u);
  EXPECT_EQ(nxr_dft_kvq_set_rc_ssx(0x2000), 0x7F80u);
  EXPECT_EQ(_mm_getcsr(), 0x3F80u);
  // Bits beyond the field are kept out of MXCSR where it lacks them.
  nxr_dft_kvq_set_rc_ssx(0xFFFF6000u);
  EXPECT_EQ(_mm_getcsr(), (0x1F80u | 0xFFFF6000u) & implemented_mxcsr());
  // The field governs arithmetic: 2/3 toward zero lies below the nearest.
  _mm_setcsr(0x1F80);
  const float nearest = sse_divide(2.0f, 3.0f);
  nxr_dft_kvq_set_rc_ssx(0x6000);
  EXPECT_LT(sse_divide(2.0f, 3.0f), nearest);
}

TEST_F(Environment, DenormalsAreZeroSupport) {
  const int supported = (implemented_mxcsr() & 0x40) != 0;
  EXPECT_EQ(nxr_dft_kvq_tst_daz_ssx(), supported);
  EXPECT_EQ(nxr_dft_kvq_tst_daz_ssx(), 1);  // every processor that runs the avx builds has it
}

TEST_F(Environment, X87ControlWord) {
  set_x87_control(0x037F);
  EXPECT_EQ(nxr_dft_ps_get_cw_fpu(), 0x037F);
  const long double nearest = x87_divide(2, 3);
  EXPECT_EQ(nxr_dft_ps_set_cw_fpu(0x0C00 | 0x0001, 0x0C00), 0x037F);
  EXPECT_EQ(x87_control(), 0x0F7F);
  EXPECT_LT(x87_divide(2, 3), nearest);  // toward zero
  EXPECT_EQ(nxr_dft_kvq_set_rcpc_fpu(0x0200, 0x0F00), 0x0F7F);
  EXPECT_EQ(x87_control(), 0x027F);
  EXPECT_EQ(nxr_dft_kvq_set_rcpc_fpu(0x0200, 0x0F00), 0x027F);
  EXPECT_EQ(x87_control(), 0x027F);
  nxr_dft_kvq_set_cw_fpu(static_cast<int>(0xABCD0E7Fu));
  EXPECT_EQ(x87_control(), 0x0E7F);
}

TEST_F(Environment, PortableControlWord) {
  set_x87_control(0x037F);
  EXPECT_EQ(nxr_dft_kvq_control87(0, 0), 0x8001Fu);
  EXPECT_EQ(x87_control() & 0x1F3F, 0x033F);
  set_x87_control(0x027F);
  EXPECT_EQ(nxr_dft_kvq_control87(0, 0), 0x9001Fu);
  set_x87_control(0x007F);
  EXPECT_EQ(nxr_dft_kvq_control87(0, 0), 0xA001Fu);
  set_x87_control(0x017F);  // reserved precision reads as 64-bit
  EXPECT_EQ(nxr_dft_kvq_control87(0, 0), 0x8001Fu);
  set_x87_control(0x037F);
  // Round toward zero, 53-bit, affine infinity; the exception masks kept.
  EXPECT_EQ(nxr_dft_kvq_control87(0x300 | 0x10000 | 0x40000, 0x300 | 0x30000 | 0x40000), 0xD031Fu);
  EXPECT_EQ(x87_control() & 0x1F3F, 0x1E3F);
  EXPECT_EQ(nxr_dft_kvq_control87(0x30000, 0x30000), 0xF031Fu);
  EXPECT_EQ(x87_control() & 0x0300, 0);
  // Each exception mask bit alone.
  const struct {
    uint32_t portable;
    uint16_t x87;
  } masks[] = {{0x1, 0x20}, {0x2, 0x10}, {0x4, 0x08}, {0x8, 0x04}, {0x10, 0x01}, {0x80000, 0x02}};
  for (const auto& m : masks) {
    set_x87_control(0x037F);
    __asm__ volatile("fnclex");
    nxr_dft_kvq_control87(0, m.portable);
    EXPECT_EQ(x87_control() & 0x3F, 0x3F & ~m.x87) << m.portable;
    set_x87_control(0x037F);
  }
}

TEST_F(Environment, X87StatusWordAndClearing) {
  set_x87_control(0x037F);
  __asm__ volatile("fnclex");
  EXPECT_EQ(nxr_dft_kvq_status87(), 0u);
  EXPECT_TRUE(std::isinf(x87_divide(1, 0)));
  EXPECT_NE(x87_status() & 0x04, 0);
  EXPECT_EQ(nxr_dft_ps_get_sw_fpu() & 0x3F, x87_status() & 0x3F);
  EXPECT_EQ(nxr_dft_kvq_status87(), 0x8u);
  EXPECT_EQ(nxr_dft_kvq_clear87(), 0x8u);
  EXPECT_EQ(nxr_dft_kvq_status87(), 0u);
  EXPECT_TRUE(std::isnan(x87_divide(0, 0)));
  volatile long double third = x87_divide(1, 3);
  (void)third;
  EXPECT_EQ(nxr_dft_kvq_status87(), 0x10u | 0x1u);
  EXPECT_EQ(nxr_dft_ps_clear_fpu() & 0x21, 0x21);
  EXPECT_EQ(x87_status() & 0x3F, 0);
}

TEST(Classification, NanAndFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double x;
    int nan, finite;
  } cases[] = {{inf, 0, 0},
               {-inf, 0, 0},
               {DBL_MAX, 0, 1},
               {0.0, 0, 1},
               {-0.0, 0, 1},
               {5e-324, 0, 1},
               {std::numeric_limits<double>::quiet_NaN(), 1, 0},
               {-std::numeric_limits<double>::quiet_NaN(), 1, 0},
               {std::numeric_limits<double>::signaling_NaN(), 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(nxr_dft_kvq_isnan(c.x), c.nan) << c.x;
    EXPECT_EQ(nxr_dft_kvq_finite(c.x), c.finite) << c.x;
  }
}

}  // namespace
}  // namespace nxr::test::baseline
