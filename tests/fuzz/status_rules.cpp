/*
 * States which statuses each interface call may return and whether a query's answer is plausible.
 * The expectation functions work only from the call's arguments and a few facts about the
 * descriptor, and return a set of statuses: one where the rules decide the outcome, several where
 * they leave room. Where several errors apply at once, the order of the tests decides which status
 * must win, so reordering them changes the rules. The describing functions turn the same arguments
 * into text for fault reports.
 */
#include "fuzz/status_rules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "nxr_dfti.h"

namespace nxr::fuzz {
namespace {

constexpr long ok = DFTI_STATUS_SUCCESS;
constexpr long out_of_memory = DFTI_STATUS_OUT_OF_MEMORY;
constexpr long invalid = DFTI_STATUS_INVALID_CONFIGURATION;
constexpr long inconsistent = DFTI_STATUS_INCONSISTENT_CONFIGURATION;
constexpr long bad_descriptor = DFTI_STATUS_BAD_DESCRIPTOR;
constexpr long not_implemented = DFTI_STATUS_NOT_IMPLEMENTED;
constexpr long internal_error = DFTI_STATUS_INTERNAL_ERROR;
constexpr long too_large = DFTI_STATUS_LENGTH_TOO_LARGE;

bool valid_precision(int precision) { return precision == DFTI_VAL_SINGLE || precision == DFTI_VAL_DOUBLE; }
bool valid_domain(int domain) { return domain == DFTI_VAL_COMPLEX || domain == DFTI_VAL_REAL; }
bool has_zero(const long* lengths, long count) { return std::find(lengths, lengths + count, 0L) != lengths + count; }
// Numbers outside 0 to 28 and four gaps within it; a query for one of them must be refused.
bool without_meaning(int parameter) {
  return parameter < 0 || parameter > 28 || parameter == 6 || parameter == 16 || parameter == 24 ||
         parameter == 25;
}

// Copying the bytes avoids alignment and aliasing trouble when a typed value is read from a raw
// byte buffer.
template <class T> T read(const unsigned char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
bool one_of(long value, std::initializer_list<long> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

}  // namespace

bool Expected::allows(long status) const {
  return std::find(statuses_.begin(), statuses_.end(), status) != statuses_.end();
}

std::string Expected::describe() const {
  std::ostringstream text;
  for (std::size_t i = 0; i < statuses_.size(); ++i) text << (i ? " or " : "") << statuses_[i];
  return text.str();
}

// The first matching rule wins. Forms below 5 have their precision judged, form 5 looks at the
// first length and the domain alone, and form 7 is refused whatever the arguments.
Expected expected_create(const CreateCall& call) {
  const long count = std::clamp<long>(call.rank, 1, 7);
  if (call.form == 7) return {inconsistent};
  if (call.form == 5) {
    if (call.lengths[0] <= 0 || !valid_domain(call.domain)) return {invalid};
    return {ok, out_of_memory};
  }
  // Comes before any test of the lengths, so from here on the clamped count equals the rank.
  if (call.rank < 1 || call.rank > 7) return {invalid};
  // A single length of zero or less must be refused outright here, while a one-dimensional call of
  // form 6 with a negative length reaches the looser rule at the end.
  if (call.form < 5 && call.rank == 1 && call.lengths[0] <= 0) return {invalid};
  // Ranks above this one's domain and precision tests: a NULL length array with a bad domain must
  // be reported as inconsistent.
  if ((call.form == 6 || call.rank > 1) && call.null_lengths) return {inconsistent};
  if ((call.form < 5 && !valid_precision(call.precision)) || !valid_domain(call.domain)) return {invalid};
  // Zero is tested before negative values, so {0, -4} must be refused, while {-4, 8} may still be
  // created.
  if (has_zero(call.lengths, count)) return {invalid};
  // A negative length of a multi-dimensional descriptor may be refused at
  // creation already, or at commit.
  if (std::any_of(call.lengths, call.lengths + count, [](long length) { return length < 0; }))
    return {ok, out_of_memory, invalid};
  return {ok, out_of_memory};
}

std::string describe_create(const CreateCall& call) {
  std::ostringstream text;
  text << "(precision " << call.precision << ", domain " << call.domain << ", rank " << call.rank
       << ", lengths ";
  if (call.null_lengths) {
    text << "NULL";
  } else {
    // The clamp matters here because the rank may be out of range: rank 0 prints one length and
    // rank 50 prints seven.
    const long count = std::clamp<long>(call.rank, 1, 7);
    for (long d = 0; d < count; ++d) text << (d ? "x" : "") << call.lengths[d];
  }
  text << ")";
  return text.str();
}

std::string SetArgument::describe() const {
  std::ostringstream text;
  switch (kind) {
    case as_int: text << "int " << int_value; break;
    case as_long: text << "long " << long_value; break;
    case as_double: text << "double " << double_value; break;
    case as_pointer:
      if (pointer == nullptr) {
        text << "NULL";
      } else if (pointer_longs > 0) {
        // A positive pointer_longs must not exceed the number of longs behind the pointer, since
        // that many are read.
        const long* values = static_cast<const long*>(pointer);
        text << "{";
        for (long i = 0; i < pointer_longs; ++i) text << (i ? ", " : "") << values[i];
        text << "}";
      } else {
        // Texts may lack a terminator: look at no more than is shown.
        const char* characters = static_cast<const char*>(pointer);
        text << "\"" << std::string(characters, strnlen(characters, 40)) << "\"";
      }
      break;
  }
  return text.str();
}

// Judges a set call by parameter number and argument alone; the domain matters only for parameter
// 18. An int of -1 is compared as 4294967295 and so matches none of the listed values.
Expected expected_set(int parameter, const SetArgument& argument, int domain) {
  // Integer values are widened without sign extension: a negative int is a
  // large number that no parameter accepts.
  const long value = static_cast<long>(static_cast<unsigned>(argument.int_value));
  switch (parameter) {
    case 4: case 5: case 7: case 14: case 15: return {ok};
    // The value arrives as a long but must fit a 32-bit int, both ends included.
    case 26: return {argument.long_value >= INT32_MIN && argument.long_value <= INT32_MAX ? ok : inconsistent};
    case 27: return {argument.long_value < 0 ? inconsistent : ok};
    // Only a NULL pointer is refused; what the array or text holds is not judged at this point.
    case 12: case 13: case 20: return {argument.pointer == nullptr ? inconsistent : ok};
    // Three outcomes: values that are supported, values that are recognised but not implemented,
    // and everything else, which is inconsistent.
    case 8: return {one_of(value, {39, 42}) ? ok : one_of(value, {40, 41}) ? not_implemented : inconsistent};
    case 9: return {value == 42 ? ok : value == 41 ? not_implemented : inconsistent};
    case 10: return {one_of(value, {39, 40}) ? ok : one_of(value, {41, 42}) ? not_implemented : inconsistent};
    case 11: return {one_of(value, {43, 44}) ? ok : inconsistent};
    case 17: case 28: return {one_of(value, {51, 52}) ? ok : inconsistent};
    case 18:
      if (value == 48) return {ok};
      if (value == 49) return {domain == DFTI_VAL_REAL ? not_implemented : ok};
      return {value == 50 ? not_implemented : inconsistent};
    case 21: return {value >= 54 && value <= 57 ? ok : inconsistent};
    // Also covers what is fixed at creation, such as domain, rank, lengths and precision (0 to 3):
    // setting them is refused whatever the value.
    default: return {inconsistent};
  }
}

// Size of the result a query writes. For rank 3 the lengths take 24 bytes and each stride set 32,
// because of the leading offset. A size too small here would make a correct answer look like a
// write outside its array.
std::size_t result_bytes(int parameter, long rank, int precision) {
  switch (parameter) {
    case 0: case 3: case 8: case 9: case 10: case 11: case 17: case 18: case 19: case 21: case 22: case 28:
      return 4;
    case 2: return 8 * static_cast<std::size_t>(rank);
    case 12: case 13: return 8 * static_cast<std::size_t>(rank + 1);
    case 4: case 5: return precision == DFTI_VAL_SINGLE ? 4 : 8;
    // Ten bytes, the last of which check_get_result requires to be zero.
    case 20: return 10;
    case 23: return 198;
    default: return 8;
  }
}

Expected expected_get(int parameter, bool has_descriptor, bool null_result) {
  // Parameter 23 needs no descriptor, so it is decided first. For the others a missing descriptor
  // outranks both a meaningless parameter and a NULL result.
  if (parameter == 23) return {null_result ? inconsistent : ok};
  if (!has_descriptor) return {bad_descriptor};
  if (without_meaning(parameter) || null_result) return {inconsistent};
  return {ok};
}

// Returns an empty string when the answer is plausible, otherwise the complaint. The buffer must
// hold a successful answer of at least result_bytes bytes, since the values are read without
// further checks.
std::string check_get_result(int parameter, const unsigned char* result, int domain, int precision,
                             long rank, const long* lengths) {
  // Read before the parameter is known, which is in bounds because no result is shorter than 4
  // bytes.
  const int as_int = read<int>(result);
  auto wrong = [&](long value) { return "answered " + std::to_string(value); };
  switch (parameter) {
    case 0: return as_int == domain ? "" : wrong(as_int);
    case 3: return as_int == precision ? "" : wrong(as_int);
    case 1: return read<long>(result) == rank ? "" : wrong(read<long>(result));
    case 2:
      for (long d = 0; d < rank; ++d)
        if (read<long>(result + 8 * d) != lengths[d])
          return "length " + std::to_string(d) + " " + wrong(read<long>(result + 8 * d));
      return "";
    // These lists hold the values expected_set accepts, so a value that should have been refused
    // but was stored anyway shows up here.
    case 8: return one_of(as_int, {39, 42}) ? "" : wrong(as_int);
    case 9: return as_int == 42 ? "" : wrong(as_int);
    case 10: return one_of(as_int, {39, 40}) ? "" : wrong(as_int);
    case 11: return one_of(as_int, {43, 44}) ? "" : wrong(as_int);
    case 17: case 28: return one_of(as_int, {51, 52}) ? "" : wrong(as_int);
    // 49 passes for either domain, although expected_set refuses it for a real one.
    case 18: return one_of(as_int, {48, 49}) ? "" : wrong(as_int);
    case 19: return as_int == 53 ? "" : wrong(as_int);
    case 21: return as_int >= 54 && as_int <= 57 ? "" : wrong(as_int);
    case 22: return one_of(as_int, {30, 31}) ? "" : wrong(as_int);
    case 20: return result[9] == 0 ? "" : "the name is not terminated";
    case 27: return read<long>(result) >= 0 ? "" : wrong(read<long>(result));
    // Scales, strides, distances and the rest are not compared with anything.
    default: return "";
  }
}

// The bad-descriptor status is left out, so this set suits only commits on an existing descriptor.
Expected expected_commit() { return {ok, out_of_memory, invalid, inconsistent, not_implemented, internal_error, too_large}; }

// Tests run from the handle inwards: no pointer, then a block that is no descriptor, then a NULL
// first array, then a missing commit. A NULL array on an uncommitted descriptor must therefore be
// inconsistent, not invalid.
Expected expected_compute(bool has_pointer, bool bogus, bool null_first, bool committed) {
  if (!has_pointer) return {bad_descriptor};
  // A block that is no descriptor may be recognised by its magic.
  if (bogus) return {bad_descriptor, null_first ? inconsistent : invalid};
  if (null_first) return {inconsistent};
  if (!committed) return {invalid};
  return {ok, out_of_memory, invalid, inconsistent, not_implemented, internal_error, too_large};
}

std::string describe_layout(const QueriedLayout& layout) {
  std::ostringstream text;
  text << (layout.domain == DFTI_VAL_REAL ? "real " : "complex ")
       << (layout.precision == DFTI_VAL_SINGLE ? "single " : "double ")
       << (layout.placement == DFTI_VAL_NOT_INPLACE ? "out-of-place " : "in-place ") << "storage "
       << layout.complex_storage << "/" << layout.conjugate_even_storage << " lengths ";
  for (long d = 0; d < layout.rank; ++d) text << (d ? "x" : "") << layout.lengths[d];
  text << " count " << layout.count << " input {";
  // Runs to rank inclusive because entry 0 is the offset: a packed 2x3 layout prints as {0,3,1}.
  for (long d = 0; d <= layout.rank; ++d) text << (d ? "," : "") << layout.input_strides[d];
  text << "} distance " << layout.input_distance << " output {";
  for (long d = 0; d <= layout.rank; ++d) text << (d ? "," : "") << layout.output_strides[d];
  text << "} distance " << layout.output_distance;
  return text.str();
}

}  // namespace nxr::fuzz
