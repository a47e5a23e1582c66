// The double-precision any-length DFT spec of one build: the plan each
// length takes, the statuses and sizes, Init's respect for the sizes it
// reported (guard zones), and every transform (complex, split, real in
// Perm, Pack and CCS, both directions, every flag) against the long-double
// naive DFT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "dft/primitives/primitive_calls.h"
#include "dft/primitives/primitives.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace nxr::test::primitives {
namespace {

using record = nxr::primitives::dft_spec<double>;
using transform64_fn = int(const double*, double*, const void*, uint8_t*);
using split64_fn = int(const double*, const double*, double*, double*, const void*, uint8_t*);

// The naive long-double DFT up to a thousand points, FFTW 3 in long double
// above: the prime-factor lengths reach several thousand points, where a
// naive oracle per flag, direction and layout would cost minutes.
constexpr std::size_t naive_limit = 1024;

std::vector<LongComplex> complex_oracle(const std::vector<std::complex<double>>& input, int sign,
                                        long double scale) {
  if (input.size() <= naive_limit) return naive_dft(input, sign, scale);
  return fftwl_dft(input, {input.size()}, sign, scale);
}

std::vector<long double> real_forward_oracle(const std::vector<double>& input, PackedFormat format,
                                             long double scale) {
  if (input.size() <= naive_limit) return naive_real_forward(input, format, scale);
  const auto half = fftwl_real_forward(input.data(), dense_layout({input.size()}), scale);
  return pack_spectrum(half, input.size(), format);
}

std::vector<long double> real_backward_oracle(const std::vector<double>& packed, std::size_t n,
                                              PackedFormat format, long double scale) {
  if (n <= naive_limit) return naive_real_backward(packed, n, format, scale);
  const std::vector<long double> wide(packed.begin(), packed.end());
  const auto half = unpack_spectrum(wide, n, format);
  return fftwl_real_backward(half.data(), dense_layout({n / 2 + 1}), {n}, scale);
}

std::vector<int32_t> plan_of(const record* spec) {
  std::vector<int32_t> factors;
  if (spec->factors[0].factor == 0) return factors;
  for (int i = 0; i <= spec->last_factor_index + 1; ++i) factors.push_back(spec->factors[i].factor);
  return factors;
}

struct PlanCase {
  char kind;  // C complex, R real, O out of order
  int32_t n;
  std::vector<int32_t> factors;  // empty: refused (direct kernel or convolution)
  int large;
};

// The 512-bit builds plan by rules of their own (wide_dft_spec_test.cpp).
bool wide_build() {
  const auto build = find_build(build_tag());
  return build && build->vector_bits >= 512;
}

// Double precision merges a 2 and a 3 whenever the power of two is odd,
// tries divisors up to 89 and allows leaves up to 150 for every even n.
// Lists the prime-factor engine takes (complex, out-of-order, odd real, and
// the half length of even real specs) pass through it, which may reorder
// them: they are compared as sets of factors.
TEST(Dft64Plan, FactorListsOfTheExamples) {
  NXR_SKIP_UNLESS_RUNNABLE();
  if (wide_build()) GTEST_SKIP() << "the 512-bit builds' plans are checked apart";
  const std::vector<PlanCase> cases = {
      {'C', 18, {6, 3}, 0},    {'C', 24, {6, 4}, 0},      {'C', 34, {2, 17}, 0},
      {'C', 51, {3, 17}, 0},   {'C', 72, {6, 4, 3}, 0},   {'C', 96, {6, 4, 4}, 0},
      {'C', 106, {2, 53}, 0},  {'C', 596, {4, 149}, 0},   {'C', 604, {}, 0},
      {'C', 47, {}, 0},        {'C', 53, {}, 0},          {'C', 178, {2, 89}, 0},
      {'C', 3 * 89, {3, 89}, 0}, {'C', 3 * 97, {}, 0},
      {'O', 4998, {6, 7, 7, 17}, 0}, {'O', 5000, {2, 4, 5, 5, 5, 5}, 1},
      {'O', 5002, {2, 41, 61}, 1},   {'R', 35, {5, 7}, 0},  {'R', 212, {2, 53}, 0},
      {'R', 206, {}, 0},       {'R', 36, {6, 3}, 0},      {'R', 48, {6, 4}, 0},
      {'R', 144, {6, 4, 3}, 0}, {'R', 192, {6, 4, 4}, 0}, {'R', 1192, {4, 149}, 0},
      {'R', 1208, {}, 0},      {'R', 3 * 89, {3, 89}, 0}};
  for (const auto& c : cases) {
    void* spec = nullptr;
    const char* init = c.kind == 'C'   ? "kvqsDFTInitAlloc_C_64fc"
                       : c.kind == 'R' ? "kvqsDFTInitAlloc_R_64f"
                                       : "kvqsDFTOutOrdInitAlloc_C_64fc";
    const char* release = c.kind == 'C'   ? "kvqsDFTFree_C_64fc"
                          : c.kind == 'R' ? "kvqsDFTFree_R_64f"
                                          : "kvqsDFTOutOrdFree_C_64fc";
    ASSERT_EQ(call<dft_init_alloc_fn>(init)(&spec, c.n, 8, 0), 0) << c.kind << " " << c.n;
    auto r = static_cast<const record*>(spec);
    const bool by_engine = !c.factors.empty();
    EXPECT_EQ(r->prime_factor_mode, by_engine ? 1 : 0) << c.kind << " " << c.n;
    auto got = plan_of(r), want = c.factors;
    if (by_engine) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want) << c.kind << " " << c.n;
    EXPECT_EQ(r->out_of_order_large, c.large) << c.kind << " " << c.n;
    EXPECT_EQ(call<free_fn>(release)(spec), 0);
  }
}

