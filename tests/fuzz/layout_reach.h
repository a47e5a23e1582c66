// Where a committed descriptor's compute functions may touch memory: the
// driver asks the descriptor for its own layout (lengths, strides, offsets,
// distances, count, domain, storage) and derives the bytes around each data
// pointer that every element of every transform can occupy. Arrays are then
// allocated to exactly that reach, with guard zones on both sides.
#ifndef NXR_TESTS_FUZZ_LAYOUT_REACH_H
#define NXR_TESTS_FUZZ_LAYOUT_REACH_H

#include <cstdint>
#include <optional>

#include "nxr_dfti.h"

namespace nxr::fuzz {

struct QueriedLayout {
  int domain = 0;
  int precision = 0;
  int complex_storage = 0;
  int conjugate_even_storage = 0;
  int placement = 0;
  long rank = 0;
  long lengths[7] = {};      // row-major, as the interface gives them
  long input_strides[8] = {};  // offset, then one stride per dimension
  long output_strides[8] = {};
  long input_distance = 0;
  long output_distance = 0;
  long count = 0;
};

// Reads the layout through DftiGetValue; nullopt when any query fails.
std::optional<QueriedLayout> query_layout(dfti_descriptor* descriptor);

// Bytes [low, high) relative to a data pointer.
struct ByteReach {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// The reach of every data pointer: the union over the input and output
// stride sets and over every element type the array may hold (real,
// complex, conjugate-even in CCE or a packed format), so that no valid
// access of any compute direction or placement falls outside. nullopt when
// the reach exceeds `cap_bytes` or the numbers overflow: the driver then
// declines to compute.
std::optional<ByteReach> array_reach(const QueriedLayout& layout, std::int64_t cap_bytes);

// Elements transformed by one compute call (product of lengths times
// count), saturated; the driver declines large ones to stay fast.
std::int64_t transformed_elements(const QueriedLayout& layout);

}  // namespace nxr::fuzz

#endif
