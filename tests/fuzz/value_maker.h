// Chooses parameter numbers and values for DftiSetValue from the input
// bytes: mostly values a caller would plausibly pass for the descriptor at
// hand (storage and placement numbers, packed strides of its own lengths,
// distances that fit its transforms), and now and then an invalid, out of
// range, NULL or extreme one. A coherent layout is a whole set of values
// that describes one valid array layout, so that commit and compute are
// reached on many layouts and not only refused.
#ifndef NXR_TESTS_FUZZ_VALUE_MAKER_H
#define NXR_TESTS_FUZZ_VALUE_MAKER_H

#include <memory>
#include <utility>
#include <vector>

#include "fuzz/byte_source.h"
#include "fuzz/status_rules.h"

namespace nxr::fuzz {

// A parameter number: 0..28 mostly, sometimes negative or beyond 28.
int pick_parameter(ByteSource& source);

class ValueMaker {
 public:
  // lengths are row-major, `rank` of them.
  ValueMaker(ByteSource& source, int domain, int precision, long rank, const long* lengths);

  // A value of the type parameter `parameter` reads. Arrays and texts it
  // points to live as long as the maker.
  SetArgument argument_for(int parameter);

  // Placement, storage, count, strides and distances of one valid layout.
  std::vector<std::pair<int, SetArgument>> coherent_layout();

 private:
  // Row-major packed strides over `counts`, each times `multiplier`.
  const long* stride_array(long offset, const std::vector<long>& counts, long multiplier);
  long element_count(const std::vector<long>& counts) const;
  std::vector<long> real_counts() const;
  std::vector<long> complex_counts() const;   // CCE: n/2+1 complex along the fastest
  std::vector<long> padded_counts(long extra) const;  // packed formats: n+extra reals along the fastest
  SetArgument strides_argument();
  long distance_value();
  SetArgument long_argument(long value) const;
  SetArgument pointer_argument(const void* pointer, long longs) const;

  ByteSource& source_;
  int domain_;
  int precision_;
  long rank_;
  std::vector<long> lengths_;
  std::vector<std::unique_ptr<long[]>> arrays_;
  std::vector<std::unique_ptr<char[]>> texts_;
};

}  // namespace nxr::fuzz

#endif