// Lengths up to 90 take the direct kernel, longer ones the convolution; an
// even real length plans its half.
TEST(Dft64Plan, MethodBounds) {
  NXR_SKIP_UNLESS_RUNNABLE();
  if (wide_build()) GTEST_SKIP() << "the 512-bit builds' plans are checked apart";
  auto init = call<dft_init_alloc_fn>("kvqsDFTInitAlloc_C_64fc");
  auto release = call<free_fn>("kvqsDFTFree_C_64fc");
  void* spec = nullptr;
  ASSERT_EQ(init(&spec, 89, 8, 0), 0);
  EXPECT_TRUE(static_cast<const record*>(spec)->direct_table != nullptr);
  ASSERT_EQ(release(spec), 0);
  ASSERT_EQ(init(&spec, 97, 8, 0), 0);
  EXPECT_TRUE(static_cast<const record*>(spec)->chirp_table != nullptr);
  EXPECT_TRUE(static_cast<const record*>(spec)->direct_table == nullptr);
  ASSERT_EQ(release(spec), 0);
  auto init_real = call<dft_init_alloc_fn>("kvqsDFTInitAlloc_R_64f");
  ASSERT_EQ(init_real(&spec, 178, 8, 0), 0);  // half length 89: direct
  auto r = static_cast<const record*>(spec);
  EXPECT_TRUE(r->forward_rec_table && r->inverse_rec_table && r->direct_table);
  ASSERT_EQ(call<free_fn>("kvqsDFTFree_R_64f")(spec), 0);
}

TEST(Dft64Sizes, SmallLengthsNeedOnlyTheRecord) {
  NXR_SKIP_UNLESS_RUNNABLE();
  const int32_t record_bytes = (sizeof(record) + 63) / 64 * 64 + 64;
  for (const bool real : {false, true})
    for (int32_t n = 1; n <= 16; ++n) {
      int32_t spec = -1, init = -1, work = -1;
      const char* query = real ? "kvqsDFTGetSize_R_64f" : "kvqsDFTGetSize_C_64fc";
      ASSERT_EQ(call<dft_get_size_fn>(query)(n, 8, 0, &spec, &init, &work), 0);
      EXPECT_TRUE(spec == record_bytes && init == 0 && work == 0) << query << " " << n;
      std::vector<uint8_t> memory(spec);
      const char* init_name = real ? "kvqsDFTInit_R_64f" : "kvqsDFTInit_C_64fc";
      EXPECT_EQ(call<dft_init_fn>(init_name)(n, 4, 0, memory.data(), nullptr), 0);
    }
}

