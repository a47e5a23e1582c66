/*
 * Turns the fuzz input bytes into parameter numbers and typed arguments for DftiSetValue.
 * argument_for makes one argument on its own, while coherent_layout returns a list of settings
 * that agree with each other. Both derive their sizes from the clamped descriptor lengths: a
 * counts vector goes through stride_array for strides and element_count for distances. Stride
 * arrays and texts are owned by the maker, so it has to outlive each call that receives one of its
 * pointers. Choices are drawn from the shared byte source in program order, so adding, removing or
 * moving a draw changes what the following bytes mean for an existing input.
 */
#include "fuzz/value_maker.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "nxr_dfti.h"

namespace nxr::fuzz {
namespace {

// The values handed to the library are meant to reach absurd sizes; they
// wrap as two's complement instead of overflowing in the driver itself.
long wrap_add(long a, long b) { return static_cast<long>(static_cast<unsigned long>(a) + static_cast<unsigned long>(b)); }
long wrap_mul(long a, long b) { return static_cast<long>(static_cast<unsigned long>(a) * static_cast<unsigned long>(b)); }

// Repeated entries give the plain value more slots: 0 fills four of these ten, and 1 fills four of
// the eight multipliers below. The shift by 40 needs a 64-bit long.
constexpr long offset_table[] = {0, 0, 0, 0, 1, 2, 3, 7, -1, 1L << 40};
constexpr long multiplier_table[] = {1, 1, 1, 1, 2, 3, -1, 0};
// 1L << 31 is one more than INT_MAX, so a count narrowed to int shows up as a wrong value.
constexpr long count_table[] = {1, 1, 2, 3, 4, 5, 8, 0, -1, -3, 1L << 31, LONG_MAX, LONG_MIN};
// 1L << 32 has 32 zero low bits, so code that narrows it to int sees 0 instead of a huge number.
constexpr long user_threads_table[] = {1, 2, 4, 0, -1, 1L << 32, INT32_MAX, INT32_MIN, LONG_MIN};
constexpr long thread_limit_table[] = {0, 1, 2, 8, -1, LONG_MAX, LONG_MIN};
// 1e308 and 1e-300 are ordinary doubles that lie outside the range of float, and 5e-324 is the
// smallest positive double.
constexpr double scale_table[] = {1.0, 0.5, 2.0, 0.0, -1.0, 1e308, 5e-324, 1e-300,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

// Values a caller would pass for each integer parameter, valid ones first.
std::vector<int> int_palette(int parameter) {
  switch (parameter) {
    case 0: return {32, 33};
    case 3: return {35, 36};
    case 8: return {39, 42, 40, 41};
    case 9: return {42, 41, 39};
    case 10: return {39, 40, 41, 42};
    case 11: return {43, 44};
    case 17: case 28: return {51, 52};
    case 18: return {48, 49, 50};
    case 19: return {53};
    case 21: return {54, 55, 56, 57};
    case 22: return {30, 31};
    default: return {0};
  }
}

// Has to list the same parameters as the cases of int_palette. One missing here would get a long
// or another type instead of an int, and one missing there would only have the palette {0}.
bool reads_int(int parameter) {
  switch (parameter) {
    case 0: case 3: case 8: case 9: case 10: case 11: case 17: case 18: case 19: case 21: case 22: case 28:
      return true;
    default:
      return false;
  }
}

}  // namespace

int pick_parameter(ByteSource& source) {
  const std::uint8_t choice = source.byte();
  // 232 is 8 * 29, so each number from 0 to 28 comes from exactly eight byte values.
  if (choice < 232) return choice % 29;
  constexpr int others[] = {-1, 29, 30, 100, INT_MIN, INT_MAX, 6, 16};
  // Bytes 232 to 247 reach each of the eight entries twice; the last eight byte values give an
  // arbitrary int.
  if (choice < 248) return others[choice % 8];
  return source.any_int();
}

// The rank is clamped to 1..7 and that many lengths are copied, so even a rank of 0 or below needs
// one readable length. The copy lets the caller's array go away afterwards.
ValueMaker::ValueMaker(ByteSource& source, int domain, int precision, long rank, const long* lengths)
    : source_(source), domain_(domain), precision_(precision), rank_(std::clamp<long>(rank, 1, 7)),
      lengths_(lengths, lengths + std::clamp<long>(rank, 1, 7)) {}

std::vector<long> ValueMaker::real_counts() const {
  std::vector<long> counts = lengths_;
  // Zero and negative lengths become 1 and huge ones 2^30, so the n/2+1 and n+extra computed from
  // them cannot overflow.
  for (long& count : counts) count = std::clamp<long>(count, 1, 1L << 30);
  return counts;
}
std::vector<long> ValueMaker::complex_counts() const {
  std::vector<long> counts = real_counts();
  // Only the last, fastest dimension is halved: real lengths {4, 8} give {4, 5}. In the complex
  // domain the result equals real_counts().
  if (domain_ == DFTI_VAL_REAL) counts.back() = counts.back() / 2 + 1;
  return counts;
}
std::vector<long> ValueMaker::padded_counts(long extra) const {
  std::vector<long> counts = real_counts();
  counts.back() += extra;
  return counts;
}

// Multiplication stops once the total is above 2^40, leaving out the remaining counts. A total at
// or below that can still exceed 64 bits in the next step, which is why it goes through wrap_mul.
long ValueMaker::element_count(const std::vector<long>& counts) const {
  long total = 1;
  for (long count : counts) total = total > (1L << 40) ? total : wrap_mul(total, count);
  return total;
}

// Entry 0 is the offset and entries 1 to rank are strides, filled from the last dimension
// backwards. Counts {4, 10} with offset 0 and multiplier 1 give {0, 10, 1}; the first count never
// affects a stored stride. The buffer keeps its address when arrays_ grows, because only the
// owning pointers move.
const long* ValueMaker::stride_array(long offset, const std::vector<long>& counts, long multiplier) {
  arrays_.emplace_back(new long[rank_ + 1]);
  long* values = arrays_.back().get();
  values[0] = offset;
  long stride = multiplier;
  for (long d = rank_ - 1; d >= 0; --d) {
    values[d + 1] = stride;
    // A stride beyond 2^40 in either direction is repeated for the slower dimensions instead of
    // being multiplied further.
    stride = stride > (1L << 40) || stride < -(1L << 40) ? stride : wrap_mul(stride, counts[d]);
  }
  return values;
}

SetArgument ValueMaker::long_argument(long value) const {
  SetArgument argument;
  argument.kind = SetArgument::as_long;
  argument.long_value = value;
  return argument;
}
SetArgument ValueMaker::pointer_argument(const void* pointer, long longs) const {
  SetArgument argument;
  argument.kind = SetArgument::as_pointer;
  argument.pointer = pointer;
  argument.pointer_longs = longs;
  return argument;
}

SetArgument ValueMaker::strides_argument() {
  if (source_.chance(16)) return pointer_argument(nullptr, 0);
  const std::vector<long> choices[] = {real_counts(), complex_counts(), padded_counts(2)};
  // A complex descriptor uses only the first choice, since halved or padded counts describe real
  // transforms.
  const std::vector<long>& counts = choices[source_.below(domain_ == DFTI_VAL_REAL ? 3 : 1)];
  const long offset = source_.pick(offset_table);
  const long multiplier = source_.pick(multiplier_table);
  // The buffer was allocated as non-const long, so writing through the cast pointer is allowed.
  long* values = const_cast<long*>(stride_array(offset, counts, multiplier));
  // Reversed: the slowest dimension varies fastest in memory.
  if (rank_ > 1 && source_.chance(24)) std::reverse(values + 1, values + rank_ + 1);
  // Replaces one stride and leaves the offset in entry 0 alone; the rarer step after it may hit
  // the offset too.
  if (source_.chance(16)) {
    constexpr long odd[] = {0, -1, 2, 1L << 40, LONG_MIN, LONG_MAX};
    values[1 + source_.below(rank_)] = source_.pick(odd);
  }
  if (source_.chance(4)) values[source_.below(rank_ + 1)] = source_.any_long();
  return pointer_argument(values, rank_ + 1);
}

// One byte decides both the shape and the treatment of the distance. For real lengths {4, 8} the
// natural distance is 32, 20 or 40 by choice % 3. Below 200 a small pad is added, from 200 to 219
// the distance is negated, from 220 to 249 an odd value replaces it, and above that any long does.
long ValueMaker::distance_value() {
  const std::uint8_t choice = source_.byte();
  const std::vector<long> choices[] = {real_counts(), complex_counts(), padded_counts(2)};
  const long natural = element_count(choices[choice % 3]);
  constexpr long pads[] = {0, 0, 1, 3};
  if (choice < 200) return wrap_add(natural, pads[source_.below(4)]);
  constexpr long odd[] = {0, -1, 1, 2, 1L << 40, LONG_MIN, LONG_MAX};
  if (choice < 220) return wrap_mul(natural, -1);
  if (choice < 250) return source_.pick(odd);
  return source_.any_long();
}

SetArgument ValueMaker::argument_for(int parameter) {
  if (reads_int(parameter)) {
    SetArgument argument;
    argument.kind = SetArgument::as_int;
    const std::vector<int> palette = int_palette(parameter);
    const std::uint8_t choice = source_.byte();
    // The middle range yields 28 to 59, which spans all the palette values, so a parameter is also
    // offered constants that belong to another one.
    argument.int_value = choice < 200   ? palette[source_.below(palette.size())]
                         : choice < 240 ? 28 + static_cast<int>(source_.below(32))
                                        : source_.any_int();
    return argument;
  }
  switch (parameter) {
    case 7: return long_argument(source_.pick(count_table));
    case 14: case 15: return long_argument(distance_value());
    case 26: return long_argument(source_.pick(user_threads_table));
    case 27: return long_argument(source_.pick(thread_limit_table));
    case 4: case 5: {
      SetArgument argument;
      argument.kind = SetArgument::as_double;
      // The reciprocal of the transform size is the usual normalising scale: lengths {4, 8} give
      // 1/32.
      argument.double_value = source_.chance(32) ? 1.0 / static_cast<double>(element_count(real_counts()))
                                                 : source_.pick(scale_table);
      return argument;
    }
    case 12: case 13: return strides_argument();
    case 20: {
      if (source_.chance(16)) return pointer_argument(nullptr, 0);
      // Sometimes a text without terminator, as long as the longest that is
      // examined: nothing beyond it may be read.
      const std::size_t size = source_.chance(32) ? 4096 : 1 + source_.below(21);
      texts_.emplace_back(new char[size]);
      char* text = texts_.back().get();
      for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('A' + source_.below(26));
      // Short texts hold 0 to 20 letters and a terminator; a size of 1 gives the empty string.
      if (size < 4096) text[size - 1] = 0;
      return pointer_argument(text, 0);
    }
    default:
      return long_argument(0);  // read by nothing: the parameter has no meaning or is read only
  }
}

// Placement and count come first, then storage, strides and distances. In-place layouts share one
// description for both sides, except real transforms with complex storage, whose sides count
// different element types.
std::vector<std::pair<int, SetArgument>> ValueMaker::coherent_layout() {
  std::vector<std::pair<int, SetArgument>> sets;
  auto set_int = [&](int parameter, int value) {
    SetArgument argument;
    argument.kind = SetArgument::as_int;
    argument.int_value = value;
    sets.emplace_back(parameter, argument);
  };
  constexpr long counts[] = {1, 1, 2, 3, 5};
  constexpr long multipliers[] = {1, 1, 1, 2, 3};
  constexpr long offsets[] = {0, 0, 0, 1, 5};
  constexpr long pads[] = {0, 0, 1, 4};
  const bool in_place = source_.byte() & 1;
  const bool forward_shaped = source_.byte() & 1;
  const long count = source_.pick(counts);
  set_int(DFTI_CFG_PLACEMENT, in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE);
  sets.emplace_back(DFTI_CFG_NUMBER_OF_TRANSFORMS, long_argument(count));

  std::vector<long> input_counts = real_counts();
  std::vector<long> output_counts = real_counts();
  long input_multiplier = in_place ? 1 : source_.pick(multipliers);
  long output_multiplier = in_place ? input_multiplier : source_.pick(multipliers);
  long input_offset = source_.pick(offsets);
  long output_offset = in_place ? input_offset : source_.pick(offsets);
  if (domain_ == DFTI_VAL_REAL) {
    const bool cce = !source_.chance(96);
    set_int(DFTI_CFG_CONJUGATE_EVEN_STORAGE, cce ? DFTI_VAL_COMPLEX_COMPLEX : DFTI_VAL_COMPLEX_REAL);
    // Adding 0 to 2 relies on the three packed formats having consecutive numbers starting at CCS.
    // Of these only CCS gets two extra reals, so a last length of 8 takes 10 places instead of 8.
    const int format = cce ? DFTI_VAL_CCE_FORMAT : DFTI_VAL_CCS_FORMAT + static_cast<int>(source_.below(3));
    if (!cce) set_int(DFTI_CFG_PACKED_FORMAT, format);
    const std::vector<long> packed = padded_counts(format == DFTI_VAL_CCS_FORMAT ? 2 : 0);
    if (in_place && cce) {
      // The standard in-place layout: complex strides dense over n/2+1,
      // real strides twice the complex ones beyond the fastest dimension.
      input_offset = output_offset = 0;
      const long* complex_side = stride_array(0, complex_counts(), 1);
      arrays_.emplace_back(new long[rank_ + 1]);
      long* real_side = arrays_.back().get();
      real_side[0] = 0;
      // For real lengths {4, 8} the complex strides are {0, 5, 1} and the real ones {0, 10, 1}: a
      // row of 5 complex values occupies 10 reals. The distances follow the same rule, 20 complex
      // against 40 reals.
      for (long d = 0; d < rank_; ++d) real_side[d + 1] = d == rank_ - 1 ? 1 : wrap_mul(2, complex_side[d + 1]);
      const long complex_distance = element_count(complex_counts());
      const bool real_first = forward_shaped;
      sets.emplace_back(DFTI_CFG_INPUT_STRIDES, pointer_argument(real_first ? real_side : complex_side, rank_ + 1));
      sets.emplace_back(DFTI_CFG_OUTPUT_STRIDES, pointer_argument(real_first ? complex_side : real_side, rank_ + 1));
      sets.emplace_back(DFTI_CFG_INPUT_DISTANCE, long_argument(real_first ? wrap_mul(2, complex_distance) : complex_distance));
      sets.emplace_back(DFTI_CFG_OUTPUT_DISTANCE, long_argument(real_first ? complex_distance : wrap_mul(2, complex_distance)));
      return sets;
    }
    const std::vector<long> conjugate_even = cce ? complex_counts() : packed;
    // In-place complex storage has already returned, so in place here means a packed format, where
    // both sides have the same padded shape.
    input_counts = in_place ? packed : forward_shaped ? real_counts() : conjugate_even;
    output_counts = in_place ? packed : forward_shaped ? conjugate_even : real_counts();
  } else {
    set_int(DFTI_CFG_COMPLEX_STORAGE, !source_.chance(56) ? DFTI_VAL_COMPLEX_COMPLEX : DFTI_VAL_REAL_REAL);
  }
  sets.emplace_back(DFTI_CFG_INPUT_STRIDES,
                    pointer_argument(stride_array(input_offset, input_counts, input_multiplier), rank_ + 1));
  sets.emplace_back(DFTI_CFG_OUTPUT_STRIDES,
                    pointer_argument(stride_array(output_offset, output_counts, output_multiplier), rank_ + 1));
  // The multiplier spreads the elements, so it scales the distance as well: 32 elements with
  // multiplier 2 and pad 1 give 65.
  sets.emplace_back(DFTI_CFG_INPUT_DISTANCE,
                    long_argument(wrap_add(wrap_mul(element_count(input_counts), input_multiplier), source_.pick(pads))));
  // In place, sets.back() is the input distance appended just before, so nothing may be inserted
  // between the two.
  sets.emplace_back(DFTI_CFG_OUTPUT_DISTANCE,
                    long_argument(in_place ? sets.back().second.long_value
                                           : wrap_add(wrap_mul(element_count(output_counts), output_multiplier), source_.pick(pads))));
  return sets;
}

}  // namespace nxr::fuzz
