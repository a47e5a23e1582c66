/*
 * Lays out strided batches of complex vectors inside one guarded buffer and computes the values
 * that blocked loops are compared with. The constructor sizes the buffer from the lowest and
 * highest offsets the batch can reach, and later accesses use the same offset, stride and
 * distance. Transforms and unused elements are handed out as copies, so a caller can take them
 * before a run and compare them afterwards.
 */
#include "dft/compute/batch/batch_helpers.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace nxr::test::batch_check {

namespace {
// Points and transforms are independent axes, so the extreme offset is the sum of their separate
// reaches. With n 5, stride 2, count 3 and distance -11, lowest is 0 - 22 = -22 and highest is 8 +
// 0 = 8.
std::int64_t lowest(std::int64_t n, std::int64_t stride, std::int64_t count, std::int64_t distance) {
  return std::min<std::int64_t>(0, (n - 1) * stride) +
         std::min<std::int64_t>(0, (count - 1) * distance);
}
std::int64_t highest(std::int64_t n, std::int64_t stride, std::int64_t count,
                     std::int64_t distance) {
  return std::max<std::int64_t>(0, (n - 1) * stride) +
         std::max<std::int64_t>(0, (count - 1) * distance);
}
}  // namespace

// Those numbers give offset_ 22 and 8 + 22 + 1 = 31 elements. An empty batch gets one element at
// offset 0, since count - 1 would be negative. offset_ must stay declared before buffer_, whose
// size uses it.
template <class T>
StridedBatch<T>::StridedBatch(std::int64_t n_, std::int64_t stride, std::int64_t count_,
                              std::int64_t distance, Interior interior)
    : n(n_),
      stride_(stride),
      count(count_),
      distance_(distance),
      offset_(count_ > 0 ? -lowest(n_, stride, count_, distance) : 0),
      buffer_(static_cast<std::size_t>(
                  count_ > 0 ? highest(n_, stride, count_, distance) + offset_ + 1 : 1),
              GuardOptions{interior, Alignment::aligned, 0}) {}

template <class T>
void StridedBatch<T>::randomise(Random& random) {
  random.fill(buffer_.span());
}

template <class T>
std::vector<std::complex<T>> StridedBatch<T>::transform(std::int64_t t) {
  std::vector<std::complex<T>> values(static_cast<std::size_t>(n));
  for (std::int64_t i = 0; i < n; ++i) values[i] = at(t, i);
  return values;
}

template <class T>
std::vector<std::complex<T>> StridedBatch<T>::unused() {
  std::set<std::int64_t> used;
  for (std::int64_t t = 0; t < count; ++t)
    for (std::int64_t i = 0; i < n; ++i) used.insert(offset_ + t * distance_ + i * stride_);
  std::vector<std::complex<T>> values;
  for (std::size_t k = 0; k < buffer_.size(); ++k)
    if (!used.count(static_cast<std::int64_t>(k))) values.push_back(buffer_[k]);
  return values;
}

std::vector<std::int64_t> block_plan(std::int64_t count, int log2_block) {
  std::vector<std::int64_t> plan;
  const std::int64_t block = std::int64_t{1} << log2_block;
  std::int64_t done = 0;
  // Count 13 with log2_block 3 gives 8, then 4 and 1 from the remaining 5; a count of zero or less
  // gives an empty plan.
  for (; count - done >= block; done += block) plan.push_back(block);
  for (int k = log2_block - 1; k >= 0; --k)
    if (count - done >= (std::int64_t{1} << k)) {
      plan.push_back(std::int64_t{1} << k);
      done += std::int64_t{1} << k;
    }
  return plan;
}

template <class T>
std::vector<LongComplex> reference(const std::vector<std::complex<T>>& input, int sign,
                                   long double scale) {
  return naive_dft(input, sign, scale);
}

template <class T>
bool same_bits(const std::vector<std::complex<T>>& a, const std::vector<std::complex<T>>& b) {
  // memcmp tells 0.0 from -0.0 and accepts identical NaNs, unlike ==. Empty vectors skip it
  // because their data() may be null.
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0);
}

// The template bodies are in this source file, so another element type needs its own instantiation
// to link.
template class StridedBatch<float>;
template class StridedBatch<double>;
template std::vector<LongComplex> reference(const std::vector<std::complex<float>>&, int,
                                            long double);
template std::vector<LongComplex> reference(const std::vector<std::complex<double>>&, int,
                                            long double);
template bool same_bits(const std::vector<std::complex<float>>&,
                        const std::vector<std::complex<float>>&);
template bool same_bits(const std::vector<std::complex<double>>&,
                        const std::vector<std::complex<double>>&);

}  // namespace nxr::test::batch_check