TEST(Dft64Statuses, Table) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto query = call<dft_get_size_fn>("kvqsDFTGetSize_C_64fc");
  auto init_alloc = call<dft_init_alloc_fn>("kvqsDFTInitAlloc_C_64fc");
  int32_t a, b, c;
  EXPECT_EQ(query(0, 3, 0, nullptr, &b, &c), -8);  // NULL before length before flag
  EXPECT_EQ(query(0, 3, 0, &a, &b, &c), -6);
  EXPECT_EQ(query(5, 3, 0, &a, &b, &c), -16);
  EXPECT_EQ(query(67108865, 8, 0, &a, &b, &c), -6);  // above the length limit
  EXPECT_EQ(query(33554433, 8, 0, &a, &b, &c), -6);  // 3 x 11 x 251 x 4051: above the convolution's
  // The longest convolution either fits the 32-bit sizes or is refused.
  const int longest = query(33554431, 8, 0, &a, &b, &c);
  EXPECT_TRUE(longest == -6 || (longest == 0 && a > 0 && b > 0 && c > 0)) << longest;
  void* spec = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(init_alloc(&spec, 100, 3, 0), -16);
  EXPECT_EQ(init_alloc(&spec, -4, 8, 0), -6);
  EXPECT_EQ(init_alloc(&spec, 67108865, 8, 0), -6);
  EXPECT_EQ(init_alloc(nullptr, 4, 8, 0), -8);
  EXPECT_EQ(spec, reinterpret_cast<void*>(0x1));
  // Init without an init buffer where one is needed: -8, nothing written.
  std::vector<uint8_t> memory(200000, 0xEE);
  auto init = call<dft_init_fn>("kvqsDFTInit_C_64fc");
  EXPECT_EQ(init(53, 8, 0, memory.data(), nullptr), -8);
  EXPECT_EQ(init(97, 8, 0, memory.data(), nullptr), -8);
  EXPECT_EQ(init(53, 9, 0, memory.data(), nullptr), -16);
  EXPECT_EQ(init(4096, 8, 0, memory.data(), nullptr), -8);
  EXPECT_EQ(init(67108865, 8, 0, memory.data(), nullptr), -6);
  for (uint8_t byte : memory) ASSERT_EQ(byte, 0xEE);

  ASSERT_EQ(init_alloc(&spec, 17, 8, 0), 0);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_R_64f")(spec), -17);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_C_32fc")(spec), -17);  // the other precision's kind
  std::vector<double> data(64);
  EXPECT_EQ(call<transform64_fn>("kvqsDFTFwd_RToPerm_64f")(data.data(), data.data(), spec, nullptr), -17);
  EXPECT_EQ(call<transform64_fn>("kvqsDFTFwd_CToC_64fc")(nullptr, data.data(), spec, nullptr), -8);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_C_64fc")(spec), 0);
  EXPECT_EQ(call<free_fn>("kvqsDFTFree_C_64fc")(nullptr), -8);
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
  return n > 90 && !power_of_two ? 12.0L : 3.0L;
}

std::string case_name(const std::string& what, int32_t n, int flag, bool in_place) {
  return "DFT " + what + " 64f N=" + std::to_string(n) + " flag " + std::to_string(flag) +
         (in_place ? " in place" : " out of place") + " build " + std::string(build_tag());
}

// The oracle's answers of one input in both directions, unscaled: every
// flag's expectation is a scaled view of them, and the backward answer is
// the forward one read backwards, so one oracle call serves a whole length.
struct ComplexWants {
  std::vector<LongComplex> unscaled[2];
  explicit ComplexWants(const std::vector<std::complex<double>>& input) {
    unscaled[0] = complex_oracle(input, -1, 1.0L);
    unscaled[1] = other_direction(unscaled[0]);
  }
  const std::vector<LongComplex>& under(int flag, bool forward, std::vector<LongComplex>& storage) const {
    const std::size_t n = unscaled[0].size();
    return scaled_view(unscaled[forward ? 0 : 1], scale_of(flag, forward, n), storage);
  }
};

