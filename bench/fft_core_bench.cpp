// The in-cache radix-4 cores of the avx2 build against FFTW 3 (FFTW_MEASURE,
// one thread), forward, out of place, orders 6 to 18 (single) and 6 to 17
// (double), and real forward transforms of orders 7 to 19 (single) and 7 to
// 18 (double): the half-length Norm core followed by the real recombination,
// as the real spec entry points run them, against FFTW's r2c. Our side runs the Norm core as the FFT entry point would: the
// spec's tables built once, the destination 64-byte aligned (so it is the
// working area and no copy is made). The split core is timed against the
// same FFTW interleaved transform: the work is the same transform of the
// same points.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dft/fft/untagged/fixed_sine_tables.h"

extern "C" {
void nxr_dft_avx2_kvqs_cRadix4FwdNorm_32fc(const float*, float*, std::int64_t, const float*,
                                           const std::int32_t*, float*);
void nxr_dft_avx2_kvqs_cRadix4FwdNorm_64fc(const double*, double*, std::int64_t, const double*,
                                           const std::int32_t*, double*);
void nxr_dft_avx2_kvqs_crRadix4FwdNorm_32f(const float*, const float*, float*, float*,
                                           std::int32_t, const float*, const std::int32_t*, float*);
void nxr_dft_avx2_kvqs_crRadix4FwdNorm_64f(const double*, const double*, double*, double*,
                                           std::int32_t, const double*, const std::int32_t*,
                                           double*);
void* nxr_dft_avx2_kvqs_initTabTwdBase_32f(int, void*);
void* nxr_dft_avx2_kvqs_initTabTwdBase_64f(int, void*);
void* nxr_dft_avx2_kvqs_initTabTwd_L1_32f(int, const float*, int, void*);
void* nxr_dft_avx2_kvqs_initTabTwd_L1_64f(int, const double*, int, void*);
void* nxr_dft_avx2_kvqs_initTabTwdRealRec_32f(int, const float*, int, void*);
void* nxr_dft_avx2_kvqs_initTabTwdRealRec_64f(int, const double*, int, void*);
void nxr_dft_avx2_kvqs_cRealRecombine_32f(float*, int, const float*);
void nxr_dft_avx2_kvqs_cRealRecombine_64f(double*, int, const double*);
}

