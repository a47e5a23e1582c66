// Helpers of the batch tests: strided complex batches in guarded buffers,
// their long-double reference transforms, and the block decomposition the
// blocked loops must follow.
#ifndef NXR_TESTS_BATCH_BATCH_HELPERS_H
#define NXR_TESTS_BATCH_BATCH_HELPERS_H

#include <complex>
#include <cstdint>
#include <vector>

#include "kit/kit.h"

namespace nxr::test::batch_check {

// count transforms of n points at stride and distance, in a guarded buffer
// whose base leaves room for negative strides and distances.
template <class T>
class StridedBatch {
 public:
  StridedBatch(std::int64_t n, std::int64_t stride, std::int64_t count, std::int64_t distance,
               Interior interior);
  std::complex<T>* base() { return buffer_.data() + offset_; }
  std::complex<T>& at(std::int64_t transform, std::int64_t point) {
    return base()[transform * distance_ + point * stride_];
  }
  GuardedBuffer<std::complex<T>>& buffer() { return buffer_; }
  void randomise(Random& random);
  // Transform t as a dense vector.
  std::vector<std::complex<T>> transform(std::int64_t t);
  // Every element of the buffer that no transform uses, in order.
  std::vector<std::complex<T>> unused();

  std::int64_t n, stride_, count, distance_;

 private:
  std::int64_t offset_ = 0;
  GuardedBuffer<std::complex<T>> buffer_;
};

// Block sizes, in order, of a blocked loop over count transforms.
std::vector<std::int64_t> block_plan(std::int64_t count, int log2_block);

// Long-double transform of one vector.
template <class T>
std::vector<LongComplex> reference(const std::vector<std::complex<T>>& input, int sign,
                                   long double scale);

// Bitwise equality of complex vectors.
template <class T>
bool same_bits(const std::vector<std::complex<T>>& a, const std::vector<std::complex<T>>& b);

}  // namespace nxr::test::batch_check

#endif
