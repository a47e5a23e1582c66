// The small-size batch codelets of the build the library settled on (force
// one with NXR_DEBUG_CPU_TYPE) against FFTW 3 on the same batch: 1,024
// adjacent sequences of one length, element k of sequence j at k*row + j
// (FFTW: stride row, distance 1), forward, out of place, both sides reading
// and writing the same arrays. Ours walks the batch a whole vector of
// sequences per call through the build's tables: the lane-count member at
// the full count, the whole-vector member, and the split member (split
// arrays against FFTW's split interface).
//
// Two row lengths: 1,024 elements, the rows of a 32 x 32 x 32 cube's last
// pass, and 1,032. A row of 1,024 puts every row of a call in one cache
// set, and a call's vector covers only part of a line, so each line is
// fetched again for the next call of the walk: that layout measures the
// memory system as much as the code, and the padded one the code. Every
// array starts on a page, so that which rows share a set does not change
// from one allocation to the next (it moved the ratios of rows of 1,024
// by half their value).
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "bench/bench_common.h"
#include "common/build_traits.h"
#include "service/service.h"

namespace {

constexpr int batch = 1024;
const int rows[] = {1024, 1032};
const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32};

std::string settled_tag() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return std::string(build.tag);
  throw std::runtime_error("no build for processor code " + std::to_string(code));
}

int vector_bits() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : nxr::builds::all)
    if (build.code == code) return build.vector_bits;
  return 0;
}

const void* slot(const std::string& table, int index) {
  const std::string symbol = "nxr_dft_" + settled_tag() + "_" + table;
  const auto* found = static_cast<const void* const*>(dlsym(RTLD_DEFAULT, symbol.c_str()));
  if (!found || !found[index]) throw std::runtime_error("no " + symbol + " slot " + std::to_string(index));
  return found[index];
}

void* page_aligned(std::size_t bytes) {
  void* memory = std::aligned_alloc(4096, (bytes + 4095) / 4096 * 4096);
  if (!memory) throw std::bad_alloc();
  return memory;
}

template <class T>
std::string precision() {
  return sizeof(T) == 8 ? "64f" : "32f";
}

enum class Form { lanes, whole };

template <class T, Form form>
class Interleaved {
 public:
  Interleaved(int n, int row)
      : n_(n), row_(row),
        in_(static_cast<std::complex<T>*>(page_aligned(sizeof(std::complex<T>) * n * row))),
        out_(static_cast<std::complex<T>*>(page_aligned(sizeof(std::complex<T>) * n * row))) {
    plan_ = nxr::bench::Fftw<T>::complex_strided(
        1, &n_, batch, reinterpret_cast<typename nxr::bench::Fftw<T>::Complex*>(in_),
        reinterpret_cast<typename nxr::bench::Fftw<T>::Complex*>(out_), row, 1, FFTW_FORWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<T*>(in_), 2 * std::size_t(n) * row);
    lanes_ = vector_bits() / (16 * int(sizeof(T)));
    member_ = slot((form == Form::lanes ? "batch_cdft_" : "batch_cdft_vl_") + precision<T>(), n - 1);
  }
  ~Interleaved() {
    nxr::bench::Fftw<T>::destroy(plan_);
    std::free(in_);
    std::free(out_);
  }
  Interleaved(const Interleaved&) = delete;
  Interleaved& operator=(const Interleaved&) = delete;

  void ours() {
    const T* in = reinterpret_cast<const T*>(in_);
    T* out = reinterpret_cast<T*>(out_);
    if constexpr (form == Form::lanes) {
      auto call = reinterpret_cast<void (*)(const T*, std::int64_t, T*, std::int64_t, std::int64_t)>(member_);
      for (int j = 0; j < batch; j += lanes_) call(in + 2 * j, row_, out + 2 * j, row_, lanes_);
    } else {
      auto call = reinterpret_cast<void (*)(const T*, std::int64_t, T*, std::int64_t)>(member_);
      for (int j = 0; j < batch; j += lanes_) call(in + 2 * j, row_, out + 2 * j, row_);
    }
  }
  void fftw() { nxr::bench::Fftw<T>::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(n_)); }

 private:
  int n_;
  int row_;
  std::complex<T>* in_;
  std::complex<T>* out_;
  typename nxr::bench::Fftw<T>::Plan plan_;
  int lanes_ = 1;
  const void* member_ = nullptr;
};