// Complex interleaved through a spec in caller memory, guard zones around
// spec memory, init buffer and work buffer of exactly the reported sizes.
void check_complex_in_caller_memory(int32_t n, int flag, const std::vector<std::complex<double>>& input,
                                    const ComplexWants& wants) {
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<dft_get_size_fn>("kvqsDFTGetSize_C_64fc")(n, flag, 0, &spec_bytes, &init_bytes,
                                                          &work_bytes), 0);
  GuardOptions misaligned{Interior::zero, Alignment::misaligned, 0};
  GuardedBuffer<uint8_t> memory(spec_bytes, misaligned), init(std::max(init_bytes, 1), misaligned),
      work(std::max(work_bytes, 1), misaligned);
  ASSERT_EQ(call<dft_init_fn>("kvqsDFTInit_C_64fc")(n, flag, 0, memory.data(),
                                                    init_bytes ? init.data() : nullptr), 0);
  EXPECT_TRUE(memory.guards_intact()) << "spec memory, N=" << n;
  EXPECT_TRUE(init.guards_intact()) << "init buffer, N=" << n;
  int32_t buffer = -1;
  ASSERT_EQ(call<buf_size_fn>("kvqsDFTGetBufSize_C_64fc")(memory.data(), &buffer), 0);
  EXPECT_LE(buffer, work_bytes) << "N=" << n;
  for (const bool forward : {true, false}) {
    std::vector<LongComplex> storage;
    const auto& want = wants.under(flag, forward, storage);
    auto transform = call<transform64_fn>(forward ? "kvqsDFTFwd_CToC_64fc" : "kvqsDFTInv_CToC_64fc");
    for (const bool in_place : {false, true}) {
      std::vector<std::complex<double>> got(n);
      if (in_place) got = input;
      const double* source = reinterpret_cast<const double*>(in_place ? got.data() : input.data());
      ASSERT_EQ(transform(source, reinterpret_cast<double*>(got.data()), memory.data(),
                          in_place ? nullptr : (work_bytes ? work.data() : nullptr)), 0);
      expect_within_bound<double>(case_name(forward ? "forward" : "inverse", n, flag, in_place),
                                  got, want, n, bound_factor(n));
    }
  }
  EXPECT_TRUE(work.guards_intact()) << "work buffer, N=" << n;
}

