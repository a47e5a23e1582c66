/*
 * Checks the double FFT of the selected build against reference transforms computed in long
 * double. The two check functions draw one random input, compute an unscaled reference for each
 * direction, and then go through the flags, storages or layouts, and in-place or out-of-place
 * calls, scaling the reference to suit. Library functions are found by name in the build chosen by
 * the tag, and each spec is created, used and freed within one pass of the loops. Short lengths
 * use the naive DFT as reference, longer ones FFTW.
 */
#include "fft64_support.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace nxr::test::primitives64 {

// The tag is settled on the first call and kept for the whole run: the forced build if there is
// one, otherwise avx2. The returned view stays valid because the string behind it is static.
std::string_view build_tag() {
  static const std::string tag = [] {
    const auto forced = forced_build();
    return forced ? std::string(forced->tag) : std::string("avx2");
  }();
  return tag;
}

// False for a tag that matches no build as well as for a build that cannot run here.
bool runnable() {
  const auto build = find_build(build_tag());
  return build && can_run(*build);
}

// The expected spec sizes depend on this: with it the largest complex kernel order is 5, without
// it 6.
bool sse_routing() {
  const std::string_view tag = build_tag();
  return tag == "def" || tag == "sv" || tag == "sv3";
}

// A missing name adds a test failure but does not stop the test; the null pointer still goes back
// to the caller.
void* lookup(std::string_view name) {
  void* symbol = find_build_symbol("dft", build_tag(), name);
  if (symbol == nullptr) ADD_FAILURE() << "no symbol " << build_symbol_name("dft", build_tag(), name);
  return symbol;
}

// Flag 4 splits the factor evenly over both directions, flag 1 puts it all on the forward one,
// flag 2 on the inverse, and any other flag scales nothing. For N = 4, flag 4 gives 0.5 both ways,
// while flag 1 gives 0.25 forward and 1 inverse.
long double scale_of(int flag, bool forward, std::size_t n) {
  if (flag == 4) return 1.0L / std::sqrt(static_cast<long double>(n));
  if ((flag == 1 && forward) || (flag == 2 && !forward)) return 1.0L / n;
  return 1.0L;
}

namespace {

using Complex = std::complex<double>;
// The limit is inclusive: order 11 still runs the naive DFT, order 12 is the first to use FFTW.
constexpr std::size_t naive_limit = 2048;

std::vector<LongComplex> complex_reference(const std::vector<Complex>& input, int sign,
                                           long double scale) {
  if (input.size() <= naive_limit) return naive_dft(input, sign, scale);
  return fftwl_dft(input, {input.size()}, sign, scale);
}

// FFTW returns the half spectrum of N/2 + 1 values, which is then repacked; the naive path
// produces the packed format directly.
std::vector<long double> real_forward_reference(const std::vector<double>& input,
                                                PackedFormat format, long double scale) {
  if (input.size() <= naive_limit) return naive_real_forward(input, format, scale);
  const auto half = fftwl_real_forward(input.data(), dense_layout({input.size()}), scale);
  return pack_spectrum(half, input.size(), format);
}

// Reverses the packing before the FFTW call, as that takes the N/2 + 1 complex values of the half
// spectrum.
std::vector<long double> real_backward_reference(const std::vector<double>& packed, std::size_t n,
                                                 PackedFormat format, long double scale) {
  if (n <= naive_limit) return naive_real_backward(packed, n, format, scale);
  const std::vector<long double> wide(packed.begin(), packed.end());
  const auto half = unpack_spectrum(wide, n, format);
  return fftwl_real_backward(half.data(), dense_layout({n / 2 + 1}), {n}, scale);
}

std::string case_name(std::string_view what, int order, int flag, bool in_place) {
  return "FFT " + std::string(what) + " 64f order " + std::to_string(order) + " flag " +
         std::to_string(flag) + (in_place ? " in place" : " out of place") + " build " +
         std::string(build_tag());
}

// A caller work buffer of exactly the reported size, used from one byte
// past a 64-byte boundary; empty when the transform object needs none.
std::vector<uint8_t> work_for(const void* spec, const char* query) {
  // Starting from -1 means that a query which fails without writing yields an empty buffer, not
  // one of arbitrary size.
  int32_t bytes = -1;
  EXPECT_EQ(call<buf_size_fn>(query)(spec, &bytes), 0);
  return std::vector<uint8_t>(bytes > 0 ? bytes + 64 : 0);
}

// With an address 16 past a boundary the offset is 48 + 1 = 49. It never exceeds 64, so the
// reported bytes fit in the 64 extra that work_for adds. An empty buffer becomes a null work
// pointer.
uint8_t* misaligned(std::vector<uint8_t>& work) {
  if (work.empty()) return nullptr;
  auto address = reinterpret_cast<uintptr_t>(work.data());
  return work.data() + (64 - address % 64) % 64 + 1;
}

}  // namespace

