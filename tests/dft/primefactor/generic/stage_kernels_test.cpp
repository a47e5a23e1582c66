// Generic-radix stage kernels of the prime-factor engines, every build's
// exported copy called from one process: first stage, twiddled stage and
// radix-2 stage, interleaved and split, both precisions and directions,
// against long-double naive DFTs column by column. Tables come from the
// test kit (NaN in every slot no kernel reads); data, tables and scratch
// sit in guarded buffers, and unread input slots hold NaN.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dft/primefactor/kit/pf_kit.h"
#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

// Every odd radix to 31, and the primes the engines give the generic
// kernels beyond it.
const std::vector<int> radices = {3,  5,  7,  9,  11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31,
                                  37, 41, 43, 47, 53, 59, 61, 67, 71, 73, 79, 83, 89, 97};

// Errors are measured against c eps log2 p with the kit's default c: the
// pair algorithm's error stays well inside it up to p = 97, while a wrong
// root, twiddle or index costs order 1.
constexpr long double bound_factor = default_bound_factor;

// Argument order, as the tests call it: input, stride, output, p, count, direct table, scratch.
// The stride counts complex elements, so a step of 3 moves 6 reals in the interleaved input.
template <class Real>
using PrimeFn = void(const Real*, std::int32_t, Real*, std::int32_t, std::int32_t, const void*,
                     void*);
template <class Real>
using SplitPrimeFn = void(const Real*, const Real*, std::int32_t, Real*, std::int32_t, std::int32_t,
                          const void*, void*);
// Arguments are source, destination, p, m, direct table, twiddles and scratch. Source and
// destination may be the same pointer: the in-place runs and the inner levels of the whole
// transform pass one block for both.
template <class Real>
using FactFn = void(const Real*, Real*, std::int32_t, std::int32_t, const void*, const void*,
                    void*);
// The input is one array in the stage layout; just the output is split, into a real and an
// imaginary array of p m values each.
template <class Real>
using SplitFactFn = void(const Real*, Real*, Real*, std::int32_t, std::int32_t, const void*,
                         const void*, void*);
// Source, destination, m, count and twiddles; radix 2 takes neither a direct table nor scratch. A
// count of 0 still transforms one block but asks for interleaved output, whereas a count of 1 or
// more keeps the layout m selects.
template <class Real>
using Fact2Fn = void(const Real*, Real*, std::int32_t, std::int32_t, const void*);
// There is no count here: one call transforms one block of 2 m elements.
template <class Real>
using SplitFact2Fn = void(const Real*, Real*, Real*, std::int32_t, const void*);

// The 25 exported names of the family, without build tag.
std::vector<std::string> family_names() {
  std::vector<std::string> names;
  // Two directions times three kinds times four forms (interleaved and split, single and double)
  // give 24 names; the regrouping pass, which has no direction, is the 25th.
  for (const char* direction : {"Fwd", "Inv"})
    for (const char* kind : {"Prime", "Fact", "Fact2"}) {
      names.push_back(std::string("ownscDft") + direction + "_" + kind + "_32fc");
      names.push_back(std::string("ownscDft") + direction + "_" + kind + "_64fc");
      names.push_back(std::string("ownscrDft") + direction + "_" + kind + "_32f");
      names.push_back(std::string("ownscrDft") + direction + "_" + kind + "_64f");
    }
  names.push_back("ownscDftReord_32fc");
  return names;
}

// The builds that carry the kernels: every build below 512 bits (the wide
// builds have kernels of their own).
bool carries(const Build& build) { return build.vector_bits < 512; }

const std::vector<Build>& carrying_builds() {
  // Built on the first call and reused by the later tests, so the returned reference stays valid
  // for the rest of the run.
  static const std::vector<Build> builds = [] {
    std::vector<Build> list;
    for_each_build([&](const Build& build) {
      if (carries(build)) list.push_back(build);
    });
    return list;
  }();
  return builds;
}

// One build's kernels for one precision and one direction. A pointer stays null when its symbol
// was not found, so the tests check the ones they are about to call.
template <class Real>
struct Kernels {
  PrimeFn<Real>* prime = nullptr;
  SplitPrimeFn<Real>* split_prime = nullptr;
  FactFn<Real>* fact = nullptr;
  SplitFactFn<Real>* split_fact = nullptr;
  Fact2Fn<Real>* fact2 = nullptr;
  SplitFact2Fn<Real>* split_fact2 = nullptr;
};

