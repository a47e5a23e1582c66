// The primitive layer's double-precision transforms against FFTW 3
// (FFTW_MEASURE, one thread): the power-of-two FFT spec (complex
// interleaved forward and real forward into Perm, out of place, orders 4
// to 22) in the avx2 and avx512 builds, and the chirp convolution DFT
// (complex forward) for prime lengths and its inner transform in the avx2
// build. Our side runs
// through the exported entry points as a caller would: an allocated spec
// and a reused work buffer of the size it reports.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dft/primitives/primitives.h"

#define NXR_BENCH_DECLARE(tag)                                                                      \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_C_64fc(void**, int, int, int);                               \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_R_64f(void**, int, int, int);                                \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_C_64fc(const void*, std::int32_t*);                         \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_R_64f(const void*, std::int32_t*);                          \
  int nxr_dft_##tag##_kvqsFFTFwd_CToC_64fc(const double*, double*, const void*, std::uint8_t*);     \
  int nxr_dft_##tag##_kvqsFFTFwd_RToPerm_64f(const double*, double*, const void*, std::uint8_t*);   \
  int nxr_dft_##tag##_kvqsFFTFree_C_64fc(void*);                                                    \
  int nxr_dft_##tag##_kvqsFFTFree_R_64f(void*);
extern "C" {
NXR_BENCH_DECLARE(avx2)
NXR_BENCH_DECLARE(avx512)
int nxr_dft_avx2_ownsInitAllocDftConv_64f(void*, std::int32_t, const double*, std::int32_t);
int nxr_dft_avx2_ownscDft_Conv_64fc(const void*, const double*, double*, std::int32_t, int,
                                    std::uint8_t*);
int nxr_dft_avx2_kvqsDFTFree_C_64fc(void*);
int nxr_dft_avx2_kvqsDFTInitAlloc_C_64fc(void**, std::int32_t, int, int);
int nxr_dft_avx2_kvqsDFTGetBufSize_C_64fc(const void*, std::int32_t*);
int nxr_dft_avx2_kvqsDFTFwd_CToC_64fc(const double*, double*, const void*, std::uint8_t*);
void nxr_dft_avx2_kvqsFree(void*);
}

