// Complex transforms through the descriptor interface (create, configure,
// commit once; DftiComputeForward timed) against FFTW 3 on the same data:
// one-dimensional powers of two and composites, two and three dimensions
// (tiny squares and cubes among them), and batches, out of place, both
// precisions, in the processor's own build (or the one NXR_DEBUG_CPU_TYPE
// forces). The last lines are the table of both precisions side by side.
#include <algorithm>
#include <complex>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "nxr_dfti.h"

namespace {

using nxr::bench::FftwComplex;

template <class T>
class DescriptorForward {
 public:
  // one_dimensional: a descriptor of the one-dimensional kind (the
  // general creator makes the multi-dimensional kind even for one length).
  DescriptorForward(std::vector<int> lengths, int howmany, bool one_dimensional = false)
      : lengths_(lengths),
        howmany_(howmany),
        rival_(lengths, howmany, FFTW_FORWARD),
        points_(nxr::bench::product(lengths)) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    std::vector<long> sizes(lengths.begin(), lengths.end());
    const long dimension = long(sizes.size());
    long status =
        one_dimensional
            ? (sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_COMPLEX, sizes[0])
                              : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_COMPLEX, sizes[0]))
        : dimension == 1
            ? DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 1L, sizes[0])
            : DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, dimension, sizes.data());
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0 && howmany > 1) {
      status = DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, long(points_));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, long(points_));
    }
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0)
      throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    // Our side reads FFTW's input, so both transform the same data.
    output_.resize(rival_.elements());
  }
  ~DescriptorForward() { DftiFreeDescriptor(&handle_); }
  DescriptorForward(const DescriptorForward&) = delete;
  DescriptorForward& operator=(const DescriptorForward&) = delete;

  void ours() { DftiComputeForward(handle_, rival_.input(), output_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(points_)) * howmany_; }

 private:
  std::vector<int> lengths_;
  int howmany_;
  FftwComplex<T> rival_;
  std::size_t points_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<T>> output_;
};

std::string shape(const std::vector<int>& lengths, int howmany) {
  std::string text;
  for (std::size_t k = 0; k < lengths.size(); ++k)
    text += (k ? "x" : "") + std::to_string(lengths[k]);
  if (howmany > 1) text += "_batch" + std::to_string(howmany);
  return text;
}

// Every shape of the table, in the order it is printed: one-dimensional
// powers of two and composites (which take the any-length transform), then
// batches, two and three dimensions.
const std::vector<std::pair<std::vector<int>, int>>& shapes() {
  static const std::vector<std::pair<std::vector<int>, int>> table = {
      {{64}, 1},       {{1024}, 1},       {{4096}, 1},       {{65536}, 1},
      {{60}, 1},       {{100}, 1},        {{360}, 1},        {{1000}, 1},
      {{4000}, 1},     {{6000}, 1},       {{10000}, 1},      {{100000}, 1},
      {{1024}, 100},   {{64}, 1000},
      {{64, 64}, 1},   {{256, 256}, 1},   {{100, 100}, 1},   {{32, 32, 32}, 1},
      {{64, 64, 64}, 1},
      // Tiny squares and cubes, alone and in batches (the 32-point cube's
      // batch is kept to 100 transforms: 1,000 would need 2 GB).
      {{4, 4}, 1},     {{8, 8}, 1},       {{12, 12}, 1},     {{16, 16}, 1},
      {{32, 32}, 1},   {{4, 4}, 1000},    {{8, 8}, 1000},    {{12, 12}, 1000},
      {{16, 16}, 1000}, {{32, 32}, 1000},
      {{4, 4, 4}, 1},  {{8, 8, 8}, 1},    {{12, 12, 12}, 1}, {{16, 16, 16}, 1},
      {{4, 4, 4}, 1000}, {{8, 8, 8}, 1000}, {{12, 12, 12}, 1000}, {{16, 16, 16}, 1000},
      {{32, 32, 32}, 100},
  };
  return table;
}

