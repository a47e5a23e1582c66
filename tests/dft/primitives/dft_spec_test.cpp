// The any-length DFT spec of one build: the method each length takes, the
// size and status tables, Init's respect for the sizes it reported (guard
// zones), and every transform against the oracle for N = 1 to 300 and for
// selected long composite and prime lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dft/primitives/primitives.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"
#include "primitive_calls.h"
#include "reference.h"

namespace nxr::test::primitives {
namespace {

using record = nxr::primitives::dft_spec<float>;

std::vector<int32_t> plan_of(const record* spec) {
  std::vector<int32_t> factors;
  if (spec->factors[0].factor == 0) return factors;
  for (int i = 0; i <= spec->last_factor_index + 1; ++i) factors.push_back(spec->factors[i].factor);
  return factors;
}

struct PlanCase {
  const char* kind;
  int32_t n;
  std::vector<int32_t> factors;
  int large;
  std::vector<int32_t> built = {};  // after the engine's build, when it folds a 2 into a 4
};

// The 512-bit builds plan by rules of their own (wide_dft_spec_test.cpp).
bool wide_build() {
  const auto build = find_build(build_tag());
  return build && build->vector_bits >= 512;
}

// The factorisation of the examples; an empty list is a refusal (the length
// then takes the direct kernel or the convolution). Accepted lists pass
// through the prime-factor engine, which reorders them and folds a 4 that
// follows a leading 2 into it (`built`, where that changes the factors):
// they are compared as sets of factors.
TEST(DftPlan, FactorListsOfTheExamples) {
  NXR_SKIP_UNLESS_RUNNABLE();
  if (wide_build()) GTEST_SKIP() << "the 512-bit builds' plans are checked apart";
  const std::vector<PlanCase> cases = {
      {"C", 18, {6, 3}, 0},           {"C", 24, {2, 4, 3}, 0, {3, 8}},
      {"C", 34, {2, 17}, 0},          {"C", 51, {3, 17}, 0},
      {"C", 72, {2, 4, 3, 3}, 0, {3, 3, 8}},                      {"C", 96, {2, 4, 4, 3}, 0, {3, 4, 8}},
      {"C", 106, {}, 0},              {"C", 596, {4, 149}, 0},   {"C", 604, {}, 0},
      {"C", 298, {}, 0},              {"C", 47, {}, 0},          {"C", 53, {}, 0},
      {"O", 1998, {6, 3, 3, 37}, 0},  {"O", 2002, {2, 7, 11, 13}, 1},
      {"O", 2000, {4, 4, 5, 5, 5}, 1}, {"R", 35, {5, 7}, 0},      {"R", 102, {3, 17}, 0},
      {"R", 106, {}, 0}};
  for (const auto& c : cases) {
    void* spec = nullptr;
    const std::string kind = c.kind;
    const char* init = kind == "C" ? "kvqsDFTInitAlloc_C_32fc"
                       : kind == "R" ? "kvqsDFTInitAlloc_R_32f" : "kvqsDFTOutOrdInitAlloc_C_32fc";
    const char* release = kind == "C" ? "kvqsDFTFree_C_32fc" : kind == "R" ? "kvqsDFTFree_R_32f" : "kvqsDFTOutOrdFree_C_32fc";
    ASSERT_EQ(call<dft_init_alloc_fn>(init)(&spec, c.n, 8, 0), 0) << kind << " " << c.n;
    auto r = static_cast<const record*>(spec);
    const bool by_engine = !c.factors.empty();
    EXPECT_EQ(r->prime_factor_mode, by_engine ? 1 : 0) << kind << " " << c.n;
    auto got = plan_of(r), want = by_engine && !c.built.empty() ? c.built : c.factors;
    if (by_engine) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want) << kind << " " << c.n;
    EXPECT_EQ(r->out_of_order_large, c.large) << kind << " " << c.n;
    EXPECT_EQ(call<free_fn>(release)(spec), 0);
  }
}

TEST(DftPlan, RealSpecsOfEvenLength) {
  NXR_SKIP_UNLESS_RUNNABLE();
  void* spec = nullptr;
  auto init = call<dft_init_alloc_fn>("kvqsDFTInitAlloc_R_32f");
  auto release = call<free_fn>("kvqsDFTFree_R_32f");
  int32_t work = -1;
  ASSERT_EQ(init(&spec, 34, 8, 0), 0);  // half length 17: direct
  auto r = static_cast<const record*>(spec);
  EXPECT_TRUE(r->forward_rec_table && r->inverse_rec_table && r->direct_table);
  ASSERT_EQ(release(spec), 0);
  ASSERT_EQ(init(&spec, 30, 8, 0), 0);  // half length 15: kernels only
  r = static_cast<const record*>(spec);
  EXPECT_TRUE(r->forward_rec_table && r->inverse_rec_table && !r->direct_table);
  ASSERT_EQ(call<buf_size_fn>("kvqsDFTGetBufSize_R_32f")(spec, &work), 0);
  EXPECT_EQ(work, 0);
  ASSERT_EQ(release(spec), 0);
  ASSERT_EQ(init(&spec, 32, 8, 0), 0);
  r = static_cast<const record*>(spec);
  EXPECT_TRUE(r->power_of_two == 1 && r->fft != nullptr);
  ASSERT_EQ(release(spec), 0);
}

TEST(DftSizes, SmallLengthsNeedOnlyTheRecord) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const int32_t record_bytes = (sizeof(record) + 63) / 64 * 64 + 64;
  for (const char* query : {"kvqsDFTGetSize_C_32fc", "kvqsDFTGetSize_R_32f"})
    for (int32_t n = 1; n <= 16; ++n) {
      int32_t spec = -1, init = -1, work = -1;
      ASSERT_EQ(call<dft_get_size_fn>(query)(n, 8, 0, &spec, &init, &work), 0);
      EXPECT_TRUE(spec == record_bytes && init == 0 && work == 0) << query << " " << n;
      // Init needs no init buffer for them.
      std::vector<uint8_t> memory(spec);
      const char* init_name = std::string(query).find("_R_") != std::string::npos ? "kvqsDFTInit_R_32f" : "kvqsDFTInit_C_32fc";
      EXPECT_EQ(call<dft_init_fn>(init_name)(n, 4, 0, memory.data(), nullptr), 0);
    }
}

