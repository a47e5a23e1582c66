// The large power-of-two FFT of the avx2 build against FFTW 3 (FFTW_MEASURE,
// one thread), out of place, forward, unscaled, interleaved complex: double
// orders 18 to 22 and single orders 19 to 22 (single order 18 still runs in
// the in-cache core). The spec is built as the FFT interface builds it:
// header, base sine table, the large-FFT tables behind the header.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/bench_common.h"

extern "C" {
// C linkage carries no parameter types, so a signature here that disagrees with the definition
// still links and goes wrong only at run time. The single and double size queries are spelled
// differently (getSizes, getSize).
void nxr_dft_avx2_kvqs_getSizesTwd_Large_32f(int, int32_t*, int32_t*, int32_t*);
void nxr_dft_avx2_kvqs_getSizeTwd_Large_64f(int, int32_t*, int32_t*, int32_t*);
unsigned char* nxr_dft_avx2_kvqs_initTabTwd_Large_32f(unsigned char*, int, const float*, int, unsigned char*,
                                                      unsigned char*);
unsigned char* nxr_dft_avx2_kvqs_initTabTwd_Large_64f(unsigned char*, int, const double*, int, unsigned char*,
                                                      unsigned char*);
void nxr_dft_avx2_kvqs_cFftFwd_Large_32fc(const unsigned char*, const float*, float*, int, unsigned char*);
void nxr_dft_avx2_kvqs_cFftFwd_Large_64fc(const unsigned char*, const double*, double*, int, unsigned char*);
}

namespace {

// Owns one zero-filled, 64-byte aligned allocation. The delete must pass the same alignment as the
// new, and copying is disabled because two owners would free the block twice.
struct aligned_block {
  unsigned char* data;
  explicit aligned_block(std::size_t bytes)
      : data(static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(64)))) {
    std::memset(data, 0, bytes);
  }
  ~aligned_block() { ::operator delete(data, std::align_val_t(64)); }
  aligned_block(const aligned_block&) = delete;
  aligned_block& operator=(const aligned_block&) = delete;
};

template <class T>
class LargeForward {
 public:
  // Members initialise in declaration order, so count_ must stay declared ahead of rival_ and the
  // buffers sized from it. Input and output hold two T per point: order 22 in double takes 2 x
  // 4194304 x 8 bytes, 64 MiB each.
  explicit LargeForward(int order)
      : order_(order), count_(std::size_t{1} << order), rival_({static_cast<int>(count_)}, 1, FFTW_FORWARD),
        spec_(144 + table_bytes(order)), work_(work_bytes(order)), input_(2 * count_ * sizeof(T)),
        output_(2 * count_ * sizeof(T)) {
    const int64_t quarter = int64_t{1} << (order - 2);
    std::vector<T> base(quarter + 1);
    // A quarter wave of sin(2 pi k / n) with both ends included, hence quarter + 1 entries: order
    // 18 gives 65537, from 0 to 1. The product is already double when divided, so no integer
    // division truncates it.
    for (int64_t k = 0; k <= quarter; ++k) base[k] = static_cast<T>(std::sin(6.283185307179586 * k / (4 * quarter)));
    unsigned char* spec = spec_.data;
    unsigned char* tables = spec + 144;
    // The header holds the absolute address of the tables in the same block, so the spec's bytes
    // cannot be moved elsewhere without rewriting this pointer.
    std::memcpy(spec + 48, &tables, sizeof tables);
    if constexpr (sizeof(T) == 4)
      nxr_dft_avx2_kvqs_initTabTwd_Large_32f(spec, order, base.data(), order, tables, nullptr);
    else
      nxr_dft_avx2_kvqs_initTabTwd_Large_64f(spec, order, base.data(), order, tables, nullptr);
    std::memcpy(input_.data, rival_.input(), 2 * count_ * sizeof(T));
  }
  void ours() {
    // The branch must be constexpr: in() and out() have one element type per instantiation, and
    // the other precision's call would not compile. The transform takes the order, not the point
    // count.
    if constexpr (sizeof(T) == 4)
      nxr_dft_avx2_kvqs_cFftFwd_Large_32fc(spec_.data, in(), out(), order_, work_.data);
    else
      nxr_dft_avx2_kvqs_cFftFwd_Large_64fc(spec_.data, in(), out(), order_, work_.data);
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(static_cast<double>(count_)); }

 private:
  // Static because it runs in the initialiser list, before the block it sizes exists. The query
  // fills three sizes and only the first is kept.
  static std::size_t table_bytes(int order) {
    int32_t table = 0, init = 0, work = 0;
    if constexpr (sizeof(T) == 4)
      nxr_dft_avx2_kvqs_getSizesTwd_Large_32f(order, &table, &init, &work);
    else
      nxr_dft_avx2_kvqs_getSizeTwd_Large_64f(order, &table, &init, &work);
    return static_cast<std::size_t>(table);
  }
  // Same query, keeping the third size, for the buffer handed to each transform.
  static std::size_t work_bytes(int order) {
    int32_t table = 0, init = 0, work = 0;
    if constexpr (sizeof(T) == 4)
      nxr_dft_avx2_kvqs_getSizesTwd_Large_32f(order, &table, &init, &work);
    else
      nxr_dft_avx2_kvqs_getSizeTwd_Large_64f(order, &table, &init, &work);
    return static_cast<std::size_t>(work);
  }

  int order_;
  std::size_t count_;
  nxr::bench::FftwComplex<T> rival_;
  aligned_block spec_;
  aligned_block work_;
  aligned_block input_;
  aligned_block output_;
  const T* in() { return reinterpret_cast<const T*>(input_.data); }
  T* out() { return reinterpret_cast<T*>(output_.data); }
};

}  // namespace

int main(int argc, char** argv) {
  for (int order = 18; order <= 22; ++order)
    nxr::bench::register_pair<LargeForward<double>>("large c2c double order " + std::to_string(order), order);
  for (int order = 19; order <= 22; ++order)
    nxr::bench::register_pair<LargeForward<float>>("large c2c float order " + std::to_string(order), order);
  return nxr::bench::run(argc, argv);
}
