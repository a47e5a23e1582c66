// Two-pass compositions of the column-batch and column twiddle codelets
// (double and single) of the build the library settled on (force one with
// NXR_DEBUG_CPU_TYPE) against FFTW 3 of the same precision on the same
// batch: 1,024 interleaved transforms of length n = Q * R, element j of
// transform t at j*1024 + t (FFTW: stride 1024, distance 1), out of place,
// forward and backward. Ours runs, per lane group, the first pass (radix Q
// over the legs k + R p of each sub-transform k) into a scratch, then the
// twiddled pass (radix R, one call per column q with that column's row of
// the twiddle table) into the output in natural order. The scratch is
// either of the batch's own layout (rows 1,024 transforms long), or, as the
// column-batch backend composes the passes, n rows of 64 bytes holding one
// row's worth of transforms at a time (4 double, 8 single), which stay in
// the first-level cache. The output is checked against FFTW's before
// timing.
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "bench/bench_common.h"
#include "common/build_traits.h"
#include "service/service.h"

namespace {

constexpr int batch = 1024;
struct Shape {
  int n, first, second;
};
const Shape shapes[] = {{64, 8, 8}, {100, 10, 10}, {256, 16, 16}};
template <class T>
using First = std::int64_t (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t);
template <class T>
using Twiddled = std::int64_t (*)(const T*, T*, const T*, std::int64_t, std::int64_t, std::int64_t);

const nxr::builds::row& settled() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return build;
  throw std::runtime_error("no build for processor code " + std::to_string(code));
}

template <class T>
void* symbol(const std::string& family, int n, bool forward) {
  const std::string name = "nxr_dft_" + std::string(settled().tag) + "_" + family + "_Compact_" +
                           (forward ? "Fwd" : "Bwd") + "_v_" + std::to_string(n) + (sizeof(T) == 8 ? "_d" : "_s");
  void* found = dlsym(RTLD_DEFAULT, name.c_str());
  if (!found) throw std::runtime_error("no " + name);
  return found;
}

template <class T>
class TwoPass {
  using F = nxr::bench::Fftw<T>;
  using C = std::complex<T>;
  // Reals in a 64-byte row, and the transforms it holds.
  static constexpr std::int64_t row_reals = 64 / sizeof(T);
  static constexpr int per_row = int(row_reals / 2);

 public:
  TwoPass(Shape shape, bool forward, bool rows)
      : s_(shape), rows_(rows),
        scratch_(rows ? std::size_t(shape.n) * per_row : std::size_t(shape.n) * batch),
        output_(std::size_t(shape.n) * batch), twiddles_(2 * std::size_t(shape.first) * (shape.second - 1)),
        in_(static_cast<C*>(F::allocate(sizeof(C) * shape.n * batch))),
        out_(static_cast<C*>(F::allocate(sizeof(C) * shape.n * batch))) {
    plan_ = F::complex_strided(1, &s_.n, batch, reinterpret_cast<typename F::Complex*>(in_),
                               reinterpret_cast<typename F::Complex*>(out_), batch, 1,
                               forward ? FFTW_FORWARD : FFTW_BACKWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<T*>(in_), 2 * std::size_t(s_.n) * batch);
    lanes_ = int(settled().vector_bits / (16 * sizeof(T)));
    first_ = reinterpret_cast<First<T>>(symbol<T>("coDFTColBatch", s_.first, forward));
    twiddled_ = reinterpret_cast<Twiddled<T>>(symbol<T>("coDFTColTwid", s_.second, forward));
    // Column q's row: exp(-2 pi i q k / n) for k = 1 .. R - 1, as the backends store it.
    for (int q = 0; q < s_.first; ++q)
      for (int k = 1; k < s_.second; ++k) {
        const double angle = 2 * 3.14159265358979323846 * q * k / s_.n;
        twiddles_[2 * (std::size_t(q) * (s_.second - 1) + k - 1)] = T(std::cos(angle));
        twiddles_[2 * (std::size_t(q) * (s_.second - 1) + k - 1) + 1] = T(-std::sin(angle));
      }
    ours();
    fftw();
    double num = 0, den = 0;
    for (std::size_t i = 0; i < output_.size(); ++i) {
      num += std::norm(std::complex<double>(output_[i]) - std::complex<double>(out_[i]));
      den += std::norm(std::complex<double>(out_[i]));
    }
    const double bound = sizeof(T) == 8 ? 1e-13 : 1e-5;
    if (!(std::sqrt(num / den) < bound)) throw std::runtime_error("the two passes disagree with FFTW 3");
  }
  ~TwoPass() {
    F::destroy(plan_);
    F::release(in_);
    F::release(out_);
  }
  TwoPass(const TwoPass&) = delete;
  TwoPass& operator=(const TwoPass&) = delete;