// Looks up the six kernels by composed name, for example ownscrDftInv_Fact_32f for the inverse
// split single-precision stage. The casts are unchecked: the function types above must match the
// exported signatures, because nothing at compile time ties them together.
template <class Real>
Kernels<Real> kernels(const Build& build, bool inverse) {
  const std::string direction = inverse ? "Inv" : "Fwd";
  const std::string interleaved = sizeof(Real) == 4 ? "_32fc" : "_64fc";
  const std::string split = sizeof(Real) == 4 ? "_32f" : "_64f";
  auto get = [&](const std::string& name) {
    void* address = find_build_symbol("dft", build.tag, name);
    // A missing symbol is recorded as a failure here, not as a fatal stop, since this runs inside
    // a function that returns a value. Callers see the null pointer and leave the test themselves.
    if (!address) ADD_FAILURE() << build_symbol_name("dft", build.tag, name) << " is missing";
    return address;
  };
  Kernels<Real> k;
  k.prime = reinterpret_cast<PrimeFn<Real>*>(get("ownscDft" + direction + "_Prime" + interleaved));
  k.split_prime =
      reinterpret_cast<SplitPrimeFn<Real>*>(get("ownscrDft" + direction + "_Prime" + split));
  k.fact = reinterpret_cast<FactFn<Real>*>(get("ownscDft" + direction + "_Fact" + interleaved));
  k.split_fact =
      reinterpret_cast<SplitFactFn<Real>*>(get("ownscrDft" + direction + "_Fact" + split));
  k.fact2 = reinterpret_cast<Fact2Fn<Real>*>(get("ownscDft" + direction + "_Fact2" + interleaved));
  k.split_fact2 =
      reinterpret_cast<SplitFact2Fn<Real>*>(get("ownscrDft" + direction + "_Fact2" + split));
  return k;
}

template <class Real>
const char* precision() {
  return sizeof(Real) == 4 ? "single" : "double";
}

// Failure reporting that stops after a few messages: one broken kernel
// fails thousands of columns.
class Failures {
 public:
  // Returns whether the check passed, so a caller can stop early. Failures past the twelfth are
  // still counted but print nothing until the destructor gives the total.
  bool check(const ::testing::AssertionResult& result) {
    if (result) return true;
    if (++count_ <= 12) ADD_FAILURE() << result.message();
    return false;
  }
  ~Failures() {
    // Runs when the test body ends, including on an early return. With 12 failures or fewer each
    // one has already been printed, so no total is needed.
    if (count_ > 12) ADD_FAILURE() << count_ << " failures in all (first 12 shown)";
  }

 private:
  int count_ = 0;
};

// Float and double values convert to long double exactly, so the reference starts from the very
// numbers the kernel was given.
template <class Real>
std::vector<LongComplex> widen_all(std::span<const std::complex<Real>> values) {
  std::vector<LongComplex> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) out[i] = {values[i].real(), values[i].imag()};
  return out;
}

// Outputs k m + c, k < p, of column c.
template <class V>
std::vector<V> column_of(std::span<const V> values, int p, int m, int c) {
  // With p = 3, m = 2 and c = 1 this picks elements 1, 3 and 5. The values must already be in
  // plain element order, so block-split results go through read_run first.
  std::vector<V> column(static_cast<std::size_t>(p));
  for (int k = 0; k < p; ++k)
    column[static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(k) * m + c];
  return column;
}

// Every column of a stage result against the reference.
template <class Real>
void check_columns(Failures& failures, const std::string& name,
                   std::span<const std::complex<Real>> got, std::span<const LongComplex> want,
                   int p, int m) {
  // Each column is a separate length-p DFT and is measured on its own, so a large error in one is
  // not averaged away by the others. The loop ends at the first bad column, which keeps one broken
  // stage from using up the message limit.
  for (int c = 0; c < m; ++c) {
    const auto g = column_of(got, p, m, c);
    const auto w = column_of(want, p, m, c);
    if (!failures.check(within_bound<Real>(name + ", column " + std::to_string(c), g, w,
                                           static_cast<std::size_t>(p), bound_factor)))
      return;
  }
}

