// The split-complex first-stage kernels of the prime-factor engines, radices
// 2 to 16, single and double precision, forward, against FFTW 3 guru split
// plans (FFTW_MEASURE, one thread) of the same shape in the same run:
// `blocks` blocks of `count` DFTs of p points, the points stride * count
// apart and the DFTs stride apart in both input arrays, as the engines'
// breadth-first first stage calls them. The rival writes split outputs, ours
// the work buffer's runs. Each build's copy is reached by its exported name
// (avx2, and avx for comparison). Time one build with
// --benchmark_filter=/avx2/.
#include <dlfcn.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bench/bench_common.h"

namespace {

using nxr::bench::Fftw;
using nxr::bench::FftwArray;

template <class T>
class FirstStage {
 public:
  using Kernel = void(const T*, const T*, int, T*, int, int, const int32_t*);

  FirstStage(std::string build, int p, int count, int blocks, int stride)
      : p_(p),
        count_(count),
        blocks_(blocks),
        stride_(stride),
        size_(static_cast<std::size_t>(p) * count * blocks * stride),
        in_re_(size_),
        in_im_(size_),
        out_re_(size_),
        out_im_(size_),
        work_(2 * size_) {
    // Block b of the rival's batch starts where index[b] points for ours.
    using Dim = std::conditional_t<sizeof(T) == 4, fftwf_iodim, fftw_iodim>;
    const Dim point{p, stride * count, 1};
    // Blocks are the `stride` interleaved sub-problems times the outer
    // batch; ours walks the same blocks through its index table. The
    // rival's DFT d writes points d p ... d p + p - 1 of the split outputs.
    for (int outer = 0; outer < blocks; ++outer)
      for (int s = 0; s < stride; ++s)
        index_.push_back(static_cast<int32_t>(outer * p * count * stride + s));
    const Dim batch[] = {{count, stride, p},
                         {stride, 1, p * count},
                         {blocks, p * count * stride, p * count * stride}};
    if constexpr (sizeof(T) == 4)
      plan_ = fftwf_plan_guru_split_dft(1, &point, 3, batch, in_re_.data(), in_im_.data(),
                                        out_re_.data(), out_im_.data(), FFTW_MEASURE);
    else
      plan_ = fftw_plan_guru_split_dft(1, &point, 3, batch, in_re_.data(), in_im_.data(),
                                       out_re_.data(), out_im_.data(), FFTW_MEASURE);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the split batch");
    nxr::bench::fill_data(in_re_.data(), size_, 1);
    nxr::bench::fill_data(in_im_.data(), size_, 2);
    const std::string name = "nxr_dft_" + build + "_ownscrDftFwd_Prime" + std::to_string(p) +
                             (sizeof(T) == 4 ? "_32f" : "_64f");
    void* library = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
    kernel_ = reinterpret_cast<Kernel*>(library ? dlsym(library, name.c_str()) : nullptr);
    if (!kernel_) throw std::runtime_error("no kernel " + name);
  }
  ~FirstStage() { Fftw<T>::destroy(plan_); }

  void ours() {
    kernel_(in_re_.data(), in_im_.data(), stride_, work_.data(), count_,
            static_cast<int>(index_.size()), index_.data());
    benchmark::DoNotOptimize(work_.data());
  }
  void fftw() {
    Fftw<T>::execute(plan_);
    benchmark::DoNotOptimize(out_re_.data());
  }
  double flops() const {
    return nxr::bench::complex_flops(p_) * static_cast<double>(count_) * blocks_ * stride_;
  }

 private:
  int p_, count_, blocks_, stride_;
  std::size_t size_;
  FftwArray<T, T> in_re_, in_im_, out_re_, out_im_, work_;
  std::vector<int32_t> index_;
  typename Fftw<T>::Plan plan_;
  Kernel* kernel_ = nullptr;
};

void register_all() {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  for (const std::string build : {"avx2", "avx"}) {
    if (build == "avx2" && !avx2) continue;
    for (int p : {2, 3, 4, 5, 6, 7, 8, 11, 13, 16})
      // A two-level transform (contiguous DFTs) and a deeper one (DFTs a
      // stride apart), a few thousand points each.
      for (auto [count, blocks, stride] : {std::tuple{64, 16, 1}, std::tuple{9, 16, 7}}) {
        const std::string shape = std::to_string(p) + "x" + std::to_string(count) + "x" +
                                  std::to_string(blocks) + "s" + std::to_string(stride) + "/" +
                                  build;
        nxr::bench::register_pair<FirstStage<float>>("prime32f_" + shape, build, p, count, blocks,
                                                     stride);
        nxr::bench::register_pair<FirstStage<double>>("prime64f_" + shape, build, p, count, blocks,
                                                      stride);
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
