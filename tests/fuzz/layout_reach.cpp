/*
 * Turns a descriptor's own answers about its layout into the byte range its arrays must cover. The
 * layout is queried first; each way of reading an array is then walked to its lowest and highest
 * element under both the input and the output strides, and the extremes are merged. Sums run in
 * 128-bit integers, and a layout too large to handle yields no range instead of a wrapped one.
 */
#include "fuzz/layout_reach.h"

#include <algorithm>
#include <limits>

namespace nxr::fuzz {
namespace {

using Wide = __int128;

constexpr Wide wide_limit = static_cast<Wide>(1) << 62;

// One way of reading an array: its element size and how many elements each
// dimension (row-major) holds.
struct Reading {
  int element_bytes = 0;
  long counts[7] = {};
};

// The query writes through an untyped pointer, so the variable's width must match the parameter:
// int here, long in the next helper.
bool get_int(dfti_descriptor* descriptor, int parameter, int& out) {
  return DftiGetValue(descriptor, parameter, &out) == DFTI_STATUS_SUCCESS;
}
bool get_long(dfti_descriptor* descriptor, int parameter, long& out) {
  return DftiGetValue(descriptor, parameter, &out) == DFTI_STATUS_SUCCESS;
}

// Extends [low, high] (element indices) by one stride set and distance.
void reach_of(const Reading& reading, long rank, const long* strides, long distance, long count,
              Wide& low, Wide& high) {
  // Entry 0 is the offset, from which both ends start. Counts 4x3 with strides {0, 3, 1} give
  // first 0 and last 9 + 2 = 11; with {0, -3, 1} they give -9 and 2.
  Wide first = strides[0];
  Wide last = strides[0];
  for (long d = 0; d < rank; ++d) {
    const Wide span = static_cast<Wide>(std::max<long>(reading.counts[d], 1) - 1) * strides[d + 1];
    (span < 0 ? first : last) += span;
  }
  // A count below 1 is treated as one transform, which adds no distance.
  const Wide batch = static_cast<Wide>(std::max<long>(count, 1) - 1) * distance;
  (batch < 0 ? first : last) += batch;
  // The upper end is exclusive, hence last + 1 before scaling to bytes.
  low = std::min(low, first * reading.element_bytes);
  high = std::max(high, (last + 1) * reading.element_bytes);
}

}  // namespace

std::optional<QueriedLayout> query_layout(dfti_descriptor* descriptor) {
  QueriedLayout layout;
  bool ok = get_int(descriptor, DFTI_CFG_FORWARD_DOMAIN, layout.domain) &&
            get_int(descriptor, DFTI_CFG_PRECISION, layout.precision) &&
            get_int(descriptor, DFTI_CFG_COMPLEX_STORAGE, layout.complex_storage) &&
            get_int(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE, layout.conjugate_even_storage) &&
            get_int(descriptor, DFTI_CFG_PLACEMENT, layout.placement) &&
            get_long(descriptor, DFTI_CFG_DIMENSION, layout.rank);
  // The rank must be checked before the next queries, which write rank lengths and rank + 1
  // strides into arrays of 7 and 8.
  if (!ok || layout.rank < 1 || layout.rank > 7) return std::nullopt;
  ok = DftiGetValue(descriptor, DFTI_CFG_LENGTHS, layout.lengths) == DFTI_STATUS_SUCCESS &&
       DftiGetValue(descriptor, DFTI_CFG_INPUT_STRIDES, layout.input_strides) == DFTI_STATUS_SUCCESS &&
       DftiGetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, layout.output_strides) == DFTI_STATUS_SUCCESS &&
       get_long(descriptor, DFTI_CFG_INPUT_DISTANCE, layout.input_distance) &&
       get_long(descriptor, DFTI_CFG_OUTPUT_DISTANCE, layout.output_distance) &&
       get_long(descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS, layout.count);
  if (!ok) return std::nullopt;
  return layout;
}

std::optional<ByteReach> array_reach(const QueriedLayout& layout, std::int64_t cap_bytes) {
  const long rank = layout.rank;
  // Bounding lengths and count by 2^30 keeps the products with 64-bit strides, and their sums,
  // well inside 128 bits.
  for (long d = 0; d < rank; ++d)
    if (layout.lengths[d] < 1 || layout.lengths[d] > (1L << 30)) return std::nullopt;
  if (layout.count > (1L << 30)) return std::nullopt;
  const int real_bytes = layout.precision == DFTI_VAL_SINGLE ? 4 : 8;

  Reading readings[3];
  int reading_count = 0;
  auto add = [&](int element_bytes, long first_extra, long other_extra, bool half_first) {
    Reading& reading = readings[reading_count++];
    reading.element_bytes = element_bytes;
    for (long d = 0; d < rank; ++d) {
      const bool fastest = d == rank - 1;
      const long n = layout.lengths[d];
      // For real lengths 4x8 the three readings hold 4x8, 4x5 and 6x10 elements.
      reading.counts[d] = (fastest && half_first ? n / 2 + 1 : n) + (fastest ? first_extra : other_extra);
    }
  };
  if (layout.domain == DFTI_VAL_REAL) {
    add(real_bytes, 0, 0, false);
    add(2 * real_bytes, 0, 0, true);  // CCE: complex, n/2+1 along the fastest dimension
    add(real_bytes, 2, 2, false);     // CCS, PACK, PERM: at most n+2 reals per dimension
  } else {
    // In split storage each array holds only real or only imaginary parts, so an element is one
    // real.
    add(layout.complex_storage == DFTI_VAL_REAL_REAL ? real_bytes : 2 * real_bytes, 0, 0, false);
  }

  // Starting at 0 keeps the data pointer itself inside the range, even when a positive offset puts
  // every element above it.
  Wide low = 0;
  Wide high = 0;
  for (int r = 0; r < reading_count; ++r) {
    reach_of(readings[r], rank, layout.input_strides, layout.input_distance, layout.count, low, high);
    reach_of(readings[r], rank, layout.output_strides, layout.output_distance, layout.count, low, high);
  }
  // The 2^62 limits make the casts below exact whatever cap the caller passes.
  if (low < -wide_limit || high > wide_limit || high - low > cap_bytes) return std::nullopt;
  return ByteReach{static_cast<std::int64_t>(low), static_cast<std::int64_t>(high)};
}

std::int64_t transformed_elements(const QueriedLayout& layout) {
  Wide total = std::max<long>(layout.count, 1);
  for (long d = 0; d < layout.rank; ++d) {
    total *= std::max<long>(layout.lengths[d], 1);
    // Checked after each factor, so the total cannot overflow: 2^40 x 2^40 exceeds the limit and
    // returns the maximum, which any size cap then rejects.
    if (total > wide_limit) return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(total);
}

}  // namespace nxr::fuzz