::testing::AssertionResult named(::testing::AssertionResult result, const std::string& name) {
  // Prefixes the case name to a failing result, since the buffer checks know nothing of the radix,
  // build or direction under test.
  if (result) return result;
  return ::testing::AssertionFailure() << name << ": " << result.message();
}

template <class Real>
::testing::AssertionResult intact(const GuardedBuffer<Real>& buffer, const char* what) {
  auto result = buffer.guards_intact();
  if (!result) return ::testing::AssertionFailure() << what << ": " << result.message();
  return ::testing::AssertionSuccess();
}

template <class Real>
class StageKernels : public ::testing::Test {};
using Precisions = ::testing::Types<float, double>;
TYPED_TEST_SUITE(StageKernels, Precisions);

TEST(StageKernelsExport, EveryBuildBelow512BitsCarriesTheFamily) {
  // Compares presence with carries() in both directions: a build below 512 bits must export the
  // name, and a wider one must not. A kernel that turns up in a wide build fails as surely as one
  // that is missing.
  for (const Build& build : all_builds)
    for (const std::string& name : family_names()) {
      const bool present = find_build_symbol("dft", build.tag, name) != nullptr;
      EXPECT_EQ(present, carries(build)) << build_symbol_name("dft", build.tag, name);
    }
}

// ---- First stage ------------------------------------------------------------

