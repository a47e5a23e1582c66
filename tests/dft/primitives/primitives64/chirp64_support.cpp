/*
 * Drives one build's double chirp convolution and judges it against high-precision references.
 * ChirpCalls resolves the entry points, ChirpState uses them to initialise a spec in guarded or
 * allocated memory, and check_transforms runs each transform on that spec. The spec's own length
 * and work size set the test data and the work buffer, so a state must have initialised with
 * status 0 before it is checked. The expected lengths and byte counts are computed here
 * independently, for comparison with what the build reports.
 */
#include "chirp64_support.h"

#include <complex>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace nxr::test::primitives64 {
namespace {

// The check is not fatal, so one run reports every missing entry point.
template <class F>
void bind(F*& function, const Build& build, const char* name) {
  function = build_symbol<F>("dft", build.tag, name);
  EXPECT_NE(function, nullptr) << name << " missing in build " << build.tag;
}

// Rounds up to a multiple of 64: 0 stays 0, 1 and 64 give 64, and 65 gives 128.
int64_t rounded(int64_t bytes) { return (bytes + 63) / 64 * 64; }

// The convolution runs two transforms of length L >= 2N - 1 and three
// products with the chirp, so its rounding error grows with log2 L, not
// log2 N; the bound allows for that.
constexpr long double chirp_bound_factor = 10.0L;
// Up to this many points the reference is the naive transform; longer inputs go to long-double
// FFTW, since the naive cost grows with the square of the length.
constexpr std::size_t naive_limit = 1024;

std::vector<LongComplex> complex_reference(const std::vector<std::complex<double>>& x, int sign) {
  if (x.size() <= naive_limit) return naive_dft(x, sign);
  return fftwl_dft(x, {x.size()}, sign);
}

}  // namespace

ChirpCalls::ChirpCalls(const Build& build) {
  bind(get_size, build, "ownsGetSizeDftConv_64f");
  bind(init, build, "ownsInitDftConv_64f");
  bind(init_alloc, build, "ownsInitAllocDftConv_64f");
  bind(complex, build, "ownscDft_Conv_64fc");
  bind(split, build, "ownscDft_Conv_64f");
  bind(real_forward, build, "ownsrDftFwd_Conv_64f");
  bind(real_inverse, build, "ownsrDftInv_Conv_64f");
  bind(inner_size, build, "kvqsDFTGetSize_C_64fc");
  bind(inner_buf_size, build, "kvqsDFTGetBufSize_C_64fc");
  bind(inner_free, build, "kvqsDFTFree_C_64fc");
  bind(release, build, "kvqsFree");
}

int32_t ChirpCalls::inner_work_bytes(const void* inner) {
  return static_cast<const nxr::primitives::dft_spec<double>*>(inner)->work_bytes;
}

int32_t convolution_length(int32_t n) {
  // Widened before doubling so that a large n cannot overflow 32 bits. For n = 4097 this is 8193,
  // just past the table, and the result is 16384.
  const int64_t m = 2 * int64_t{n} - 1;
  if (m > 8192) {
    int32_t length = 8192;
    while (length < m) length *= 2;
    return length;
  }
  // 128 times 1, 9/8, 5/4, 3/2 and 25/16, doubled until one holds m.
  int32_t best = 8192;
  for (int32_t power = 128; power <= 4096; power *= 2)
    for (const int32_t length : {power, power / 8 * 9, power / 4 * 5, power / 2 * 3, power / 16 * 25})
      if (length >= m && length < best) best = length;
  return best;
}

ChirpSizes expected_sizes(const ChirpCalls& calls, int32_t n, int32_t length, bool own_base) {
  int32_t s = 0, i = 0, w = 0;
  EXPECT_EQ(calls.inner_size(length, 8, 0, &s, &i, &w), 0);
  // The inner work size w enters twice: inside m, and again as its own term in the work size. For
  // L = 144, m is 2304 + 64 + R(w), that is 2368 + R(w).
  const int64_t m = 16 * int64_t{length} + rounded(w) + 64;
  ChirpSizes sizes;
  sizes.spec = rounded(16 * int64_t{n}) + rounded(16 * int64_t{length}) + rounded(s);
  sizes.work = rounded(w) + rounded(m);
  sizes.init = (own_base ? rounded(32 * int64_t{n}) : 0) + rounded(i) + rounded(m);
  sizes.field = m;
  return sizes;
}

ChirpState::ChirpState(const ChirpCalls& calls, int32_t n, bool allocated)
    : calls_(calls), allocated_(allocated) {
  spec_.length = n;
  if (allocated) {
    // A null base table makes the initialisation build its own.
    status_ = calls.init_alloc(&spec_, n, nullptr, n);
    return;
  }
  int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
  status_ = calls.get_size(&spec_, n, n, &spec_bytes, &init_bytes, &work_bytes);
  // Returning here leaves both buffers null, so memory_intact() may only be called on a
  // caller-memory state whose status is 0.
  if (status_ != 0) return;
  // Buffers that start off alignment make the initialisation find its own boundaries within the
  // reported bytes.
  const GuardOptions options{.interior = Interior::zero, .alignment = Alignment::misaligned};
  memory_ = std::make_unique<GuardedBuffer<uint8_t>>(spec_bytes, options);
  init_ = std::make_unique<GuardedBuffer<uint8_t>>(init_bytes, options);
  status_ = calls.init(&spec_, n, nullptr, n, memory_->data(), init_->data());
}

