// One case of the batch engine against FFTW 3: `howmany` inverse transforms
// (exponent +, unscaled), or forward ones (exponent −), of n points through
// the engine's whole-batch entries (Batch out of place, BatchI in place),
// and one many-transform FFTW plan of the same layout and direction
// (FFTW_BACKWARD or FFTW_FORWARD, FFTW_MEASURE, one thread).
// Layouts: adjacent transforms (point stride howmany, distance 1) or
// contiguous ones (stride 1, distance n). The engine exists in the sv3
// build only; its entries are reached directly, whatever build the library
// settled on. Shared by batch_engine_bench and the benchmark report.
#ifndef NXR_BENCH_BATCH_ENGINE_CASE_H
#define NXR_BENCH_BATCH_ENGINE_CASE_H

#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "dft/batch/batch.h"

namespace nxr::bench {

class BatchEngineCase {
 public:
  BatchEngineCase(int n, int howmany, bool adjacent, bool in_place, bool forward = false)
      : n_(n),
        howmany_(howmany),
        in_place_(in_place),
        forward_(forward),
        count_(std::size_t(n) * howmany) {
    const int64_t stride = adjacent ? howmany : 1, distance = adjacent ? 1 : n;
    for (auto*& array : arrays_)
      array = static_cast<fftw_complex*>(Fftw<double>::allocate(sizeof(fftw_complex) * count_));
    fftw_complex* out = in_place ? arrays_[0] : arrays_[1];
    plan_ = fftw_plan_many_dft(1, &n_, howmany, arrays_[0], nullptr, int(stride), int(distance),
                               out, nullptr, int(stride), int(distance),
                               forward ? FFTW_FORWARD : FFTW_BACKWARD, FFTW_MEASURE);
    if (!plan_) throw std::runtime_error("FFTW 3 could not plan");
    if (mine_in_ == nullptr || mine_out_ == nullptr) throw std::bad_alloc();
    fill_data(reinterpret_cast<double*>(arrays_[0]), 2 * count_);
    fill_data(reinterpret_cast<double*>(mine_in_), 2 * count_);
    int64_t bytes = 0;
    const int64_t status =
        forward ? (in_place ? nxrgDFTFwdBatchIGetSize_64fc(n, distance, stride, howmany, &bytes)
                            : nxrgDFTFwdBatchGetSize_64fc(n, distance, distance, stride, stride,
                                                          howmany, &bytes))
                : (in_place ? nxrgDFTInvBatchIGetSize_64fc(n, distance, stride, howmany, &bytes)
                            : nxrgDFTInvBatchGetSize_64fc(n, distance, distance, stride, stride,
                                                          howmany, &bytes));
    if (status != 0)
      throw std::runtime_error("batch engine size query: status " + std::to_string(status));
    buffer_.resize(std::size_t(bytes + 15) / 16);
    void* buffer = buffer_.data();
    const int64_t init =
        forward
            ? (in_place ? nxrgDFTFwdBatchIInit_64fc(&spec_, n, distance, stride, howmany, buffer)
                        : nxrgDFTFwdBatchInit_64fc(&spec_, n, distance, distance, stride, stride,
                                                   howmany, buffer))
            : (in_place ? nxrgDFTInvBatchIInit_64fc(&spec_, n, distance, stride, howmany, buffer)
                        : nxrgDFTInvBatchInit_64fc(&spec_, n, distance, distance, stride, stride,
                                                   howmany, buffer));
    if (init != 0) throw std::runtime_error("batch engine Init: status " + std::to_string(init));
  }
  ~BatchEngineCase() {
    // The plan lives in our buffer: Free tears it down and leaves the
    // buffer to us.
    if (forward_) {
      if (in_place_) nxrgDFTFwdBatchIFree_64fc(spec_);
      else nxrgDFTFwdBatchFree_64fc(spec_);
    } else {
      if (in_place_) nxrgDFTInvBatchIFree_64fc(spec_);
      else nxrgDFTInvBatchFree_64fc(spec_);
    }
    fftw_destroy_plan(plan_);
    for (auto* array : arrays_) Fftw<double>::release(array);
    Fftw<double>::release(mine_in_);
    Fftw<double>::release(mine_out_);
  }
  BatchEngineCase(const BatchEngineCase&) = delete;
  BatchEngineCase& operator=(const BatchEngineCase&) = delete;

  void ours() {
    if (forward_) {
      if (in_place_) nxrgDFTFwdBatchI_64fc(mine_in_, spec_);
      else nxrgDFTFwdBatch_64fc(mine_in_, mine_out_, spec_);
    } else {
      if (in_place_) nxrgDFTInvBatchI_64fc(mine_in_, spec_);
      else nxrgDFTInvBatch_64fc(mine_in_, mine_out_, spec_);
    }
  }
  void fftw() { fftw_execute(plan_); }
  double flops() const { return howmany_ * complex_flops(double(n_)); }

  // Relative 2-norm difference of one transform of fresh data by each side.
  double error() {
    fill_data(reinterpret_cast<double*>(arrays_[0]), 2 * count_);
    fill_data(reinterpret_cast<double*>(mine_in_), 2 * count_);
    ours();
    fftw();
    const auto* mine = reinterpret_cast<const double*>(in_place_ ? mine_in_ : mine_out_);
    const auto* theirs = reinterpret_cast<const double*>(in_place_ ? arrays_[0] : arrays_[1]);
    long double difference = 0, norm = 0;
    for (std::size_t i = 0; i < 2 * count_; ++i) {
      const long double d = static_cast<long double>(mine[i]) - theirs[i];
      difference += d * d;
      norm += static_cast<long double>(theirs[i]) * theirs[i];
    }
    return static_cast<double>(norm > 0 ? std::sqrt(difference / norm) : std::sqrt(difference));
  }

 private:
  int n_, howmany_;
  bool in_place_, forward_;
  std::size_t count_;
  fftw_complex* arrays_[2];
  nxrgComplex64* mine_in_ = static_cast<nxrgComplex64*>(Fftw<double>::allocate(16 * count_));
  nxrgComplex64* mine_out_ = static_cast<nxrgComplex64*>(Fftw<double>::allocate(16 * count_));
  fftw_plan plan_ = nullptr;
  std::vector<nxrgComplex64> buffer_;
  nxrgDFTBatchSpec spec_ = nullptr;
};

}  // namespace nxr::bench

#endif
