// Fake-node runs of the complex transform-loop drivers against the naive
// long-double DFT.
#include "dft/compute/driver_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>

namespace nxr::test {
namespace {

// A value no transform of the random data produces.
constexpr double sentinel = 31337.5;

// Each stride is the product of the lengths before it, dimension 0 first: lengths {4, 3, 5} give
// {1, 4, 12}. A length of 1 repeats the stride for the next dimension.
std::vector<std::int64_t> dense_strides(const std::vector<std::int64_t>& lengths) {
  std::vector<std::int64_t> strides;
  std::int64_t stride = 1;
  for (const std::int64_t length : lengths) {
    strides.push_back(stride);
    stride *= length;
  }
  return strides;
}

// Starts from 1, so an empty list gives 1; {4, 6} gives 24.
std::int64_t product(const std::vector<std::int64_t>& lengths) {
  std::int64_t result = 1;
  for (const std::int64_t length : lengths) result *= length;
  return result;
}

// In place there is a single array, so the output side takes the input strides and output_strides
// is ignored.
std::vector<std::int64_t> strides_of(const DriverCase& c, bool output_side) {
  const bool own = output_side && !c.in_place;
  const std::vector<std::int64_t>& given = own ? c.output_strides : c.input_strides;
  return given.empty() ? dense_strides(c.lengths) : given;
}

// Zero selects the product of the lengths, whatever the strides are. A case with wider strides and
// more than one transform needs its own distance: length 6 at stride 2 would otherwise start
// transform 1 at element 6, inside transform 0.
std::int64_t distance_of(const DriverCase& c, bool output_side) {
  const std::int64_t given = output_side && !c.in_place ? c.output_distance : c.input_distance;
  return given != 0 ? given : product(c.lengths);
}

// Compares representations, not values: 0.0 and -0.0 differ, and a NaN matches a NaN of the same
// bits.
template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// An empty vector's data() may be null, which no mem* call may be given.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Every real of data outside the layout's elements (each element being
// `reals` reals wide) still holds the sentinel.
template <class T>
void expect_untouched_outside(const std::vector<T>& data, const Layout& layout, int reals,
                              const std::string& what) {
  // One flag per element, not per real: interleaved data has two reals behind each flag, split
  // data one.
  std::vector<bool> used(data.size() / reals, false);
  for (std::size_t b = 0; b < layout.howmany; ++b)
    for (std::size_t i = 0; i < layout.count(); ++i) used[layout.index(b, i)] = true;
  // Strays are counted and reported once, so a driver that overruns by many elements gives one
  // failure per array.
  std::size_t stray = 0;
  for (std::size_t e = 0; e < used.size(); ++e)
    for (int r = 0; r < reals; ++r)
      if (!used[e] && !same_bits(data[e * reals + r], static_cast<T>(sentinel))) ++stray;
  EXPECT_EQ(stray, 0u) << what << ": reals written outside the layout";
}

}  // namespace

// Turns a case, which lists dimension 0 (fastest) first, into a row-major Layout, which lists it
// last. The offset is the distance from the lowest element reached to element 0 of transform 0.
Layout side_layout(const DriverCase& c, bool output_side) {
  const std::vector<std::int64_t> strides = strides_of(c, output_side);
  const std::int64_t distance = distance_of(c, output_side);
  Layout layout;
  std::ptrdiff_t lowest = 0;
  // Testing before the decrement lets the unsigned index run down to 0 without wrapping.
  for (std::size_t k = c.lengths.size(); k-- > 0;) {
    layout.lengths.push_back(static_cast<std::size_t>(c.lengths[k]));
    layout.strides.push_back(static_cast<std::ptrdiff_t>(strides[k]));
    // Only a negative stride reaches below the start, by (length - 1) steps; the reaches of
    // several negative dimensions add up.
    lowest += std::min<std::ptrdiff_t>(0, (c.lengths[k] - 1) * strides[k]);
  }
  layout.howmany = static_cast<std::size_t>(c.count);
  layout.distance = static_cast<std::ptrdiff_t>(distance);
  lowest += std::min<std::ptrdiff_t>(0, (c.count - 1) * distance);
  // Length 8 at stride -2 reaches down to -14, so the offset is 14. With stride 1, distance -9 and
  // 3 transforms, the lowest start is -18 and the offset is 18.
  layout.offset = -lowest;
  return layout;
}

// Must run before the driver is called. It resolves strides and distances through the same helpers
// as side_layout, so the descriptor and the Layout used for checking describe the same elements.
void configure_chain(FakeChain& chain, const DriverCase& c) {
  const std::vector<std::int64_t> in = strides_of(c, false);
  const std::vector<std::int64_t> out = strides_of(c, true);
  for (int k = 0; k < chain.rank(); ++k) {
    dfti_descriptor* node = chain.node(k);
    // Node k stands for dimension k, so strides differ from node to node, while distances, count
    // and options are the same on each.
    node->input_stride = in[k];
    node->output_stride = out[k];
    node->input_distance = distance_of(c, false);
    node->output_distance = distance_of(c, true);
    node->number_of_transforms = c.count;
    node->placement = c.in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
    node->ordering = c.scrambled ? DFTI_VAL_BACKWARD_SCRAMBLED : DFTI_VAL_ORDERED;
    if (c.destroy_input) node->option_flags |= dfti_option_destroy_input;
  }
}

// Gives the name without prefix or tag, such as "xcforward" or "xzbackward_out"; the tag goes to
// build_symbol separately.
std::string driver_name(bool single, bool forward, bool in_place) {
  std::string name = single ? "xc" : "xz";
  name += forward ? "forward" : "backward";
  if (!in_place) name += "_out";
  return name;
}

// Fills the input, computes the expected result, runs the driver, then compares. The ASSERT_
// macros return from this function only, so one failed case does not stop the caller's loop.
template <class T>
void check_driver_case(const DriverCase& c, std::string_view tag, bool forward) {
  constexpr bool single = sizeof(T) == 4;
  const std::string name = c.name + " " + (single ? "single" : "double") +
                           (forward ? " forward" : " backward") + " build " + std::string(tag);
  SCOPED_TRACE(name);
  FakeChain chain(c.lengths,
                  single ? FakePrecision::single_precision : FakePrecision::double_precision,
                  c.split ? FakeStorage::split : FakeStorage::interleaved);
  configure_chain(chain, c);
  const Layout in_layout = side_layout(c, false);
  const Layout out_layout = side_layout(c, true);
  const int sign = forward ? forward_sign : backward_sign;
  Random random;
  SCOPED_TRACE(random.describe());

  // Interleaved: one array of complex values (2 reals each); split: two
  // real arrays of the same layout.
  const int reals = c.split ? 1 : 2;
  const std::size_t in_elements = in_layout.extent();
  const std::size_t out_elements = c.in_place ? in_elements : out_layout.extent();
  // The sentinel goes in first and random data then overwrites just the elements the layout names,
  // so the gaps keep a known value.
  std::vector<T> in_a(in_elements * reals, T(sentinel)), in_b;
  std::vector<T> out_a, out_b;
  if (c.split) in_b.assign(in_elements, T(sentinel));
  for (std::size_t b = 0; b < in_layout.howmany; ++b)
    for (std::size_t i = 0; i < in_layout.count(); ++i) {
      const std::ptrdiff_t e = in_layout.index(b, i);
      if (c.split) {
        in_a[e] = T(random.uniform());
        in_b[e] = T(random.uniform());
      } else {
        in_a[2 * e] = T(random.uniform());
        in_a[2 * e + 1] = T(random.uniform());
      }
    }
  // Computed before the driver runs, because an in-place driver, or one allowed to destroy its
  // input, overwrites the data this reads.
  const std::vector<LongComplex> want =
      c.split ? naive_dft_split(in_a.data(), in_b.data(), in_layout, sign)
              : naive_dft(reinterpret_cast<const std::complex<T>*>(in_a.data()), in_layout, sign);
  const std::vector<T> in_a_before = in_a, in_b_before = in_b;
  if (!c.in_place) {
    out_a.assign(out_elements * reals, T(sentinel));
    if (c.split) out_b.assign(out_elements, T(sentinel));
  }

  // Offsets count elements and the pointers step in reals, so interleaved data doubles them:
  // offset 14 becomes real 28. The driver gets element 0 of transform 0, and negative strides step
  // back from there into the allocation.
  const std::ptrdiff_t in_at = in_layout.offset * reals, out_at = out_layout.offset * reals;
  SplitPair in_pair{}, out_pair{};
  void* in_pointer = in_a.data() + in_at;
  void* out_pointer = c.in_place ? nullptr : out_a.data() + out_at;
  if (c.split) {
    // Split storage passes the address of a pair of pointers, so the pair has to outlive the
    // driver call.
    in_pair = {in_a.data() + in_at, in_b.data() + in_at};
    in_pointer = &in_pair;
    if (!c.in_place) {
      out_pair = {out_a.data() + out_at, out_b.data() + out_at};
      out_pointer = &out_pair;
    }
  }
  const std::string symbol = driver_name(single, forward, c.in_place);
  int status;
  if (c.in_place) {
    auto* driver = build_symbol<InPlaceDriver>("dft", tag, symbol);
    ASSERT_NE(driver, nullptr) << symbol;
    status = driver(chain.root(), in_pointer, long(c.count), nullptr);
  } else {
    auto* driver = build_symbol<OutOfPlaceDriver>("dft", tag, symbol);
    ASSERT_NE(driver, nullptr) << symbol;
    status = driver(chain.root(), in_pointer, out_pointer, long(c.count), nullptr);
  }
  ASSERT_EQ(status, 0);

  // In place, these refer to the input arrays, which now hold the result.
  const std::vector<T>& result_a = c.in_place ? in_a : out_a;
  const std::vector<T>& result_b = c.in_place ? in_b : out_b;
  const Layout& result_layout = c.in_place ? in_layout : out_layout;
  const std::vector<LongComplex> got =
      c.split ? gather_split(result_a.data(), result_b.data(), result_layout)
              : gather(reinterpret_cast<const std::complex<T>*>(result_a.data()), result_layout);
  // The bound is given the size of one transform, without the count.
  expect_within_bound<T>(name, got, want, static_cast<std::size_t>(product(c.lengths)));
  expect_untouched_outside(result_a, result_layout, reals, "first array");
  if (c.split) expect_untouched_outside(result_b, result_layout, 1, "imaginary array");
  // Whole arrays are compared, so a write into a gap of the input is caught too.
  if (!c.in_place && !c.destroy_input) {
    EXPECT_TRUE(same_bits(in_a, in_a_before) && same_bits(in_b, in_b_before))
        << "out-of-place input changed";
  }
}

// The template body is in this source file, so other files can link only against these two
// instantiations.
template void check_driver_case<float>(const DriverCase&, std::string_view, bool);
template void check_driver_case<double>(const DriverCase&, std::string_view, bool);

}  // namespace nxr::test