TEST(DftStatuses, Table) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto query = call<dft_get_size_fn>("kvqsDFTGetSize_C_32fc");
  auto init_alloc = call<dft_init_alloc_fn>("kvqsDFTInitAlloc_C_32fc");
  int32_t a, b, c;
  EXPECT_EQ(query(0, 3, 0, nullptr, &b, &c), -8);  // NULL before length before flag
  EXPECT_EQ(query(0, 3, 0, &a, &b, &c), -6);
  EXPECT_EQ(query(5, 3, 0, &a, &b, &c), -16);
  EXPECT_EQ(query(134217727, 8, 0, &a, &b, &c), -6);  // 7 x 73 x 262657: no method
  EXPECT_EQ(query(134217728, 8, 0, &a, &b, &c), 0);    // 2^27: the FFT spec's
  void* spec = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(init_alloc(&spec, 100, 3, 0), -16);
  EXPECT_EQ(init_alloc(&spec, -4, 8, 0), -6);
  EXPECT_EQ(init_alloc(nullptr, 4, 8, 0), -8);
  EXPECT_EQ(spec, reinterpret_cast<void*>(0x1));
  // Init without an init buffer where one is needed: -8, nothing written.
  std::vector<uint8_t> memory(100000, 0xEE);
  EXPECT_EQ(call<dft_init_fn>("kvqsDFTInit_C_32fc")(53, 8, 0, memory.data(), nullptr), -8);
  EXPECT_EQ(call<dft_init_fn>("kvqsDFTInit_C_32fc")(53, 9, 0, memory.data(), nullptr), -16);
  EXPECT_EQ(call<dft_init_fn>("kvqsDFTInit_C_32fc")(4096, 8, 0, memory.data(), nullptr), -8);
  for (uint8_t byte : memory) ASSERT_EQ(byte, 0xEE);

  ASSERT_EQ(init_alloc(&spec, 17, 8, 0), 0);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_R_32f")(spec), -17);
  std::vector<float> data(64);
  EXPECT_EQ(call<transform_fn>("kvqsDFTFwd_RToPerm_32f")(data.data(), data.data(), spec, nullptr), -17);
  EXPECT_EQ(call<transform_fn>("kvqsDFTFwd_CToC_32fc")(nullptr, data.data(), spec, nullptr), -8);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_C_32fc")(spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_C_32fc")(nullptr), -8);
}

long double scale_of(int flag, bool forward, std::size_t n) {
  if (flag == 4) return 1.0L / std::sqrt(static_cast<long double>(n));
  if ((flag == 1 && forward) || (flag == 2 && !forward)) return 1.0L / n;
  return 1.0L;
}

