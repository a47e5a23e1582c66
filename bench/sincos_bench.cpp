// Sine-cosine pairs as a twiddle-table builder asks for them: one pass over
// the angles 2 pi k / n, ours against the C library's sincos and sincosf.
// A second set of arguments (up to 10^5) exercises the reduction paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "service/machine.h"

namespace {

// Each benchmark builds a table of arguments, hands it to a loop templated on the sine-cosine
// routine and times whole passes over it. Both sides of a comparison share that loop, so they
// differ only in the routine called. Arrays are allocated before timing starts, and this length
// sizes them all.
constexpr int table_length = 4096;

std::vector<double> twiddle_angles() {
  std::vector<double> angles(table_length);
  // The product is formed in double before the division, so no integer division occurs: k = 1024
  // gives pi/2, and k = 4095 stops one step short of 2 pi.
  for (int k = 0; k < table_length; ++k) angles[k] = 6.283185307179586 * k / table_length;
  return angles;
}

std::vector<double> wide_angles() {
  std::vector<double> angles(table_length);
  // Midpoints of 4096 equal steps of about 24.4: the first is 12.2, the last 99987.8, so zero and
  // 1e5 are not hit.
  for (int k = 0; k < table_length; ++k) angles[k] = 1e5 * (k + 0.5) / table_length;
  return angles;
}

template <void (*Pair)(double, double*, double*)>
void double_pairs(benchmark::State& state, const std::vector<double>& angles) {
  std::vector<double> sines(angles.size()), cosines(angles.size());
  for (auto _ : state) {
    for (size_t k = 0; k < angles.size(); ++k) Pair(angles[k], &sines[k], &cosines[k]);
    // Exposes the result buffers, so the compiler cannot discard the stores as unused.
    benchmark::DoNotOptimize(sines.data());
    benchmark::DoNotOptimize(cosines.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

template <void (*Pair)(float, float*, float*)>
void float_pairs(benchmark::State& state, const std::vector<double>& angles) {
  // Narrowing to float happens outside the timed loop. Near 1e5 adjacent floats are 1/128 apart,
  // so wide arguments are rounded to that grid.
  std::vector<float> arguments(angles.begin(), angles.end());
  std::vector<float> sines(angles.size()), cosines(angles.size());
  for (auto _ : state) {
    for (size_t k = 0; k < arguments.size(); ++k) Pair(arguments[k], &sines[k], &cosines[k]);
    benchmark::DoNotOptimize(sines.data());
    benchmark::DoNotOptimize(cosines.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(angles.size()));
}

void libc_sincos(double x, double* s, double* c) { ::sincos(x, s, c); }
void libc_sincosf(float x, float* s, float* c) { ::sincosf(x, s, c); }

// The temporary table outlives the call that borrows it by reference.
void BM_sincos_twiddles_nxr(benchmark::State& s) { double_pairs<nxr_serv_libm_sincos>(s, twiddle_angles()); }
void BM_sincos_twiddles_libc(benchmark::State& s) { double_pairs<libc_sincos>(s, twiddle_angles()); }
void BM_sincos_wide_nxr(benchmark::State& s) { double_pairs<nxr_serv_libm_sincos>(s, wide_angles()); }
void BM_sincos_wide_libc(benchmark::State& s) { double_pairs<libc_sincos>(s, wide_angles()); }
void BM_sincosf_twiddles_nxr(benchmark::State& s) { float_pairs<nxr_serv_libm_sincosf>(s, twiddle_angles()); }
void BM_sincosf_twiddles_libc(benchmark::State& s) { float_pairs<libc_sincosf>(s, twiddle_angles()); }
void BM_sincosf_wide_nxr(benchmark::State& s) { float_pairs<nxr_serv_libm_sincosf>(s, wide_angles()); }
void BM_sincosf_wide_libc(benchmark::State& s) { float_pairs<libc_sincosf>(s, wide_angles()); }

}  // namespace

BENCHMARK(BM_sincos_twiddles_nxr);
BENCHMARK(BM_sincos_twiddles_libc);
BENCHMARK(BM_sincos_wide_nxr);
BENCHMARK(BM_sincos_wide_libc);
BENCHMARK(BM_sincosf_twiddles_nxr);
BENCHMARK(BM_sincosf_twiddles_libc);
BENCHMARK(BM_sincosf_wide_nxr);
BENCHMARK(BM_sincosf_wide_libc);

BENCHMARK_MAIN();