// count transforms of length p with element step stride, interleaved and
// split (the split arrays one and three elements past a 64-byte boundary,
// results bit for bit those of the interleaved form), every count 1 .. 9;
// inputs off the gathered positions hold NaN.
TYPED_TEST(StageKernels, FirstStageMatchesNaiveDftPerTransform) {
  using Real = TypeParam;
  using Complex = std::complex<Real>;
  Random random;
  SCOPED_TRACE(random.describe());
  Failures failures;
  for (int p : radices) {
    // One direct table per radix serves both directions, every count and stride, and each build;
    // the direction is chosen by the kernel, not by the table.
    const Table<Real> dir = direct_table<Real>(p);
    for (int count = 1; count <= 9; ++count)
      for (int stride : {1, 3}) {
        // Distance from the first to the last gathered element, plus one. For p = 3, count = 2 and
        // stride = 3 the last position is (1 + 2 * 2) * 3 = 15, and the formula gives (6 - 1) * 3
        // + 1 = 16 elements.
        const std::int64_t span_elements = (std::int64_t{p} * count - 1) * stride + 1;
        std::vector<Complex> values(static_cast<std::size_t>(span_elements));
        GuardedBuffer<Real> input(2 * values.size());
        // The extra elements hold the offsets of one and three, so the last gathered value sits in
        // the last slot of each array, directly before the rear guard.
        GuardedBuffer<Real> split_re(values.size() + 1), split_im(values.size() + 3);
        for (std::int64_t t = 0; t < count; ++t)
          for (std::int64_t j = 0; j < p; ++j) {
            // Element j of transform t: the transforms lie side by side in the input, count apart
            // along j. The output is the other way round, with each transform's p results
            // contiguous.
            const std::int64_t e = (t + j * count) * stride;
            const Complex x(static_cast<Real>(random.uniform()),
                            static_cast<Real>(random.uniform()));
            // The same value goes to the plain copy that feeds the reference and to both kernel
            // inputs. With stride 3 the positions between are never assigned, so a kernel that
            // reads one picks up the buffer's initial NaN.
            values[static_cast<std::size_t>(e)] = x;
            input[2 * e] = x.real();
            input[2 * e + 1] = x.imag();
            split_re[1 + e] = x.real();
            split_im[3 + e] = x.imag();
          }
        for (bool inverse : {false, true}) {
          const int sign = inverse ? backward_sign : forward_sign;
          const auto want = reference_first_stage(
              [&](std::int64_t e) {
                return LongComplex(values[static_cast<std::size_t>(e)].real(),
                                   values[static_cast<std::size_t>(e)].imag());
              },
              stride, p, count, sign);
          for (const Build& build : carrying_builds()) {
            const Kernels<Real> k = kernels<Real>(build, inverse);
            // Without both kernels there is nothing to compare. The lookup has already recorded
            // the failure, so the test for this precision ends here.
            if (!k.prime || !k.split_prime) return;
            std::vector<Real> interleaved_result;
            // Interleaved has to run first: its result is kept and the split run is compared with
            // it.
            for (bool split : {false, true}) {
              std::ostringstream name;
              name << "first stage, " << precision<Real>() << (inverse ? ", inverse" : ", forward")
                   << (split ? ", split" : ", interleaved") << ", p=" << p << ", count=" << count
                   << ", stride=" << stride << ", build " << build.tag;
              GuardedBuffer<Real> out(2 * static_cast<std::size_t>(p) * count);
              // scratch_bytes gives a size in bytes while the buffer counts reals, hence the
              // division. Sizing scratch to exactly this amount lets the guards catch a kernel
              // that uses more than the kit's figure.
              GuardedBuffer<Real> scratch(scratch_bytes<Real>(p, false) / sizeof(Real));
              if (split)
                k.split_prime(split_re.data() + 1, split_im.data() + 3, stride, out.data(), p,
                              count, dir->data(), scratch.data());
              else k.prime(input.data(), stride, out.data(), p, count, dir->data(), scratch.data());
              failures.check(intact(out, name.str().c_str()));
              failures.check(intact(scratch, (name.str() + ", scratch").c_str()));
              // An output slot the kernel skipped is reported as such, apart from the accuracy
              // check that follows.
              failures.check(named(out.all_written(), name.str()));
              // The split form does the interleaved form's arithmetic on the
              // same values: its result must match bit for bit.
              if (!split) interleaved_result.assign(out.begin(), out.end());
              else if (std::memcmp(interleaved_result.data(), out.data(),
                                   out.size() * sizeof(Real)) != 0)
                failures.check(::testing::AssertionFailure()
                               << name.str() << ": differs from the interleaved form");
              const auto got = read_run<Real>(out.data(), static_cast<std::size_t>(p) * count, 1);
              // Transform t occupies elements t p to t p + p - 1 of the output, so with p = 5
              // transform 2 is elements 10 to 14. The reference uses the same order.
              for (int t = 0; t < count; ++t) {
                const std::span<const Complex> g(got.data() + t * p, static_cast<std::size_t>(p));
                const std::span<const LongComplex> w(want.data() + t * p,
                                                     static_cast<std::size_t>(p));
                failures.check(within_bound<Real>(name.str() + ", transform " + std::to_string(t),
                                                  g, w, static_cast<std::size_t>(p), bound_factor));
              }
            }
          }
        }
        EXPECT_TRUE(input.guards_intact());
      }
  }
}

// ---- Twiddled stage ---------------------------------------------------------

