// Complex transforms through the descriptor interface (create, configure,
// commit once; DftiComputeForward timed) against FFTW 3 on the same data:
// one-dimensional powers of two and composites, two and three dimensions
// (tiny squares and cubes among them), and batches, out of place, both
// precisions, in the processor's own build (or the one NXR_DEBUG_CPU_TYPE
// forces). The last lines are the table of both precisions side by side.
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
  DescriptorForward(std::vector<int> lengths, int howmany)
      : lengths_(lengths),
        howmany_(howmany),
        rival_(lengths, howmany, FFTW_FORWARD),
        points_(nxr::bench::product(lengths)) {
    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    std::vector<long> sizes(lengths.begin(), lengths.end());
    const long dimension = long(sizes.size());
    long status =
        dimension == 1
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

void register_all() {
  for (const auto& [lengths, howmany] : shapes()) {
    nxr::bench::register_pair<DescriptorForward<double>>("z_fwd_" + shape(lengths, howmany), lengths,
                                                         howmany);
    nxr::bench::register_pair<DescriptorForward<float>>("c_fwd_" + shape(lengths, howmany), lengths,
                                                        howmany);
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
  for (const auto& [lengths, howmany] : shapes()) {
    const std::string name = shape(lengths, howmany);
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

// The 168-point transforms (the 168-point backends): one transform and
// batches of 100, both precisions, on descriptors of the one-dimensional
// creators (the general creator gives a one-dimensional transform the
// multi-dimensional lists, which hold no 168-point backend); their ratios
// are in run()'s table.
namespace {
template <class T>
class Descriptor1dForward {
 public:
  Descriptor1dForward(int n, int howmany) : howmany_(howmany), n_(n), rival_({n}, howmany, FFTW_FORWARD) {
    long status = sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&handle_, DFTI_VAL_COMPLEX, long(n))
                                 : DftiCreateDescriptor_d_1d(&handle_, DFTI_VAL_COMPLEX, long(n));
    if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    if (status == 0 && howmany > 1) {
      status = DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, long(n));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, long(n));
    }
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0) throw std::runtime_error("descriptor not committed: " + std::to_string(status));
    output_.resize(rival_.elements());
  }
  ~Descriptor1dForward() { DftiFreeDescriptor(&handle_); }
  Descriptor1dForward(const Descriptor1dForward&) = delete;
  Descriptor1dForward& operator=(const Descriptor1dForward&) = delete;

  void ours() { DftiComputeForward(handle_, rival_.input(), output_.data()); }
  void fftw() { rival_.execute(); }
  double flops() const { return nxr::bench::complex_flops(double(n_)) * howmany_; }

 private:
  int howmany_, n_;
  FftwComplex<T> rival_;
  dfti_descriptor* handle_ = nullptr;
  std::vector<std::complex<T>> output_;
};

[[maybe_unused]] const bool transforms_of_168 = [] {
  for (const int howmany : {1, 100}) {
    const std::string name = shape({168}, howmany) + "_1d";
    nxr::bench::register_pair<Descriptor1dForward<double>>("z_fwd_" + name, 168, howmany);
    nxr::bench::register_pair<Descriptor1dForward<float>>("c_fwd_" + name, 168, howmany);
  }
  return true;
}();
}  // namespace
