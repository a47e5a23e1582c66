#include "fft_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kit/error_measure.h"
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

template <class Value>
std::vector<Value> scaled(const std::vector<Value>& values, long double factor) {
  std::vector<Value> out(values);
  if (factor != 1.0L)
    for (auto& value : out) value *= factor;
  return out;
}

// The oracle's answer under a flag: the unscaled vector itself where the
// flag does not scale (a copy of a large order's spectrum costs about as
// much as the check), else a scaled copy kept in `storage`.
template <class Value>
const std::vector<Value>& scaled_view(const std::vector<Value>& values, long double factor,
                                      std::vector<Value>& storage) {
  if (factor == 1.0L) return values;
  storage = scaled(values, factor);
  return storage;
}

}  // namespace

// One input and one oracle call per direction serve every flag and storage:
// above the naive limit the oracle is a long-double FFT, by far the costliest
// step of the large orders.
void check_fft_complex(int order, const std::vector<int>& flags) {
  const std::size_t n = std::size_t{1} << order;
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<float>(n);
  const std::vector<LongComplex> unscaled[2] = {complex_reference(input, -1, 1.0L),
                                                complex_reference(input, 1, 1.0L)};
  for (const int flag : flags) {
    std::vector<LongComplex> storage[2];
    const std::vector<LongComplex>* wants[2] = {
        &scaled_view(unscaled[0], scale_of(flag, true, n), storage[0]),
        &scaled_view(unscaled[1], scale_of(flag, false, n), storage[1])};
    for (const bool split : {false, true}) {
      void* spec = nullptr;
      ASSERT_EQ(call<init_alloc_fn>(split ? "kvqsFFTInitAlloc_C_32f" : "kvqsFFTInitAlloc_C_32fc")(&spec, order, flag, 0), 0);
      auto work = work_for(spec, split ? "kvqsFFTGetBufSize_C_32f" : "kvqsFFTGetBufSize_C_32fc");
      uint8_t* work_pointer = work.size() > 1 ? work.data() + 1 : nullptr;
      for (const bool forward : {true, false}) {
        const auto& want = *wants[forward ? 0 : 1];
        for (const bool in_place : {false, true}) {
          std::vector<std::complex<float>> got(n);
          if (!split) {
            auto transform = call<transform_fn>(forward ? "kvqsFFTFwd_CToC_32fc" : "kvqsFFTInv_CToC_32fc");
            if (in_place) got = input;
            const float* source = reinterpret_cast<const float*>(in_place ? got.data() : input.data());
            ASSERT_EQ(transform(source, reinterpret_cast<float*>(got.data()), spec, work_pointer), 0);
          } else {
            std::vector<float> re(n), im(n), out_re(n), out_im(n);
            for (std::size_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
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
  for (const int flag : flags) {
    void* spec = nullptr;
    ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_32f")(&spec, order, flag, 0), 0);
    auto work = work_for(spec, "kvqsFFTGetBufSize_R_32f");
    uint8_t* work_pointer = work.size() > 1 ? work.data() + 1 : nullptr;
    std::vector<long double> back_storage;
    const auto& want_back = scaled_view(backward, scale_of(flag, false, n), back_storage);
    for (const auto& layout : layouts) {
      const std::size_t packed = packed_count(layout.format, n);
      const auto unscaled_packed = pack_spectrum(half, n, layout.format);
      std::vector<long double> want_storage;
      const auto& want = scaled_view(unscaled_packed, scale_of(flag, true, n), want_storage);
      // The same float spectrum in this layout; CCS slots that must be
      // ignored carry garbage.
      std::vector<float> spectrum(unscaled_packed.begin(), unscaled_packed.end());
      if (layout.format == PackedFormat::ccs) {
        spectrum[1] = 123.0f;
        spectrum[n + 1 < packed ? n + 1 : 1] = -77.0f;
      }
      for (const bool in_place : {false, true}) {
        std::vector<float> got(packed, 0.0f);
        if (in_place) std::copy(input.begin(), input.end(), got.begin());
        ASSERT_EQ(call<transform_fn>(layout.forward)(in_place ? got.data() : input.data(), got.data(), spec, work_pointer), 0);
        expect_within_bound<float>(name(layout.forward, order, flag, in_place), got, want, n);
        std::vector<float> back(in_place ? packed : n);
        if (in_place) back = spectrum;
        ASSERT_EQ(call<transform_fn>(layout.inverse)(in_place ? back.data() : spectrum.data(), back.data(), spec, work_pointer), 0);
        back.resize(n);
        expect_within_bound<float>(name(layout.inverse, order, flag, in_place), back, want_back, n);
      }
    }
    ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_32f")(spec), 0);
  }
}

}  // namespace nxr::test::primitives