namespace {

using nxr::bench::FftwArray;
using nxr::bench::FftwComplex;

template <class T>
struct Entries;
template <>
struct Entries<float> {
  static constexpr auto interleaved = nxr_dft_avx2_kvqs_cRadix4FwdNorm_32fc;
  static constexpr auto split = nxr_dft_avx2_kvqs_crRadix4FwdNorm_32f;
  static constexpr auto base = nxr_dft_avx2_kvqs_initTabTwdBase_32f;
  static constexpr auto core = nxr_dft_avx2_kvqs_initTabTwd_L1_32f;
  static constexpr auto real_table = nxr_dft_avx2_kvqs_initTabTwdRealRec_32f;
  static constexpr auto recombine = nxr_dft_avx2_kvqs_cRealRecombine_32f;
  static const float* fixed() { return nxr_dft_fft_fix_twiddle_table_32f; }
};
template <>
struct Entries<double> {
  static constexpr auto interleaved = nxr_dft_avx2_kvqs_cRadix4FwdNorm_64fc;
  static constexpr auto split = nxr_dft_avx2_kvqs_crRadix4FwdNorm_64f;
  static constexpr auto base = nxr_dft_avx2_kvqs_initTabTwdBase_64f;
  static constexpr auto core = nxr_dft_avx2_kvqs_initTabTwd_L1_64f;
  static constexpr auto real_table = nxr_dft_avx2_kvqs_initTabTwdRealRec_64f;
  static constexpr auto recombine = nxr_dft_avx2_kvqs_cRealRecombine_64f;
  static const double* fixed() { return nxr_dft_fft_fix_twiddle_table_64f; }
};

// The tables a spec of this order carries: bit-reversal index table and
// core twiddle table (base sine table only while building); a real spec
// of order `order` + 1 also carries the recombination table, and its base
// table is that of the real order.
template <class T>
struct Tables {
  std::vector<std::int32_t> bitrev;
  FftwArray<T, T> twiddles;
  FftwArray<T, T> recombination;
  explicit Tables(int order, bool real = false)
      : twiddles(std::size_t{2} << order), recombination(real ? (std::size_t{4} << order) + 64 : 1) {
    const std::int64_t quarter = std::int64_t{1} << (order - 2);
    bitrev.assign(quarter + 1, 0);
    for (std::int64_t k = 0; k < quarter; ++k) {
      std::int64_t reversed = 0;
      for (int b = 0; b < order - 2; ++b) reversed |= ((k >> b) & 1) << (order - 3 - b);
      bitrev[k] = static_cast<std::int32_t>(2 * reversed);
    }
    const int table_order = real ? order + 1 : order;
    const T* base = Entries<T>::fixed();
    int base_order = 10;
    std::unique_ptr<FftwArray<T, T>> built;
    if (table_order > 10) {
      built = std::make_unique<FftwArray<T, T>>((std::size_t{1} << (table_order - 2)) + 64);
      Entries<T>::base(table_order, built->data());
      base = built->data();
      base_order = table_order;
    }
    Entries<T>::core(order, base, base_order, twiddles.data());
    if (real) Entries<T>::real_table(table_order, base, base_order, recombination.data());
  }
};

template <class T>
class InterleavedCore {
 public:
  explicit InterleavedCore(int order)
      : count_(std::size_t{1} << order), tables_(order), rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD),
        output_(count_), work_(count_) {}
  void ours() {
    Entries<T>::interleaved(reinterpret_cast<const T*>(rival_.input()), reinterpret_cast<T*>(output_.data()),
                            static_cast<std::int64_t>(count_), tables_.twiddles.data(), tables_.bitrev.data(),
                            reinterpret_cast<T*>(work_.data()));
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  std::size_t count_;
  Tables<T> tables_;
  FftwComplex<T> rival_;
  FftwArray<std::complex<T>, T> output_, work_;
};

template <class T>
class SplitCore {
 public:
  explicit SplitCore(int order)
      : count_(std::size_t{1} << order), tables_(order), rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD),
        re_(count_), im_(count_), out_re_(count_), out_im_(count_), work_(2 * count_) {
    for (std::size_t i = 0; i < count_; ++i) {
      re_.data()[i] = rival_.input()[i].real();
      im_.data()[i] = rival_.input()[i].imag();
    }
  }
  void ours() {
    Entries<T>::split(re_.data(), im_.data(), out_re_.data(), out_im_.data(), static_cast<std::int32_t>(count_),
                      tables_.twiddles.data(), tables_.bitrev.data(), work_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  std::size_t count_;
  Tables<T> tables_;
  FftwComplex<T> rival_;
  FftwArray<T, T> re_, im_, out_re_, out_im_, work_;
};

// Real forward transform of 2^order points: the reals taken as 2^(order-1)
// complex values through the core, then the recombination into Perm order.
template <class T>
class RealCore {
 public:
  explicit RealCore(int order)
      : count_(std::size_t{1} << order), tables_(order - 1, true),
        rival_({static_cast<int>(count_)}, 1, true), output_(count_), work_(count_) {}
  void ours() {
    T* out = output_.data();
    Entries<T>::interleaved(rival_.reals(), out, static_cast<std::int64_t>(count_ / 2),
                            tables_.twiddles.data(), tables_.bitrev.data(), work_.data());
    const T a = out[0], b = out[1];
    out[0] = a + b;
    out[1] = a - b;
    Entries<T>::recombine(out, static_cast<int>(count_ / 2), tables_.recombination.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)) / 2; }

 private:
  std::size_t count_;
  Tables<T> tables_;
  nxr::bench::FftwReal<T> rival_;
  FftwArray<T, T> output_, work_;
};

std::string label(const char* kind, const char* precision, int order) {
  return std::string(kind) + " " + precision + " n=2^" + (order < 10 ? "0" : "") + std::to_string(order);
}

}  // namespace

int main(int argc, char** argv) {
  for (int order = 6; order <= 18; ++order)
    nxr::bench::register_pair<InterleavedCore<float>>(label("c2c", "single", order), order);
  for (int order = 6; order <= 17; ++order)
    nxr::bench::register_pair<InterleavedCore<double>>(label("c2c", "double", order), order);
  for (int order = 6; order <= 18; ++order)
    nxr::bench::register_pair<SplitCore<float>>(label("split", "single", order), order);
  for (int order = 6; order <= 17; ++order)
    nxr::bench::register_pair<SplitCore<double>>(label("split", "double", order), order);
  for (int order = 7; order <= 19; ++order)
    nxr::bench::register_pair<RealCore<float>>(label("r2c", "single", order), order);
  for (int order = 7; order <= 18; ++order)
    nxr::bench::register_pair<RealCore<double>>(label("r2c", "double", order), order);
  return nxr::bench::run(argc, argv);
}