// One block of p m elements in the layout m selects (block-split when W
// divides m), m = 1 .. 20, out of place and in place, interleaved and
// split output, data aligned and 8 bytes off 16; the misaligned and in-place
// runs must give the aligned out-of-place values bit for bit.
TYPED_TEST(StageKernels, TwiddledStageMatchesNaiveDftPerColumn) {
  using Real = TypeParam;
  using Complex = std::complex<Real>;
  Random random;
  SCOPED_TRACE(random.describe());
  Failures failures;
  for (int p : radices) {
    const Table<Real> dir = direct_table<Real>(p);
    for (int m = 1; m <= 20; ++m) {
      const std::size_t n = static_cast<std::size_t>(p) * m;
      // The width is 1 when the block is plain interleaved. The same value drives write_run for
      // the input, read_run for the output and the scratch size, so the three must not drift
      // apart.
      const int width = block_split<Real>(m) ? group_width<Real> : 1;
      // The twiddle layout depends on m through generic_grouping, and the table is shared by both
      // directions and by all builds tested.
      const Table<Real> twiddles = stage_twiddles<Real>(p, m, generic_grouping<Real>(m));
      std::vector<Complex> x(n);
      random.fill(std::span<Complex>(x));
      std::vector<Real> stored(2 * n);
      // stored holds the input in the layout the kernel reads, while x keeps plain element order
      // for the reference. It is never passed to a kernel here, so each run starts from the same
      // data.
      write_run<Real>(stored.data(), x, width);
      const auto x_wide = widen_all<Real>(x);
      for (bool inverse : {false, true}) {
        const auto want =
            reference_twiddled_stage(x_wide, p, m, inverse ? backward_sign : forward_sign);
        for (const Build& build : carrying_builds()) {
          const Kernels<Real> k = kernels<Real>(build, inverse);
          if (!k.fact || !k.split_fact) return;
          std::ostringstream base;
          base << "twiddled stage, " << precision<Real>() << (inverse ? ", inverse" : ", forward")
               << ", p=" << p << ", m=" << m << " (" << grouping_name(generic_grouping<Real>(m))
               << "), build " << build.tag;
          // An empty vector means no reference result yet for that output form. Both are declared
          // per build and direction, so results are compared bit for bit within one build and
          // never between two.
          std::vector<Real> first_interleaved, first_split;
          // The order matters: aligned and out of place comes first, so that run fills the
          // references the later ones are compared with.
          for (Alignment alignment : {Alignment::aligned, Alignment::misaligned})
            for (bool in_place : {false, true})
              for (bool split : {false, true}) {
                // Split output goes to two arrays while the input is one, so there is no in-place
                // case to run.
                if (split && in_place) continue;
                std::ostringstream name;
                name << base.str() << (split ? ", split" : ", interleaved")
                     << (in_place ? ", in place" : "")
                     << (alignment == Alignment::misaligned ? ", misaligned" : "");
                // Both buffers exist in each run. In place, src is left unfilled and the kernel
                // never gets its address, but its guards are checked along with the rest.
                GuardedBuffer<Real> src(2 * n, {Interior::never_written, alignment});
                GuardedBuffer<Real> dst(2 * n, {Interior::never_written, alignment});
                GuardedBuffer<Real> dst_im(n, {Interior::never_written, alignment});
                GuardedBuffer<Real> scratch(scratch_bytes<Real>(p, width > 1) / sizeof(Real));
                std::copy(stored.begin(), stored.end(), (in_place ? dst : src).data());
                const Real* from = in_place ? dst.data() : src.data();
                std::vector<Complex> got;
                if (split) {
                  k.split_fact(from, dst.data(), dst_im.data(), p, m, dir->data(), twiddles->data(),
                               scratch.data());
                  // In the split form dst takes just the n real parts. Its upper half is not
                  // output, so the written check covers the first n slots and dst_im is checked in
                  // full.
                  failures.check(named(dst.all_written(0, n), name.str()));
                  failures.check(named(dst_im.all_written(), name.str()));
                  failures.check(intact(dst_im, name.str().c_str()));
                  // Split results are already in plain element order, so they are paired up
                  // directly without read_run.
                  for (std::size_t e = 0; e < n; ++e) got.emplace_back(dst[e], dst_im[e]);
                } else {
                  k.fact(from, dst.data(), p, m, dir->data(), twiddles->data(), scratch.data());
                  failures.check(named(dst.all_written(), name.str()));
                  got = read_run<Real>(dst.data(), n, width);
                }
                failures.check(intact(dst, name.str().c_str()));
                failures.check(intact(src, name.str().c_str()));
                failures.check(intact(scratch, (name.str() + ", scratch").c_str()));
                if (!in_place && !split)
                  failures.check(
                      std::memcmp(src.data(), stored.data(), stored.size() * sizeof(Real)) == 0
                          ? ::testing::AssertionSuccess()
                          : ::testing::AssertionFailure() << name.str() << ": input changed");
                // Both output forms are brought to the same flat order of real and imaginary
                // parts, so a memcmp compares exact bits. A plain comparison would treat +0 and -0
                // as equal.
                std::vector<Real> bits(2 * n);
                for (std::size_t e = 0; e < n; ++e)
                  bits[2 * e] = got[e].real(), bits[2 * e + 1] = got[e].imag();
                std::vector<Real>& first = split ? first_split : first_interleaved;
                // Just the first run of each form is measured against the long-double reference.
                // The others must equal it exactly, so they inherit its accuracy and need no
                // second measurement.
                if (first.empty()) {
                  first = bits;
                  check_columns<Real>(failures, name.str(), got, want, p, m);
                } else if (std::memcmp(first.data(), bits.data(), bits.size() * sizeof(Real)) !=
                           0) {
                  failures.check(::testing::AssertionFailure()
                                 << name.str() << ": differs from the aligned out-of-place result");
                }
              }
        }
      }
      EXPECT_TRUE(twiddles->guards_intact());
    }
  }
}

