// Out-of-place transposition bandwidth against memcpy of the same bytes.
// Each row times B := A^T (alpha one, unit strides, through the dispatch
// stub, so the build chosen for this processor runs) and reports GB/s of
// bytes read plus written; the counter ratio is the transposition's time
// over the time of one memcpy of the whole matrix, measured in the same
// run on the same buffers: 1 would mean transposing is as cheap as
// copying.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "trans/trans.h"

namespace {

using clock_type = std::chrono::steady_clock;

struct Buffers {
  void* a;
  void* b;
  std::size_t bytes;
  explicit Buffers(std::size_t size) : bytes(size) {
    a = ::operator new(bytes, std::align_val_t(64));
    b = ::operator new(bytes, std::align_val_t(64));
    auto* bytes_a = static_cast<unsigned char*>(a);
    for (std::size_t k = 0; k < bytes; ++k) bytes_a[k] = static_cast<unsigned char>(k * 131 + 7);
    std::memset(b, 0, bytes);
  }
  ~Buffers() {
    ::operator delete(a, std::align_val_t(64));
    ::operator delete(b, std::align_val_t(64));
  }
};

// Best of a few memcpy runs of the whole matrix, in seconds.
double memcpy_seconds(Buffers& buffers) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto start = clock_type::now();
    std::memcpy(buffers.b, buffers.a, buffers.bytes);
    benchmark::DoNotOptimize(buffers.b);
    benchmark::ClobberMemory();
    best = std::min(best, std::chrono::duration<double>(clock_type::now() - start).count());
  }
  return best;
}

template <class Transpose>
void run(benchmark::State& state, std::uint64_t rows, std::uint64_t cols, std::size_t element,
         const Transpose& transpose) {
  Buffers buffers(rows * cols * element);
  transpose(buffers.a, buffers.b);  // touch every page once
  const double copy = memcpy_seconds(buffers);
  double total = 0;
  std::int64_t count = 0;
  for (auto _ : state) {
    const auto start = clock_type::now();
    transpose(buffers.a, buffers.b);
    benchmark::ClobberMemory();
    total += std::chrono::duration<double>(clock_type::now() - start).count();
    ++count;
  }
  const double per_call = total / double(count);
  state.SetBytesProcessed(state.iterations() * std::int64_t(2 * buffers.bytes));
  state.counters["GB/s"] = 2.0 * double(buffers.bytes) / per_call * 1e-9;
  state.counters["memcpy_GB/s"] = 2.0 * double(buffers.bytes) / copy * 1e-9;
  state.counters["ratio"] = per_call / copy;
}

void complex_double(benchmark::State& state) {
  const auto rows = std::uint64_t(state.range(0)), cols = std::uint64_t(state.range(1));
  run(state, rows, cols, sizeof(nxr_complex_double), [&](void* a, void* b) {
    nxr_trans_nxr_zomatcopy2_seq('R', 'T', rows, cols, {1, 0},
                                 static_cast<const nxr_complex_double*>(a), cols, 1,
                                 static_cast<nxr_complex_double*>(b), rows, 1);
  });
}

void complex_single(benchmark::State& state) {
  const auto rows = std::uint64_t(state.range(0)), cols = std::uint64_t(state.range(1));
  run(state, rows, cols, sizeof(nxr_complex_float), [&](void* a, void* b) {
    nxr_trans_nxr_comatcopy2_seq('R', 'T', rows, cols, {1, 0},
                                 static_cast<const nxr_complex_float*>(a), cols, 1,
                                 static_cast<nxr_complex_float*>(b), rows, 1);
  });
}

void real_double(benchmark::State& state) {
  const auto rows = std::uint64_t(state.range(0)), cols = std::uint64_t(state.range(1));
  run(state, rows, cols, sizeof(double), [&](void* a, void* b) {
    nxr_trans_nxr_domatcopy2_seq('R', 'T', rows, cols, 1.0, static_cast<const double*>(a), cols,
                                 1, static_cast<double*>(b), rows, 1);
  });
}

void real_single(benchmark::State& state) {
  const auto rows = std::uint64_t(state.range(0)), cols = std::uint64_t(state.range(1));
  run(state, rows, cols, sizeof(float), [&](void* a, void* b) {
    nxr_trans_nxr_somatcopy2_seq('R', 'T', rows, cols, 1.0f, static_cast<const float*>(a), cols,
                                 1, static_cast<float*>(b), rows, 1);
  });
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 1024})->Args({4096, 4096})->Args({1000, 3000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(complex_double)->Apply(sizes);
BENCHMARK(complex_single)->Apply(sizes);
BENCHMARK(real_double)->Apply(sizes);
BENCHMARK(real_single)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
