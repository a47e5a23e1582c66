// The column-batch first-pass codelets (double and single) of the build the library
// settled on (force one with NXR_DEBUG_CPU_TYPE) against FFTW 3 on the same
// batch: 1,024 interleaved transforms of one radix, element j of transform t
// at j*1024 + t (FFTW: stride 1024, distance 1), out of place, forward and
// backward. Ours calls the member once per lane group at the full count,
// writing the same layout as FFTW (out_stride 2048 reals), and, as the
// column-batch backend's first pass does, compact 64-byte rows (out_stride
// 8 doubles or 16 floats: the lane groups of 64 bytes of transforms one
// after the other, each N rows long); FFTW (of the same precision) runs the
// same strided transform for both.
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
const int radices[] = {6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32, 64};
template <class T>
using Codelet = std::int64_t (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t);

const nxr::builds::row& settled() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return build;
  throw std::runtime_error("no build for processor code " + std::to_string(code));
}

template <class T>
Codelet<T> member(int n, bool forward) {
  const std::string symbol = "nxr_dft_" + std::string(settled().tag) + "_coDFTColBatch_Compact_" +
                             (forward ? "Fwd" : "Bwd") + "_v_" + std::to_string(n) + (sizeof(T) == 8 ? "_d" : "_s");
  auto found = reinterpret_cast<Codelet<T>>(dlsym(RTLD_DEFAULT, symbol.c_str()));
  if (!found) throw std::runtime_error("no " + symbol);
  return found;
}

template <class T>
class Columns {
  using F = nxr::bench::Fftw<T>;
  // Transforms in one 64-byte row.
  static constexpr int per_row = int(64 / (2 * sizeof(T)));

 public:
  Columns(int n, bool forward, bool rows)
      : n_(n), rows_(rows), output_(std::size_t(n) * batch),
        in_(static_cast<std::complex<T>*>(F::allocate(sizeof(std::complex<T>) * n * batch))),
        out_(static_cast<std::complex<T>*>(F::allocate(sizeof(std::complex<T>) * n * batch))) {
    plan_ = F::complex_strided(1, &n_, batch, reinterpret_cast<typename F::Complex*>(in_),
                               reinterpret_cast<typename F::Complex*>(out_), batch, 1,
                               forward ? FFTW_FORWARD : FFTW_BACKWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<T*>(in_), 2 * std::size_t(n) * batch);
    lanes_ = settled().vector_bits / int(16 * sizeof(T));
    member_ = member<T>(n, forward);
  }
  ~Columns() {
    F::destroy(plan_);
    F::release(in_);
    F::release(out_);
  }
  Columns(const Columns&) = delete;
  Columns& operator=(const Columns&) = delete;

  void ours() {
    const T* in = reinterpret_cast<const T*>(in_);
    T* out = reinterpret_cast<T*>(output_.data());
    if (rows_) {
      // A row of transforms fills 64 bytes; a group of them takes N rows.
      constexpr int row = 2 * per_row;
      for (int t = 0; t < batch; t += lanes_)
        member_(in + 2 * t, out + std::size_t(t / per_row) * row * n_ + 2 * (t % per_row), 2 * batch, row, lanes_);
    } else {
      for (int t = 0; t < batch; t += lanes_) member_(in + 2 * t, out + 2 * t, 2 * batch, 2 * batch, lanes_);
    }
  }
  void fftw() { F::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  bool rows_;
  std::vector<std::complex<T>> output_;
  std::complex<T>* in_;
  std::complex<T>* out_;
  typename F::Plan plan_;
  int lanes_ = 1;
  Codelet<T> member_ = nullptr;
};

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\nbuild %s, 1,024 transforms (stride 1024, distance 1), out of place: ratio ours/FFTW 3\n",
              std::string(settled().tag).c_str());
  for (const char* precision : {"", "single_"}) {
    std::printf("%s\n", *precision ? "single precision (FFTW 3 single)" : "double precision (FFTW 3 double)");
    std::printf("%4s | %9s %9s | %9s %9s  (ours into 64-byte rows)\n", "N", "forward", "backward", "forward",
                "backward");
    for (int n : radices) {
      std::printf("%4d |", n);
      for (const char* d : {"fwd_", "bwd_", "rows_fwd_", "rows_bwd_"}) {
        const auto found = times.find(std::string("colbatch_") + precision + d + std::to_string(n));
        if (found == times.end()) std::printf(" %9s", "-");
        else std::printf(" %9.3f", found->second.ratio);
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (settled().vector_bits < 256) {
    std::printf("build %s carries no column-batch codelets\n", std::string(settled().tag).c_str());
    return 0;
  }
  for (int n : radices) {
    for (bool rows : {false, true}) {
      const std::string prefix = rows ? "colbatch_rows_" : "colbatch_";
      nxr::bench::register_pair<Columns<double>>(prefix + "fwd_" + std::to_string(n), n, true, rows);
      nxr::bench::register_pair<Columns<double>>(prefix + "bwd_" + std::to_string(n), n, false, rows);
    }
  }
  for (int n : radices) {
    for (bool rows : {false, true}) {
      const std::string prefix = rows ? "colbatch_single_rows_" : "colbatch_single_";
      nxr::bench::register_pair<Columns<float>>(prefix + "fwd_" + std::to_string(n), n, true, rows);
      nxr::bench::register_pair<Columns<float>>(prefix + "bwd_" + std::to_string(n), n, false, rows);
    }
  }
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