// ---- Radix-2 stage ----------------------------------------------------------

// m = 1 .. 20 and count 0 .. 3: block-split blocks when W divides m
// (count 0: one block written interleaved), interleaved data otherwise;
// every block with the same twiddles; out of place and in place. The split
// form transforms one block.
TYPED_TEST(StageKernels, Radix2StageMatchesNaiveDftPerColumn) {
  using Real = TypeParam;
  using Complex = std::complex<Real>;
  Random random;
  SCOPED_TRACE(random.describe());
  Failures failures;
  for (int m = 1; m <= 20; ++m) {
    const Table<Real> twiddles = stage_twiddles<Real>(2, m);
    const bool split_layout = block_split<Real>(m);
    const int width = split_layout ? group_width<Real> : 1;
    const std::size_t n = 2 * static_cast<std::size_t>(m);
    for (int count = 0; count <= 3; ++count) {
      // Count 0 still means one block, so counts 0, 1, 2 and 3 give 1, 1, 2 and 3 blocks.
      const int blocks = count < 1 ? 1 : count;
      // Input and output layouts can differ: with count 0 a block-split input comes out
      // interleaved, so it is written with width and read back with out_width. When W does not
      // divide m both are 1.
      const int out_width = split_layout && count >= 1 ? width : 1;
      std::vector<std::vector<Complex>> x(static_cast<std::size_t>(blocks),
                                          std::vector<Complex>(n));
      // Each block takes 2 n reals. For m = 5 and three blocks, n is 10, the array holds 60 reals,
      // and block 2 starts at real 40.
      std::vector<Real> stored(2 * n * blocks);
      for (int b = 0; b < blocks; ++b) {
        random.fill(std::span<Complex>(x[b]));
        write_run<Real>(stored.data() + 2 * n * b, x[b], width);
      }
      for (bool inverse : {false, true}) {
        const int sign = inverse ? backward_sign : forward_sign;
        for (const Build& build : carrying_builds()) {
          const Kernels<Real> k = kernels<Real>(build, inverse);
          if (!k.fact2 || !k.split_fact2) return;
          for (bool in_place : {false, true}) {
            std::ostringstream name;
            name << "radix-2 stage, " << precision<Real>() << (inverse ? ", inverse" : ", forward")
                 << ", m=" << m << ", count=" << count << (in_place ? ", in place" : "")
                 << ", build " << build.tag;
            GuardedBuffer<Real> src(stored.size()), dst(stored.size());
            std::copy(stored.begin(), stored.end(), (in_place ? dst : src).data());
            k.fact2(in_place ? dst.data() : src.data(), dst.data(), m, count, twiddles->data());
            failures.check(intact(dst, name.str().c_str()));
            failures.check(intact(src, name.str().c_str()));
            failures.check(named(dst.all_written(), name.str()));
            for (int b = 0; b < blocks; ++b) {
              const auto got = read_run<Real>(dst.data() + 2 * n * b, n, out_width);
              // Each block has its own random input but the same twiddles, so a kernel that moved
              // on through the table from one block to the next would fail from block 1 on.
              const auto want = reference_twiddled_stage(widen_all<Real>(x[b]), 2, m, sign);
              check_columns<Real>(failures, name.str() + ", block " + std::to_string(b), got, want,
                                  2, m);
            }
          }
          // The split kernel takes no count, so it runs in just one pass of the count loop. With
          // count 1, stored holds exactly one block, in the layout m selects.
          if (count == 1) {
            std::ostringstream name;
            name << "split radix-2 stage, " << precision<Real>()
                 << (inverse ? ", inverse" : ", forward") << ", m=" << m << ", build " << build.tag;
            for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
              GuardedBuffer<Real> re(n, {Interior::never_written, alignment});
              GuardedBuffer<Real> im(n, {Interior::never_written, alignment});
              k.split_fact2(stored.data(), re.data(), im.data(), m, twiddles->data());
              failures.check(intact(re, name.str().c_str()));
              failures.check(intact(im, name.str().c_str()));
              failures.check(named(re.all_written(), name.str()));
              failures.check(named(im.all_written(), name.str()));
              std::vector<Complex> got;
              for (std::size_t e = 0; e < n; ++e) got.emplace_back(re[e], im[e]);
              const auto want = reference_twiddled_stage(widen_all<Real>(x[0]), 2, m, sign);
              check_columns<Real>(failures, name.str(), got, want, 2, m);
            }
          }
        }
      }
    }
    EXPECT_TRUE(twiddles->guards_intact());
  }
}