// In caller memory the tables and the inner spec lie in buffers that free themselves. An allocated
// state owns three separate blocks, and the inner spec goes back through its own free function.
// The calls are held by reference, so they must outlive the state.
ChirpState::~ChirpState() {
  if (!allocated_) return;
  calls_.release(spec_.chirp_table);
  calls_.release(spec_.chirp_filter);
  if (spec_.child != nullptr) calls_.inner_free(spec_.child);
}

bool ChirpState::memory_intact() const {
  if (allocated_) return true;
  return memory_->check_guards() && init_->check_guards();
}

void check_transforms(const ChirpCalls& calls, const ChirpState& state, std::string_view tag,
                      Alignment work_alignment) {
  const auto& spec = state.spec();
  const int32_t n = spec.length;
  const std::size_t count = static_cast<std::size_t>(n);
  // Seeding with the length gives each length the same data on every run and in every build.
  Random random(static_cast<uint64_t>(n));
  SCOPED_TRACE(random.describe());
  const auto x = random.complexes<double>(count);
  const auto r = random.reals<double>(count);
  const std::string name =
      "chirp 64f N " + std::to_string(n) +
      (state.allocated() ? " allocated" : " in caller memory") + " build " + std::string(tag) +
      (work_alignment == Alignment::misaligned ? " work at an odd byte" : "") + ": ";
  GuardedBuffer<uint8_t> work(spec.work_bytes, GuardOptions{.alignment = work_alignment});
  // Guards are checked after each transform, so an overrun is reported under the transform that
  // caused it.
  auto expect_close = [&](const std::string& what, const auto& got, const auto& want) {
    expect_within_bound<double>(name + what, got, want, count, chirp_bound_factor);
    EXPECT_TRUE(work.guards_intact()) << name << what;
  };
  for (const int dir : {1, -1}) {
    // The direction argument and the exponent's sign are opposite: direction 1 is the forward
    // transform with sign -1.
    const auto want = complex_reference(x, dir > 0 ? -1 : 1);
    std::vector<std::complex<double>> got(count);
    ASSERT_EQ(calls.complex(&spec, reinterpret_cast<const double*>(x.data()),
                            reinterpret_cast<double*>(got.data()), n, dir, work.data()),
              0);
    expect_close(dir > 0 ? "complex forward" : "complex inverse", got, want);
    if (dir > 0) {
      got = x;
      auto data = reinterpret_cast<double*>(got.data());
      ASSERT_EQ(calls.complex(&spec, data, data, n, dir, work.data()), 0);
      expect_close("complex forward in place", got, want);
    }
    std::vector<double> re(count), im(count), out_re(count), out_im(count);
    for (std::size_t k = 0; k < count; ++k) re[k] = x[k].real(), im[k] = x[k].imag();
    ASSERT_EQ(calls.split(&spec, re.data(), im.data(), out_re.data(), out_im.data(), dir, work.data()), 0);
    // The split result is interleaved again so that the complex reference serves both forms.
    for (std::size_t k = 0; k < count; ++k) got[k] = {out_re[k], out_im[k]};
    expect_close(dir > 0 ? "split forward" : "split inverse", got, want);
  }
  // Real: forward into Perm, inverse from the exact Perm spectrum.
  const auto perm = count <= naive_limit
                        ? naive_real_forward(r, PackedFormat::perm)
                        : pack_spectrum(fftwl_real_forward(r.data(), dense_layout({count})), count, PackedFormat::perm);
  std::vector<double> spectrum(count);
  ASSERT_EQ(calls.real_forward(&spec, r.data(), spectrum.data(), work.data()), 0);
  expect_close("real forward to Perm", spectrum, perm);
  std::vector<double> in_place(r.begin(), r.end());
  ASSERT_EQ(calls.real_forward(&spec, in_place.data(), in_place.data(), work.data()), 0);
  expect_close("real forward to Perm in place", in_place, perm);
  // The inverse is given the spectrum rounded to double, and its reference is computed from the
  // same rounded values. Otherwise the input's rounding would be charged to the transform.
  const std::vector<double> rounded_perm(perm.begin(), perm.end());
  std::vector<long double> back_want;
  if (count <= naive_limit) {
    back_want = naive_real_backward(rounded_perm, count, PackedFormat::perm);
  } else {
    const std::vector<long double> wide(rounded_perm.begin(), rounded_perm.end());
    const auto half = unpack_spectrum(wide, count, PackedFormat::perm);
    // The backward reference takes only the non-redundant half of the spectrum, count / 2 + 1
    // bins: 2049 for 4097 points.
    back_want = fftwl_real_backward(half.data(), dense_layout({count / 2 + 1}), {count});
  }
  std::vector<double> back(count);
  ASSERT_EQ(calls.real_inverse(&spec, rounded_perm.data(), back.data(), work.data()), 0);
  expect_close("real inverse from Perm", back, back_want);
  back = rounded_perm;
  ASSERT_EQ(calls.real_inverse(&spec, back.data(), back.data(), work.data()), 0);
  expect_close("real inverse from Perm in place", back, back_want);
}

}  // namespace nxr::test::primitives64