// The chirp convolution adds the rounding of two inner transforms and of
// the chirp products to that of a direct evaluation.
long double bound_factor(int32_t n) {
  const bool power_of_two = (n & (n - 1)) == 0;
  return n > 50 && !power_of_two ? 12.0L : 3.0L;
}

std::string case_name(const char* what, int32_t n, int flag, bool in_place) {
  return std::string("DFT ") + what + " 32f N=" + std::to_string(n) + " flag " + std::to_string(flag) +
         (in_place ? " in place" : " out of place") + " build " + std::string(build_tag());
}

// Complex interleaved through a spec in caller memory, guard zones around
// spec memory, init buffer and work buffer of exactly the reported sizes.
void check_complex_in_caller_memory(int32_t n, int flag) {
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<dft_get_size_fn>("kvqsDFTGetSize_C_32fc")(n, flag, 0, &spec_bytes, &init_bytes, &work_bytes), 0);
  GuardOptions misaligned{Interior::zero, Alignment::misaligned, 0};
  GuardedBuffer<uint8_t> memory(spec_bytes, misaligned), init(std::max(init_bytes, 1), misaligned),
      work(std::max(work_bytes, 1), misaligned);
  ASSERT_EQ(call<dft_init_fn>("kvqsDFTInit_C_32fc")(n, flag, 0, memory.data(), init_bytes ? init.data() : nullptr), 0);
  EXPECT_TRUE(memory.guards_intact()) << "spec memory, N=" << n;
  EXPECT_TRUE(init.guards_intact()) << "init buffer, N=" << n;
  int32_t buffer = -1;
  ASSERT_EQ(call<buf_size_fn>("kvqsDFTGetBufSize_C_32fc")(memory.data(), &buffer), 0);
  EXPECT_LE(buffer, work_bytes) << "N=" << n;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<float>(n);
  // One oracle call: the backward answer is the forward one read backwards.
  const auto forward_unscaled = complex_reference(input, -1, 1.0L);
  const auto backward_unscaled = other_direction(forward_unscaled);
  for (const bool forward : {true, false}) {
    std::vector<LongComplex> storage;
    const auto& want = scaled_view(forward ? forward_unscaled : backward_unscaled, scale_of(flag, forward, n), storage);
    auto transform = call<transform_fn>(forward ? "kvqsDFTFwd_CToC_32fc" : "kvqsDFTInv_CToC_32fc");
    for (const bool in_place : {false, true}) {
      std::vector<std::complex<float>> got(n);
      if (in_place) got = input;
      const float* source = reinterpret_cast<const float*>(in_place ? got.data() : input.data());
      ASSERT_EQ(transform(source, reinterpret_cast<float*>(got.data()), memory.data(),
                          in_place ? nullptr : (work_bytes ? work.data() : nullptr)), 0);
      expect_within_bound<float>(case_name(forward ? "forward" : "inverse", n, flag, in_place), got, want, n,
                                 bound_factor(n));
    }
  }
  EXPECT_TRUE(work.guards_intact()) << "work buffer, N=" << n;
}