// ---- Regrouping pass --------------------------------------------------------

TEST(StageKernels, RegroupingTurnsQuadSplitIntoInterleavedInPlace) {
  using Real = float;
  Random random;
  SCOPED_TRACE(random.describe());
  for (const Build& build : carrying_builds()) {
    auto* regroup =
        build_symbol<void(float*, std::int32_t)>("dft", build.tag, "ownscDftReord_32fc");
    ASSERT_NE(regroup, nullptr) << build.tag;
    // The pass works on groups of four elements, so n goes up in steps of four, from a single
    // group to seventeen.
    for (int n = 4; n <= 68; n += 4) {
      std::vector<std::complex<Real>> x(static_cast<std::size_t>(n));
      random.fill(std::span<std::complex<Real>>(x));
      GuardedBuffer<Real> data(2 * x.size());
      // Written with width 4 and read back below with width 1: the element order must stay the
      // same and just the storage change.
      write_run<Real>(data.data(), x, 4);
      regroup(data.data(), n);
      EXPECT_TRUE(data.guards_intact()) << "n=" << n << ", build " << build.tag;
      // Regrouping moves values without arithmetic, so the result must be equal, not merely close.
      EXPECT_EQ(read_run<Real>(data.data(), x.size(), 1), x)
          << "n=" << n << ", build " << build.tag;
    }
  }
}

// ---- Whole transforms through the kit's records and index table -------------

