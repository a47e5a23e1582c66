// The double-precision node kernels over primitive specs, called directly
// on contiguous rows as the compute drivers call them: interleaved, split
// and real rows (CCS, PACK and PERM) against the long-double oracle, with
// the node scale applied.
#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::commit {
namespace {

using Complex = std::complex<double>;

// The label carries the build tag so that a failure names the build it came from. std::to_string
// prints the scale with six decimals: 0.25 reads 0.250000.
std::string name_of(long n, const std::string& what, double scale) {
  return std::string(build_under_test().tag) + " double " + what + " n=" + std::to_string(n) +
         " scale=" + std::to_string(scale);
}

// Lengths of every route: small kernels, the direct kernel, powers of two
// and the convolution.
const long lengths[] = {1, 2, 15, 17, 90, 97, 100, 1009, 4096};

TEST(DoubleInterleavedRows, ForwardAndBackwardMatchTheOracle) {
  for (long n : lengths) {
    // Odd lengths run at 1.0 and even ones at 0.25, so 1009 tests the unscaled result while 90 and
    // 4096 also test the multiplication by the scale.
    const double scale = n % 2 ? 1.0 : 0.25;
    Settings settings;
    settings.precision = DFTI_VAL_DOUBLE;
    settings.lengths = {n};
    settings.forward_scale = scale;
    settings.backward_scale = scale;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0) << n;
    Random random;
    SCOPED_TRACE(random.describe());
    const std::vector<Complex> input = random.complexes<double>(n);
    // The size is read from the descriptor after commit. When it is zero the kernel gets an
    // explicit null pointer, since data() of an empty vector need not be null.
    std::vector<unsigned char> scratch(size_t(d->scratch_size));
    for (bool forward : {true, false}) {
      // The kernel overwrites its row, so each direction starts from a fresh copy and input stays
      // intact for the oracle.
      std::vector<Complex> data = input;
      const node_kernel_fn kernel = forward ? d->kernel_z_forward : d->kernel_z_backward;
      ASSERT_NE(kernel, nullptr);
      ASSERT_EQ(kernel(data.data(), data.data(), d.get(), scratch.empty() ? nullptr : scratch.data()),
                0);
      expect_within_bound<double>(name_of(n, forward ? "forward" : "backward", scale), data,
                                  naive_dft(input, forward ? -1 : 1, scale), size_t(n), 12.0L);
    }
  }
}

TEST(DoubleSplitRows, ForwardAndBackwardMatchTheOracle) {
  for (long n : lengths) {
    Settings settings;
    settings.precision = DFTI_VAL_DOUBLE;
    settings.lengths = {n};
    settings.complex_storage = DFTI_VAL_REAL_REAL;
    settings.placement = DFTI_VAL_NOT_INPLACE;
    settings.forward_scale = 0.5;
    settings.backward_scale = 0.5;
    FallbackDescriptor d(settings);
    ASSERT_EQ(d.commit(), 0) << n;
    Random random;
    SCOPED_TRACE(random.describe());
    const std::vector<double> re = random.reals<double>(n), im = random.reals<double>(n);
    std::vector<Complex> input(n);
    for (long k = 0; k < n; ++k) input[k] = {re[k], im[k]};
    for (bool forward : {true, false}) {
      std::vector<double> out_re(n), out_im(n);
      // Split rows are passed as arrays of two pointers, real part first. The casts only satisfy
      // the non-const parameter type: re and im serve both directions, so a kernel that wrote to
      // its source would spoil the backward pass.
      void* source[2] = {const_cast<double*>(re.data()), const_cast<double*>(im.data())};
      void* destination[2] = {out_re.data(), out_im.data()};
      const node_kernel_fn kernel = forward ? d->kernel_z_forward : d->kernel_z_backward;
      ASSERT_NE(kernel, nullptr);
      ASSERT_EQ(kernel(source, destination, d.get(), nullptr), 0);
      std::vector<Complex> got(n);
      for (long k = 0; k < n; ++k) got[k] = {out_re[k], out_im[k]};
      expect_within_bound<double>(name_of(n, forward ? "split forward" : "split backward", 0.5),
                                  got, naive_dft(input, forward ? -1 : 1, 0.5), size_t(n), 12.0L);
    }
  }
}

// Every format but pack and perm maps to CCS through the default, so a new PackedFormat value
// needs its own case here.
int dfti_format(PackedFormat format) {
  switch (format) {
    case PackedFormat::pack: return DFTI_VAL_PACK_FORMAT;
    case PackedFormat::perm: return DFTI_VAL_PERM_FORMAT;
    default: return DFTI_VAL_CCS_FORMAT;
  }
}

TEST(DoubleRealRows, ForwardAndBackwardMatchTheOracle) {
  for (PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm})
    for (long n : {2L, 5L, 6L, 8L, 15L, 64L, 100L, 182L, 1009L, 1024L}) {
      // Only multiples of 3 are scaled: 6 and 15 run at 2.0 and the other lengths, powers of two
      // among them, at 1.0.
      const double scale = n % 3 ? 1.0 : 2.0;
      Settings settings;
      settings.precision = DFTI_VAL_DOUBLE;
      settings.domain = DFTI_VAL_REAL;
      settings.lengths = {n};
      settings.placement = DFTI_VAL_NOT_INPLACE;
      settings.conjugate_even_storage = DFTI_VAL_COMPLEX_REAL;
      settings.packed_format = dfti_format(format);
      settings.forward_scale = scale;
      settings.backward_scale = scale;
      FallbackDescriptor d(settings);
      ASSERT_EQ(d.commit(), 0) << n;
      Random random;
      SCOPED_TRACE(random.describe());
      const std::string layout = format_name(format);
      // The count depends on the format: for n = 8 CCS stores five complex values, 10 reals, while
      // PACK and PERM leave out the two known zeros and store 8.
      const size_t packed = packed_real_count(format, size_t(n));
      const std::vector<double> input = random.reals<double>(n);
      // One element more than the format needs, filled with 7.0, acts as a guard. The kernel must
      // leave it alone, so an exact comparison is enough to check it.
      std::vector<double> spectrum(packed + 1, 7.0);
      ASSERT_NE(d->kernel_d_forward, nullptr);
      ASSERT_EQ(d->kernel_d_forward(const_cast<double*>(input.data()), spectrum.data(), d.get(),
                                    nullptr), 0);
      EXPECT_EQ(spectrum[packed], 7.0) << "written past the packed spectrum";
      // Dropping the guard leaves just the packed values for the oracle comparison and the
      // backward call.
      spectrum.resize(packed);
      expect_within_bound<double>(name_of(n, "real forward " + layout, scale), spectrum,
                                  naive_real_forward(input, format, scale), size_t(n), 12.0L);
      std::vector<double> output(n + 1, 7.0);
      ASSERT_EQ(d->kernel_d_backward(spectrum.data(), output.data(), d.get(), nullptr), 0);
      EXPECT_EQ(output[n], 7.0) << "out of place backward wrote past its n values";
      output.resize(n);
      // The backward oracle starts from the spectrum the kernel computed, not from input, so
      // rounding errors of the forward pass are not counted against the backward one.
      expect_within_bound<double>(name_of(n, "real backward " + layout, scale), output,
                                  naive_real_backward(spectrum, size_t(n), format, scale),
                                  size_t(n), 12.0L);
    }
}

}  // namespace
}  // namespace nxr::test::commit
