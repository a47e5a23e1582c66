// The power-of-two FFT spec of one build: exact sizes, the status table,
// Init's refusal to write on bad arguments, release, and every transform
// against the oracle for orders 0 to 22 (past 19 in the avx2 build only:
// the large path is the same source in every build, and its first two
// orders already run everywhere).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fft_checks.h"
#include "primitive_calls.h"

namespace nxr::test::primitives {
namespace {

// Builds that route as the 256-bit builds (kernels to order 6, in-cache
// core to 18): the worked byte counts hold for them.
bool wide_routing() {
  const std::string_view tag = build_tag();
  return tag != "def" && tag != "sv" && tag != "sv3";
}

struct SizeCase {
  bool real;
  int order;
  int32_t spec, init, work;
};

TEST(FftSpecSizes, WorkedValues) {
  NXR_SKIP_UNLESS_RUNNABLE();
  std::vector<SizeCase> cases = {{false, 0, 208, 0, 0},         {false, 5, 208, 0, 0},
                                 {false, 7, 1536, 0, 1088},     {false, 10, 9600, 0, 8256},
                                 {false, 11, 18816, 2176, 16448}, {true, 0, 208, 0, 0},
                                 {true, 4, 208, 0, 0},          {true, 5, 384, 0, 0},
                                 {true, 8, 2560, 0, 1088},      {true, 11, 17792, 2176, 8256}};
  // The 512-bit builds' kernel tables reach 128 points, which real order 8
  // reaches through its half length.
  // Their real kernels run to 32 points.
  if (build_tag() == "avx512" || build_tag() == "avx512_vor") {
    for (auto& c : cases) {
      if (!c.real && c.order == 7) c = {false, 7, 208, 0, 0};
      if (c.real && c.order == 8) c = {true, 8, 1280, 0, 0};
      if (c.real && c.order == 5) c = {true, 5, 208, 0, 0};
    }
  }
  if (build_tag() == "avx512" || build_tag() == "avx512_vor") {
    // Their own large FFT from order 18: 256 rows of 1024 values; their
    // recombination tables keep one pair per k (2N bytes each).
    cases.push_back({false, 6, 208, 0, 0});
    cases.push_back({true, 6, 512, 0, 0});
    cases.push_back({false, 18, 2369984, 270784, 8256});
    cases.push_back({true, 19, 4467136, 532928, 8256});
    // Their header keeps no alloc_base: 136 bytes, 200 for a spec without
    // tables.
    for (auto& c : cases)
      if (c.spec == 208) c.spec = 200;
  } else if (wide_routing()) {
    cases.push_back({false, 6, 208, 0, 0});
    cases.push_back({false, 18, 2359680, 262272, 2097216});
    cases.push_back({true, 19, 2378112, 524416, 2097216});
  }
  for (const auto& c : cases) {
    int32_t spec = -1, init = -1, work = -1;
    auto query = call<get_size_fn>(c.real ? "kvqsFFTGetSize_R_32f" : "kvqsFFTGetSize_C_32fc");
    ASSERT_EQ(query(c.order, 8, 0, &spec, &init, &work), 0);
    EXPECT_EQ(spec, c.spec) << (c.real ? "real" : "complex") << " order " << c.order;
    EXPECT_EQ(init, c.init) << (c.real ? "real" : "complex") << " order " << c.order;
    EXPECT_EQ(work, c.work) << (c.real ? "real" : "complex") << " order " << c.order;
    // The hint and the flag play no part in the sizes.
    int32_t spec2 = 0, init2 = 0, work2 = 0;
    ASSERT_EQ(query(c.order, 4, 77, &spec2, &init2, &work2), 0);
    EXPECT_TRUE(spec2 == spec && init2 == init && work2 == work);
  }
}

TEST(FftSpecStatuses, SizeQueryOrderOfChecks) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto complex_query = call<get_size_fn>("kvqsFFTGetSize_C_32fc");
  auto real_query = call<get_size_fn>("kvqsFFTGetSize_R_32f");
  int32_t a, b, c;
  EXPECT_EQ(complex_query(31, 8, 0, nullptr, &b, &c), -15);  // order before pointers
  EXPECT_EQ(complex_query(-1, 8, 0, &a, &b, &c), -15);
  EXPECT_EQ(complex_query(5, 8, 0, &a, nullptr, &c), -8);
  EXPECT_EQ(complex_query(29, 3, 0, &a, &b, &c), -16);  // flag before the order limit
  EXPECT_EQ(complex_query(29, 8, 0, &a, &b, &c), -15);
  // The 512-bit builds' large FFT ends at order 27.
  const int real_max = build_tag() == "avx512" || build_tag() == "avx512_vor" ? 27 : 29;
  EXPECT_EQ(real_query(real_max, 8, 0, &a, &b, &c), 0);
  EXPECT_EQ(real_query(real_max + 1, 8, 0, &a, &b, &c), -15);
  for (int flag : {0, 3, 5, 16, -8}) EXPECT_EQ(real_query(4, flag, 0, &a, &b, &c), -16) << flag;
}

// A failed Init writes nothing: the memory it was given is as it was.
TEST(FftSpecStatuses, FailedInitWritesNothing) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto init = call<init_fn>("kvqsFFTInit_C_32fc");
  std::vector<uint8_t> memory(1 << 16, 0xEE);
  void* result = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(init(&result, 4, 3, 0, memory.data(), nullptr), -16);
  EXPECT_EQ(init(&result, 11, 8, 0, memory.data(), nullptr), -8);  // needs an init buffer
  EXPECT_EQ(init(nullptr, 4, 8, 0, memory.data(), nullptr), -8);
  EXPECT_EQ(init(&result, 29, 8, 0, memory.data(), nullptr), -15);
  EXPECT_EQ(init(&result, 4, 8, 0, nullptr, nullptr), -8);
  EXPECT_EQ(result, reinterpret_cast<void*>(0x1));
  for (uint8_t byte : memory) ASSERT_EQ(byte, 0xEE);
}

