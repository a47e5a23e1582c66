// Harness for timing our transforms against FFTW 3 in the same run.
//
// A comparison case is a class with
//   explicit Case(args...);     // plans both sides on the same input data
//   void ours();                // one transform with our library
//   void fftw();                // the same transform with FFTW 3
//   double flops() const;       // nominal operations per transform (5 n log2 n
//                               // for complex data), 0 when meaningless
// and register_pair<Case>("name", args...) registers two benchmarks,
// "name/fftw" then "name/ours", each timed by Google Benchmark as usual. The
// ours row also carries the counter ratio = (our time per transform) /
// (FFTW's time per transform), measured with the two sides interleaved on the
// same data: below 1 we are faster. run() runs the benchmarks and prints a
// summary table of every pair at the end. FFTW plans with FFTW_MEASURE on one thread (FftwComplex,
// FftwReal below); the case is built once, when the first of its two
// benchmarks runs, so both sides see the same data and the same machine state.
#ifndef NXR_BENCH_BENCH_COMMON_H
#define NXR_BENCH_BENCH_COMMON_H

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace nxr::bench {

// Nominal operation count of a complex transform of n points (the usual
// convention for comparing FFT speeds); halve it for real data.
inline double complex_flops(double n) { return n > 1 ? 5.0 * n * std::log2(n) : 0.0; }

// Deterministic data in [-1, 1): the same values on both sides and runs.
template <class T> void fill_data(T* values, std::size_t count, std::uint64_t seed = 1) {
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    values[i] = static_cast<T>(static_cast<double>(state >> 11) * 0x1.0p-52 - 1.0);
  }
}

// The distances of a dense batch: FFTW takes a distance of 0 as it is, so
// that every transform of a batch would read and write the first one.
inline int dense_points(int rank, const int* n) {
  int points = 1;
  for (int k = 0; k < rank; ++k) points *= n[k];
  return points;
}
inline int dense_half_points(int rank, const int* n) { return dense_points(rank - 1, n) * (n[rank - 1] / 2 + 1); }

