// The batched real loops with the real kernels a commit binds: real
// descriptors of one dimension committed in conjugate-even storage (CCE)
// and in real storage (CCS, PACK, PERM), their root node and its kernels
// handed to the loops of the build under test, results against the
// long-double oracle. This ties the rows the loops give the kernels (their
// length, pitch and alignment) to what the real kernels read and write.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "dft/interface/descriptor.h"
#include "dft/compute/realbatch/strided_array.h"

namespace nxr::test::realbatch {
namespace {

using std::int64_t;
using CeCopyFn = int(const void*, int64_t, void*, int64_t, node_kernel_fn, dfti_descriptor*,
                     int64_t, int64_t, int64_t, int32_t, void*);
using StorageCopyFn = int(const void*, int64_t, void*, int64_t, node_kernel_fn, dfti_descriptor*,
                          int64_t, int64_t, int64_t, int32_t, void*, int32_t, void*);

// The templates below run with double and float only, so comparing sizes is enough to tell the two
// precisions apart.
template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);

// A committed real descriptor, released at the end of the scope.
class Committed {
 public:
  // Each setting is applied only while status_ is still 0, so status() reports the first call that
  // failed and a half-configured descriptor is not committed. The enum values are converted to int
  // because the DFTI interface takes the value as a variadic argument.
  Committed(bool single, int64_t n, PackedFormat format) {
    status_ = DftiCreateDescriptor(&handle_, single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE,
                                   DFTI_VAL_REAL, 1, static_cast<long>(n));
    if (status_ != 0) return;
    const bool cce = format == PackedFormat::cce;
    status_ = DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE));
    // CCE keeps the spectrum as complex values. The three real storages ask for COMPLEX_REAL here
    // and then need the packed format as well, which the next step sets for them alone.
    if (status_ == 0)
      status_ = DftiSetValue(handle_, DFTI_CFG_CONJUGATE_EVEN_STORAGE,
                             int(cce ? DFTI_VAL_COMPLEX_COMPLEX : DFTI_VAL_COMPLEX_REAL));
    if (status_ == 0 && !cce)
      status_ = DftiSetValue(handle_, DFTI_CFG_PACKED_FORMAT,
                             int(format == PackedFormat::ccs    ? DFTI_VAL_CCS_FORMAT
                                 : format == PackedFormat::pack ? DFTI_VAL_PACK_FORMAT
                                                                : DFTI_VAL_PERM_FORMAT));
    if (status_ == 0) status_ = DftiCommitDescriptor(handle_);
  }
  // The handle exists from creation on, so it is freed even when a later setting or the commit
  // failed; only a null handle is skipped.
  ~Committed() {
    if (handle_) DftiFreeDescriptor(&handle_);
  }
  long status() const { return status_; }
  // The handle itself serves as the root node from which the tests read the kernels and the
  // scratch size. Use it only after status() gave 0 and while this object lives.
  dfti_descriptor* root() { return handle_; }

 private:
  dfti_descriptor* handle_ = nullptr;
  long status_ = 0;
};

// Flattens to real, imaginary, real, imaginary, so h complex values give 2 * h reals, the form in
// which the CCE oracle returns and takes a half spectrum.
template <class T>
std::vector<T> reals_of(const std::vector<std::complex<T>>& values) {
  std::vector<T> reals;
  for (const auto& value : values) {
    reals.push_back(value.real());
    reals.push_back(value.imag());
  }
  return reals;
}

