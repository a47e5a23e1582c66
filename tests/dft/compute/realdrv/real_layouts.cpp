/*
 * Runs real transforms through the descriptor interface and compares them with naive long-double
 * transforms. A case becomes one layout for its real side and one for its complex side, and these
 * layouts size and fill the buffers, pick out the results and supply the descriptor's distances.
 * Reference values and copies of the buffers are taken before the transform runs, because in place
 * it overwrites its input. Buffers start out full of a sentinel, and the last checks look at
 * places where nothing should have been written.
 */
#include "dft/compute/realdrv/real_layouts.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <set>
#include <sstream>

namespace nxr::test::realdrv {
namespace {

// Exactly representable in float and double, so it compares equal after conversion to either
// precision.
constexpr double sentinel = 31337.5;

std::vector<std::size_t> sizes(const std::vector<long>& lengths) {
  std::vector<std::size_t> result;
  for (const long length : lengths) result.push_back(std::size_t(length));
  return result;
}

// Only the last length is halved, as a real row of n values has n / 2 + 1 independent spectrum
// values: {4, 6} becomes {4, 4} and {4, 5} becomes {4, 3}. The list must not be empty.
std::vector<long> complex_lengths(const std::vector<long>& lengths) {
  std::vector<long> half = lengths;
  half.back() = half.back() / 2 + 1;
  return half;
}

long product(const std::vector<long>& lengths) {
  long n = 1;
  for (const long length : lengths) n *= length;
  return n;
}

// An empty stride list or a distance of 0 stands for dense. The defaults come from the lengths
// passed in, so the complex side gets them from its halved lengths, counted in complex elements.
// The first stride entry becomes the offset, the others the strides.
Layout layout_of(const std::vector<long>& lengths, std::vector<long> strides, long distance,
                 long count) {
  if (strides.empty()) strides = dense_strides(lengths);
  if (distance == 0) distance = product(lengths);
  Layout layout;
  layout.lengths = sizes(lengths);
  for (std::size_t k = 1; k < strides.size(); ++k) layout.strides.push_back(strides[k]);
  layout.offset = strides[0];
  layout.howmany = std::size_t(count);
  layout.distance = distance;
  return layout;
}

std::string build_name() {
  return forced_build() ? std::string(forced_build()->tag) : std::string("detected");
}

}  // namespace

std::vector<long> dense_strides(const std::vector<long>& lengths) {
  std::vector<long> strides(lengths.size() + 1, 0);
  long stride = 1;
  // Runs from the last length to the first while the stride grows: {3, 4} gives {0, 4, 1}. The
  // decrement inside the condition ends the unsigned loop after k = 0.
  for (std::size_t k = lengths.size(); k-- > 0;) {
    strides[k + 1] = stride;
    stride *= lengths[k];
  }
  return strides;
}

std::vector<long> padded_real_strides(const std::vector<long>& lengths) {
  std::vector<long> strides = dense_strides(complex_lengths(lengths));
  // Complex strides count complex elements, so the outer strides double to count reals, while the
  // last stays 1 because the reals of a row are adjacent. For {4, 6} the complex strides {0, 4, 1}
  // become {0, 8, 1}; with one dimension nothing changes.
  for (std::size_t k = 1; k + 1 < strides.size(); ++k) strides[k] *= 2;
  return strides;
}

Layout real_layout(const RealCase& c) {
  return layout_of(c.lengths, c.real_strides, c.real_distance, c.count);
}

Layout complex_layout(const RealCase& c) {
  return layout_of(complex_lengths(c.lengths), c.complex_strides, c.complex_distance, c.count);
}

bool positions_distinct(const Layout& layout) {
  std::set<std::ptrdiff_t> seen;
  for (std::size_t b = 0; b < layout.howmany; ++b)
    for (std::size_t i = 0; i < layout.count(); ++i)
      if (!seen.insert(layout.index(b, i)).second) return false;
  return true;
}

std::string describe(const RealCase& c) {
  auto list = [](const std::vector<long>& values) {
    std::ostringstream text;
    for (std::size_t i = 0; i < values.size(); ++i) text << (i ? "," : "") << values[i];
    return text.str();
  };
  std::ostringstream text;
  text << c.name << " lengths " << list(c.lengths) << " count " << c.count << " real strides {"
       << list(c.real_strides) << "} complex strides {" << list(c.complex_strides)
       << "} real distance " << c.real_distance << " complex distance " << c.complex_distance
       << (c.in_place ? " in place" : " out of place");
  if (c.scale != 1) text << " scale " << c.scale;
  return text.str();
}

// The first nonzero status is kept and returned. Later settings are still attempted after an
// error, since the argument of set is evaluated before the lambda looks at status, but the commit
// is not. The caller frees the descriptor, on failure too.
long make_descriptor(const RealCase& c, bool single, bool forward, dfti_descriptor** out) {
  const int precision = single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const long dimension = long(c.lengths.size());
  long status = dimension == 1
                    ? DftiCreateDescriptor(out, precision, DFTI_VAL_REAL, dimension, c.lengths[0])
                    : DftiCreateDescriptor(out, precision, DFTI_VAL_REAL, dimension,
                                           c.lengths.data());
  if (status != 0) return status;
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  const Layout real = real_layout(c), complex = complex_layout(c);
  // The interface takes the offset as the first stride entry while Layout keeps it apart, so the
  // full lists are formed here by the same rule as in layout_of.
  std::vector<long> real_strides = c.real_strides.empty() ? dense_strides(c.lengths)
                                                          : c.real_strides;
  std::vector<long> complex_strides = c.complex_strides.empty()
                                          ? dense_strides(complex_lengths(c.lengths))
                                          : c.complex_strides;
  set(DftiSetValue(*out, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  set(DftiSetValue(*out, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
  set(DftiSetValue(*out, DFTI_CFG_PACKED_FORMAT, int(DFTI_VAL_CCE_FORMAT)));
  set(DftiSetValue(*out, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.count));
  const long real_distance = long(*real.distance), complex_distance = long(*complex.distance);
  set(DftiSetValue(*out, DFTI_CFG_INPUT_DISTANCE, forward ? real_distance : complex_distance));
  set(DftiSetValue(*out, DFTI_CFG_OUTPUT_DISTANCE, forward ? complex_distance : real_distance));
  set(DftiSetValue(*out, DFTI_CFG_INPUT_STRIDES,
                   forward ? real_strides.data() : complex_strides.data()));
  set(DftiSetValue(*out, DFTI_CFG_OUTPUT_STRIDES,
                   forward ? complex_strides.data() : real_strides.data()));
  if (c.scale != 1)
    set(DftiSetValue(*out, forward ? DFTI_CFG_FORWARD_SCALE : DFTI_CFG_BACKWARD_SCALE, c.scale));
  if (status == 0) status = DftiCommitDescriptor(*out);
  return status;
}

template <class T>
void run_case(const RealCase& c, bool forward) {
  using Complex = std::complex<T>;
  const std::string name = describe(c) + (sizeof(T) == 4 ? " single" : " double") +
                           (forward ? " forward" : " backward") + " build " + build_name();
  SCOPED_TRACE(name);
  dfti_descriptor* handle = nullptr;
  const long committed = make_descriptor(c, sizeof(T) == 4, forward, &handle);
  if (committed != 0) DftiFreeDescriptor(&handle);
  ASSERT_EQ(committed, 0) << "commit";
  Random random;
  SCOPED_TRACE(random.describe());

  const Layout real = real_layout(c), complex = complex_layout(c);
  // Two elements in one place would make the expected values depend on the order of writes. Each
  // side is checked by itself; in place the two sides still share memory with each other.
  ASSERT_TRUE(positions_distinct(real) && positions_distinct(complex))
      << "the case's own layout puts two elements in one place";
  // The real extent counts reals and the complex one complex elements, hence the factor 2 below. A
  // dense row of 6 reals has 4 complex values, so in place it needs 8 reals.
  const std::size_t real_extent = real.extent(), complex_extent = complex.extent();
  // In place both sides address one array of reals; out of place each its own.
  const std::size_t shared = std::max(real_extent, 2 * complex_extent);
  // In place the one array lies between two guard zones of sentinels
  // (a whole number of complex elements each).
  const std::size_t guard = c.in_place ? 32 : 0;
  std::vector<T> storage(c.in_place ? guard + shared + guard : real_extent, T(sentinel));
  T* const real_side = storage.data() + guard;
  std::vector<Complex> own_complex(c.in_place ? 0 : complex_extent,
                                   Complex(T(sentinel), T(sentinel)));
  // std::complex<T> is laid out as two adjacent T, real part first, so the array of reals can be
  // viewed as complex elements from the same start.
  Complex* complex_side =
      c.in_place ? reinterpret_cast<Complex*>(real_side) : own_complex.data();

  const std::size_t points = std::size_t(product(c.lengths));
  const std::vector<std::size_t> lengths = sizes(c.lengths);
  if (forward) {
    for (std::size_t b = 0; b < real.howmany; ++b)
      for (std::size_t i = 0; i < real.count(); ++i)
        real_side[real.index(b, i)] = T(random.uniform());
  } else {
    // A conjugate-even input that is the spectrum of real data, so that
    // every implementation agrees on what it means.
    std::vector<LongComplex> spectra;
    for (std::size_t b = 0; b < complex.howmany; ++b) {
      std::vector<long double> data(points);
      for (long double& value : data) value = random.uniform();
      const std::vector<LongComplex> half = naive_real_forward_md(data, lengths);
      spectra.insert(spectra.end(), half.begin(), half.end());
    }
    scatter(std::span<const LongComplex>(spectra), complex_side, complex);
  }
  // The reference reads the values as stored in T, so rounding the input to single precision does
  // not count as an error of the transform. It has to be computed before the transform overwrites
  // the input in place.
  const std::vector<LongComplex> want_forward =
      forward ? naive_real_forward_md(real_side, real) : std::vector<LongComplex>{};
  const std::vector<long double> want_backward =
      forward ? std::vector<long double>{}
              : naive_real_backward_md(complex_side, complex, lengths);
  const std::vector<T> kept_real = storage;
  const std::vector<Complex> kept_complex = own_complex;

  long status;
  if (c.in_place)
    status = forward ? DftiComputeForward(handle, real_side)
                     : DftiComputeBackward(handle, real_side);
  else
    status = forward ? DftiComputeForward(handle, real_side, complex_side)
                     : DftiComputeBackward(handle, complex_side, real_side);
  DftiFreeDescriptor(&handle);
  ASSERT_EQ(status, 0) << "compute";

  // The naive transforms are called without a scale, so it is applied to the reference here.
  const long double scale = c.scale;
  if (forward) {
    std::vector<LongComplex> want = want_forward;
    for (LongComplex& value : want) value *= scale;
    expect_within_bound<T>(name, gather(complex_side, complex), want, points);
  } else {
    std::vector<long double> want = want_backward;
    for (long double& value : want) value *= scale;
    expect_within_bound<T>(name, gather(real_side, real), want, points);
  }
  if (c.in_place) {
    std::size_t outside = 0;
    for (std::size_t e = 0; e < guard; ++e) {
      // Index e runs over the front guard and guard + shared + e over the back one, 64 elements in
      // all. Unused gaps between elements inside the array are not looked at.
      const T front = storage[e], back = storage[guard + shared + e];
      outside += std::memcmp(&front, &kept_real[e], sizeof(T)) != 0;
      outside += std::memcmp(&back, &kept_real[guard + shared + e], sizeof(T)) != 0;
    }
    EXPECT_EQ(outside, 0u) << "elements written outside the array";
    return;
  }
  // Out of place: the input is left as it was, and the output array is
  // written only at the output layout.
  if (forward)
    EXPECT_EQ(std::memcmp(kept_real.data(), storage.data(), storage.size() * sizeof(T)), 0)
        << "input changed";
  else
    EXPECT_EQ(std::memcmp(kept_complex.data(), own_complex.data(),
                          own_complex.size() * sizeof(Complex)),
              0)
        << "input changed";
  std::size_t stray = 0;
  if (forward) {
    std::vector<bool> used(complex_extent, false);
    for (std::size_t b = 0; b < complex.howmany; ++b)
      for (std::size_t i = 0; i < complex.count(); ++i) used[complex.index(b, i)] = true;
    for (std::size_t e = 0; e < complex_extent; ++e)
      if (!used[e] && own_complex[e] != Complex(T(sentinel), T(sentinel))) ++stray;
  } else {
    std::vector<bool> used(real_extent, false);
    for (std::size_t b = 0; b < real.howmany; ++b)
      for (std::size_t i = 0; i < real.count(); ++i) used[real.index(b, i)] = true;
    for (std::size_t e = 0; e < real_extent; ++e)
      if (!used[e] && real_side[e] != T(sentinel)) ++stray;
  }
  EXPECT_EQ(stray, 0u) << "elements written outside the output layout";
}

// The header only declares the template, so the precisions used elsewhere must be instantiated
// here; another T would not link.
template void run_case<float>(const RealCase&, bool);
template void run_case<double>(const RealCase&, bool);

}  // namespace nxr::test::realdrv