// FFTW 3 in the precision of T (float: fftwf_, double: fftw_).
template <class T> struct Fftw;
template <> struct Fftw<double> {
  using Plan = fftw_plan;
  using Complex = fftw_complex;
  static void* allocate(std::size_t bytes) { return fftw_malloc(bytes); }
  static void release(void* memory) { fftw_free(memory); }
  static Plan complex(int rank, const int* n, int howmany, Complex* in, Complex* out, int sign) {
    const int points = dense_points(rank, n);
    return fftw_plan_many_dft(rank, n, howmany, in, nullptr, 1, points, out, nullptr, 1, points, sign,
                             FFTW_MEASURE);
  }
  static Plan forward(int rank, const int* n, int howmany, double* in, Complex* out) {
    return fftw_plan_many_dft_r2c(rank, n, howmany, in, nullptr, 1, dense_points(rank, n), out, nullptr, 1,
                                 dense_half_points(rank, n), FFTW_MEASURE);
  }
  // Dense arrays of `n` whose elements lie `stride` apart, transforms `distance` apart.
  static Plan complex_strided(int rank, const int* n, int howmany, Complex* in, Complex* out,
                              int stride, int distance, int sign) {
    return fftw_plan_many_dft(rank, n, howmany, in, nullptr, stride, distance, out, nullptr, stride,
                              distance, sign, FFTW_MEASURE);
  }
  static Plan forward_strided(int rank, const int* n, int howmany, double* in, Complex* out,
                              int stride, int real_distance, int half_distance) {
    return fftw_plan_many_dft_r2c(rank, n, howmany, in, nullptr, stride, real_distance, out, nullptr,
                                  stride, half_distance, FFTW_MEASURE);
  }
  // One-dimensional forward transforms of split arrays (real and imaginary apart).
  static Plan split(int n, int howmany, double* ri, double* ii, double* ro, double* io) {
    const fftw_iodim dimension{n, 1, 1}, batch{howmany, n, n};
    return fftw_plan_guru_split_dft(1, &dimension, 1, &batch, ri, ii, ro, io, FFTW_MEASURE);
  }
  static const char* version() { return fftw_version; }
  static bool import_wisdom(const char* file) { return fftw_import_wisdom_from_filename(file) != 0; }
  static bool export_wisdom(const char* file) { return fftw_export_wisdom_to_filename(file) != 0; }
  static Plan backward(int rank, const int* n, int howmany, Complex* in, double* out) {
    return fftw_plan_many_dft_c2r(rank, n, howmany, in, nullptr, 1, dense_half_points(rank, n), out, nullptr, 1,
                                 dense_points(rank, n), FFTW_MEASURE);
  }
  static void execute(Plan plan) { fftw_execute(plan); }
  static void destroy(Plan plan) { fftw_destroy_plan(plan); }
};
template <> struct Fftw<float> {
  using Plan = fftwf_plan;
  using Complex = fftwf_complex;
  static void* allocate(std::size_t bytes) { return fftwf_malloc(bytes); }
  static void release(void* memory) { fftwf_free(memory); }
  static Plan complex(int rank, const int* n, int howmany, Complex* in, Complex* out, int sign) {
    const int points = dense_points(rank, n);
    return fftwf_plan_many_dft(rank, n, howmany, in, nullptr, 1, points, out, nullptr, 1, points, sign,
                             FFTW_MEASURE);
  }
  static Plan forward(int rank, const int* n, int howmany, float* in, Complex* out) {
    return fftwf_plan_many_dft_r2c(rank, n, howmany, in, nullptr, 1, dense_points(rank, n), out, nullptr, 1,
                                 dense_half_points(rank, n), FFTW_MEASURE);
  }
  static Plan complex_strided(int rank, const int* n, int howmany, Complex* in, Complex* out,
                              int stride, int distance, int sign) {
    return fftwf_plan_many_dft(rank, n, howmany, in, nullptr, stride, distance, out, nullptr, stride,
                               distance, sign, FFTW_MEASURE);
  }
  static Plan forward_strided(int rank, const int* n, int howmany, float* in, Complex* out,
                              int stride, int real_distance, int half_distance) {
    return fftwf_plan_many_dft_r2c(rank, n, howmany, in, nullptr, stride, real_distance, out, nullptr,
                                   stride, half_distance, FFTW_MEASURE);
  }
  static Plan split(int n, int howmany, float* ri, float* ii, float* ro, float* io) {
    const fftwf_iodim dimension{n, 1, 1}, batch{howmany, n, n};
    return fftwf_plan_guru_split_dft(1, &dimension, 1, &batch, ri, ii, ro, io, FFTW_MEASURE);
  }
  static const char* version() { return fftwf_version; }
  static bool import_wisdom(const char* file) { return fftwf_import_wisdom_from_filename(file) != 0; }
  static bool export_wisdom(const char* file) { return fftwf_export_wisdom_to_filename(file) != 0; }
  static Plan backward(int rank, const int* n, int howmany, Complex* in, float* out) {
    return fftwf_plan_many_dft_c2r(rank, n, howmany, in, nullptr, 1, dense_half_points(rank, n), out, nullptr, 1,
                                 dense_points(rank, n), FFTW_MEASURE);
  }
  static void execute(Plan plan) { fftwf_execute(plan); }
  static void destroy(Plan plan) { fftwf_destroy_plan(plan); }
};

// Array from FFTW's allocator (aligned for its SIMD code).
template <class V, class T> class FftwArray {
 public:
  explicit FftwArray(std::size_t count)
      : data_(static_cast<V*>(Fftw<T>::allocate(count * sizeof(V)))), count_(count) {
    if (!data_) throw std::bad_alloc();
  }
  ~FftwArray() { Fftw<T>::release(data_); }
  FftwArray(const FftwArray&) = delete;
  FftwArray& operator=(const FftwArray&) = delete;
  V* data() { return data_; }
  std::size_t size() const { return count_; }

 private:
  V* data_;
  std::size_t count_;
};

inline std::size_t product(const std::vector<int>& lengths) {
  std::size_t total = 1;
  for (int length : lengths) total *= static_cast<std::size_t>(length);
  return total;
}