template <class T>
class Split {
 public:
  Split(int n, int row) : n_(n), row_(row) {
    const std::size_t count = std::size_t(n) * row;
    for (T*& array : arrays_) array = static_cast<T*>(page_aligned(sizeof(T) * count));
    nxr::bench::fill_data(arrays_[0], count, 1);
    nxr::bench::fill_data(arrays_[1], count, 2);
    plan_ = guru(n, row, arrays_[0], arrays_[1], arrays_[2], arrays_[3]);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    units_ = vector_bits() / (16 * int(sizeof(T)));
    member_ = slot("batch_crdft_" + precision<T>(), n - 1);
  }
  ~Split() {
    nxr::bench::Fftw<T>::destroy(plan_);
    for (T* array : arrays_) std::free(array);
  }
  Split(const Split&) = delete;
  Split& operator=(const Split&) = delete;

  void ours() {
    auto call = reinterpret_cast<void (*)(const T*, const T*, std::int64_t, T*, T*, std::int64_t,
                                          std::int64_t, int)>(member_);
    // A row of each array in units of two reals.
    for (int j = 0; j < batch; j += 2 * units_)
      call(arrays_[0] + j, arrays_[1] + j, row_ / 2, arrays_[2] + j, arrays_[3] + j, row_ / 2, units_, 1);
  }
  void fftw() { nxr::bench::Fftw<T>::execute(plan_); }
  double flops() const { return batch * nxr::bench::complex_flops(double(n_)); }

 private:
  static typename nxr::bench::Fftw<T>::Plan guru(int n, int row, T* ri, T* ii, T* ro, T* io) {
    if constexpr (sizeof(T) == 8) {
      const fftw_iodim dimension{n, row, row}, many{batch, 1, 1};
      return fftw_plan_guru_split_dft(1, &dimension, 1, &many, ri, ii, ro, io, FFTW_MEASURE);
    } else {
      const fftwf_iodim dimension{n, row, row}, many{batch, 1, 1};
      return fftwf_plan_guru_split_dft(1, &dimension, 1, &many, ri, ii, ro, io, FFTW_MEASURE);
    }
  }
  int n_;
  int row_;
  T* arrays_[4];
  typename nxr::bench::Fftw<T>::Plan plan_;
  int units_ = 1;
  const void* member_ = nullptr;
};

template <class T>
void register_precision() {
  for (int row : rows)
    for (int n : lengths) {
      const std::string tail = precision<T>() + "_" + std::to_string(n) + "_row" + std::to_string(row);
      nxr::bench::register_pair<Interleaved<T, Form::lanes>>("cdft_" + tail, n, row);
      nxr::bench::register_pair<Interleaved<T, Form::whole>>("cdft_vl_" + tail, n, row);
      if (vector_bits() >= 256) nxr::bench::register_pair<Split<T>>("crdft_" + tail, n, row);
    }
}

void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  for (int row : rows) {
    std::printf("\nbuild %s, 1,024 sequences in rows of %d, forward, out of place: ratio ours/FFTW 3\n",
                settled_tag().c_str(), row);
    std::printf("%4s | %9s %9s %9s | %9s %9s %9s\n", "n", "c 64f", "vl 64f", "cr 64f", "c 32f", "vl 32f", "cr 32f");
    for (int n : lengths) {
      std::printf("%4d |", n);
      for (const char* p : {"64f", "32f"}) {
        for (const char* form : {"cdft_", "cdft_vl_", "crdft_"}) {
          const auto found =
              times.find(std::string(form) + p + "_" + std::to_string(n) + "_row" + std::to_string(row));
          if (found == times.end()) std::printf(" %9s", "-");
          else std::printf(" %9.3f", found->second.ratio);
        }
        std::printf(" |");
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  register_precision<double>();
  register_precision<float>();
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}
