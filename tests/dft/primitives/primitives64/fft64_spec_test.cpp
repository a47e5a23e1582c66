// The double-precision power-of-two FFT spec of one build: byte counts
// against the worked values and the size formulas, the order of the status
// checks, Init's refusal to write on bad arguments and its staying inside
// the sizes it reported, release, and every transform of orders 0 to 18
// against the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fft64_support.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::primitives64 {
namespace {

using large_size_fn = void(int, int32_t*, int32_t*, int32_t*);

int64_t rounded(int64_t bytes) { return (bytes + 63) / 64 * 64; }

// The 512-bit builds run their own large FFT from complex order 17 to 26.
bool wide_engine() { return build_tag() == "avx512" || build_tag() == "avx512_vor"; }
int in_cache_max() { return wide_engine() ? 16 : 17; }
int complex_max() { return wide_engine() ? 26 : 27; }
int real_max() { return wide_engine() ? 26 : 28; }

struct Sizes {
  int64_t spec = 0, init = 0, work = 0;
};

// The size tables of the double FFT spec, written out independently of the
// library: kernels, in-cache core (orders up to 17 of the transform that
// runs) and the large FFT's own table, init and work bytes.
Sizes expected_sizes(bool real, int order) {
  const int64_t n = int64_t{1} << order;
  const int kernel_max = sse_routing() ? 5 : 6;
  const int complex_order = real ? order - 1 : order;
  Sizes s;
  if ((real && order <= 4) || (!real && order <= kernel_max)) {
    s.spec = wide_engine() ? 200 : 208;  // the 512-bit builds' header has no alloc_base
    return s;
  }
  // Only here is the complex order at least 0 (a real order 0 halves to -1).
  const int64_t m = int64_t{1} << complex_order;
  int64_t q = 0;
  // Recombination tables: one pair per k, two-level from order 17 (one
  // level at every order in the 512-bit builds).
  if (real)
    q = order <= 16 || wide_engine() ? rounded(4 * n) : rounded(16 * ((int64_t{1} << (order - 11)) + 512));
  const int64_t base = order >= 11 ? rounded(2 * n + 8) + 64 : 0;
  if (real && complex_order <= kernel_max) {
    s.spec = 256 + 2 * q;
  } else if (complex_order <= in_cache_max()) {
    s.spec = 256 + rounded(16 * m + 16) + rounded(m + 4) + 2 * q;
    s.init = base;
    s.work = rounded(16 * m) + 64;
  } else {
    int32_t table = 0, init = 0, work = 0;
    call<large_size_fn>("kvqs_getSizeTwd_Large_64f")(complex_order, &table, &init, &work);
    s.spec = 256 + table + 2 * q;
    s.init = base + init;
    s.work = work > 0 ? work + 64 : work;
  }
  return s;
}

TEST(Fft64Sizes, WorkedValuesAndFormulas) {
  NXR_SKIP_UNLESS_RUNNABLE();
  struct Worked {
    bool real;
    int order;
    int32_t spec, init, work;
  };
  std::vector<Worked> worked = {{false, 0, 208, 0, 0},   {false, 7, 2560, 0, 2112},
                                {true, 0, 208, 0, 0},    {true, 4, 208, 0, 0},
                                {true, 5, 512, 0, 0},    {true, 8, 4608, 0, 2112}};
  if (!sse_routing()) worked.push_back({false, 6, 208, 0, 0});
  if (wide_engine())
    for (auto& c : worked)
      if (c.spec == 208) c.spec = 200;
  for (const auto& c : worked) {
    int32_t spec = -1, init = -1, work = -1;
    auto query = call<get_size_fn>(c.real ? "kvqsFFTGetSize_R_64f" : "kvqsFFTGetSize_C_64fc");
    ASSERT_EQ(query(c.order, 8, 0, &spec, &init, &work), 0);
    EXPECT_EQ(spec, c.spec) << (c.real ? "real" : "complex") << " order " << c.order;
    EXPECT_EQ(init, c.init) << (c.real ? "real" : "complex") << " order " << c.order;
    EXPECT_EQ(work, c.work) << (c.real ? "real" : "complex") << " order " << c.order;
  }
  int32_t spec = 0, init = 0, work = 0;
  ASSERT_EQ(call<get_size_fn>("kvqsFFTGetSize_C_64fc")(11, 8, 0, &spec, &init, &work), 0);
  EXPECT_EQ(init, 4224);

  for (const bool real : {false, true}) {
    const char* names[] = {"kvqsFFTGetSize_C_64fc", "kvqsFFTGetSize_C_64f"};
    for (int order = 0; order <= (real ? real_max() : complex_max()); ++order) {
      const Sizes want = expected_sizes(real, order);
      for (const char* name : real ? std::vector<const char*>{"kvqsFFTGetSize_R_64f"}
                                   : std::vector<const char*>(names, names + 2)) {
        // The flag and the hint play no part in the sizes.
        for (const int flag : {8, 4}) {
          int32_t s = -1, i = -1, w = -1;
          const int status = call<get_size_fn>(name)(order, flag, 77, &s, &i, &w);
          if (want.spec > INT32_MAX || want.init > INT32_MAX || want.work > INT32_MAX) {
            EXPECT_EQ(status, -6) << name << " order " << order << " does not fit 32 bits";
            continue;
          }
          ASSERT_EQ(status, 0) << name << " order " << order;
          EXPECT_EQ(s, want.spec) << name << " order " << order;
          EXPECT_EQ(i, want.init) << name << " order " << order;
          EXPECT_EQ(w, want.work) << name << " order " << order;
        }
      }
    }
  }
}

TEST(Fft64Statuses, SizeQueryOrderOfChecks) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto complex_query = call<get_size_fn>("kvqsFFTGetSize_C_64fc");
  auto real_query = call<get_size_fn>("kvqsFFTGetSize_R_64f");
  int32_t a, b, c;
  EXPECT_EQ(complex_query(31, 8, 0, nullptr, &b, &c), -15);  // order before pointers
  EXPECT_EQ(complex_query(-1, 3, 0, nullptr, &b, &c), -15);
  EXPECT_EQ(complex_query(5, 8, 0, &a, nullptr, &c), -8);
  EXPECT_EQ(complex_query(30, 8, 0, &a, &b, nullptr), -8);
  EXPECT_EQ(complex_query(28, 3, 0, &a, &b, &c), -16);  // flag before the order limit
  EXPECT_EQ(complex_query(28, 8, 0, &a, &b, &c), -15);
  EXPECT_EQ(real_query(29, 8, 0, &a, &b, &c), -15);
  EXPECT_EQ(complex_query(complex_max() + 1, 8, 0, &a, &b, &c), -15);
  EXPECT_EQ(real_query(real_max() + 1, 8, 0, &a, &b, &c), -15);
  for (int flag : {0, 3, 5, 16, -8}) EXPECT_EQ(real_query(4, flag, 0, &a, &b, &c), -16) << flag;
  void* spec = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_64fc")(&spec, 28, 8, 0), -15);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_64f")(&spec, 28, 8, 0), -15);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, 29, 8, 0), -15);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, 7, 3, 0), -16);
  EXPECT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_64fc")(nullptr, 7, 8, 0), -8);
  EXPECT_EQ(spec, reinterpret_cast<void*>(0x1));
}