// Batch of complex transforms, dense row-major, in place or out of place.
// Planned before the data is filled (FFTW_MEASURE overwrites the arrays).
template <class T> class FftwComplex {
 public:
  FftwComplex(std::vector<int> lengths, int howmany, int sign, bool in_place = false)
      : count_(product(lengths) * static_cast<std::size_t>(howmany)), input_(count_),
        output_(in_place ? 0 : count_) {
    auto* in = reinterpret_cast<typename Fftw<T>::Complex*>(input_.data());
    auto* out = in_place ? in : reinterpret_cast<typename Fftw<T>::Complex*>(output_.data());
    plan_ = Fftw<T>::complex(static_cast<int>(lengths.size()), lengths.data(), howmany, in, out, sign);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the complex transform");
    output_pointer_ = in_place ? input_.data() : output_.data();
    fill_data(reinterpret_cast<T*>(input_.data()), 2 * count_);
  }
  ~FftwComplex() { Fftw<T>::destroy(plan_); }
  FftwComplex(const FftwComplex&) = delete;
  FftwComplex& operator=(const FftwComplex&) = delete;

  std::complex<T>* input() { return input_.data(); }
  std::complex<T>* output() { return output_pointer_; }
  std::size_t elements() const { return count_; }
  void execute() { Fftw<T>::execute(plan_); }

 private:
  std::size_t count_;
  FftwArray<std::complex<T>, T> input_;
  FftwArray<std::complex<T>, T> output_;
  std::complex<T>* output_pointer_ = nullptr;
  typename Fftw<T>::Plan plan_;
};

// Batch of real transforms, out of place: forward reals -> conjugate-even
// halves (last length n/2+1), or backward halves -> reals.
template <class T> class FftwReal {
 public:
  FftwReal(std::vector<int> lengths, int howmany, bool forward)
      : real_count_(product(lengths) * static_cast<std::size_t>(howmany)),
        half_count_(real_count_ / static_cast<std::size_t>(lengths.back()) *
                    static_cast<std::size_t>(lengths.back() / 2 + 1)),
        reals_(real_count_), halves_(half_count_) {
    auto* half = reinterpret_cast<typename Fftw<T>::Complex*>(halves_.data());
    const int rank = static_cast<int>(lengths.size());
    plan_ = forward ? Fftw<T>::forward(rank, lengths.data(), howmany, reals_.data(), half)
                    : Fftw<T>::backward(rank, lengths.data(), howmany, half, reals_.data());
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the real transform");
    fill_data(reals_.data(), real_count_);
    fill_data(reinterpret_cast<T*>(halves_.data()), 2 * half_count_, 2);
  }
  ~FftwReal() { Fftw<T>::destroy(plan_); }
  FftwReal(const FftwReal&) = delete;
  FftwReal& operator=(const FftwReal&) = delete;

  T* reals() { return reals_.data(); }
  std::complex<T>* halves() { return halves_.data(); }
  std::size_t real_elements() const { return real_count_; }
  std::size_t half_elements() const { return half_count_; }
  // FFTW's c2r overwrites its input; a backward benchmark that needs the
  // same input every time refreshes it outside the timed region, or accepts
  // transforming whatever the last run left (the cost is the same).
  void execute() { Fftw<T>::execute(plan_); }

 private:
  std::size_t real_count_, half_count_;
  FftwArray<T, T> reals_;
  FftwArray<std::complex<T>, T> halves_;
  typename Fftw<T>::Plan plan_;
};

// Per-transform times of both sides of every pair, measured interleaved
// (see interleaved_times), for the ratio counter and the summary.
struct PairTimes {
  double ours_ns = 0;
  double fftw_ns = 0;
  double ratio = 0;
};
inline std::map<std::string, PairTimes>& pair_times() {
  static std::map<std::string, PairTimes> times;
  return times;
}