void check_split(int32_t n, int flag, const std::vector<std::complex<double>>& input,
                 const ComplexWants& wants) {
  void* spec = nullptr;
  ASSERT_EQ(call<dft_init_alloc_fn>("kvqsDFTInitAlloc_C_64f")(&spec, n, flag, 0), 0);
  int32_t work_bytes = -1;
  ASSERT_EQ(call<buf_size_fn>("kvqsDFTGetBufSize_C_64f")(spec, &work_bytes), 0);
  GuardedBuffer<uint8_t> work(std::max(work_bytes, 1),
                              GuardOptions{Interior::zero, Alignment::misaligned, 0});
  for (const bool forward : {true, false}) {
    std::vector<LongComplex> storage;
    const auto& want = wants.under(flag, forward, storage);
    for (const bool in_place : {false, true}) {
      std::vector<double> re(n), im(n), out_re(n), out_im(n);
      for (int32_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
      double* dst_re = in_place ? re.data() : out_re.data();
      double* dst_im = in_place ? im.data() : out_im.data();
      ASSERT_EQ(call<split64_fn>(forward ? "kvqsDFTFwd_CToC_64f" : "kvqsDFTInv_CToC_64f")(
                    re.data(), im.data(), dst_re, dst_im, spec,
                    in_place || work_bytes == 0 ? nullptr : work.data()), 0);
      std::vector<std::complex<double>> got(n);
      for (int32_t i = 0; i < n; ++i) got[i] = {dst_re[i], dst_im[i]};
      expect_within_bound<double>(case_name(forward ? "split forward" : "split inverse", n, flag,
                                            in_place), got, want, n, bound_factor(n));
    }
  }
  EXPECT_TRUE(work.guards_intact()) << "split work buffer, N=" << n;
  ASSERT_EQ(call<free_fn>("kvqsDFTFree_C_64f")(spec), 0);
}

// The real oracle's answers of one input: the forward spectrum once (every
// layout and flag a repacking or scaling of it) and the backward transform
// of that spectrum rounded to double, which every inverse starts from
// whatever the flag.
struct RealWants {
  std::vector<LongComplex> half;
  std::vector<double> spectrum_ccs;
  std::vector<long double> backward;
  explicit RealWants(const std::vector<double>& input) {
    const std::size_t n = input.size();
    const auto forward_ccs = real_forward_oracle(input, PackedFormat::ccs, 1.0L);
    half = unpack_spectrum(forward_ccs, n, PackedFormat::ccs);
    spectrum_ccs.assign(forward_ccs.begin(), forward_ccs.end());
    backward = real_backward_oracle(spectrum_ccs, n, PackedFormat::ccs, 1.0L);
  }
};

void check_real(int32_t n, int flag, const std::vector<double>& input, const RealWants& wants) {
  int32_t spec_bytes, init_bytes, work_bytes;
  ASSERT_EQ(call<dft_get_size_fn>("kvqsDFTGetSize_R_64f")(n, flag, 0, &spec_bytes, &init_bytes,
                                                         &work_bytes), 0);
  GuardOptions misaligned{Interior::zero, Alignment::misaligned, 0};
  GuardedBuffer<uint8_t> memory(spec_bytes, misaligned), init(std::max(init_bytes, 1), misaligned),
      work(std::max(work_bytes, 1), misaligned);
  ASSERT_EQ(call<dft_init_fn>("kvqsDFTInit_R_64f")(n, flag, 0, memory.data(),
                                                   init_bytes ? init.data() : nullptr), 0);
  EXPECT_TRUE(memory.guards_intact()) << "real spec memory, N=" << n;
  EXPECT_TRUE(init.guards_intact()) << "real init buffer, N=" << n;
  struct names { PackedFormat format; const char* forward; const char* inverse; };
  const names layouts[] = {{PackedFormat::perm, "kvqsDFTFwd_RToPerm_64f", "kvqsDFTInv_PermToR_64f"},
                           {PackedFormat::pack, "kvqsDFTFwd_RToPack_64f", "kvqsDFTInv_PackToR_64f"},
                           {PackedFormat::ccs, "kvqsDFTFwd_RToCCS_64f", "kvqsDFTInv_CCSToR_64f"}};
  uint8_t* work_pointer = work_bytes ? work.data() : nullptr;
  std::vector<long double> back_storage;
  const auto& want_back = scaled_view(wants.backward, scale_of(flag, false, n), back_storage);
  for (const auto& layout : layouts) {
    const std::size_t packed = packed_real_count(layout.format, n);
    const auto unscaled_packed = pack_spectrum(wants.half, n, layout.format);
    std::vector<long double> want_storage;
    const auto& want = scaled_view(unscaled_packed, scale_of(flag, true, n), want_storage);
    std::vector<double> spectrum(unscaled_packed.begin(), unscaled_packed.end());
    if (layout.format == PackedFormat::ccs) {  // slots that must be ignored
      spectrum[1] = 55.0;
      if (n % 2 == 0) spectrum[n + 1] = -9.0;
    }
    for (const bool in_place : {false, true}) {
      GuardedBuffer<double> got(packed, GuardOptions{Interior::zero});
      if (in_place) std::copy(input.begin(), input.end(), got.data());
      ASSERT_EQ(call<transform64_fn>(layout.forward)(in_place ? got.data() : input.data(),
                                                     got.data(), memory.data(), work_pointer), 0);
      EXPECT_TRUE(got.guards_intact()) << layout.forward << " N=" << n;
      expect_within_bound<double>(case_name(layout.forward, n, flag, in_place), got.span(), want,
                                  n, bound_factor(n));
      GuardedBuffer<double> back(in_place ? packed : n, GuardOptions{Interior::zero});
      if (in_place) std::copy(spectrum.begin(), spectrum.end(), back.data());
      ASSERT_EQ(call<transform64_fn>(layout.inverse)(in_place ? back.data() : spectrum.data(),
                                                     back.data(), memory.data(), work_pointer), 0);
      EXPECT_TRUE(back.guards_intact()) << layout.inverse << " N=" << n;
      std::vector<double> result(back.data(), back.data() + n);
      expect_within_bound<double>(case_name(layout.inverse, n, flag, in_place), result, want_back,
                                  n, bound_factor(n));
    }
  }
  EXPECT_TRUE(work.guards_intact()) << "real work buffer, N=" << n;
}

class Dft64Lengths : public ::testing::TestWithParam<int32_t> {};

// One input and one oracle answer per length serve every flag.
TEST_P(Dft64Lengths, ComplexInCallerMemory) {
  NXR_SKIP_UNLESS_RUNNABLE();
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<double>(GetParam());
  const ComplexWants wants(input);
  for (const int flag : {8, 1, 2, 4}) check_complex_in_caller_memory(GetParam(), flag, input, wants);
}
TEST_P(Dft64Lengths, Split) {
  NXR_SKIP_UNLESS_RUNNABLE();
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<double>(GetParam());
  const ComplexWants wants(input);
  for (const int flag : {8, 1, 2, 4}) check_split(GetParam(), flag, input, wants);
}
TEST_P(Dft64Lengths, Real) {
  NXR_SKIP_UNLESS_RUNNABLE();
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.reals<double>(GetParam());
  const RealWants wants(input);
  for (const int flag : {8, 1, 2, 4}) check_real(GetParam(), flag, input, wants);
}

// 1 to 64 covers the small kernels, the powers of two and the direct
// kernel; then both sides of the direct bound (89, 90, 91, 97), even real
// lengths whose halves take the direct kernel (180) or the convolution
// (182, 1000), and composites and primes of the convolution.
INSTANTIATE_TEST_SUITE_P(OneTo64, Dft64Lengths, ::testing::Range(1, 65));
INSTANTIATE_TEST_SUITE_P(Longer, Dft64Lengths,
                         ::testing::Values(89, 90, 91, 97, 100, 180, 182, 243, 1000, 1009, 1024));

// Composite lengths of the prime-factor engine: leaves of every kind
// (radix 2 to 11, generic 17 and 149), breadth-first (500) and depth-first
// (504, 6137) plans, a generic first level with even N (578, 834) and a
// direct table shared by two records (3468 = 17 x 3 x 17 x 4).
INSTANTIATE_TEST_SUITE_P(PrimeFactor, Dft64Lengths,
                         ::testing::Values(60, 100, 135, 500, 504, 578, 834, 1000, 1192, 3468,
                                           6137));
// Real lengths of the engine: odd ones through its real plan, breadth-first
// with an even (135) and an odd (405) level count, one level above the
// group limit (1513) and depth-first (2187, 3465); even ones through the
// complex plan of their half (270, 1000, 6000, 6936 whose half shares a
// direct table).
INSTANTIATE_TEST_SUITE_P(PrimeFactorReal, Dft64Lengths,
                         ::testing::Values(21, 105, 323, 405, 1513, 2187, 3465, 270, 6000, 6936));

// Data of an accepted length runs through the engine's plan, and nothing of
// the direct or convolution routes is built beside it: complex data, odd
// real lengths (a real plan of the full length) and even real lengths (a
// complex plan of half the length beside the recombination tables).
TEST(Dft64Plan, AcceptedLengthsTakeThePrimeFactorPlan) {
  NXR_SKIP_UNLESS_RUNNABLE();
  struct kind_names { const char* init; const char* release; bool engine; };
  const kind_names kinds[] = {{"kvqsDFTInitAlloc_C_64fc", "kvqsDFTFree_C_64fc", true},
                              {"kvqsDFTInitAlloc_C_64f", "kvqsDFTFree_C_64f", true},
                              {"kvqsDFTOutOrdInitAlloc_C_64fc", "kvqsDFTOutOrdFree_C_64fc", true},
                              {"kvqsDFTInitAlloc_R_64f", "kvqsDFTFree_R_64f", true}};
  for (const int32_t n : {36, 60, 135, 405, 578, 2187, 3468, 4998, 6137})
    for (const auto& kind : kinds) {
      void* spec = nullptr;
      ASSERT_EQ(call<dft_init_alloc_fn>(kind.init)(&spec, n, 8, 0), 0) << kind.init << " " << n;
      auto r = static_cast<const record*>(spec);
      const bool real = std::string(kind.init).ends_with("_R_64f");
      // The large out-of-order mode needs work only for a generic radix.
      const bool large = std::string(kind.init).find("OutOrd") != std::string::npos && n >= 5000;
      EXPECT_EQ(r->out_of_order_large, large ? 1 : 0) << kind.init << " " << n;
      const bool odd_real = real && n % 2 == 1;
      // The plan's length: the real spec of an even length plans its half.
      const int32_t planned = real && !odd_real ? n / 2 : n;
      EXPECT_EQ(r->prime_factor_mode, kind.engine ? 1 : 0) << kind.init << " " << n;
      EXPECT_EQ(r->real_prime_factor, odd_real ? 1 : 0) << kind.init << " " << n;
      EXPECT_TRUE(r->direct_table == nullptr && r->chirp_table == nullptr && r->child == nullptr)
          << kind.init << " " << n;
      EXPECT_EQ(r->factors[0].factor * r->factors[0].rest, planned) << kind.init << " " << n;
      EXPECT_TRUE(r->factors[0].twiddles != nullptr) << kind.init << " " << n;
      EXPECT_EQ(r->forward_rec_table != nullptr, real && !odd_real) << kind.init << " " << n;
      EXPECT_GT(r->work_bytes, large ? 16 * r->factors[0].factor : 16 * planned)
          << kind.init << " " << n;
      EXPECT_EQ(call<free_fn>(kind.release)(spec), 0);
    }
}

// The large mode's forward order, read from the built plan: position i of
// the output holds X[k] with i's digits in the levels' mixed radix (level 0
// least significant, the leaf digit most) reversed.
std::vector<std::int64_t> large_order(const record* spec) {
  const int last = spec->last_factor_index;
  const std::int64_t n = std::int64_t{spec->factors[0].factor} * spec->factors[0].rest;
  const std::int64_t leaf = spec->factors[last + 1].factor;
  std::vector<std::int64_t> order(static_cast<std::size_t>(n));
  for (std::int64_t position = 0; position < n; ++position) {
    std::int64_t rest = position, t = 0;
    for (int i = 0; i <= last; ++i) {
      t = t * (i == 0 ? 1 : spec->factors[i].factor) + rest % spec->factors[i].factor;
      rest /= spec->factors[i].factor;
    }
    order[static_cast<std::size_t>(position)] = rest + leaf * t;
  }
  return order;
}

// The out-of-order kind leaves the spectrum in natural order on every route
// but the prime-factor engine's large mode (from 5000 points, in the builds
// that carry the engine), whose forward output is in the plan's order and
// whose inverse reads that order; in place and out, with a caller's work
// buffer or none.
TEST(Dft64OutOfOrder, AgainstTheOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int32_t n : {4998, 5002, 5120, 5183, 6144}) {
    void* spec = nullptr;
    ASSERT_EQ(call<dft_init_alloc_fn>("kvqsDFTOutOrdInitAlloc_C_64fc")(&spec, n, 2, 0), 0);
    const auto r = static_cast<const record*>(spec);
    const bool permuted = n >= 5000;
    ASSERT_EQ(r->prime_factor_mode == 1 && r->out_of_order_large == 1, permuted) << n;
    int32_t work_bytes = -1;
    ASSERT_EQ(call<buf_size_fn>("kvqsDFTOutOrdGetBufSize_C_64fc")(spec, &work_bytes), 0);
    std::vector<std::int64_t> order(n);
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    if (permuted) order = large_order(r);
    Random random;
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<double>(n);
    const auto forward_want = complex_oracle(input, -1, 1.0L);
    const auto inverse_want = other_direction(forward_want, 1.0L / n);
    std::vector<LongComplex> want(n);
    std::vector<std::complex<double>> scrambled(n);
    for (int32_t i = 0; i < n; ++i) {
      want[i] = forward_want[order[i]];
      scrambled[i] = input[order[i]];
    }
    GuardedBuffer<uint8_t> work(std::max(work_bytes, 1),
                                GuardOptions{Interior::zero, Alignment::misaligned, 0});
    for (const bool in_place : {false, true}) {
      uint8_t* work_pointer = in_place || work_bytes == 0 ? nullptr : work.data();
      std::vector<std::complex<double>> spectrum(n), back(n);
      if (in_place) spectrum = input, back = scrambled;
      ASSERT_EQ(call<transform64_fn>("kvqsDFTOutOrdFwd_CToC_64fc")(
                    reinterpret_cast<const double*>(in_place ? spectrum.data() : input.data()),
                    reinterpret_cast<double*>(spectrum.data()), spec, work_pointer), 0);
      expect_within_bound<double>(case_name("out of order forward", n, 2, in_place), spectrum,
                                  want, n, 12.0L);
      ASSERT_EQ(call<transform64_fn>("kvqsDFTOutOrdInv_CToC_64fc")(
                    reinterpret_cast<const double*>(in_place ? back.data() : scrambled.data()),
                    reinterpret_cast<double*>(back.data()), spec, work_pointer), 0);
      expect_within_bound<double>(case_name("out of order inverse", n, 2, in_place), back,
                                  inverse_want, n, 12.0L);
    }
    EXPECT_TRUE(work.guards_intact()) << "out-of-order work buffer, N=" << n;
    EXPECT_EQ(call<free_fn>("kvqsDFTOutOrdFree_C_64fc")(spec), 0);
  }
}

}  // namespace
}  // namespace nxr::test::primitives
