// Whole interleaved-complex transforms of the double-precision
// prime-factor engine (the avx2 build's plan builder and forward driver,
// reached by their exported names, factor lists as the signal-primitive
// layer writes them) against FFTW 3 one-dimensional plans of the same
// length: FFTW_MEASURE, one thread, out of place, the same data, one run.
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dft/primitives/primitives.h"

namespace {

using Spec = nxr::primitives::dft_spec<double>;

bool runs_avx2() { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }

// Nothing closes the library handle, so the addresses returned stay valid for the whole run.
// RTLD_NOW binds the library's functions at load, which keeps lazy symbol lookup out of the timed
// calls.
void* avx2_symbol(const std::string& stem) {
  void* library = dlopen("libnxrcore.so", RTLD_NOW | RTLD_GLOBAL);
  void* address = library ? dlsym(library, ("nxr_dft_avx2_" + stem).c_str()) : nullptr;
  if (!address) throw std::runtime_error("no kernel " + stem);
  return address;
}

class Engine {
 public:
  // Members initialise in declaration order before the body runs, so the FFTW plan takes its
  // length from length_of rather than from n_, which is still 1 here. For {4, 3, 5} the length is
  // 60 and output_ holds 120 doubles.
  Engine(std::vector<int> given)
      : n_(1), fftw_({length_of(given)}, 1, FFTW_FORWARD), output_(2 * fftw_.elements()) {
    for (int radix : given) n_ *= radix;
    spec_ = std::make_unique<Spec>();
    spec_->prime_factor_mode = 1;
    // Slots 0 to last_factor_index + 1 are in use: three factors give index 1 and slots 0, 1 and
    // 2. The destructor relies on the same bound.
    spec_->last_factor_index = static_cast<int32_t>(given.size()) - 2;
    spec_->length = n_;
    for (std::size_t i = 0; i < given.size(); ++i) spec_->factors[i].factor = given[i];
    std::vector<double> base(2 * static_cast<std::size_t>(n_));
    const long double pi = 3.141592653589793238462643383279502884L;
    // Entry k is exp(-2 pi i k / n) as a cosine, sine pair. The angle is worked out in long
    // double, so each value is rounded to double only at the end.
    for (int k = 0; k < n_; ++k) {
      base[2 * k] = static_cast<double>(std::cos(2 * pi * k / n_));
      base[2 * k + 1] = static_cast<double>(-std::sin(2 * pi * k / n_));
    }
    auto build = reinterpret_cast<int (*)(void*, int32_t, const double*, int32_t)>(
        avx2_symbol("ownsInitAllocDftPrimeFact_64f"));
    if (build(spec_.get(), n_, base.data(), n_) != 0) throw std::runtime_error("no plan");
    forward_ = reinterpret_cast<Forward*>(avx2_symbol("ownscDftFwd_PrimeFact_64fc"));
    free_ = reinterpret_cast<void (*)(void*)>(avx2_symbol("kvqsFree"));
    // The size is read only after the builder has run. Dividing by 8 can drop up to 7 bytes and
    // the alignment in ours() can skip up to 63; the 16 extra doubles, 128 bytes, cover both.
    work_.resize(static_cast<std::size_t>(spec_->work_bytes) / 8 + 16);
  }
  ~Engine() {
    const void* freed = nullptr;
    for (int j = 0; j <= spec_->last_factor_index + 1; ++j) {
      free_(spec_->factors[j].twiddles);
      // Neighbouring factors may hold the same direct table, which must be freed once. Only the
      // last pointer is remembered, so repeats are caught when they are adjacent.
      if (spec_->factors[j].direct_table != freed) {
        free_(spec_->factors[j].direct_table);
        freed = spec_->factors[j].direct_table;
      }
    }
    free_(spec_->index_table);
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  void ours() {
    auto* work = reinterpret_cast<uint8_t*>(work_.data());
    // Rounds up to the next 64-byte boundary: an address ending in 0x10 moves to 0x40.
    work = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(work) + 63) & ~uintptr_t{63});
    forward_(spec_.get(), reinterpret_cast<const double*>(fftw_.input()), output_.data(), work);
    benchmark::DoNotOptimize(output_.data());
  }
  void fftw() {
    fftw_.execute();
    benchmark::DoNotOptimize(fftw_.output());
  }
  double flops() const { return nxr::bench::complex_flops(n_); }

 private:
  using Forward = int(const void*, const double*, double*, uint8_t*);
  static int length_of(const std::vector<int>& given) {
    int n = 1;
    for (int radix : given) n *= radix;
    return n;
  }
  int n_;
  nxr::bench::FftwComplex<double> fftw_;
  std::vector<double> output_;
  std::vector<double> work_;
  std::unique_ptr<Spec> spec_;
  Forward* forward_ = nullptr;
  void (*free_)(void*) = nullptr;
};

void register_all() {
  if (!runs_avx2()) return;
  const std::vector<std::vector<int>> lists = {
      {4, 3, 5},          {4, 5, 5},          {6, 4, 3, 5},       {2, 4, 5, 5, 5},
      {2, 4, 4, 5, 5, 5}, {4, 4, 3, 5, 5, 5}, {4, 4, 5, 5, 5, 5}, {2, 4, 4, 5, 5, 5, 5, 5},
      {3, 3, 3, 5},       {3, 3, 3, 5, 5, 5}, {7, 11, 13}};
  for (const auto& given : lists) {
    // The lengths come out distinct, from 60 for {4, 3, 5} to 100000 for the longest list, so each
    // label names one list.
    int n = 1;
    for (int radix : given) n *= radix;
    nxr::bench::register_pair<Engine>("pf_c64fc_fwd/" + std::to_string(n) + "/avx2", given);
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  return nxr::bench::run(argc, argv);
}