template <class Call> double time_batch(Call& call, std::size_t batch) {
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < batch; ++i) {
    call();
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

// The ratio is measured with the two sides alternating in short batches
// (each at least 50 us) and taken as the median of the per-round ratios:
// both sides then see the same machine load, clock speed and cache state,
// which two benchmarks run one after the other do not on a shared machine.
template <class Ours, class Rival>
PairTimes interleaved_times(Ours& ours, Rival& rival, double budget_seconds = 0.3) {
  std::size_t batch = 1;
  while (time_batch(ours, batch) < 50e3 && batch < (std::size_t{1} << 24)) batch *= 2;
  time_batch(rival, batch);
  const double round_ns = time_batch(ours, batch) + time_batch(rival, batch);
  const std::size_t rounds =
      std::max<std::size_t>(7, static_cast<std::size_t>(budget_seconds * 1e9 / std::max(round_ns, 1.0)));
  std::vector<double> ratios, ours_ns, rival_ns;
  for (std::size_t r = 0; r < std::min<std::size_t>(rounds, 2001); ++r) {
    const double a = time_batch(ours, batch), b = time_batch(rival, batch);
    ratios.push_back(a / b);
    ours_ns.push_back(a / static_cast<double>(batch));
    rival_ns.push_back(b / static_cast<double>(batch));
  }
  auto median = [](std::vector<double>& values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
  };
  return {median(ours_ns), median(rival_ns), median(ratios)};
}

template <class Call>
void time_side(benchmark::State& state, double flops, Call&& call) {
  for (auto _ : state) {
    call();
    benchmark::ClobberMemory();
  }
  if (flops > 0)
    state.counters["MFLOPS"] =
        benchmark::Counter(flops * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

template <class Case, class... Args>
void register_pair(const std::string& name, Args... args) {
  auto holder = std::make_shared<std::unique_ptr<Case>>();
  auto get = [holder, args...]() -> Case& {
    if (!*holder) *holder = std::make_unique<Case>(args...);
    return **holder;
  };
  benchmark::RegisterBenchmark((name + "/fftw").c_str(), [get](benchmark::State& state) {
    Case& c = get();
    time_side(state, c.flops(), [&c] { c.fftw(); });
  });
  benchmark::RegisterBenchmark((name + "/ours").c_str(), [get, name](benchmark::State& state) {
    Case& c = get();
    time_side(state, c.flops(), [&c] { c.ours(); });
    // Once per pair (the library calls a benchmark more than once while it
    // settles the iteration count).
    auto found = pair_times().find(name);
    if (found == pair_times().end()) {
      auto ours = [&c] { c.ours(); };
      auto rival = [&c] { c.fftw(); };
      found = pair_times().emplace(name, interleaved_times(ours, rival)).first;
    }
    state.counters["ratio"] = found->second.ratio;
    state.counters["fftw_ns"] = found->second.fftw_ns;
    state.counters["ours_ns"] = found->second.ours_ns;
  });
}

inline void print_summary() {
  if (pair_times().empty()) return;
  std::printf("\n%-44s %14s %14s %8s\n", "pair", "ours ns", "FFTW ns", "ratio");
  for (const auto& [name, times] : pair_times()) {
    std::printf("%-44s %14.1f %14.1f %8.3f\n", name.c_str(), times.ours_ns, times.fftw_ns, times.ratio);
  }
  std::printf("ratio = our time / FFTW time per transform (FFTW_MEASURE, one thread), median of\n"
              "interleaved rounds; below 1 we are faster\n");
}

// Which FFTW 3 the program linked: its version texts (they name the SIMD
// codelets it carries) and where it came from (NXR_BENCH_FFTW_PREFIX, or
// Debian's when empty), so that every figure says what it was measured against.
#ifndef NXR_BENCH_FFTW_ORIGIN
#define NXR_BENCH_FFTW_ORIGIN "unknown"
#endif
inline std::string rival_version() {
  const std::string single = Fftw<float>::version(), twice = Fftw<double>::version();
  return single == twice ? twice : twice + " / " + single;
}
inline std::string rival_origin() { return NXR_BENCH_FFTW_ORIGIN; }

// main() of a benchmark program: int main(int c, char** v) { return nxr::bench::run(c, v); }
inline int run(int argc, char** argv) {
  std::printf("fftw_version: %s (%s)\n", rival_version().c_str(), rival_origin().c_str());
  benchmark::AddCustomContext("fftw_version", rival_version());
  benchmark::AddCustomContext("fftw_origin", rival_origin());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  print_summary();
  return 0;
}

}  // namespace nxr::bench

#endif
