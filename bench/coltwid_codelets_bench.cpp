// Two-pass compositions of the column-batch and column twiddle codelets
// (double) of the build the library settled on (force one with
// NXR_DEBUG_CPU_TYPE) against FFTW 3 on the same batch: 1,024 interleaved
// transforms of length n = Q * R, element j of transform t at j*1024 + t
// (FFTW: stride 1024, distance 1), out of place, forward and backward.
// Ours runs, per lane group, the first pass (radix Q over the legs
// k + R p of each sub-transform k) into a scratch of the same layout, then
// the twiddled pass (radix R, one call per column q with that column's row
// of the twiddle table) into the output in natural order. The output is
// checked against FFTW's before timing.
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
using First = std::int64_t (*)(const double*, double*, std::int64_t, std::int64_t, std::int64_t);
using Twiddled = std::int64_t (*)(const double*, double*, const double*, std::int64_t, std::int64_t,
                                  std::int64_t);

const nxr::builds::row& settled() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return build;
  throw std::runtime_error("no build for processor code " + std::to_string(code));
}

void* symbol(const std::string& family, int n, bool forward) {
  const std::string name = "nxr_dft_" + std::string(settled().tag) + "_" + family + "_Compact_" +
                           (forward ? "Fwd" : "Bwd") + "_v_" + std::to_string(n) + "_d";
  void* found = dlsym(RTLD_DEFAULT, name.c_str());
  if (!found) throw std::runtime_error("no " + name);
  return found;
}

class TwoPass {
 public:
  TwoPass(Shape shape, bool forward)
      : s_(shape), scratch_(std::size_t(shape.n) * batch), output_(std::size_t(shape.n) * batch),
        twiddles_(2 * std::size_t(shape.first) * (shape.second - 1)),
        in_(static_cast<std::complex<double>*>(
            nxr::bench::Fftw<double>::allocate(sizeof(std::complex<double>) * shape.n * batch))),
        out_(static_cast<std::complex<double>*>(
            nxr::bench::Fftw<double>::allocate(sizeof(std::complex<double>) * shape.n * batch))) {
    plan_ = nxr::bench::Fftw<double>::complex_strided(1, &s_.n, batch, reinterpret_cast<fftw_complex*>(in_),
                                                      reinterpret_cast<fftw_complex*>(out_), batch, 1,
                                                      forward ? FFTW_FORWARD : FFTW_BACKWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<double*>(in_), 2 * std::size_t(s_.n) * batch);
    lanes_ = settled().vector_bits / 128;
    first_ = reinterpret_cast<First>(symbol("coDFTColBatch", s_.first, forward));
    twiddled_ = reinterpret_cast<Twiddled>(symbol("coDFTColTwid", s_.second, forward));
    // Column q's row: exp(-2 pi i q k / n) for k = 1 .. R - 1, as the backends store it.
    for (int q = 0; q < s_.first; ++q)
      for (int k = 1; k < s_.second; ++k) {
        const double angle = 2 * 3.14159265358979323846 * q * k / s_.n;
        twiddles_[2 * (std::size_t(q) * (s_.second - 1) + k - 1)] = std::cos(angle);
        twiddles_[2 * (std::size_t(q) * (s_.second - 1) + k - 1) + 1] = -std::sin(angle);
      }
    ours();
    fftw();
    double num = 0, den = 0;
    for (std::size_t i = 0; i < output_.size(); ++i) {
      num += std::norm(output_[i] - out_[i]);
      den += std::norm(out_[i]);
    }
    if (!(std::sqrt(num / den) < 1e-13)) throw std::runtime_error("the two passes disagree with FFTW 3");
  }
  ~TwoPass() {
    nxr::bench::Fftw<double>::destroy(plan_);
    nxr::bench::Fftw<double>::release(in_);
    nxr::bench::Fftw<double>::release(out_);
  }
  TwoPass(const TwoPass&) = delete;
  TwoPass& operator=(const TwoPass&) = delete;

  void ours() {
    const double* in = reinterpret_cast<const double*>(in_);
    double* mid = reinterpret_cast<double*>(scratch_.data());
    double* out = reinterpret_cast<double*>(output_.data());
    const std::int64_t row = 2 * batch, q_count = s_.first, r = s_.second;
    for (int t = 0; t < batch; t += lanes_) {
      // Sub-transform k (legs k + R p) into scratch rows k Q .. k Q + Q - 1.
      for (int k = 0; k < r; ++k) first_(in + k * row + 2 * t, mid + k * q_count * row + 2 * t, r * row, row, lanes_);
      for (int q = 0; q < q_count; ++q)
        twiddled_(mid + q * row + 2 * t, out + q * row + 2 * t, twiddles_.data() + 2 * q * (r - 1),
                  q_count * row, q_count * row, lanes_);
    }
  }
  void fftw() { nxr::bench::Fftw<double>::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(s_.n)); }

 private:
  Shape s_;
  std::vector<std::complex<double>> scratch_, output_;
  std::vector<double> twiddles_;
  std::complex<double>* in_;
  std::complex<double>* out_;
  fftw_plan plan_;
  int lanes_ = 1;
  First first_ = nullptr;
  Twiddled twiddled_ = nullptr;
};

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\nbuild %s, 1,024 transforms (stride 1024, distance 1), out of place: ratio ours/FFTW 3\n",
              std::string(settled().tag).c_str());
  std::printf("%4s %7s | %9s %9s\n", "n", "passes", "forward", "backward");
  for (const Shape& s : shapes) {
    std::printf("%4d %3dx%-3d |", s.n, s.first, s.second);
    for (const char* d : {"fwd_", "bwd_"}) {
      const auto found = times.find(std::string("coltwid_") + d + std::to_string(s.n));
      if (found == times.end()) std::printf(" %9s", "-");
      else std::printf(" %9.3f", found->second.ratio);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (settled().vector_bits < 256) {
    std::printf("build %s carries no column twiddle codelets\n", std::string(settled().tag).c_str());
    return 0;
  }
  for (const Shape& s : shapes) {
    nxr::bench::register_pair<TwoPass>("coltwid_fwd_" + std::to_string(s.n), s, true);
    nxr::bench::register_pair<TwoPass>("coltwid_bwd_" + std::to_string(s.n), s, false);
  }
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
