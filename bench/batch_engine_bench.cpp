// The batch engine's whole-batch entries (double, sv3 code) against one
// many-transform FFTW 3 plan per shape. Inverse: the base lengths
// 1,000 × 64, 10,000 × 20 and 1,000 × 128, the split lengths 10,000 × 100,
// 100 × 1024 and 1,000 × 1000 (their twiddle passes). Forward: 1,000 × 64,
// 1,000 × 128, 10,000 × 100 and 100 × 1024 (the arrays are 16-byte
// aligned, so the splits finish with the aligned tree's own passes).
// Inverse 128 × 1024 besides: adjacent transforms 2 KiB apart put the
// points of one base case or pass row into one set of the first-level
// cache (dft/batch/compute.cpp gathers such in-place runs).
// Adjacent and contiguous transforms, in and out of place. The rival of
// the sv3 build is the SSE2-only FFTW 3 (NXR_BENCH_FFTW_PREFIX;
// tools/run-bench --build 3 picks it, with the same cases as its `engine`
// group).
#include <complex>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

#include "bench/batch_engine_case.h"
#include "dft/batch/single.h"
#include "nxr_dfti.h"

namespace {

struct Shape {
  int n, howmany;
  bool forward;
};
constexpr Shape shapes[] = {{64, 1000, false},   {20, 10000, false}, {128, 1000, false},
                            {100, 10000, false}, {1024, 100, false}, {1000, 1000, false},
                            {64, 1000, true},    {100, 10000, true}, {1024, 100, true},
                            {128, 1000, true},   {1024, 128, false}};

std::string name_of(const Shape& shape, bool adjacent, bool in_place) {
  return std::string(shape.forward ? "fwd_" : "inv_") + std::to_string(shape.howmany) + "x" +
         std::to_string(shape.n) + (adjacent ? "_adjacent" : "_contiguous") +
         (in_place ? "_in_place" : "_out_of_place");
}

}  // namespace

// ---- Single precision, and descriptors forced to sv3 ----------------------------
// The single engine's whole-batch entries (BatchI in place, Batch out of
// place) against one many-transform fftwf plan, both directions, at
// 1,000 × 64, 10,000 × 100 and 100 × 1024, adjacent and contiguous. Then
// the same shapes through the descriptor interface in place, both
// precisions and directions: a batch of adjacent rows (stride howmany,
// distance 1) and the plane of howmany columns of n points, whose columns
// the sv3 build hands to the engine when n is not a power of two. Run the
// descriptor cases with NXR_DEBUG_CPU_TYPE=3 and the SSE2-only rival.
namespace {

class SingleEngineCase {
 public:
  SingleEngineCase(int n, int howmany, bool adjacent, bool in_place, bool forward)
      : n_(n),
        howmany_(howmany),
        in_place_(in_place),
        forward_(forward),
        count_(std::size_t(n) * howmany) {
    using F = nxr::bench::Fftw<float>;
    const int64_t stride = adjacent ? howmany : 1, distance = adjacent ? 1 : n;
    for (auto*& array : arrays_) {
      array = static_cast<fftwf_complex*>(F::allocate(sizeof(fftwf_complex) * count_));
      if (!array) throw std::bad_alloc();
    }
    for (auto*& array : mine_) {
      array = static_cast<nxrgComplex32*>(F::allocate(sizeof(nxrgComplex32) * count_));
      if (!array) throw std::bad_alloc();
    }
    plan_ =
        fftwf_plan_many_dft(1, &n_, howmany, arrays_[0], nullptr, int(stride), int(distance),
                            in_place ? arrays_[0] : arrays_[1], nullptr, int(stride), int(distance),
                            forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_MEASURE);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<float*>(arrays_[0]), 2 * count_);
    nxr::bench::fill_data(reinterpret_cast<float*>(mine_[0]), 2 * count_);
    const int64_t status =
        forward ? (in_place ? nxrgDFTFwdBatchIInitAlloc_32fc(&spec_, n, distance, stride, howmany)
                            : nxrgDFTFwdBatchInitAlloc_32fc(&spec_, n, distance, distance, stride,
                                                            stride, howmany))
                : (in_place ? nxrgDFTInvBatchIInitAlloc_32fc(&spec_, n, distance, stride, howmany)
                            : nxrgDFTInvBatchInitAlloc_32fc(&spec_, n, distance, distance, stride,
                                                            stride, howmany));
    if (status != 0)
      throw std::runtime_error("single batch engine InitAlloc: status " + std::to_string(status));
  }
  ~SingleEngineCase() {
    if (forward_) {
      if (in_place_) nxrgDFTFwdBatchIFree_32fc(spec_);
      else nxrgDFTFwdBatchFree_32fc(spec_);
    } else {
      if (in_place_) nxrgDFTInvBatchIFree_32fc(spec_);
      else nxrgDFTInvBatchFree_32fc(spec_);
    }
    fftwf_destroy_plan(plan_);
    for (auto* array : arrays_) nxr::bench::Fftw<float>::release(array);
    for (auto* array : mine_) nxr::bench::Fftw<float>::release(array);
  }
  SingleEngineCase(const SingleEngineCase&) = delete;
  SingleEngineCase& operator=(const SingleEngineCase&) = delete;

