#include "fft_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <span>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"
#include "primitive_calls.h"
#include "reference.h"

namespace nxr::test::primitives {
namespace {

// Scale of a direction under a flag, as the oracle applies it.
long double scale_of(int flag, bool forward, std::size_t n) {
  if (flag == 4) return 1.0L / std::sqrt(static_cast<long double>(n));
  if ((flag == 1 && forward) || (flag == 2 && !forward)) return 1.0L / n;
  return 1.0L;
}

std::string name(const char* what, int order, int flag, bool in_place) {
  return std::string("FFT ") + what + " 32f order " + std::to_string(order) + " flag " +
         std::to_string(flag) + (in_place ? " in place" : " out of place") + " build " +
         std::string(build_tag());
}

// A caller work buffer deliberately off a 64-byte boundary, of exactly the
// size the transform spec reports.
std::vector<uint8_t> work_for(const void* spec, const char* buf_size_name) {
  int32_t bytes = 0;
  EXPECT_EQ(call<buf_size_fn>(buf_size_name)(spec, &bytes), 0);
  return std::vector<uint8_t>(bytes + 1);
}

}  // namespace

namespace {

// The oracle's answer under a scale, rounded to double: the float results'
// measure runs in double (kit/error_measure.h). Written into `out`, whose
// storage every flag reuses.
template <class Wide, class Narrow>
void narrow_scaled(const std::vector<Wide>& values, long double scale, std::vector<Narrow>& out) {
  out.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = Narrow(values[i] * scale);
}

template <class Value>
std::span<const Value> first(const std::vector<Value>& values, std::size_t count) {
  return std::span<const Value>(values.data(), count);
}

}  // namespace

// One input and one oracle call serve both directions, every flag and
// storage: above the naive limit the oracle is a long-double FFT, by far the
// costliest step of the large orders. The result buffers are made once per
// order and cleared before each case as fresh ones would be: at the large
// orders, faulting in new pages cost as much as the transforms.
void check_fft_complex(int order, const std::vector<int>& flags) {
  const std::size_t n = std::size_t{1} << order;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<float>(n);
  std::vector<LongComplex> unscaled[2];
  unscaled[0] = complex_reference(input, -1, 1.0L);
  unscaled[1] = other_direction(unscaled[0]);
  std::vector<std::complex<double>> wants[2];
  std::vector<std::complex<float>> got(n);
  std::vector<float> re(n), im(n), out_re(n), out_im(n);
  for (const int flag : flags) {
    narrow_scaled(unscaled[0], scale_of(flag, true, n), wants[0]);
    narrow_scaled(unscaled[1], scale_of(flag, false, n), wants[1]);
    for (const bool split : {false, true}) {
      void* spec = nullptr;
      ASSERT_EQ(call<init_alloc_fn>(split ? "kvqsFFTInitAlloc_C_32f" : "kvqsFFTInitAlloc_C_32fc")(&spec, order, flag, 0), 0);
      auto work = work_for(spec, split ? "kvqsFFTGetBufSize_C_32f" : "kvqsFFTGetBufSize_C_32fc");
      uint8_t* work_pointer = work.size() > 1 ? work.data() + 1 : nullptr;
      for (const bool forward : {true, false}) {
        const auto& want = wants[forward ? 0 : 1];
        for (const bool in_place : {false, true}) {
          if (!split) {
            auto transform = call<transform_fn>(forward ? "kvqsFFTFwd_CToC_32fc" : "kvqsFFTInv_CToC_32fc");
            if (in_place)
              std::copy(input.begin(), input.end(), got.begin());
            else
              std::fill(got.begin(), got.end(), std::complex<float>());
            const float* source = reinterpret_cast<const float*>(in_place ? got.data() : input.data());
            ASSERT_EQ(transform(source, reinterpret_cast<float*>(got.data()), spec, work_pointer), 0);
          } else {
            for (std::size_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
            std::fill(out_re.begin(), out_re.end(), 0.0f);
            std::fill(out_im.begin(), out_im.end(), 0.0f);
            auto transform = call<split_fn>(forward ? "kvqsFFTFwd_CToC_32f" : "kvqsFFTInv_CToC_32f");
            float* dst_re = in_place ? re.data() : out_re.data();
            float* dst_im = in_place ? im.data() : out_im.data();
            ASSERT_EQ(transform(re.data(), im.data(), dst_re, dst_im, spec, in_place ? nullptr : work_pointer), 0);
            for (std::size_t i = 0; i < n; ++i) got[i] = {dst_re[i], dst_im[i]};
          }
          expect_within_bound<float>(name(split ? (forward ? "split forward" : "split inverse")
                                                : (forward ? "forward" : "inverse"),
                                          order, flag, in_place),
                                     got, want, n);
        }
      }
      ASSERT_EQ(call<free_fn>(split ? "kvqsFFTFree_C_32f" : "kvqsFFTFree_C_32fc")(spec), 0);
    }
  }
}

void check_fft_real(int order, const std::vector<int>& flags) {
  const std::size_t n = std::size_t{1} << order;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.reals<float>(n);
  // The forward oracle once, as CCS; every layout is a repacking of it. The
  // inverses all start from that spectrum rounded to float, so one backward
  // oracle call serves every layout and flag.
  const auto forward_ccs = real_forward_reference(input, PackedFormat::ccs, 1.0L);
  const std::vector<float> spectrum_ccs(forward_ccs.begin(), forward_ccs.end());
  const auto backward = real_backward_reference(spectrum_ccs, n, PackedFormat::ccs, 1.0L);
  const std::vector<LongComplex> half = unpack_spectrum(forward_ccs, n, PackedFormat::ccs);
  struct layout_names { PackedFormat format; const char* forward; const char* inverse; };
  const layout_names layouts[] = {{PackedFormat::perm, "kvqsFFTFwd_RToPerm_32f", "kvqsFFTInv_PermToR_32f"},
                                  {PackedFormat::pack, "kvqsFFTFwd_RToPack_32f", "kvqsFFTInv_PackToR_32f"},
                                  {PackedFormat::ccs, "kvqsFFTFwd_RToCCS_32f", "kvqsFFTInv_CCSToR_32f"}};
  // Per layout, made once: its packed spectrum (the oracle's, and rounded to
  // float with garbage in the CCS slots that must be ignored) and result
  // buffers of exactly the sizes the transforms write.
  struct layout_buffers {
    std::vector<long double> unscaled;
    std::vector<float> spectrum, forward_result, inverse_in_place;
  };
  layout_buffers buffers[3];
  for (int l = 0; l < 3; ++l) {
    const std::size_t packed = packed_count(layouts[l].format, n);
    auto& b = buffers[l];
    b.unscaled = pack_spectrum(half, n, layouts[l].format);
    b.spectrum.assign(b.unscaled.begin(), b.unscaled.end());
    if (layouts[l].format == PackedFormat::ccs) {
      b.spectrum[1] = 123.0f;
      b.spectrum[n + 1 < packed ? n + 1 : 1] = -77.0f;
    }
    b.forward_result.resize(packed);
    b.inverse_in_place.resize(packed);
  }
  std::vector<float> inverse_out(n);
  std::vector<double> want, want_back;
  for (const int flag : flags) {
    void* spec = nullptr;
    ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_32f")(&spec, order, flag, 0), 0);
    auto work = work_for(spec, "kvqsFFTGetBufSize_R_32f");
    uint8_t* work_pointer = work.size() > 1 ? work.data() + 1 : nullptr;
    narrow_scaled(backward, scale_of(flag, false, n), want_back);
    for (int l = 0; l < 3; ++l) {
      const auto& layout = layouts[l];
      auto& b = buffers[l];
      narrow_scaled(b.unscaled, scale_of(flag, true, n), want);
      for (const bool in_place : {false, true}) {
        std::vector<float>& got = b.forward_result;
        std::fill(got.begin(), got.end(), 0.0f);
        if (in_place) std::copy(input.begin(), input.end(), got.begin());
        ASSERT_EQ(call<transform_fn>(layout.forward)(in_place ? got.data() : input.data(), got.data(), spec, work_pointer), 0);
        expect_within_bound<float>(name(layout.forward, order, flag, in_place), got, want, n);
        std::vector<float>& back = in_place ? b.inverse_in_place : inverse_out;
        if (in_place)
          std::copy(b.spectrum.begin(), b.spectrum.end(), back.begin());
        else
          std::fill(back.begin(), back.end(), 0.0f);
        ASSERT_EQ(call<transform_fn>(layout.inverse)(in_place ? back.data() : b.spectrum.data(), back.data(), spec, work_pointer), 0);
        expect_within_bound<float>(name(layout.inverse, order, flag, in_place), first(back, n), want_back, n);
      }
    }
    ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_32f")(spec), 0);
  }
}

}  // namespace nxr::test::primitives
