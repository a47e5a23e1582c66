// The straight-line complex kernels of 8 to 64 points, single and double
// precision, forward, out of place, in the avx2 and avx512 builds, against
// FFTW 3 (FFTW_MEASURE, one thread) on the same sizes and data. Each build's
// copy is reached by its exported name, so one program times both builds;
// a build this processor cannot run is left out.
#include <dlfcn.h>

#include <string>

#include "bench/bench_common.h"

namespace {

bool runs_avx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"); }
bool runs_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

template <class T>
class SmallForward {
 public:
  using Kernel = void(const T*, T*);
  SmallForward(std::string build, int n) : n_(n), rival_({n}, 1, FFTW_FORWARD), input_(2 * n), output_(2 * n) {
    const std::string name = "nxr_dft_" + build + "_kvqs_cFFTfwd_" + std::to_string(n) +
                             (sizeof(T) == 4 ? "_32fc" : "_64fc");
    // The kernels are reached by name only, so the library may not be
    // loaded yet when the linker dropped it as unreferenced.
    void* library = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
    kernel_ = reinterpret_cast<Kernel*>(library ? dlsym(library, name.c_str()) : nullptr);
    if (!kernel_) throw std::runtime_error("no kernel " + name);
    const T* source = reinterpret_cast<const T*>(rival_.input());
    input_.assign(source, source + 2 * n);
  }
  void ours() {
    kernel_(input_.data(), output_.data());
    benchmark::DoNotOptimize(output_.data());
  }
  void fftw() {
    rival_.execute();
    benchmark::DoNotOptimize(rival_.output());
  }
  double flops() const { return nxr::bench::complex_flops(n_); }

 private:
  int n_;
  nxr::bench::FftwComplex<T> rival_;
  std::vector<T> input_, output_;
  Kernel* kernel_ = nullptr;
};

void register_all() {
  for (const char* build : {"avx2", "avx512"}) {
    const std::string tag = build;
    if (tag == "avx2" ? !runs_avx2() : !runs_avx512()) continue;
    for (int n = 8; n <= 64; n *= 2) {
      nxr::bench::register_pair<SmallForward<float>>("c32f_fwd_" + std::to_string(n) + "/" + tag, tag, n);
      nxr::bench::register_pair<SmallForward<double>>("c64f_fwd_" + std::to_string(n) + "/" + tag, tag, n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