namespace {

using nxr::bench::FftwArray;
using nxr::bench::FftwComplex;
using nxr::bench::FftwReal;

struct Entries {
  int (*init_complex)(void**, int, int, int);
  int (*init_real)(void**, int, int, int);
  int (*buffer_complex)(const void*, std::int32_t*);
  int (*buffer_real)(const void*, std::int32_t*);
  int (*forward_complex)(const double*, double*, const void*, std::uint8_t*);
  int (*forward_real)(const double*, double*, const void*, std::uint8_t*);
  int (*free_complex)(void*);
  int (*free_real)(void*);
};
#define NXR_BENCH_ENTRIES(tag)                                                                 \
  Entries {                                                                                    \
    nxr_dft_##tag##_kvqsFFTInitAlloc_C_64fc, nxr_dft_##tag##_kvqsFFTInitAlloc_R_64f,           \
        nxr_dft_##tag##_kvqsFFTGetBufSize_C_64fc, nxr_dft_##tag##_kvqsFFTGetBufSize_R_64f,     \
        nxr_dft_##tag##_kvqsFFTFwd_CToC_64fc, nxr_dft_##tag##_kvqsFFTFwd_RToPerm_64f,          \
        nxr_dft_##tag##_kvqsFFTFree_C_64fc, nxr_dft_##tag##_kvqsFFTFree_R_64f                  \
  }
const Entries avx2_entries = NXR_BENCH_ENTRIES(avx2);
const Entries avx512_entries = NXR_BENCH_ENTRIES(avx512);

class ComplexSpec {
 public:
  ComplexSpec(const Entries* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order),
        rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD), output_(count_) {
    if (entries_->init_complex(&spec_, order, 8, 0) != 0) throw std::runtime_error("spec");
    std::int32_t bytes = 0;
    entries_->buffer_complex(spec_, &bytes);
    work_.resize(static_cast<std::size_t>(bytes) + 1);
  }
  ~ComplexSpec() { entries_->free_complex(spec_); }
  void ours() {
    entries_->forward_complex(reinterpret_cast<const double*>(rival_.input()),
                              reinterpret_cast<double*>(output_.data()), spec_, work_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  const Entries* entries_;
  std::size_t count_;
  FftwComplex<double> rival_;
  FftwArray<std::complex<double>, double> output_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

class RealSpec {
 public:
  RealSpec(const Entries* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order),
        rival_({static_cast<int>(count_)}, 1, true), output_(count_) {
    if (entries_->init_real(&spec_, order, 8, 0) != 0) throw std::runtime_error("spec");
    std::int32_t bytes = 0;
    entries_->buffer_real(spec_, &bytes);
    work_.resize(static_cast<std::size_t>(bytes) + 1);
  }
  ~RealSpec() { entries_->free_real(spec_); }
  void ours() { entries_->forward_real(rival_.reals(), output_.data(), spec_, work_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)) / 2; }

 private:
  const Entries* entries_;
  std::size_t count_;
  FftwReal<double> rival_;
  FftwArray<double, double> output_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

// The chirp convolution of a prime length: a DFT spec record holding only
// the convolution state, as the any-length DFT would build it.
class ChirpPrime {
 public:
  explicit ChirpPrime(int n)
      : count_(static_cast<std::size_t>(n)), rival_({n}, 1, FFTW_FORWARD), output_(count_) {
    record_.length = n;
    if (nxr_dft_avx2_ownsInitAllocDftConv_64f(&record_, n, nullptr, n) != 0)
      throw std::runtime_error("chirp state");
    work_.resize(static_cast<std::size_t>(record_.work_bytes) + 64);
  }
  ~ChirpPrime() {
    nxr_dft_avx2_kvqsFree(record_.chirp_table);
    nxr_dft_avx2_kvqsFree(record_.chirp_filter);
    // The convolution's inner transform is an any-length spec.
    nxr_dft_avx2_kvqsDFTFree_C_64fc(record_.child);
  }
  void ours() {
    auto* work = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(work_.data()) + 63) & ~std::uintptr_t{63});
    nxr_dft_avx2_ownscDft_Conv_64fc(&record_, reinterpret_cast<const double*>(rival_.input()),
                                    reinterpret_cast<double*>(output_.data()),
                                    static_cast<std::int32_t>(count_), 1, work);
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  std::size_t count_;
  FftwComplex<double> rival_;
  FftwArray<std::complex<double>, double> output_;
  nxr::primitives::dft_spec<double> record_{};
  std::vector<std::uint8_t> work_;
};

// The inner transform the convolution calls twice, in place with a work
// buffer, against FFTW in place at the same length. The convolution's
// cost is nearly all in these two calls, so a prime's ratio follows from
// its inner length's: 32768 is what a prime above 4096 gets (10007: the
// smallest power of two above 2n - 1), 20250 = 2 3^4 5^3 what FFTW's own
// plan of 10007 convolves at.
class ChirpInner {
 public:
  explicit ChirpInner(int n)
      : count_(static_cast<std::size_t>(n)), rival_({n}, 1, FFTW_FORWARD, true), data_(2 * count_) {
    if (nxr_dft_avx2_kvqsDFTInitAlloc_C_64fc(&spec_, n, nxr::primitives::kvq_no_scaling, 0) != 0)
      throw std::runtime_error("inner spec");
    std::int32_t bytes = 0;
    nxr_dft_avx2_kvqsDFTGetBufSize_C_64fc(spec_, &bytes);
    work_.resize(static_cast<std::size_t>(bytes) + 64);
    nxr::bench::fill_data(data_.data(), 2 * count_);
  }
  ~ChirpInner() { nxr_dft_avx2_kvqsDFTFree_C_64fc(spec_); }
  void ours() {
    auto* work = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(work_.data()) + 63) & ~std::uintptr_t{63});
    nxr_dft_avx2_kvqsDFTFwd_CToC_64fc(data_.data(), data_.data(), spec_, work);
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  std::size_t count_;
  FftwComplex<double> rival_;
  FftwArray<double, double> data_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

std::string label(const char* kind, const char* build, int order) {
  return std::string(kind) + " " + build + " n=2^" + (order < 10 ? "0" : "") + std::to_string(order);
}

}  // namespace

int main(int argc, char** argv) {
  const bool has_avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
  for (int order = 4; order <= 22; ++order) {
    nxr::bench::register_pair<ComplexSpec>(label("z2z", "avx2", order), &avx2_entries, order);
    nxr::bench::register_pair<RealSpec>(label("d2perm", "avx2", order), &avx2_entries, order);
    if (has_avx512) {
      nxr::bench::register_pair<ComplexSpec>(label("z2z", "avx512", order), &avx512_entries, order);
      nxr::bench::register_pair<RealSpec>(label("d2perm", "avx512", order), &avx512_entries, order);
    }
  }
  for (const int prime : {97, 257, 1021, 4099, 10007, 65537, 262147, 1048573})
    nxr::bench::register_pair<ChirpPrime>("chirp avx2 n=" + std::to_string(prime), prime);
  for (const int length : {20250, 32768})
    nxr::bench::register_pair<ChirpInner>("chirp inner avx2 in place n=" + std::to_string(length), length);
  return nxr::bench::run(argc, argv);
}