// A transform of N = m_0 ... m_(L) q run the way the engines stage it: the
// first stage once per block of the index table (count m_L, stride of
// record L), then the twiddled stages of levels L .. 0 over their blocks,
// level 0 into the caller's output (split arrays for the split form).
// Every level here has an odd rest, so the stage buffer stays interleaved.
TYPED_TEST(StageKernels, StagesComposeIntoWholeTransforms) {
  using Real = TypeParam;
  using Complex = std::complex<Real>;
  Random random;
  SCOPED_TRACE(random.describe());
  // The last number of each list is the length of the first-stage transforms and the ones before
  // it are the twiddled factors. For example {3, 5, 17} runs 17-point transforms, then radix 5,
  // then radix 3, for N = 255.
  const std::vector<std::vector<int>> factorizations = {
      {17, 19}, {3, 5, 17}, {5, 3, 3, 23}, {2, 17}, {2, 29}};
  for (const auto& radices_of : factorizations) {
    const std::vector<FactorRecord> records = factor_records(radices_of);
    const std::vector<std::int32_t> index = index_table(radices_of);
    std::size_t n = 1;
    for (int r : radices_of) n *= static_cast<std::size_t>(r);
    const int last = static_cast<int>(records.size()) - 1;
    const int leaf = records[last].rest;
    std::vector<Complex> x(n);
    random.fill(std::span<Complex>(x));
    std::vector<Real> re(n), im(n);
    for (std::size_t e = 0; e < n; ++e) re[e] = x[e].real(), im[e] = x[e].imag();
    const Table<Real> leaf_dir = direct_table<Real>(leaf);
    std::vector<Table<Real>> dirs, twiddles;
    for (const FactorRecord& record : records) {
      dirs.push_back(direct_table<Real>(record.factor));
      // Radix 2 has its own kernel and takes its twiddles without a grouping argument; the generic
      // radices need the grouping that matches their rest.
      twiddles.push_back(record.factor == 2
                             ? stage_twiddles<Real>(2, record.rest)
                             : stage_twiddles<Real>(record.factor, record.rest,
                                                    generic_grouping<Real>(record.rest)));
    }
    // One scratch area serves the first stage and each later level, so it is sized for the largest
    // radix any of them uses.
    int largest = leaf;
    for (const FactorRecord& record : records) largest = std::max(largest, record.factor);
    for (bool inverse : {false, true}) {
      const auto want = naive_dft(widen_all<Real>(x), inverse ? backward_sign : forward_sign);
      for (const Build& build : carrying_builds()) {
        const Kernels<Real> k = kernels<Real>(build, inverse);
        if (!k.prime) return;
        for (bool split : {false, true}) {
          std::ostringstream name;
          name << "whole transform, " << precision<Real>() << (inverse ? ", inverse" : ", forward")
               << (split ? ", split" : ", interleaved") << ", radices";
          for (int r : radices_of) name << ' ' << r;
          name << ", build " << build.tag;
          // out has room for 2 n reals so that it fits either form; the split form fills the first
          // n and puts the imaginary parts in out_im.
          std::vector<Real> stage(2 * n), out(2 * n), out_im(n);
          std::vector<Real> scratch(scratch_bytes<Real>(largest, true) / sizeof(Real));
          const FactorRecord& leaf_record = records[last];
          // Block b receives m_L transforms of the leaf length, starting at input element
          // index[b]. For {3, 5, 17} that is five transforms of 17, so block b begins at complex
          // element 85 b of the stage buffer.
          for (std::size_t b = 0; b < index.size(); ++b) {
            Real* block =
                stage.data() + 2 * b * static_cast<std::size_t>(leaf_record.factor) * leaf;
            if (split)
              k.split_prime(re.data() + index[b], im.data() + index[b], leaf_record.stride, block,
                            leaf, leaf_record.factor, leaf_dir->data(), scratch.data());
            else
              k.prime(reinterpret_cast<const Real*>(x.data() + index[b]), leaf_record.stride, block,
                      leaf, leaf_record.factor, leaf_dir->data(), scratch.data());
          }
          // Levels run from the innermost outwards because each one combines the results the level
          // below left in the stage buffer. Levels above 0 work in place; level 0 reads the stage
          // buffer and writes the output arrays.
          for (int level = last; level >= 0; --level) {
            const FactorRecord& record = records[level];
            const std::size_t block_length = static_cast<std::size_t>(record.factor) * record.rest;
            for (int b = 0; b < record.blocks; ++b) {
              Real* block = stage.data() + 2 * b * block_length;
              if (level > 0) {
                // Inner radix-2 blocks go one at a time with count 1, and stay interleaved because
                // the rest is odd.
                if (record.factor == 2)
                  k.fact2(block, block, record.rest, 1, twiddles[level]->data());
                else
                  k.fact(block, block, record.factor, record.rest, dirs[level]->data(),
                         twiddles[level]->data(), scratch.data());
              } else if (record.factor == 2) {
                // Level 0 writes from the start of the output with no block offset, as its one
                // block spans the whole transform. The interleaved radix-2 call passes count 0,
                // which asks for interleaved output.
                if (split)
                  k.split_fact2(block, out.data(), out_im.data(), record.rest, twiddles[0]->data());
                else k.fact2(block, out.data(), record.rest, 0, twiddles[0]->data());
              } else if (split) {
                k.split_fact(block, out.data(), out_im.data(), record.factor, record.rest,
                             dirs[0]->data(), twiddles[0]->data(), scratch.data());
              } else {
                k.fact(block, out.data(), record.factor, record.rest, dirs[0]->data(),
                       twiddles[0]->data(), scratch.data());
              }
            }
          }
          std::vector<Complex> got(n);
          // The split form leaves its values in out[e] and out_im[e], the interleaved form in
          // out[2 e] and out[2 e + 1]. Both are compared with the same naive DFT of length n.
          for (std::size_t e = 0; e < n; ++e)
            got[e] = split ? Complex(out[e], out_im[e]) : Complex(out[2 * e], out[2 * e + 1]);
          EXPECT_TRUE(within_bound<Real>(name.str(), got, want, n, bound_factor));
        }
      }
    }
  }
}

}  // namespace
}  // namespace nxr::test::pf