// A failed Init writes nothing, neither into the memory nor the out pointer.
TEST(Fft64Statuses, FailedInitWritesNothing) {
  NXR_SKIP_UNLESS_RUNNABLE();
  std::vector<uint8_t> memory(1 << 16, 0xEE);
  for (const char* name : {"kvqsFFTInit_C_64fc", "kvqsFFTInit_C_64f", "kvqsFFTInit_R_64f"}) {
    auto init = call<init_fn>(name);
    void* result = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(init(&result, 4, 3, 0, memory.data(), nullptr), -16) << name;
    EXPECT_EQ(init(&result, 11, 8, 0, memory.data(), nullptr), -8) << name;  // needs an init buffer
    EXPECT_EQ(init(nullptr, 4, 8, 0, memory.data(), nullptr), -8) << name;
    EXPECT_EQ(init(&result, 29, 8, 0, memory.data(), nullptr), -15) << name;
    EXPECT_EQ(init(&result, -1, 8, 0, memory.data(), nullptr), -15) << name;
    EXPECT_EQ(init(&result, 4, 8, 0, nullptr, nullptr), -8) << name;
    EXPECT_EQ(result, reinterpret_cast<void*>(0x1)) << name;
  }
  EXPECT_EQ(call<init_fn>("kvqsFFTInit_C_64fc")(nullptr, 28, 8, 0, memory.data(), nullptr), -8);
  void* result = nullptr;
  EXPECT_EQ(call<init_fn>("kvqsFFTInit_C_64fc")(&result, 28, 8, 0, memory.data(), nullptr), -15);
  for (uint8_t byte : memory) ASSERT_EQ(byte, 0xEE);
}

