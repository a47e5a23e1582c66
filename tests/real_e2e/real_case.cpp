/*
 * Turns a RealCase into the concrete memory layout of its two sides and into a committed
 * descriptor. Empty strides and zero distances are resolved first, and the layouts, buffer
 * extents, usage marks and descriptor settings are then built from those same resolved values, so
 * the checks look where the library was told to write. In place, the defaults of the real side are
 * derived from the conjugate-even side, while a packed format in place takes the real side's
 * explicit values for both.
 */
#include "real_e2e/real_case.h"

#include <algorithm>

namespace nxr::test {
namespace {

long product(const std::vector<std::size_t>& lengths) {
  long n = 1;
  for (const std::size_t length : lengths) n *= long(length);
  return n;
}

// Offset 0, then row-major strides of a dense array.
std::vector<long> dense_strides(const std::vector<std::size_t>& lengths) {
  std::vector<long> strides(lengths.size() + 1, 0);
  long stride = 1;
  // Walks from the last dimension to the first, so lengths {4, 6} give {0, 6, 1}: offset 0, rows 6
  // apart, neighbours 1 apart.
  for (std::size_t k = lengths.size(); k-- > 0;) {
    strides[k + 1] = stride;
    stride *= long(lengths[k]);
  }
  return strides;
}

Layout make_layout(const std::vector<std::size_t>& lengths, const std::vector<long>& strides,
                   long count, long distance) {
  Layout layout;
  layout.lengths = lengths;
  for (std::size_t k = 1; k < strides.size(); ++k) layout.strides.push_back(strides[k]);
  layout.offset = strides[0];
  layout.howmany = std::size_t(count);
  layout.distance = distance;
  return layout;
}

}  // namespace

std::size_t real_points(const RealCase& c) { return std::size_t(product(real_lengths(c))); }

std::vector<std::size_t> real_lengths(const RealCase& c) {
  return std::vector<std::size_t>(c.lengths.begin(), c.lengths.end());
}

bool packed_storage(const RealCase& c) { return c.format != PackedFormat::cce; }

std::vector<std::size_t> spectrum_lengths(const RealCase& c) {
  const std::vector<std::size_t> lengths = real_lengths(c);
  if (!packed_storage(c)) return half_lengths(lengths);
  const std::size_t columns = lengths.back();
  if (lengths.size() == 1) return {packed_real_count(c.format, columns)};
  // Two or more dimensions: only the two-dimensional image exists (commit
  // refuses more); its shape is given for the rows and columns anyway.
  const std::size_t rows = lengths[lengths.size() - 2];
  return {packed_rows(c.format, rows), packed_row_length(c.format, columns)};
}

std::vector<long> spectrum_strides(const RealCase& c) {
  // Reads the field, not the function real_strides, which calls back here for its in-place
  // defaults; going through the function would recurse without end.
  if (packed_storage(c) && c.in_place && !c.real_strides.empty()) return c.real_strides;
  if (!c.spectrum_strides.empty() && !(packed_storage(c) && c.in_place)) return c.spectrum_strides;
  std::vector<std::size_t> lengths = spectrum_lengths(c);
  // A packed case of three or more dimensions has two spectrum lengths but still needs a stride
  // per dimension. For {4, 4, 4} the half lengths yield the four entries the descriptor reads
  // before commit refuses the case.
  if (lengths.size() != c.lengths.size()) lengths = half_lengths(real_lengths(c));
  return dense_strides(lengths);
}

long spectrum_distance(const RealCase& c) {
  if (packed_storage(c) && c.in_place) {
    // With no real distance given, a packed in-place case falls through to the dense product
    // below; its spectrum_distance is not used.
    if (c.real_distance != 0) return c.real_distance;
  } else if (c.spectrum_distance != 0) {
    return c.spectrum_distance;
  }
  return product(spectrum_lengths(c));
}

std::vector<long> real_strides(const RealCase& c) {
  if (!c.real_strides.empty()) return c.real_strides;
  if (!c.in_place) return dense_strides(real_lengths(c));
  std::vector<long> strides = spectrum_strides(c);
  if (packed_storage(c)) return strides;
  // In place CCE: a real row starts where its complex row does and is
  // padded to it, so every real stride but the last is twice the complex one.
  for (std::size_t k = 0; k + 1 < strides.size(); ++k) strides[k] *= 2;
  strides.back() = 1;
  return strides;
}

long real_distance(const RealCase& c) {
  if (c.real_distance != 0) return c.real_distance;
  if (!c.in_place) return product(real_lengths(c));
  // A CCE distance counts complex elements, so it doubles in reals: length 10 has 6 complex
  // elements and a real distance of 12.
  return packed_storage(c) ? spectrum_distance(c) : 2 * spectrum_distance(c);
}

Layout real_layout(const RealCase& c) {
  return make_layout(real_lengths(c), real_strides(c), c.count, real_distance(c));
}

Layout spectrum_layout(const RealCase& c) {
  std::vector<long> strides = spectrum_strides(c);
  return make_layout(spectrum_lengths(c), strides, c.count, spectrum_distance(c));
}

void mark_side(const RealCase& c, bool spectrum_side, std::vector<bool>& used) {
  const Layout layout = spectrum_side ? spectrum_layout(c) : real_layout(c);
  const std::size_t width = spectrum_side && !packed_storage(c) ? 2 : 1;
  // The vector grows but does not shrink and keeps earlier marks, so a caller can mark both sides
  // of an in-place case in one vector.
  used.resize(std::max(used.size(), side_extent(c, spectrum_side)), false);
  for (std::size_t b = 0; b < layout.howmany; ++b)
    for (std::size_t i = 0; i < layout.count(); ++i)
      for (std::size_t part = 0; part < width; ++part)
        used[std::size_t(layout.index(b, i)) * width + part] = true;
}

std::size_t side_extent(const RealCase& c, bool spectrum_side) {
  if (!spectrum_side) return real_layout(c).extent();
  const std::size_t width = packed_storage(c) ? 1 : 2;
  return spectrum_layout(c).extent() * width;
}

long make_real_descriptor(const RealCase& c, bool single, bool forward, dfti_descriptor** handle) {
  const int precision = single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const long dimension = long(c.lengths.size());
  // The interface takes a single length by value but several as a pointer to an array, hence the
  // two calls.
  long status =
      dimension == 1
          ? DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, dimension, c.lengths[0])
          : DftiCreateDescriptor(handle, precision, DFTI_VAL_REAL, dimension, c.lengths.data());
  if (status != 0) return status;
  // Keeps the first failure. Later settings are still attempted, but their results no longer
  // change the status.
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  if (packed_storage(c)) {
    set(DftiSetValue(*handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_REAL)));
    const int format = c.format == PackedFormat::ccs    ? int(DFTI_VAL_CCS_FORMAT)
                       : c.format == PackedFormat::pack ? int(DFTI_VAL_PACK_FORMAT)
                                                        : int(DFTI_VAL_PERM_FORMAT);
    set(DftiSetValue(*handle, DFTI_CFG_PACKED_FORMAT, format));
  } else {
    set(DftiSetValue(*handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
  }
  set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.count));
  // The call's input is the real side forward and the conjugate-even side
  // backward.
  std::vector<long> input = forward ? real_strides(c) : spectrum_strides(c);
  std::vector<long> output = forward ? spectrum_strides(c) : real_strides(c);
  const long input_distance = forward ? real_distance(c) : spectrum_distance(c);
  const long output_distance = forward ? spectrum_distance(c) : real_distance(c);
  // Packed in place has one array and one set of strides, so the output settings are left out.
  const bool one_array = c.in_place && packed_storage(c);
  set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, input.data()));
  if (!one_array) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, output.data()));
  if (c.count > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, input_distance));
    if (!one_array) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE, output_distance));
  }
  set(DftiSetValue(*handle, DFTI_CFG_FORWARD_SCALE, c.forward_scale));
  set(DftiSetValue(*handle, DFTI_CFG_BACKWARD_SCALE, c.backward_scale));
  // Commit runs only if the settings were all accepted. The handle is not freed here on failure;
  // that stays with the caller.
  if (status == 0) status = DftiCommitDescriptor(*handle);
  return status;
}

}  // namespace nxr::test
