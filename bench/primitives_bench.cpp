// The primitive layer's power-of-two FFT spec, single precision, against
// FFTW 3 (FFTW_MEASURE, one thread): complex interleaved forward and real
// forward into Perm, out of place, orders 4 to 22, in the avx2 and avx512
// builds. Our side runs through the exported spec entry points exactly as
// a caller would: an allocated spec, a reused work buffer of the size the
// spec reports.
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_common.h"

#define NXR_BENCH_DECLARE(tag)                                                                     \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_C_32fc(void**, int, int, int);                              \
  int nxr_dft_##tag##_kvqsFFTInitAlloc_R_32f(void**, int, int, int);                               \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_C_32fc(const void*, std::int32_t*);                         \
  int nxr_dft_##tag##_kvqsFFTGetBufSize_R_32f(const void*, std::int32_t*);                          \
  int nxr_dft_##tag##_kvqsFFTFwd_CToC_32fc(const float*, float*, const void*, std::uint8_t*);       \
  int nxr_dft_##tag##_kvqsFFTFwd_RToPerm_32f(const float*, float*, const void*, std::uint8_t*);     \
  int nxr_dft_##tag##_kvqsFFTFree_C_32fc(void*);                                                    \
  int nxr_dft_##tag##_kvqsFFTFree_R_32f(void*);
extern "C" {
NXR_BENCH_DECLARE(avx2)
NXR_BENCH_DECLARE(avx512)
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
  int (*forward_complex)(const float*, float*, const void*, std::uint8_t*);
  int (*forward_real)(const float*, float*, const void*, std::uint8_t*);
  int (*free_complex)(void*);
  int (*free_real)(void*);
};
#define NXR_BENCH_ENTRIES(tag)                                                                 \
  Entries {                                                                                    \
    nxr_dft_##tag##_kvqsFFTInitAlloc_C_32fc, nxr_dft_##tag##_kvqsFFTInitAlloc_R_32f,           \
        nxr_dft_##tag##_kvqsFFTGetBufSize_C_32fc, nxr_dft_##tag##_kvqsFFTGetBufSize_R_32f,     \
        nxr_dft_##tag##_kvqsFFTFwd_CToC_32fc, nxr_dft_##tag##_kvqsFFTFwd_RToPerm_32f,          \
        nxr_dft_##tag##_kvqsFFTFree_C_32fc, nxr_dft_##tag##_kvqsFFTFree_R_32f                  \
  }
const Entries avx2_entries = NXR_BENCH_ENTRIES(avx2);
const Entries avx512_entries = NXR_BENCH_ENTRIES(avx512);

class ComplexSpec {
 public:
  ComplexSpec(const Entries* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order), rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD),
        output_(count_) {
    if (entries_->init_complex(&spec_, order, 8, 0) != 0) throw std::runtime_error("spec");
    std::int32_t bytes = 0;
    entries_->buffer_complex(spec_, &bytes);
    work_.resize(static_cast<std::size_t>(bytes) + 1);
  }
  ~ComplexSpec() { entries_->free_complex(spec_); }
  void ours() {
    entries_->forward_complex(reinterpret_cast<const float*>(rival_.input()), reinterpret_cast<float*>(output_.data()),
                              spec_, work_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  const Entries* entries_;
  std::size_t count_;
  FftwComplex<float> rival_;
  FftwArray<std::complex<float>, float> output_;
  std::vector<std::uint8_t> work_;
  void* spec_ = nullptr;
};

class RealSpec {
 public:
  RealSpec(const Entries* entries, int order)
      : entries_(entries), count_(std::size_t{1} << order), rival_({static_cast<int>(count_)}, 1, true),
        output_(count_) {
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
  FftwReal<float> rival_;
  FftwArray<float, float> output_;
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
    nxr::bench::register_pair<ComplexSpec>(label("c2c", "avx2", order), &avx2_entries, order);
    nxr::bench::register_pair<RealSpec>(label("r2perm", "avx2", order), &avx2_entries, order);
    if (has_avx512) {
      nxr::bench::register_pair<ComplexSpec>(label("c2c", "avx512", order), &avx512_entries, order);
      nxr::bench::register_pair<RealSpec>(label("r2perm", "avx512", order), &avx512_entries, order);
    }
  }
  return nxr::bench::run(argc, argv);
}