TEST(FftSpecStatuses, KindsReleaseAndBufferSizes) {
  NXR_SKIP_UNLESS_RUNNABLE();
  void* complex_spec = nullptr;
  void* real_spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_32fc")(&complex_spec, 6, 1, 0), 0);
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_32f")(&real_spec, 7, 2, 0), 0);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_32f")(&real_spec, 7, 3, 0), -16);
  int32_t bytes = -1;
  if (wide_routing()) {  // real orders up to 7 and complex up to 6 run kernels only
    ASSERT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_R_32f")(real_spec, &bytes), 0);
    EXPECT_EQ(bytes, 0);
    ASSERT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_32fc")(complex_spec, &bytes), 0);
    EXPECT_EQ(bytes, 0);
  }
  EXPECT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_32f")(complex_spec, &bytes), -17);
  EXPECT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_32fc")(nullptr, &bytes), -8);
  std::vector<float> data(256);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_CToC_32fc")(data.data(), data.data(), real_spec, nullptr), -17);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_RToPerm_32f")(data.data(), data.data(), complex_spec, nullptr), -17);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_CToC_32fc")(nullptr, data.data(), complex_spec, nullptr), -8);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_32f")(complex_spec), -17);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_32fc")(complex_spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_32f")(real_spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_32f")(nullptr), -8);

  // A spec in caller memory: found at the first boundary, freed without
  // releasing anything, refused afterwards.
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<get_size_fn>("kvqsFFTGetSize_C_32fc")(12, 8, 0, &spec_bytes, &init_bytes, &work_bytes), 0);
  std::vector<uint8_t> memory(spec_bytes + 3), init(init_bytes + 5);
  void* spec = nullptr;
  ASSERT_EQ(call<init_fn>("kvqsFFTInit_C_32fc")(&spec, 12, 8, 0, memory.data() + 3, init.data() + 5), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 64, 0u);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_32fc")(spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_32fc")(spec), -17);
}