// One input and one oracle call serve both directions, every flag and both
// storages: the naive oracle at orders 10 and 11 was most of the time.
void check_complex(int order, const std::vector<int>& flags) {
  const std::size_t n = std::size_t{1} << order;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<double>(n);
  std::vector<LongComplex> unscaled[2];
  unscaled[0] = complex_reference(input, -1, 1.0L);
  // The inverse reference is derived from the forward one, which saves a second oracle run.
  unscaled[1] = other_direction(unscaled[0]);
  for (const int flag : flags) {
    std::vector<LongComplex> storage[2];
    // The storage vectors are declared in the same scope as these pointers, so a scaled copy held
    // there outlives every comparison for this flag.
    const std::vector<LongComplex>* wants[2] = {
        &scaled_view(unscaled[0], scale_of(flag, true, n), storage[0]),
        &scaled_view(unscaled[1], scale_of(flag, false, n), storage[1])};
    for (const bool split : {false, true}) {
      void* spec = nullptr;
      ASSERT_EQ(call<init_alloc_fn>(split ? "kvqsFFTInitAlloc_C_64f" : "kvqsFFTInitAlloc_C_64fc")(
                    &spec, order, flag, 0),
                0);
      // Room for the misaligned start: the transform only uses the reported
      // bytes from the next boundary on.
      auto work = work_for(spec, split ? "kvqsFFTGetBufSize_C_64f" : "kvqsFFTGetBufSize_C_64fc");
      for (const bool forward : {true, false}) {
        const auto& want = *wants[forward ? 0 : 1];
        for (const bool in_place : {false, true}) {
          std::vector<Complex> got(n);
          if (!split) {
            auto data = reinterpret_cast<double*>(got.data());
            if (in_place) {
              got = input;
              auto transform = call<in_place_fn>(forward ? "kvqsFFTFwd_CToC_64fc_I" : "kvqsFFTInv_CToC_64fc_I");
              // In-place calls pass no work buffer and out-of-place calls pass the misaligned one,
              // so both ways of supplying work memory are exercised.
              ASSERT_EQ(transform(data, spec, nullptr), 0);
            } else {
              auto transform = call<transform_fn>(forward ? "kvqsFFTFwd_CToC_64fc" : "kvqsFFTInv_CToC_64fc");
              ASSERT_EQ(transform(reinterpret_cast<const double*>(input.data()), data, spec, misaligned(work)), 0);
            }
          } else {
            std::vector<double> re(n), im(n), out_re(n), out_im(n);
            for (std::size_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
            if (in_place) {
              auto transform = call<split_in_place_fn>(forward ? "kvqsFFTFwd_CToC_64f_I" : "kvqsFFTInv_CToC_64f_I");
              ASSERT_EQ(transform(re.data(), im.data(), spec, nullptr), 0);
              out_re = re;
              out_im = im;
            } else {
              auto transform = call<split_fn>(forward ? "kvqsFFTFwd_CToC_64f" : "kvqsFFTInv_CToC_64f");
              ASSERT_EQ(transform(re.data(), im.data(), out_re.data(), out_im.data(), spec, misaligned(work)), 0);
            }
            // Split results are joined again so that both storages go through the same comparison.
            for (std::size_t i = 0; i < n; ++i) got[i] = {out_re[i], out_im[i]};
          }
          const std::string what = std::string(split ? "split " : "") + (forward ? "forward" : "inverse");
          expect_within_bound<double>(case_name(what, order, flag, in_place), got, want, n);
        }
      }
      // The free function has to match the kind of spec: the split and interleaved ones refuse
      // each other's.
      ASSERT_EQ(call<free_fn>(split ? "kvqsFFTFree_C_64f" : "kvqsFFTFree_C_64fc")(spec), 0);
    }
  }
}

// The forward oracle once, as CCS, every layout a repacking of it; every
// inverse starts from that spectrum rounded to double (whatever the flag),
// so one backward oracle call serves every layout and flag.
void check_real(int order, const std::vector<int>& flags) {
  const std::size_t n = std::size_t{1} << order;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.reals<double>(n);
  const auto forward_ccs = real_forward_reference(input, PackedFormat::ccs, 1.0L);
  // The inverse reference below starts from these rounded values, the same ones the library
  // receives, so rounding the spectrum to double does not count as transform error.
  const std::vector<double> spectrum_ccs(forward_ccs.begin(), forward_ccs.end());
  const auto backward = real_backward_reference(spectrum_ccs, n, PackedFormat::ccs, 1.0L);
  const std::vector<LongComplex> half = unpack_spectrum(forward_ccs, n, PackedFormat::ccs);
  struct names {
    PackedFormat format;
    const char* forward;
    const char* inverse;
  };
  const names layouts[] = {{PackedFormat::perm, "kvqsFFTFwd_RToPerm_64f", "kvqsFFTInv_PermToR_64f"},
                           {PackedFormat::pack, "kvqsFFTFwd_RToPack_64f", "kvqsFFTInv_PackToR_64f"},
                           {PackedFormat::ccs, "kvqsFFTFwd_RToCCS_64f", "kvqsFFTInv_CCSToR_64f"}};
  for (const int flag : flags) {
    void* spec = nullptr;
    ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, order, flag, 0), 0);
    auto work = work_for(spec, "kvqsFFTGetBufSize_R_64f");
    std::vector<long double> back_storage;
    // The inverse result is the same real signal whatever layout it came from, so one scaled
    // reference serves all three.
    const auto& want_back = scaled_view(backward, scale_of(flag, false, n), back_storage);
    for (const auto& layout : layouts) {
      const std::size_t packed = packed_real_count(layout.format, n);
      const auto unscaled_packed = pack_spectrum(half, n, layout.format);
      std::vector<long double> want_storage;
      const auto& want = scaled_view(unscaled_packed, scale_of(flag, true, n), want_storage);
      // The CCS slots that must be ignored carry garbage: the imaginary
      // parts of X[0] and, for an even length, X[n/2] (one point has only
      // X[0]).
      std::vector<double> spectrum(unscaled_packed.begin(), unscaled_packed.end());
      if (layout.format == PackedFormat::ccs) {
        // Only the library's input is altered; the expected values were built from the unmodified
        // spectrum. For N = 4 the CCS form has six elements and the garbage goes to 1 and 5; for N
        // = 1 only to element 1.
        spectrum[1] = 123.0;
        if (n % 2 == 0) spectrum[n + 1] = -77.0;
      }
      for (const bool in_place : {false, true}) {
        std::vector<double> got(packed, 0.0);
        // An in-place inverse needs room for the packed input, which in CCS is longer than the N
        // output values.
        std::vector<double> back(in_place ? packed : n);
        if (in_place) {
          // Fills the first N elements; the extra ones that CCS needs stay zero until the
          // transform writes them.
          std::copy(input.begin(), input.end(), got.begin());
          ASSERT_EQ(call<in_place_fn>(std::string(layout.forward) + "_I")(got.data(), spec, nullptr), 0);
          back = spectrum;
          ASSERT_EQ(call<in_place_fn>(std::string(layout.inverse) + "_I")(back.data(), spec, nullptr), 0);
        } else {
          ASSERT_EQ(call<transform_fn>(layout.forward)(input.data(), got.data(), spec, misaligned(work)), 0);
          ASSERT_EQ(call<transform_fn>(layout.inverse)(spectrum.data(), back.data(), spec, misaligned(work)), 0);
        }
        expect_within_bound<double>(case_name(layout.forward, order, flag, in_place), got, want, n);
        // Drops the elements past N that only the packed input occupied, leaving the real signal
        // to compare.
        back.resize(n);
        expect_within_bound<double>(case_name(layout.inverse, order, flag, in_place), back, want_back, n);
      }
    }
    ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), 0);
  }
}

void check_complex(int order, int flag) { check_complex(order, std::vector<int>{flag}); }
void check_real(int order, int flag) { check_real(order, std::vector<int>{flag}); }

}  // namespace nxr::test::primitives64