// Batches of contiguous powers of two from 128 to 2048 (the row-batch
// transforms), of 96 and of 168 points, on descriptors of the
// one-dimensional kind (the general creator gives one length the
// multi-dimensional lists, which hold none of their backends), named
// "1d_<shape>".
const std::vector<std::pair<std::vector<int>, int>>& one_dimensional_shapes() {
  static const std::vector<std::pair<std::vector<int>, int>> table = {
      {{128}, 100},  {{256}, 100},  {{512}, 100},  {{1024}, 100},  {{2048}, 100},
      {{128}, 1000}, {{256}, 1000}, {{512}, 1000}, {{1024}, 1000}, {{2048}, 1000},
      {{96}, 100},   {{96}, 1000},  {{168}, 1},    {{168}, 100},
  };
  return table;
}

void register_all() {
  for (const auto& [lengths, howmany] : shapes()) {
    nxr::bench::register_pair<DescriptorForward<double>>("z_fwd_" + shape(lengths, howmany), lengths,
                                                         howmany);
    nxr::bench::register_pair<DescriptorForward<float>>("c_fwd_" + shape(lengths, howmany), lengths,
                                                        howmany);
  }
  for (const auto& [lengths, howmany] : one_dimensional_shapes()) {
    const std::string name = "1d_" + shape(lengths, howmany);
    nxr::bench::register_pair<DescriptorForward<double>>("z_fwd_" + name, lengths, howmany, true);
    nxr::bench::register_pair<DescriptorForward<float>>("c_fwd_" + name, lengths, howmany, true);
  }
}

// One line per shape with both precisions side by side, in the order of
// shapes() (the harness's own summary sorts by name).
void print_table() {
  const auto& times = nxr::bench::pair_times();
  if (times.empty()) return;
  std::printf("\n%-20s | %11s %11s %7s | %11s %11s %7s\n", "shape", "double ns", "FFTW ns",
              "ratio", "single ns", "FFTW ns", "ratio");
  auto cell = [&](const std::string& name) {
    const auto found = times.find(name);
    if (found == times.end()) {
      std::printf(" | %11s %11s %7s", "-", "-", "-");
      return;
    }
    std::printf(" | %11.1f %11.1f %7.3f", found->second.ours_ns, found->second.fftw_ns,
                found->second.ratio);
  };
  std::vector<std::string> names;
  for (const auto& [lengths, howmany] : shapes()) names.push_back(shape(lengths, howmany));
  for (const auto& [lengths, howmany] : one_dimensional_shapes()) names.push_back("1d_" + shape(lengths, howmany));
  for (const std::string& name : names) {
    if (times.find("z_fwd_" + name) == times.end() && times.find("c_fwd_" + name) == times.end())
      continue;
    std::printf("%-20s", name.c_str());
    cell("z_fwd_" + name);
    cell("c_fwd_" + name);
    std::printf("\n");
  }
  std::printf("ratio = our time / FFTW 3 time (FFTW_MEASURE, one thread), out of place, forward\n");
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  const int status = nxr::bench::run(argc, argv);
  print_table();
  return status;
}

// ---- Two- and three-dimensional complex backends ---------------------------------
// The planes and cubes the table above leaves out (1000², batches of planes,
// 100³ and 128³), registered before main runs; with the table's 64², 100²,
// 256², 32³ and 64³ they cover the multi-dimensional backends' sizes.
namespace {

const bool multi_dim_registered = [] {
  const std::vector<std::pair<std::vector<int>, int>> extra = {
      {{1000, 1000}, 1}, {{64, 64}, 100}, {{100, 100}, 50}, {{256, 256}, 8},
      {{100, 100, 100}, 1}, {{128, 128, 128}, 1},
  };
  for (const auto& [lengths, howmany] : extra) {
    nxr::bench::register_pair<DescriptorForward<double>>("z_fwd_" + shape(lengths, howmany), lengths,
                                                         howmany);
    nxr::bench::register_pair<DescriptorForward<float>>("c_fwd_" + shape(lengths, howmany), lengths,
                                                        howmany);
  }
  return true;
}();

}  // namespace