// A spec without tables fits the bytes the size query reports even when
// the memory starts one byte past a 64-byte boundary (the header then sits
// 63 bytes in).
TEST(FftSpecStatuses, SmallSpecFitsItsReportedBytes) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (const bool real : {false, true}) {
    const int order = real ? 4 : 3;
    int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
    ASSERT_EQ(call<get_size_fn>(real ? "kvqsFFTGetSize_R_32f" : "kvqsFFTGetSize_C_32fc")(order, 8, 0, &spec_bytes,
                                                                                           &init_bytes, &work_bytes),
              0);
    std::vector<uint8_t> memory(spec_bytes + 128, 0xEE);
    uint8_t* start = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) + 1;
    void* spec = nullptr;
    ASSERT_EQ(call<init_fn>(real ? "kvqsFFTInit_R_32f" : "kvqsFFTInit_C_32fc")(&spec, order, 8, 0, start, nullptr), 0);
    EXPECT_EQ(static_cast<uint8_t*>(spec) - start, 63);
    for (uint8_t* byte = start + spec_bytes; byte < memory.data() + memory.size(); ++byte)
      ASSERT_EQ(*byte, 0xEE) << (real ? "real" : "complex") << " spec wrote past its " << spec_bytes << " bytes";
    EXPECT_EQ(call<free_fn>(real ? "kvqsFFTFree_R_32f" : "kvqsFFTFree_C_32fc")(spec), 0);
  }
}

// The 512-bit builds' header has no alloc_base: the bit-reversal pointer
// sits at byte 40 and the table right behind the 136-byte header. At
// single order 17 the table is the swap-pair table of the separate
// bit-reversal pass; below it the core's index table.
TEST(FftSpecLayout, WideHeaderAndOrder17SwapPairs) {
  NXR_SKIP_UNLESS_RUNNABLE();
  if (build_tag() != "avx512" && build_tag() != "avx512_vor") GTEST_SKIP() << "512-bit builds only";
  using table_builder = uint8_t*(int, int32_t*);
  for (const int order : {16, 17}) {
    void* spec = nullptr;
    ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_32fc")(&spec, order, 8, 0), 0);
    const auto* header = static_cast<const uint8_t*>(spec);
    const int32_t* table = nullptr;
    std::memcpy(&table, header + 40, sizeof table);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(table), header + 136) << order;
    const std::size_t entries = (std::size_t{1} << (order - 2)) + 1;
    std::vector<int32_t> want(entries + 16, -1);
    call<table_builder>(order == 17 ? "kvqs_initTabBitRev" : "kvqs_initTabBitRevNorm")(order, want.data());
    EXPECT_EQ(std::memcmp(table, want.data(), entries * sizeof(int32_t)), 0) << "order " << order;
    EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_32fc")(spec), 0);
  }
}

class FftTransforms : public ::testing::TestWithParam<int> {};

// The scaling paths of one direction are order-independent: large orders run
// the unscaled and the symmetric ones only.
std::vector<int> flags_for(int order) {
  if (order > 16) return {8, 4};
  return {8, 1, 2, 4};
}

#define NXR_SKIP_LARGE_ORDER_OUTSIDE_AVX2(order)                                   \
  if ((order) > 19 && build_tag() != "avx2") GTEST_SKIP() << "order run in avx2 only"

TEST_P(FftTransforms, ComplexAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const int order = GetParam();
  NXR_SKIP_LARGE_ORDER_OUTSIDE_AVX2(order);
  check_fft_complex(order, flags_for(order));
}

TEST_P(FftTransforms, RealAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const int order = GetParam();
  NXR_SKIP_LARGE_ORDER_OUTSIDE_AVX2(order);
  check_fft_real(order, flags_for(order));
}

INSTANTIATE_TEST_SUITE_P(Orders, FftTransforms, ::testing::Range(0, 23));

}  // namespace
}  // namespace nxr::test::primitives