  void ours() {
    const T* in = reinterpret_cast<const T*>(in_);
    T* mid = reinterpret_cast<T*>(scratch_.data());
    T* out = reinterpret_cast<T*>(output_.data());
    const std::int64_t row = 2 * batch, q_count = s_.first, r = s_.second;
    const T* twiddles = twiddles_.data();
    if (rows_) {
      for (int g = 0; g < batch; g += per_row)
        for (int t = g; t < g + per_row; t += lanes_) {
          T* work = mid + 2 * (t - g);
          for (int k = 0; k < r; ++k)
            first_(in + k * row + 2 * t, work + k * q_count * row_reals, r * row, row_reals, lanes_);
          for (int q = 0; q < q_count; ++q)
            twiddled_(work + q * row_reals, out + q * row + 2 * t, twiddles + 2 * q * (r - 1),
                      q_count * row_reals, q_count * row, lanes_);
        }
      return;
    }
    for (int t = 0; t < batch; t += lanes_) {
      // Sub-transform k (legs k + R p) into scratch rows k Q .. k Q + Q - 1.
      for (int k = 0; k < r; ++k) first_(in + k * row + 2 * t, mid + k * q_count * row + 2 * t, r * row, row, lanes_);
      for (int q = 0; q < q_count; ++q)
        twiddled_(mid + q * row + 2 * t, out + q * row + 2 * t, twiddles + 2 * q * (r - 1), q_count * row,
                  q_count * row, lanes_);
    }
  }
  void fftw() { F::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(s_.n)); }

 private:
  Shape s_;
  bool rows_;
  std::vector<C> scratch_, output_;
  std::vector<T> twiddles_;
  C* in_;
  C* out_;
  typename F::Plan plan_;
  int lanes_ = 1;
  First<T> first_ = nullptr;
  Twiddled<T> twiddled_ = nullptr;
};

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\nbuild %s, 1,024 transforms (stride 1024, distance 1), out of place: ratio ours/FFTW 3\n",
              std::string(settled().tag).c_str());
  for (const char* precision : {"", "single_"}) {
    std::printf("%s precision (FFTW 3 %s)\n", *precision ? "single" : "double", *precision ? "single" : "double");
    std::printf("%4s %7s | %9s %9s | %9s %9s  (scratch of 64-byte rows)\n", "n", "passes", "forward", "backward",
                "forward", "backward");
    for (const Shape& s : shapes) {
      std::printf("%4d %3dx%-3d |", s.n, s.first, s.second);
      for (const char* scratch : {"", "rows_"}) {
        for (const char* d : {"fwd_", "bwd_"}) {
          const auto found =
              times.find(std::string("coltwid_") + precision + scratch + d + std::to_string(s.n));
          if (found == times.end()) std::printf(" %9s", "-");
          else std::printf(" %9.3f", found->second.ratio);
        }
        std::printf("%s", *scratch ? "\n" : " |");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (settled().vector_bits < 256) {
    std::printf("build %s carries no column twiddle codelets\n", std::string(settled().tag).c_str());
    return 0;
  }
  for (const Shape& s : shapes)
    for (const bool rows : {false, true}) {
      const std::string scratch = rows ? "rows_" : "";
      const std::string n = std::to_string(s.n);
      nxr::bench::register_pair<TwoPass<double>>("coltwid_" + scratch + "fwd_" + n, s, true, rows);
      nxr::bench::register_pair<TwoPass<double>>("coltwid_" + scratch + "bwd_" + n, s, false, rows);
      nxr::bench::register_pair<TwoPass<float>>("coltwid_single_" + scratch + "fwd_" + n, s, true, rows);
      nxr::bench::register_pair<TwoPass<float>>("coltwid_single_" + scratch + "bwd_" + n, s, false, rows);
    }
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