// Init into spec memory and an init buffer of exactly the reported sizes,
// both off a 64-byte boundary: nothing is written outside them, and the
// header carries what the caller asked for.
TEST(Fft64Init, StaysWithinReportedSizes) {
  NXR_SKIP_UNLESS_RUNNABLE();
  struct Kind {
    const char* size;
    const char* init;
    int32_t id;
    int order_max;
  };
  const Kind kinds[] = {{"kvqsFFTGetSize_C_64fc", "kvqsFFTInit_C_64fc", 7, 21},
                        {"kvqsFFTGetSize_C_64f", "kvqsFFTInit_C_64f", 8, 19},
                        {"kvqsFFTGetSize_R_64f", "kvqsFFTInit_R_64f", 9, 22}};
  for (const auto& kind : kinds) {
    for (int order = 0; order <= kind.order_max; ++order) {
      for (const int flag : {8, 1, 2, 4}) {
        if (order > 8 && flag != 4) continue;
        int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
        ASSERT_EQ(call<get_size_fn>(kind.size)(order, flag, 5, &spec_bytes, &init_bytes, &work_bytes), 0);
        GuardedBuffer<uint8_t> memory(spec_bytes, {.alignment = Alignment::misaligned});
        GuardedBuffer<uint8_t> buffer(init_bytes, {.alignment = Alignment::misaligned});
        void* spec = nullptr;
        ASSERT_EQ(call<init_fn>(kind.init)(&spec, order, flag, 5, memory.data(),
                                           init_bytes > 0 ? buffer.data() : nullptr),
                  0);
        EXPECT_TRUE(memory.guards_intact()) << kind.init << " order " << order;
        EXPECT_TRUE(buffer.guards_intact()) << kind.init << " order " << order;
        ASSERT_EQ(reinterpret_cast<uintptr_t>(spec) % 64, 0u);
        int32_t fields[9];
        std::memcpy(fields, spec, sizeof fields);
        double factor;
        std::memcpy(&factor, static_cast<uint8_t*>(spec) + 16, sizeof factor);
        EXPECT_EQ(fields[0], kind.id);
        EXPECT_EQ(fields[1], order);
        EXPECT_EQ(fields[2], flag == 1 || flag == 4 ? 1 : 0);
        EXPECT_EQ(fields[3], flag == 2 || flag == 4 ? 1 : 0);
        const double n = static_cast<double>(int64_t{1} << order);
        EXPECT_EQ(factor, flag == 8 ? 0.0 : flag == 4 ? 1.0 / std::sqrt(n) : 1.0 / n);
        EXPECT_EQ(fields[6], 5);  // hint
        EXPECT_EQ(int64_t{fields[7]} + (fields[7] > 0 ? 64 : 0), work_bytes) << kind.init << " order " << order;
        EXPECT_EQ(fields[8], 0);  // built in caller memory
      }
    }
  }
}