// Runs forward from random reals, then backward from the spectra just computed. The backward
// oracle gets those same stored spectra, so rounding left by the forward pass does not count
// against the backward result.
template <class T>
void conjugate_even(const Build& build, Random& random, int64_t n) {
  // For n = 12 h is 7, for n = 15 it is 8. A count of 11 is a multiple of neither block, 8 for
  // double or 16 for float, so blocks below the full width are needed in both precisions.
  const int64_t h = n / 2 + 1, count = 11;
  Committed descriptor(!is_double<T>, n, PackedFormat::cce);
  ASSERT_EQ(descriptor.status(), 0);
  dfti_descriptor* root = descriptor.root();
  const std::string forward_name = is_double<T> ? "xdzdft1d_out_copy" : "xscdft1d_out_copy";
  const std::string backward_name = is_double<T> ? "xzddft1d_out_copy" : "xcsdft1d_out_copy";
  auto* forward = build_symbol<CeCopyFn>("dft", build.tag, forward_name);
  auto* backward = build_symbol<CeCopyFn>("dft", build.tag, backward_name);
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  std::ostringstream text;
  text << forward_name << " / " << backward_name << " committed n " << n << " count " << count
       << " build " << build.tag;
  SCOPED_TRACE(text.str());
  // The committed node states how much scratch its kernels need; 64 spare bytes are added, which
  // also keeps the vector non-empty when that size is 0.
  std::vector<unsigned char> scratch(static_cast<std::size_t>(root->scratch_size) + 64);
  const int log2_block = is_double<T> ? 3 : 4;

  // The layout is {stride, distance}: stride count and distance 1 interleave the transforms, so
  // with count 11 element 2 of transform 3 lies at 3 + 2 * 11 = 25.
  StridedArray<T> reals(n, {count, 1}, count, Interior::zero);
  random.fill(reals.buffer().span());
  StridedArray<std::complex<T>> half(h, {1, h + 1}, count, Interior::never_written);
  // Strides travel beside their pointers and distances follow the count, each in elements of its
  // own side: reals for the input, complex values for the output. The distance h + 1 leaves one
  // complex value unused between spectra.
  ASSERT_EQ(forward(reals.base(), count, half.base(), 1, is_double<T> ? root->kernel_d_forward
                                                            : root->kernel_s_forward,
                    root, count, 1, h + 1, log2_block, scratch.data()),
            0);
  for (int64_t t = 0; t < count; ++t) {
    const auto want = naive_real_forward(reals.sequence(t), PackedFormat::cce);
    EXPECT_TRUE((within_bound<T>("forward transform " + std::to_string(t),
                                 reals_of(half.sequence(t)), want, static_cast<std::size_t>(n))));
  }
  // For n = 12 transform t starts at 25 * t and its last element is 22 further on, so there are
  // gaps inside a transform as well as between transforms.
  StridedArray<T> back(n, {2, 2 * n + 1}, count, Interior::never_written);
  ASSERT_EQ(backward(half.base(), 1, back.base(), 2,
                     is_double<T> ? root->kernel_d_backward : root->kernel_s_backward, root, count,
                     h + 1, 2 * n + 1, log2_block, scratch.data()),
            0);
  for (int64_t t = 0; t < count; ++t) {
    // The spectrum is read back through the layout of half, the same values the backward loop
    // received.
    const auto want = naive_real_backward(reals_of(half.sequence(t)), static_cast<std::size_t>(n),
                                          PackedFormat::cce);
    EXPECT_TRUE((within_bound<T>("backward transform " + std::to_string(t), back.sequence(t),
                                 want, static_cast<std::size_t>(n))));
  }
  // Exactly count * n reals may change, 132 for n = 12. A write into a stride or distance gap
  // lowers the unwritten count and fails here.
  EXPECT_EQ(back.buffer().count_unwritten(),
            back.buffer().size() - static_cast<std::size_t>(count * n));
  EXPECT_TRUE(half.buffer().guards_intact());
  EXPECT_TRUE(back.buffer().guards_intact());
}