  void ours() {
    if (forward_) {
      if (in_place_) nxrgDFTFwdBatchI_32fc(mine_[0], spec_);
      else nxrgDFTFwdBatch_32fc(mine_[0], mine_[1], spec_);
    } else {
      if (in_place_) nxrgDFTInvBatchI_32fc(mine_[0], spec_);
      else nxrgDFTInvBatch_32fc(mine_[0], mine_[1], spec_);
    }
  }
  void fftw() { fftwf_execute(plan_); }
  double flops() const { return howmany_ * nxr::bench::complex_flops(double(n_)); }

 private:
  int n_, howmany_;
  bool in_place_, forward_;
  std::size_t count_;
  fftwf_complex* arrays_[2];
  nxrgComplex32* mine_[2];
  fftwf_plan plan_ = nullptr;
  nxrgDFTBatchSpec spec_ = nullptr;
};

// In place through a committed descriptor: `howmany` adjacent rows of n
// points (plane false) or the 2-D plane of n rows and howmany columns
// (plane true), against the FFTW plan of the same layout.
template <class T>
class DescriptorInPlace {
 public:
  using F = nxr::bench::Fftw<T>;
  DescriptorInPlace(int n, int howmany, bool plane, bool forward)
      : n_(n), howmany_(howmany), forward_(forward), count_(std::size_t(n) * howmany) {
    theirs_ = static_cast<typename F::Complex*>(F::allocate(sizeof(typename F::Complex) * count_));
    mine_ = static_cast<std::complex<T>*>(F::allocate(sizeof(std::complex<T>) * count_));
    if (!theirs_ || !mine_) throw std::bad_alloc();
    const int sign = forward ? FFTW_FORWARD : FFTW_BACKWARD;
    const int lengths[2] = {n, howmany};
    plan_ = plane ? F::complex_strided(2, lengths, 1, theirs_, theirs_, 1, 0, sign)
                  : F::complex_strided(1, &n_, howmany, theirs_, theirs_, howmany, 1, sign);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    nxr::bench::fill_data(reinterpret_cast<T*>(theirs_), 2 * count_);
    nxr::bench::fill_data(reinterpret_cast<T*>(mine_), 2 * count_);

    const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
    const long sizes[2] = {long(n), long(howmany)};
    long status = plane ? DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 2L, sizes)
                        : DftiCreateDescriptor(&handle_, precision, DFTI_VAL_COMPLEX, 1L, long(n));
    if (status == 0 && !plane) {
      const long strides[2] = {0, long(howmany)};
      status = DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(howmany));
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, 1L);
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_INPUT_STRIDES, strides);
      if (status == 0) status = DftiSetValue(handle_, DFTI_CFG_OUTPUT_STRIDES, strides);
    }
    if (status == 0) status = DftiCommitDescriptor(handle_);
    if (status != 0)
      throw std::runtime_error("descriptor not committed: " + std::to_string(status));
  }
  ~DescriptorInPlace() {
    DftiFreeDescriptor(&handle_);
    F::destroy(plan_);
    F::release(theirs_);
    F::release(mine_);
  }
  DescriptorInPlace(const DescriptorInPlace&) = delete;
  DescriptorInPlace& operator=(const DescriptorInPlace&) = delete;

  void ours() {
    if (forward_) DftiComputeForward(handle_, mine_);
    else DftiComputeBackward(handle_, mine_);
  }
  void fftw() { F::execute(plan_); }
  double flops() const { return nxr::bench::complex_flops(double(count_)); }

 private:
  int n_, howmany_;
  bool forward_;
  std::size_t count_;
  typename F::Complex* theirs_ = nullptr;
  std::complex<T>* mine_ = nullptr;
  typename F::Plan plan_{};
  dfti_descriptor* handle_ = nullptr;
};

const bool single_and_descriptor_cases_registered = [] {
  const int shapes[][2] = {{64, 1000}, {100, 10000}, {1024, 100}};
  for (const auto& shape : shapes)
    for (const bool forward : {false, true}) {
      const std::string name = std::string(forward ? "fwd_" : "inv_") + std::to_string(shape[1]) +
                               "x" + std::to_string(shape[0]);
      for (const bool adjacent : {true, false})
        for (const bool in_place : {false, true})
          nxr::bench::register_pair<SingleEngineCase>(
              "c_" + name + (adjacent ? "_adjacent" : "_contiguous") +
                  (in_place ? "_in_place" : "_out_of_place"),
              shape[0], shape[1], adjacent, in_place, forward);
      for (const bool plane : {false, true}) {
        const std::string layout = plane ? "_descriptor_plane" : "_descriptor_adjacent";
        nxr::bench::register_pair<DescriptorInPlace<float>>("c_" + name + layout, shape[0],
                                                            shape[1], plane, forward);
        nxr::bench::register_pair<DescriptorInPlace<double>>("z_" + name + layout, shape[0],
                                                             shape[1], plane, forward);
      }
    }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  for (const Shape& shape : shapes)
    for (bool adjacent : {true, false})
      for (bool in_place : {false, true})
        nxr::bench::register_pair<nxr::bench::BatchEngineCase>(name_of(shape, adjacent, in_place),
                                                               shape.n, shape.howmany, adjacent,
                                                               in_place, shape.forward);
  return nxr::bench::run(argc, argv);
}
