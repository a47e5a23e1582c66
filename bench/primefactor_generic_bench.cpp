// The generic first-stage kernels of the prime-factor engines (count DFTs
// of a prime length p gathered with a stride, written interleaved) for the
// primes 17 to 47, against FFTW 3 batched plans of the same length, count
// and strides: fftw_plan_many_dft for interleaved input, a guru split plan
// for split input (writing interleaved output through real and imaginary
// pointers two reals apart). FFTW_MEASURE, one thread, the same data, one
// run; the kernels of the avx2 build, reached by their exported names.
#include <dlfcn.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "bench/bench_common.h"

namespace {

bool runs_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// The direct table of radix p as the engines lay it out: p roots, then the
// wrap index 2 (v mod p), v < 2p.
template <class T>
std::vector<T> direct_table(int p) {
  std::vector<T> table(2 * p + 8 * p / sizeof(T));
  const long double pi = 3.141592653589793238462643383279502884L;
  for (int q = 0; q < p; ++q) {
    table[2 * q] = static_cast<T>(std::cos(2 * pi * q / p));
    table[2 * q + 1] = static_cast<T>(-std::sin(2 * pi * q / p));
  }
  auto* wrap = reinterpret_cast<int32_t*>(table.data() + 2 * p);
  for (int v = 0; v < 2 * p; ++v) wrap[v] = 2 * (v % p);
  return table;
}

// nxr_dft_avx2_<stem>_32f or _64f, with "c" after it for interleaved data.
template <class T>
void* kernel_address(const std::string& stem, bool interleaved) {
  const std::string name =
      "nxr_dft_avx2_" + stem + (sizeof(T) == 4 ? "_32f" : "_64f") + (interleaved ? "c" : "");
  void* library = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
  void* address = library ? dlsym(library, name.c_str()) : nullptr;
  if (!address) throw std::runtime_error("no kernel " + name);
  return address;
}

// Transform t < count of length p reads element (t + j count) stride and
// writes p interleaved values from t p.
template <class T, bool Split>
class FirstStage {
  using F = nxr::bench::Fftw<T>;

 public:
  FirstStage(int p, int count, int stride)
      : p_(p),
        count_(count),
        span_(static_cast<std::size_t>(p * count - 1) * stride + 1),
        input_(2 * span_),
        output_(2 * static_cast<std::size_t>(p) * count),
        ours_output_(output_.size()),
        dir_(direct_table<T>(p)),
        scratch_(2 * p) {
    T* in = input_.data();
    T* out = output_.data();
    // FFTW strides count elements of its interleaved complex type, or reals
    // for the split interface.
    if constexpr (Split) {
      const int is = count * stride, idist = stride;
      if constexpr (std::is_same_v<T, double>) {
        const fftw_iodim d{p, is, 2}, b{count, idist, 2 * p};
        plan_ = fftw_plan_guru_split_dft(1, &d, 1, &b, in, in + span_, out, out + 1, FFTW_MEASURE);
      } else {
        const fftwf_iodim d{p, is, 2}, b{count, idist, 2 * p};
        plan_ = fftwf_plan_guru_split_dft(1, &d, 1, &b, in, in + span_, out, out + 1, FFTW_MEASURE);
      }
      split_ = reinterpret_cast<SplitKernel*>(kernel_address<T>("ownscrDftFwd_Prime", false));
    } else {
      const int n[1] = {p};
      auto* cin = reinterpret_cast<typename F::Complex*>(in);
      auto* cout = reinterpret_cast<typename F::Complex*>(out);
      if constexpr (std::is_same_v<T, double>)
        plan_ = fftw_plan_many_dft(1, n, count, cin, nullptr, count * stride, stride, cout, nullptr,
                                   1, p, FFTW_FORWARD, FFTW_MEASURE);
      else
        plan_ = fftwf_plan_many_dft(1, n, count, cin, nullptr, count * stride, stride, cout,
                                    nullptr, 1, p, FFTW_FORWARD, FFTW_MEASURE);
      interleaved_ = reinterpret_cast<Kernel*>(kernel_address<T>("ownscDftFwd_Prime", true));
    }
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the batch");
    nxr::bench::fill_data(in, input_.size());
    stride_ = stride;
  }
  ~FirstStage() { F::destroy(plan_); }

  void ours() {
    if constexpr (Split)
      split_(input_.data(), input_.data() + span_, stride_, ours_output_.data(), p_, count_,
             dir_.data(), scratch_.data());
    else
      interleaved_(input_.data(), stride_, ours_output_.data(), p_, count_, dir_.data(),
                   scratch_.data());
    benchmark::DoNotOptimize(ours_output_.data());
  }
  void fftw() {
    F::execute(plan_);
    benchmark::DoNotOptimize(output_.data());
  }
  double flops() const { return count_ * nxr::bench::complex_flops(p_); }

 private:
  using Kernel = void(const T*, int32_t, T*, int32_t, int32_t, const void*, void*);
  using SplitKernel = void(const T*, const T*, int32_t, T*, int32_t, int32_t, const void*, void*);
  int p_, count_, stride_ = 1;
  std::size_t span_;
  nxr::bench::FftwArray<T, T> input_, output_;
  std::vector<T> ours_output_, dir_, scratch_;
  typename F::Plan plan_ = nullptr;
  Kernel* interleaved_ = nullptr;
  SplitKernel* split_ = nullptr;
};

void register_all() {
  if (!runs_avx2()) return;
  for (int p : {17, 19, 23, 29, 31, 37, 41, 43, 47})
    for (int count : {16, 128})
      for (int stride : {1, 3}) {
        const std::string shape = "/p" + std::to_string(p) + "/count" + std::to_string(count) +
                                  "/stride" + std::to_string(stride) + "/avx2";
        nxr::bench::register_pair<FirstStage<float, false>>("prime_c32f" + shape, p, count, stride);
        nxr::bench::register_pair<FirstStage<double, false>>("prime_c64f" + shape, p, count,
                                                             stride);
        nxr::bench::register_pair<FirstStage<float, true>>("prime_split32f" + shape, p, count,
                                                           stride);
        nxr::bench::register_pair<FirstStage<double, true>>("prime_split64f" + shape, p, count,
                                                            stride);
      }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