// One entry serves both directions: the int32 argument after the distances is 0 for forward and 1
// for backward, and the kernel passed with it must belong to the same direction. Unlike the
// conjugate-even loops, it also takes the row buffer from the caller.
template <class T>
void real_storage(const Build& build, Random& random, int64_t n, PackedFormat format) {
  // Over blocks of 8 and 16 these counts leave a rest of 5 in both precisions: 13 = 8 + 5 and 21 =
  // 16 + 5.
  const int64_t count = is_double<T> ? 13 : 21;
  Committed descriptor(!is_double<T>, n, format);
  ASSERT_EQ(descriptor.status(), 0);
  dfti_descriptor* root = descriptor.root();
  const std::string name = is_double<T> ? "xddft1d_out_copy" : "xsdft1d_out_copy";
  auto* copy = build_symbol<StorageCopyFn>("dft", build.tag, name);
  ASSERT_NE(copy, nullptr);
  std::ostringstream text;
  text << name << " committed " << format_name(format) << " n " << n << " count " << count
       << " build " << build.tag;
  SCOPED_TRACE(text.str());
  std::vector<unsigned char> scratch(static_cast<std::size_t>(root->scratch_size) + 64);
  const int log2_block = is_double<T> ? 3 : 4;
  // Room for a full block of rows of n + 2 reals plus 128 spare reals: for double and n = 12 that
  // is 8 * 14 + 128 = 240.
  std::vector<T> buffer(static_cast<std::size_t>((int64_t{1} << log2_block) * (n + 2) + 128));
  // CCS needs more than n reals for a spectrum while PACK and PERM need exactly n, so the spectrum
  // side is sized by the format and not by n.
  const int64_t packed = static_cast<int64_t>(packed_real_count(format, static_cast<std::size_t>(n)));

  // Adjacent transforms: panels of the block and a rest panel.
  StridedArray<T> reals(n, {count + 1, 1}, count, Interior::zero);
  random.fill(reals.buffer().span());
  StridedArray<T> spectra(packed, {count, 1}, count, Interior::never_written);
  // Input stride count + 1 leaves one unused real after each group of count, while the output is
  // dense. Both distances are 1, which makes the transforms adjacent on both sides.
  ASSERT_EQ(copy(reals.base(), count + 1, spectra.base(), count,
                 is_double<T> ? root->kernel_d_forward : root->kernel_s_forward, root, count, 1, 1,
                 0, buffer.data(), log2_block, scratch.data()),
            0);
  for (int64_t t = 0; t < count; ++t)
    EXPECT_TRUE((within_bound<T>("forward transform " + std::to_string(t), spectra.sequence(t),
                                 naive_real_forward(reals.sequence(t), format),
                                 static_cast<std::size_t>(n))));
  EXPECT_EQ(spectra.buffer().count_unwritten(),
            spectra.buffer().size() - static_cast<std::size_t>(count * packed));
  // One transform at a time back.
  StridedArray<T> back(n, {1, n + 3}, count, Interior::never_written);
  // The spectra are still adjacent on the input side, but the output distance is now n + 3 with
  // stride 1, so the output transforms no longer lie side by side.
  ASSERT_EQ(copy(spectra.base(), count, back.base(), 1,
                 is_double<T> ? root->kernel_d_backward : root->kernel_s_backward, root, count, 1,
                 n + 3, 1, buffer.data(), log2_block, scratch.data()),
            0);
  for (int64_t t = 0; t < count; ++t)
    EXPECT_TRUE((within_bound<T>("backward transform " + std::to_string(t), back.sequence(t),
                                 naive_real_backward(spectra.sequence(t),
                                                     static_cast<std::size_t>(n), format),
                                 static_cast<std::size_t>(n))));
  EXPECT_TRUE(spectra.buffer().guards_intact());
  EXPECT_TRUE(back.buffer().guards_intact());
}

// The lengths cover an even composite, an odd one, whose half spectrum has no real-valued last
// element, and a power of two. The generator is shared, so the data of a case depend on the draws
// before it.
TEST(CommittedRealKernels, ConjugateEvenLoopsMatchOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const int64_t n : {12, 15, 64}) {
      conjugate_even<double>(build, random, n);
      conjugate_even<float>(build, random, n);
    }
  });
}

TEST(CommittedRealKernels, RealStorageLoopsMatchOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const int64_t n : {12, 15, 64})
      for (const PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm}) {
        // Each format commits its own descriptor in real_storage, so the kernels are those bound
        // for that format and length.
        real_storage<double>(build, random, n, format);
        real_storage<float>(build, random, n, format);
      }
  });
}

}  // namespace
}  // namespace nxr::test::realbatch