void check_split(int32_t n, int flag) {
  void* spec = nullptr;
  ASSERT_EQ(call<dft_init_alloc_fn>("kvqsDFTInitAlloc_C_32f")(&spec, n, flag, 0), 0);
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<float>(n);
  const auto forward_unscaled = complex_reference(input, -1, 1.0L);
  const auto backward_unscaled = other_direction(forward_unscaled);
  for (const bool forward : {true, false}) {
    std::vector<LongComplex> storage;
    const auto& want = scaled_view(forward ? forward_unscaled : backward_unscaled, scale_of(flag, forward, n), storage);
    std::vector<float> re(n), im(n);
    for (int32_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
    ASSERT_EQ(call<split_fn>(forward ? "kvqsDFTFwd_CToC_32f" : "kvqsDFTInv_CToC_32f")(re.data(), im.data(), re.data(),
                                                                                   im.data(), spec, nullptr), 0);
    std::vector<std::complex<float>> got(n);
    for (int32_t i = 0; i < n; ++i) got[i] = {re[i], im[i]};
    expect_within_bound<float>(case_name(forward ? "split forward" : "split inverse", n, flag, true), got, want, n,
                               bound_factor(n));
  }
  ASSERT_EQ(call<free_fn>("kvqsDFTFree_C_32f")(spec), 0);
}

void check_real(int32_t n, int flag) {
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<dft_get_size_fn>("kvqsDFTGetSize_R_32f")(n, flag, 0, &spec_bytes, &init_bytes, &work_bytes), 0);
  GuardOptions misaligned{Interior::zero, Alignment::misaligned, 0};
  GuardedBuffer<uint8_t> memory(spec_bytes, misaligned), init(std::max(init_bytes, 1), misaligned),
      work(std::max(work_bytes, 1), misaligned);
  ASSERT_EQ(call<dft_init_fn>("kvqsDFTInit_R_32f")(n, flag, 0, memory.data(), init_bytes ? init.data() : nullptr), 0);
  EXPECT_TRUE(memory.guards_intact()) << "real spec memory, N=" << n;
  EXPECT_TRUE(init.guards_intact()) << "real init buffer, N=" << n;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.reals<float>(n);
  struct names { PackedFormat format; const char* forward; const char* inverse; };
  const names layouts[] = {{PackedFormat::perm, "kvqsDFTFwd_RToPerm_32f", "kvqsDFTInv_PermToR_32f"},
                           {PackedFormat::pack, "kvqsDFTFwd_RToPack_32f", "kvqsDFTInv_PackToR_32f"},
                           {PackedFormat::ccs, "kvqsDFTFwd_RToCCS_32f", "kvqsDFTInv_CCSToR_32f"}};
  uint8_t* work_pointer = work_bytes ? work.data() : nullptr;
  // The forward oracle once, as CCS, every layout a repacking of it; every
  // inverse starts from that spectrum rounded to float, so one backward
  // oracle call serves every layout.
  const auto forward_ccs = real_forward_reference(input, PackedFormat::ccs, 1.0L);
  const std::vector<float> spectrum_ccs(forward_ccs.begin(), forward_ccs.end());
  const auto backward = real_backward_reference(spectrum_ccs, n, PackedFormat::ccs, 1.0L);
  std::vector<long double> back_storage;
  const auto& want_back = scaled_view(backward, scale_of(flag, false, n), back_storage);
  const std::vector<LongComplex> half = unpack_spectrum(forward_ccs, n, PackedFormat::ccs);
  for (const auto& layout : layouts) {
    const std::size_t packed = packed_count(layout.format, n);
    const auto unscaled_packed = pack_spectrum(half, n, layout.format);
    std::vector<long double> want_storage;
    const auto& want = scaled_view(unscaled_packed, scale_of(flag, true, n), want_storage);
    std::vector<float> spectrum(unscaled_packed.begin(), unscaled_packed.end());
    if (layout.format == PackedFormat::ccs) {  // slots that must be ignored
      spectrum[1] = 55.0f;
      if (n % 2 == 0) spectrum[n + 1] = -9.0f;
    }
    for (const bool in_place : {false, true}) {
      GuardedBuffer<float> got(packed, GuardOptions{Interior::zero});
      if (in_place) std::copy(input.begin(), input.end(), got.data());
      ASSERT_EQ(call<transform_fn>(layout.forward)(in_place ? got.data() : input.data(), got.data(), memory.data(),
                                                   work_pointer), 0);
      EXPECT_TRUE(got.guards_intact()) << layout.forward << " N=" << n;
      expect_within_bound<float>(case_name(layout.forward, n, flag, in_place), got.span(), want, n, bound_factor(n));
      GuardedBuffer<float> back(in_place ? packed : n, GuardOptions{Interior::zero});
      if (in_place) std::copy(spectrum.begin(), spectrum.end(), back.data());
      ASSERT_EQ(call<transform_fn>(layout.inverse)(in_place ? back.data() : spectrum.data(), back.data(), memory.data(),
                                                   work_pointer), 0);
      EXPECT_TRUE(back.guards_intact()) << layout.inverse << " N=" << n;
      std::vector<float> result(back.data(), back.data() + n);
      expect_within_bound<float>(case_name(layout.inverse, n, flag, in_place), result, want_back, n, bound_factor(n));
    }
  }
  EXPECT_TRUE(work.guards_intact()) << "real work buffer, N=" << n;
}

class DftLengths : public ::testing::TestWithParam<int32_t> {};

// Every flag is exercised, one per length in turn.
int flag_for(int32_t n) {
  const int flags[] = {8, 1, 2, 4};
  return flags[n % 4];
}

TEST_P(DftLengths, ComplexInCallerMemory) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_complex_in_caller_memory(GetParam(), flag_for(GetParam()));
}
TEST_P(DftLengths, Split) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_split(GetParam(), flag_for(GetParam() + 1));
}
TEST_P(DftLengths, Real) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_real(GetParam(), flag_for(GetParam() + 2));
}

