// The straight-line kernels of 3 to 16 points, complex (interleaved) and
// real (samples to the Perm arrangement), single and double precision,
// forward, out of place, against FFTW 3 (FFTW_MEASURE, one thread) on the
// same sizes and data. The lengths that are not powers of two run the
// small DFT families, the powers of two the small FFT family. Each build's
// copy is reached by its exported name, so one program times the avx2,
// avx512 and sv3 (SSE4.2) builds; a build this processor cannot run is left
// out. Time one build with --benchmark_filter=/avx2/ (or /sv3/, /avx512/).
#include <dlfcn.h>

#include <string>

#include "bench/bench_common.h"

namespace {

bool runs_avx512() { return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"); }
bool runs_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }
bool runs_sv3() { return __builtin_cpu_supports("sse4.2"); }

bool runs(const std::string& build) {
  if (build == "avx512") return runs_avx512();
  if (build == "avx2") return runs_avx2();
  return runs_sv3();
}

bool power_of_two(int n) { return (n & (n - 1)) == 0; }

// Exported name of the forward kernel of n points: complex ("c") or real
// ("r"), single or double precision, in one build.
std::string kernel_name(const std::string& build, bool real, int n, bool single) {
  const bool wide = build == "avx512";
  std::string stem;
  if (power_of_two(n)) stem = real ? "kvqs_rFFTfwd_" : "kvqs_cFFTfwd_";
  else if (real) stem = wide && single ? "kvqs_rDFTfwd_" : "ownsrDFTfwd_";
  else stem = wide ? "kvqs_cDFTfwd_" : "ownscDFTfwd_";
  return "nxr_dft_" + build + "_" + stem + std::to_string(n) + (single ? "_32f" : "_64f") +
         (real ? "" : "c");
}

template <class T>
void* find_kernel(const std::string& name) {
  // The kernels are reached by name only, so the library may not be loaded
  // yet when the linker dropped it as unreferenced.
  void* library = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
  void* kernel = library ? dlsym(library, name.c_str()) : nullptr;
  if (!kernel) throw std::runtime_error("no kernel " + name);
  return kernel;
}

template <class T>
class ComplexForward {
 public:
  using Kernel = void(const T*, T*);
  ComplexForward(std::string build, int n)
      : n_(n), rival_({n}, 1, FFTW_FORWARD), input_(2 * n), output_(2 * n),
        kernel_(reinterpret_cast<Kernel*>(find_kernel<T>(kernel_name(build, false, n, sizeof(T) == 4)))) {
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
  Kernel* kernel_;
};

template <class T>
class RealForward {
 public:
  using Kernel = void(const T*, T*);
  RealForward(std::string build, int n)
      : n_(n), rival_({n}, 1, true), input_(n), output_(n),
        kernel_(reinterpret_cast<Kernel*>(find_kernel<T>(kernel_name(build, true, n, sizeof(T) == 4)))) {
    input_.assign(rival_.reals(), rival_.reals() + n);
  }
  void ours() {
    kernel_(input_.data(), output_.data());
    benchmark::DoNotOptimize(output_.data());
  }
  void fftw() {
    rival_.execute();
    benchmark::DoNotOptimize(rival_.halves());
  }
  double flops() const { return nxr::bench::complex_flops(n_) / 2; }

 private:
  int n_;
  nxr::bench::FftwReal<T> rival_;
  std::vector<T> input_, output_;
  Kernel* kernel_;
};

void register_all() {
  for (const std::string build : {"avx2", "avx512", "sv3"}) {
    if (!runs(build)) continue;
    for (int n = 3; n <= 16; ++n) {
      const std::string size = std::to_string(n) + "/" + build;
      nxr::bench::register_pair<ComplexForward<float>>("c32f_fwd_" + size, build, n);
      nxr::bench::register_pair<ComplexForward<double>>("c64f_fwd_" + size, build, n);
      nxr::bench::register_pair<RealForward<float>>("r32f_fwd_" + size, build, n);
      nxr::bench::register_pair<RealForward<double>>("r64f_fwd_" + size, build, n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