// ---- Interleaved batches -------------------------------------------------------
// H transforms of n points stored interleaved (element k of transform t at
// t + k x H, distance 1), out of place, against FFTW 3 on the same layout.
namespace {

template <class T>
class InterleavedForward {
 public:
  InterleavedForward(int n, int howmany)
      : n_(n), howmany_(howmany), input_(std::size_t(n) * howmany), output_(std::size_t(n) * howmany),
        mine_(std::size_t(n) * howmany) {
    using C = typename nxr::bench::Fftw<T>::Complex;
    plan_ = nxr::bench::Fftw<T>::complex_strided(1, &n_, howmany, reinterpret_cast<C*>(input_.data()),
                                                 reinterpret_cast<C*>(output_.data()), howmany, 1, FFTW_FORWARD);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan the interleaved batch");
    nxr::bench::fill_data(reinterpret_cast<T*>(input_.data()), 2 * input_.size());
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    const long strides[] = {0, long(howmany)};
    // The one-dimensional creators give the one-dimensional backend list.
    long status = precision == DFTI_VAL_SINGLE ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_COMPLEX, long(n))
                                               : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_COMPLEX, long(n));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, 1L);
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, 1L);
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_STRIDES, strides);
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_STRIDES, strides);
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
  }
  ~InterleavedForward() {
    DftiFreeDescriptor(&handle_);
    nxr::bench::Fftw<T>::destroy(plan_);
  }
  InterleavedForward(const InterleavedForward&) = delete;
  InterleavedForward& operator=(const InterleavedForward&) = delete;

  void ours() { DftiComputeForward(handle_, input_.data(), mine_.data()); }
  void fftw() { nxr::bench::Fftw<T>::execute(plan_); }
  double flops() const { return nxr::bench::complex_flops(double(n_)) * howmany_; }

 private:
  int n_;
  int howmany_;
  nxr::bench::FftwArray<std::complex<T>, T> input_;
  nxr::bench::FftwArray<std::complex<T>, T> output_;
  nxr::bench::FftwArray<std::complex<T>, T> mine_;
  typename nxr::bench::Fftw<T>::Plan plan_;
  dfti_descriptor* handle_ = nullptr;
};

const bool interleaved_registered = [] {
  for (const int howmany : {8, 64, 1000})
    for (const int n : {64, 100, 1000, 1024, 4096}) {
      const std::string name = "interleaved_n" + std::to_string(n) + "_H" + std::to_string(howmany);
      nxr::bench::register_pair<InterleavedForward<double>>("z_fwd_" + name, n, howmany);
      nxr::bench::register_pair<InterleavedForward<float>>("c_fwd_" + name, n, howmany);
    }
  return true;
}();

}  // namespace

// ---- Long transforms and in-place squares (AVX-512 backends) -------------------
// One long transform on a descriptor of the one-dimensional kind (the
// large-size backend of the AVX-512 builds; "z_fwd_1d_long_<n>"), and one
// n x n matrix in place ("z_fwd_inplace_<n>x<n>", the square backend of the
// many-core build). In place both sides transform their own buffer again
// at every run; the unscaled values grow, which costs neither side more.
namespace {

template <class T>
class InPlaceSquare {
 public:
  explicit InPlaceSquare(int n)
      : n_(n), rival_({n, n}, 1, FFTW_FORWARD, true), data_(std::size_t(n) * std::size_t(n)) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    const long sizes[] = {n, n};
    long status = DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 2L, sizes);
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    std::copy(rival_.input(), rival_.input() + rival_.elements(), data_.data());
  }
  ~InPlaceSquare() { DftiFreeDescriptor(&handle_); }
  InPlaceSquare(const InPlaceSquare&) = delete;
  InPlaceSquare& operator=(const InPlaceSquare&) = delete;

  void ours() { DftiComputeForward(handle_, data_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_) * n_); }

 private:
  int n_;
  FftwComplex<T> rival_;
  dfti_descriptor* handle_ = nullptr;
  nxr::bench::FftwArray<std::complex<T>, T> data_;
};