INSTANTIATE_TEST_SUITE_P(OneTo300, DftLengths, ::testing::Range(1, 301));
INSTANTIATE_TEST_SUITE_P(LongLengths, DftLengths,
                         ::testing::Values(1000, 1024, 2002, 4097, 4099, 8191, 10007, 16421, 65537,
                                           100000, 1 << 18));

// Composite lengths of the prime-factor engine: every fixed leaf (2 to 16)
// and twiddled radix (3 to 13), generic radices (17, 149) with the
// regrouping pass (596), breadth-first up to 2000 and depth-first above
// (2016, 4620, 6000), a direct table shared by two records (867), and the
// benchmark's lengths.
INSTANTIATE_TEST_SUITE_P(PrimeFactor, DftLengths,
                         ::testing::Values(338, 360, 429, 596, 867, 969, 1001, 1430, 2000, 2016,
                                           3276, 4000, 4620, 6000, 10000));

// Every kind of an accepted length runs through the engine's plan (an odd
// real length a real plan, an even one the complex plan of its half beside
// the recombination tables), and nothing of the direct or convolution
// routes is built beside it.
TEST(DftPlan, AcceptedLengthsTakeThePrimeFactorPlan) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const char* kinds[][2] = {{"kvqsDFTInitAlloc_C_32fc", "kvqsDFTFree_C_32fc"},
                            {"kvqsDFTInitAlloc_C_32f", "kvqsDFTFree_C_32f"},
                            {"kvqsDFTOutOrdInitAlloc_C_32fc", "kvqsDFTOutOrdFree_C_32fc"},
                            {"kvqsDFTInitAlloc_R_32f", "kvqsDFTFree_R_32f"}};
  for (const int32_t n : {36, 60, 135, 867, 1998, 2002})
    for (const auto& kind : kinds) {
      void* spec = nullptr;
      ASSERT_EQ(call<dft_init_alloc_fn>(kind[0])(&spec, n, 8, 0), 0) << kind[0] << " " << n;
      auto r = static_cast<const record*>(spec);
      const bool real = std::string(kind[0]).ends_with("_R_32f");
      const bool large = std::string(kind[0]).find("OutOrd") != std::string::npos && n >= 2000;
      const bool odd_real = real && n % 2 == 1;
      const int32_t planned = real && !odd_real ? n / 2 : n;
      EXPECT_EQ(r->out_of_order_large, large ? 1 : 0) << kind[0] << " " << n;
      EXPECT_EQ(r->prime_factor_mode, 1) << kind[0] << " " << n;
      EXPECT_EQ(r->real_prime_factor, odd_real ? 1 : 0) << kind[0] << " " << n;
      EXPECT_TRUE(r->direct_table == nullptr && r->chirp_table == nullptr && r->child == nullptr)
          << kind[0] << " " << n;
      EXPECT_EQ(r->factors[0].factor * r->factors[0].rest, planned) << kind[0] << " " << n;
      EXPECT_TRUE(r->factors[0].twiddles != nullptr) << kind[0] << " " << n;
      EXPECT_EQ(r->forward_rec_table != nullptr, real && !odd_real) << kind[0] << " " << n;
      EXPECT_EQ(call<free_fn>(kind[1])(spec), 0);
    }
}

// The out-of-order kind below the large-mode length is the ordered one.
TEST(DftOutOfOrder, PairsWithItsInverse) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int32_t n : {1998, 2002}) {
    void* spec = nullptr;
    ASSERT_EQ(call<dft_init_alloc_fn>("kvqsDFTOutOrdInitAlloc_C_32fc")(&spec, n, 2, 0), 0);
    Random random;
    const auto input = random.complexes<float>(n);
    std::vector<std::complex<float>> spectrum(n), back(n);
    ASSERT_EQ(call<transform_fn>("kvqsDFTOutOrdFwd_CToC_32fc")(reinterpret_cast<const float*>(input.data()),
                                                               reinterpret_cast<float*>(spectrum.data()), spec, nullptr), 0);
    ASSERT_EQ(call<transform_fn>("kvqsDFTOutOrdInv_CToC_32fc")(reinterpret_cast<const float*>(spectrum.data()),
                                                               reinterpret_cast<float*>(back.data()), spec, nullptr), 0);
    const std::vector<LongComplex> want(input.begin(), input.end());
    expect_within_bound<float>("out of order round trip N=" + std::to_string(n), back, want, n, 12.0L);
    EXPECT_EQ(call<free_fn>("kvqsDFTOutOrdFree_C_32fc")(spec), 0);
  }
}

}  // namespace
}  // namespace nxr::test::primitives