TEST(Fft64Statuses, KindsReleaseAndBufferSizes) {
  NXR_SKIP_UNLESS_RUNNABLE();
  void* complex_spec = nullptr;
  void* real_spec = nullptr;
  void* split_spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_64fc")(&complex_spec, 7, 1, 0), 0);
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&real_spec, 6, 2, 0), 0);
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_64f")(&split_spec, 3, 4, 0), 0);
  int32_t bytes = -1;
  ASSERT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_64fc")(complex_spec, &bytes), 0);
  EXPECT_EQ(bytes, 2112);
  ASSERT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_R_64f")(real_spec, &bytes), 0);
  EXPECT_EQ(bytes, 0);  // the half-length transform is a kernel
  ASSERT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_64f")(split_spec, &bytes), 0);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_64f")(complex_spec, &bytes), -17);
  EXPECT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_64fc")(nullptr, &bytes), -8);
  EXPECT_EQ(call<buf_size_fn>("kvqsFFTGetBufSize_C_64fc")(complex_spec, nullptr), -8);
  std::vector<double> data(512, 1.5);
  const std::vector<double> before = data;
  double* p = data.data();
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_CToC_64fc")(p, p, real_spec, nullptr), -17);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_CToC_64fc")(p, p, nullptr, nullptr), -8);
  EXPECT_EQ(call<transform_fn>("kvqsFFTInv_CToC_64fc")(nullptr, p, complex_spec, nullptr), -8);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_RToPerm_64f")(p, p, complex_spec, nullptr), -17);
  EXPECT_EQ(call<transform_fn>("kvqsFFTInv_CCSToR_64f")(p, nullptr, real_spec, nullptr), -8);
  EXPECT_EQ(call<split_fn>("kvqsFFTFwd_CToC_64f")(p, p, p, p, complex_spec, nullptr), -17);
  EXPECT_EQ(call<split_fn>("kvqsFFTFwd_CToC_64f")(p, nullptr, p, p, split_spec, nullptr), -8);
  EXPECT_EQ(data, before);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_64f")(complex_spec), -17);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_64fc")(complex_spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(real_spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_C_64f")(split_spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(nullptr), -8);

  // A spec in caller memory: found at the first boundary, freed without
  // releasing anything, refused afterwards.
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<get_size_fn>("kvqsFFTGetSize_R_64f")(12, 8, 0, &spec_bytes, &init_bytes, &work_bytes), 0);
  std::vector<uint8_t> memory(spec_bytes + 3), init(init_bytes + 5);
  void* spec = nullptr;
  ASSERT_EQ(call<init_fn>("kvqsFFTInit_R_64f")(&spec, 12, 8, 0, memory.data() + 3, init.data() + 5), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(spec) % 64, 0u);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), -17);
  EXPECT_EQ(call<transform_fn>("kvqsFFTFwd_RToPerm_64f")(p, p, spec, nullptr), -17);
}

// Small packed spectra: Perm and Pack of 4 points, the CCS of 1 point.
TEST(Fft64Real, PackedLayoutsOfTinyLengths) {
  NXR_SKIP_UNLESS_RUNNABLE();
  void* spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, 2, 8, 0), 0);
  const double x[4] = {1.0, 2.0, 4.0, 8.0};  // X = 15, -3+6i, -5, -3-6i
  double perm[4], pack[4], ccs[6];
  ASSERT_EQ(call<transform_fn>("kvqsFFTFwd_RToPerm_64f")(x, perm, spec, nullptr), 0);
  ASSERT_EQ(call<transform_fn>("kvqsFFTFwd_RToPack_64f")(x, pack, spec, nullptr), 0);
  ASSERT_EQ(call<transform_fn>("kvqsFFTFwd_RToCCS_64f")(x, ccs, spec, nullptr), 0);
  EXPECT_EQ(std::vector<double>(perm, perm + 4), (std::vector<double>{15, -5, -3, 6}));
  EXPECT_EQ(std::vector<double>(pack, pack + 4), (std::vector<double>{15, -3, 6, -5}));
  EXPECT_EQ(std::vector<double>(ccs, ccs + 6), (std::vector<double>{15, 0, -3, 6, -5, 0}));
  ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), 0);
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, 0, 4, 0), 0);
  double one[2] = {2.5, 9.0};
  ASSERT_EQ(call<in_place_fn>("kvqsFFTFwd_RToCCS_64f_I")(one, spec, nullptr), 0);
  EXPECT_EQ(one[0], 2.5);
  EXPECT_EQ(one[1], 0.0);
  ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), 0);
}

class Fft64Transforms : public ::testing::TestWithParam<int> {};

// The scaling paths are order-independent: large orders run the unscaled
// and the symmetric ones only.
std::vector<int> flags_for(int order) {
  if (order > 14) return {8, 4};
  return {8, 1, 2, 4};
}

TEST_P(Fft64Transforms, ComplexAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_complex(GetParam(), flags_for(GetParam()));
}

TEST_P(Fft64Transforms, RealAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_real(GetParam(), flags_for(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Orders, Fft64Transforms, ::testing::Range(0, 19));

}  // namespace
}  // namespace nxr::test::primitives64