const bool avx512_backends_registered = [] {
  for (const int n : {1 << 16, 1 << 20, 1 << 22, 1000000}) {
    const std::string name = "1d_long_" + std::to_string(n);
    nxr::bench::register_pair<DescriptorForward<double>>("z_fwd_" + name, std::vector<int>{n}, 1, true);
    nxr::bench::register_pair<DescriptorForward<float>>("c_fwd_" + name, std::vector<int>{n}, 1, true);
  }
  // 64, 100 and 512 as well: the small task (no prefetching), a length
  // not a power of two, rows a multiple of 4 KiB apart.
  for (const int n : {64, 100, 256, 512, 1000, 1024}) {
    const std::string name = "inplace_" + std::to_string(n) + "x" + std::to_string(n);
    nxr::bench::register_pair<InPlaceSquare<double>>("z_fwd_" + name, n);
    nxr::bench::register_pair<InPlaceSquare<float>>("c_fwd_" + name, n);
  }
  return true;
}();

}  // namespace

// ---- Columns through the batch engine (sv3) ------------------------------------
// Double planes whose columns of 100, 120 and 250 points the sv3 build runs
// through the batch engine; run with NXR_DEBUG_CPU_TYPE forcing sv3 and the
// SSE2-only FFTW 3 as the rival.
namespace {

const bool engine_columns_registered = [] {
  const std::vector<std::pair<std::vector<int>, int>> planes = {
      {{100, 16}, 1}, {{120, 24}, 1}, {{250, 8}, 1}, {{100, 64}, 1}, {{100, 16}, 100}};
  for (const auto& [lengths, howmany] : planes)
    nxr::bench::register_pair<DescriptorForward<double>>(
        "z_fwd_engine_" + shape(lengths, howmany), lengths, howmany);
  return true;
}();

}  // namespace

// ---- 96- and 168-point batches, both directions and placements ------------------
// The 1d_96 and 1d_168 shapes of the table above (forward, out of place) in
// the other three combinations: "<z|c>_<fwd|bwd>_<oop|ip>_1d_<shape>".
namespace {

template <class T>
class DirectedBatch {
 public:
  DirectedBatch(int n, int howmany, bool forward, bool in_place)
      : forward_(forward), in_place_(in_place), howmany_(howmany),
        rival_({n}, howmany, forward ? FFTW_FORWARD : FFTW_BACKWARD, in_place), points_(std::size_t(n)),
        mine_(std::size_t(n) * std::size_t(howmany)) {
    long status = sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_COMPLEX, long(n))
                                 : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_COMPLEX, long(n));
    if (status == 0 && !in_place) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0 && howmany > 1) {
      status = DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, long(n));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, long(n));
    }
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    // In place both sides transform their own array over and over: the
    // values grow to infinities and NaNs, which cost the vector units
    // nothing extra, and both sides see the same values.
    if (in_place) std::copy(rival_.input(), rival_.input() + rival_.elements(), mine_.data());
  }
  ~DirectedBatch() { DftiFreeDescriptor(&handle_); }
  DirectedBatch(const DirectedBatch&) = delete;
  DirectedBatch& operator=(const DirectedBatch&) = delete;

  void ours() {
    if (in_place_)
      forward_ ? DftiComputeForward(handle_, mine_.data()) : DftiComputeBackward(handle_, mine_.data());
    else if (forward_)
      DftiComputeForward(handle_, rival_.input(), mine_.data());
    else
      DftiComputeBackward(handle_, rival_.input(), mine_.data());
  }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(points_)) * howmany_; }

 private:
  bool forward_, in_place_;
  int howmany_;
  FftwComplex<T> rival_;
  std::size_t points_;
  dfti_descriptor* handle_ = nullptr;
  nxr::bench::FftwArray<std::complex<T>, T> mine_;
};

const bool directed_batches_registered = [] {
  const std::pair<int, int> batches[] = {{96, 100}, {96, 1000}, {168, 1}, {168, 100}};
  for (const auto& [n, howmany] : batches)
    for (const bool forward : {true, false})
      for (const bool in_place : {false, true}) {
        if (forward && !in_place) continue;
        const std::string name = std::string(forward ? "fwd" : "bwd") + (in_place ? "_ip_1d_" : "_oop_1d_") +
                                 shape({n}, howmany);
        nxr::bench::register_pair<DirectedBatch<double>>("z_" + name, n, howmany, forward, in_place);
        nxr::bench::register_pair<DirectedBatch<float>>("c_" + name, n, howmany, forward, in_place);
      }
  return true;
}();

}  // namespace
