// The power-of-two codelets of the 128-bit builds, called by their tagged
// names from one process: every real codelet (2 to 64 points, both
// precisions, every packed format) and the 2- and 4-point single-complex
// codelets against the long-double oracle, with guard zones around the
// output; the formats' exact small cases; what is read (only the direction's
// scale, not the CCS slots that hold zeros, PERM under the PERM-input flag)
// and how many values are scaled; in place and overlapping arrays against
// out of place; and def = sv = sv3 bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace {

using nxr::test::Build;
using nxr::test::PackedFormat;

// Real codelets are tested at all six lengths; complex ones only at 2 and 4.
// InstallersBindTheCodeletOfTheNodesLength repeats this list, so a new length has to be added in
// both places.
constexpr int sizes[] = {2, 4, 8, 16, 32, 64};

// Every test but the first returns early for builds where this is false; the first checks that the
// condition agrees with the symbols really present.
bool carries_codelets(const Build& build) { return build.vector_bits == 128; }

// Looks the function up by build tag and name at run time. A null result is meaningful: the
// existence test compares it with carries_codelets.
node_kernel_fn codelet(const Build& build, const std::string& name) {
  return nxr::test::build_symbol<int(void*, void*, dfti_descriptor*, void*)>("dft", build.tag,
                                                                             name);
}

// The element size picks the precision letter, so float gives "xs" and double "xd"; an 8-point
// forward double codelet is "xd_f8_1df".
template <class T>
std::string real_name(int n, bool forward) {
  return std::string(sizeof(T) == 4 ? "xs" : "xd") + "_f" + std::to_string(n) + "_1d" +
         (forward ? "f" : "b");
}

// Translates the test kit's enumerator into the value the descriptor field holds. The 0 after the
// switch is reached only by a value outside the four enumerators.
int32_t format_value(PackedFormat format) {
  switch (format) {
    case PackedFormat::ccs: return DFTI_VAL_CCS_FORMAT;
    case PackedFormat::pack: return DFTI_VAL_PACK_FORMAT;
    case PackedFormat::perm: return DFTI_VAL_PERM_FORMAT;
    case PackedFormat::cce: return DFTI_VAL_CCE_FORMAT;
  }
  return 0;
}

// CCS and CCE store n + 2 values because X(0) and X(N/2) keep their zero imaginary parts; PACK and
// PERM drop those and store n.
bool two_extra(PackedFormat format) {
  return format == PackedFormat::ccs || format == PackedFormat::cce;
}

// A node as the chain builder leaves it; the scale a codelet must not read
// is a NaN.
struct Node {
  // Value-initialised, so the fields the constructor does not set never hold indeterminate values
  // when a codelet or installer reads them.
  dfti_descriptor node{};
  // Each scale goes into both the double and the float field, so one node serves codelets of
  // either precision, and a NaN stays a NaN through the cast.
  Node(PackedFormat format, double forward_scale, double backward_scale,
       int32_t placement = DFTI_VAL_NOT_INPLACE) {
    node.packed_format = format_value(format);
    node.placement = placement;
    node.node_forward_scale = forward_scale;
    node.node_backward_scale = backward_scale;
    node.node_forward_scale_f = static_cast<float>(forward_scale);
    node.node_backward_scale_f = static_cast<float>(backward_scale);
  }
};

// A NaN propagates through multiplication, so a codelet that picks up the scale of the other
// direction spoils its results visibly.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Counted in values, not bytes: 32 bytes for float and 64 for double or single complex. Both are
// multiples of 16, so the guard does not change the alignment of the output.
constexpr int guard = 8;
// Exactly representable in float and double, so guards_intact can compare with plain inequality.
constexpr double guard_value = -777.25;

// count values with guard zones on both sides, at a chosen offset (in
// values) from a 16-byte boundary.
template <class T>
struct Guarded {
  // The 4 spare values make room for the shift. The largest one used is 3, for float, which still
  // leaves 9 values of guard behind the output.
  std::vector<T> area;
  int shift;
  int count;
  Guarded(int count_, int shift_ = 0)
      : area(count_ + 2 * guard + 4, T(guard_value)), shift(shift_), count(count_) {}
  T* data() { return area.data() + guard + shift; }
  std::vector<T> values() const {
    return {area.begin() + guard + shift, area.begin() + guard + shift + count};
  }
  // Everything outside the first written values must still hold the guard value, the spare values
  // included. With count 4 and shift 0 the area has 24 values, of which indices 8 to 11 are exempt
  // and 20 are checked.
  bool guards_intact(int written) const {
    for (int k = 0; k < int(area.size()); ++k) {
      const bool inside = k >= guard + shift && k < guard + shift + written;
      if (!inside && area[k] != T(guard_value)) return false;
    }
    return true;
  }
};

// Stricter than ==: it tells +0 from -0, and accepts NaNs if their bits agree. The sizes are
// compared first so that memcmp never runs past the shorter vector.
template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

std::string case_name(const Build& build, const std::string& name, PackedFormat format) {
  return std::string(build.tag) + " " + name + " " + nxr::test::format_name(format);
}

// Rounds the oracle's long-double values to the tested precision. It is used to make codelet
// inputs; expected results stay in long double.
template <class T>
std::vector<T> narrow(const std::vector<long double>& values) {
  return std::vector<T>(values.begin(), values.end());
}

// A packed spectrum of real data, with the CCS and CCE slots that must hold
// zeros filled with garbage instead.
template <class T>
std::vector<T> packed_input(nxr::test::Random& random, int n, PackedFormat format) {
  // Transforming random reals, rather than drawing a random spectrum, gives a spectrum that
  // belongs to real data.
  std::vector<T> packed = narrow<T>(nxr::test::naive_real_forward(random.reals<T>(n), format));
  // Slots 1 and n + 1 are the imaginary parts of X(0) and X(N/2). For n = 4 these are the two
  // zeros in 10, 0, -2, 2, -2, 0, at indices 1 and 5.
  if (two_extra(format)) {
    packed[1] = T(3.5);
    packed[n + 1] = T(-9.0);
  }
  return packed;
}

using Results = std::map<std::tuple<std::string, int>, std::vector<double>>;

// Runs each length and format in both directions, taking the out-of-place result as the reference
// for the in-place, overlapping and shifted calls. The values are also stored in results for the
// comparison between builds. It has to return void because it uses ASSERT_NE.
template <class T>
void real_codelets_against_the_oracle(const Build& build, Results& results) {
  for (int n : sizes) {
    for (PackedFormat format : nxr::test::all_packed_formats) {
      const int packed_count = int(nxr::test::packed_real_count(format, n));
      const int fmt = int(format);
      // Forward: N reals to the packed spectrum, scaled by the forward scale.
      {
        const std::string name = real_name<T>(n, true);
        const node_kernel_fn f = codelet(build, name);
        ASSERT_NE(f, nullptr) << build.tag << " " << name;
        // The seed depends on the length and format but not on the build, so every build
        // transforms the same input and bitwise comparison between them makes sense.
        nxr::test::Random random(10 * n + fmt);
        const std::vector<T> x = random.reals<T>(n);
        // 0.75 is exact in both precisions, so the codelet and the oracle work with the same
        // scale.
        for (double scale : {1.0, 0.75}) {
          Node node(format, scale, nan);
          Guarded<T> out(packed_count);
          // The codelet takes a non-const pointer, so it gets a copy and x remains as the
          // reference for the check that the input was not written.
          std::vector<T> in = x;
          EXPECT_EQ(f(in.data(), out.data(), &node.node, nullptr), 0);
          EXPECT_TRUE(out.guards_intact(packed_count)) << case_name(build, name, format);
          EXPECT_TRUE(same_bits(in, x)) << case_name(build, name, format) << ": wrote its input";
          nxr::test::expect_within_bound<T>(case_name(build, name, format), out.values(),
                                            nxr::test::naive_real_forward(x, format, scale), n);
          // In place, and with the output a few values below the input.
          std::vector<T> in_place(packed_count);
          // The buffer has the size of the output, which for CCS and CCE is two values longer than
          // the n reals copied in.
          std::copy(x.begin(), x.end(), in_place.begin());
          // The node still says not in place here; only the equal pointers make this an in-place
          // call.
          EXPECT_EQ(f(in_place.data(), in_place.data(), &node.node, nullptr), 0);
          EXPECT_TRUE(same_bits(in_place, out.values()))
              << case_name(build, name, format) << ": in place differs";
          // The input starts three values above the output, so output k lands on input k - 3. For
          // n = 4 in CCS the input fills slots 3 to 6 and the output 0 to 5: inputs 0 to 2 must be
          // loaded before outputs 3 to 5 are stored.
          std::vector<T> overlap(packed_count + 3);
          std::copy(x.begin(), x.end(), overlap.begin() + 3);
          EXPECT_EQ(f(overlap.data() + 3, overlap.data(), &node.node, nullptr), 0);
          overlap.resize(packed_count);
          EXPECT_TRUE(same_bits(overlap, out.values()))
              << case_name(build, name, format) << ": overlapping arrays differ";
          // Every output offset modulo 16 bytes gives the same values.
          for (int shift = 1; shift < int(16 / sizeof(T)); ++shift) {
            Guarded<T> moved(packed_count, shift);
            f(in.data(), moved.data(), &node.node, nullptr);
            EXPECT_TRUE(same_bits(moved.values(), out.values())) << case_name(build, name, format);
          }
          const std::vector<T> kept = out.values();
          // The codelet name carries precision, length and direction, so with format and scale
          // added each key is unique, and the integer part can stay 0. Widening float to double is
          // exact, so equal bits in the map mean equal bits in the results.
          results[{name + " " + nxr::test::format_name(format) + std::to_string(scale), 0}] =
              std::vector<double>(kept.begin(), kept.end());
        }
      }
      // Backward: the packed spectrum to N reals, scaled by the backward
      // scale; the CCS and CCE zero slots are never read.
      {
        const std::string name = real_name<T>(n, false);
        const node_kernel_fn f = codelet(build, name);
        ASSERT_NE(f, nullptr) << build.tag << " " << name;
        nxr::test::Random random(1000 + 10 * n + fmt);
        const std::vector<T> packed = packed_input<T>(random, n, format);
        // 1/n is a power of two for every length here, so it is exact in both precisions; n = 64
        // gives 0.015625.
        for (double scale : {1.0, 1.0 / n}) {
          Node node(format, nan, scale);
          Guarded<T> out(n);
          std::vector<T> in = packed;
          EXPECT_EQ(f(in.data(), out.data(), &node.node, nullptr), 0);
          EXPECT_TRUE(out.guards_intact(n)) << case_name(build, name, format);
          EXPECT_TRUE(same_bits(in, packed)) << case_name(build, name, format);
          nxr::test::expect_within_bound<T>(
              case_name(build, name, format), out.values(),
              nxr::test::naive_real_backward(packed, n, format, scale), n);
          // In place: the same N values (scaled ones past them aside).
          Node in_place_node(format, nan, scale, DFTI_VAL_INPLACE);
          std::vector<T> in_place = packed;
          EXPECT_EQ(f(in_place.data(), in_place.data(), &in_place_node.node, nullptr), 0);
          // Drops the two extra CCS and CCE values, which an in-place call may scale and which
          // have no counterpart in out.
          in_place.resize(n);
          EXPECT_TRUE(same_bits(in_place, out.values()))
              << case_name(build, name, format) << ": in place differs";
          // The reverse of the forward overlap: the output starts two values above the input, so
          // output k lands on input k + 2, which must have been loaded by then. For PACK with n =
          // 4 the input fills slots 0 to 3 and the output 2 to 5.
          std::vector<T> overlap(packed_count + 2);
          std::copy(packed.begin(), packed.end(), overlap.begin());
          EXPECT_EQ(f(overlap.data(), overlap.data() + 2, &node.node, nullptr), 0);
          EXPECT_TRUE(
              same_bits(std::vector<T>(overlap.begin() + 2, overlap.begin() + 2 + n), out.values()))
              << case_name(build, name, format) << ": overlapping arrays differ";
          const std::vector<T> kept = out.values();
          results[{name + " " + nxr::test::format_name(format) + std::to_string(scale), 0}] =
              std::vector<double>(kept.begin(), kept.end());
        }
      }
    }
  }
}

// The first build to deliver a key becomes the reference for it. try_emplace leaves an existing
// entry untouched, so later builds are compared with that one and not with each other.
void compare_with_first(Results& first, const Results& results, const Build& build) {
  for (const auto& [key, values] : results) {
    const auto [place, fresh] = first.try_emplace(key, values);
    if (!fresh) {
      EXPECT_TRUE(same_bits(place->second, values))
          << build.tag << " " << std::get<0>(key) << ": differs from the first build";
    }
  }
}

// One name from each family stands for the rest. The comparison works both ways: a missing codelet
// in a 128-bit build fails, and so does a present one in any other build.
TEST(Pow2Codelets, ExistExactlyInTheBuildsWith128BitVectors) {
  for (const Build& build : nxr::test::all_builds) {
    for (const char* name : {"xs_f64_1df", "xd_f2_1db", "xc_f4_1df"})
      EXPECT_EQ(codelet(build, name) != nullptr, carries_codelets(build))
          << build.tag << " " << name;
  }
}

// Every real codelet against the oracle in every format, and the three
// builds bit for bit alike.
TEST(Pow2Codelets, RealCodeletsAgreeWithTheOracleAndAcrossBuilds) {
  // Declared outside the lambda so that it outlives each build's own results.
  Results first;
  nxr::test::for_each_build([&](const Build& build) {
    if (!carries_codelets(build)) return;
    Results results;
    real_codelets_against_the_oracle<float>(build, results);
    real_codelets_against_the_oracle<double>(build, results);
    compare_with_first(first, results, build);
  });
}

// The transform of 1, 2, 3, 4 is X(0) = 10, X(1) = -2 + 2i, X(2) = -2. PACK appends X(2) at the
// end, while PERM puts it second. All sums are small integers, so exact equality holds in float
// too.
template <class T>
void small_real_cases(const Build& build) {
  const node_kernel_fn f4 = codelet(build, real_name<T>(4, true));
  const std::vector<T> x = {1, 2, 3, 4};
  const std::map<PackedFormat, std::vector<T>> expected = {
      {PackedFormat::ccs, {10, 0, -2, 2, -2, 0}},
      {PackedFormat::cce, {10, 0, -2, 2, -2, 0}},
      {PackedFormat::pack, {10, -2, 2, -2}},
      {PackedFormat::perm, {10, -2, -2, 2}}};
  for (const auto& [format, want] : expected) {
    Node node(format, 1.0, 1.0);
    // Prefilled so that a slot left unwritten, such as one of the CCS zeros, shows up as a
    // mismatch.
    std::vector<T> out(want.size(), T(guard_value));
    std::vector<T> in = x;
    f4(in.data(), out.data(), &node.node, nullptr);
    EXPECT_EQ(out, want) << build.tag << " " << nxr::test::format_name(format);
  }
  const node_kernel_fn f2 = codelet(build, real_name<T>(2, true));
  // 5 + 3 = 8 and 5 - 3 = 2, each followed by a zero imaginary part, which makes n + 2 = 4 values.
  std::vector<T> in2 = {5, 3}, out2(4, T(guard_value));
  Node ccs(PackedFormat::ccs, 1.0, 1.0);
  f2(in2.data(), out2.data(), &ccs.node, nullptr);
  EXPECT_EQ(out2, (std::vector<T>{8, 0, 2, 0})) << build.tag;
}

// The formats' small cases exactly.
TEST(Pow2Codelets, SmallRealCasesExactly) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    small_real_cases<float>(build);
    small_real_cases<double>(build);
  });
}

// Checks through markers placed after the first n values how far an in-place backward call scales,
// first with PERM input and then with plain CCS.
template <class T>
void backward_reads_and_scales(const Build& build) {
  for (int n : sizes) {
    const std::string name = real_name<T>(n, false);
    const node_kernel_fn f = codelet(build, name);
    nxr::test::Random random(5000 + n);
    const std::vector<T> x = random.reals<T>(n);
    const std::vector<T> perm = narrow<T>(nxr::test::naive_real_forward(x, PackedFormat::perm));
    const std::vector<T> ccs = narrow<T>(nxr::test::naive_real_forward(x, PackedFormat::ccs));

    // The PERM-input flag: a CCS node reads PERM and, in place, scales N.
    Node flagged(PackedFormat::ccs, nan, 0.5, DFTI_VAL_INPLACE);
    // A nonzero value tells the codelet that the input is laid out as PERM although packed_format
    // says CCS.
    flagged.node.perm_rows = 1;
    std::vector<T> buffer(perm);
    // The markers 11 and 13 sit where CCS would keep X(N/2). Reading the input as CCS would take
    // 11 into the result, and scaling n + 2 values would turn them into 5.5 and 6.5.
    buffer.push_back(T(11));
    buffer.push_back(T(13));
    f(buffer.data(), buffer.data(), &flagged.node, nullptr);
    nxr::test::expect_within_bound<T>(
        std::string(build.tag) + " " + name + " PERM flag",
        std::vector<T>(buffer.begin(), buffer.begin() + n),
        nxr::test::naive_real_backward(perm, n, PackedFormat::perm, 0.5), n);
    EXPECT_EQ(buffer[n], T(11)) << build.tag << " " << name;
    EXPECT_EQ(buffer[n + 1], T(13)) << build.tag << " " << name;

    // CCS in place with a scale other than 1.0: the two values after the
    // result (the input's X(N/2)) are scaled as well; with 1.0 they stay.
    for (double scale : {0.5, 1.0}) {
      Node in_place(PackedFormat::ccs, nan, scale, DFTI_VAL_INPLACE);
      std::vector<T> data = ccs;
      // This slot holds zero in a true CCS spectrum, and scaling a zero could not be seen; 6
      // becomes 3 with scale 0.5.
      data[n + 1] = T(6);
      // Saved before the call, since the in-place transform may overwrite it.
      const T last = data[n];
      f(data.data(), data.data(), &in_place.node, nullptr);
      EXPECT_EQ(data[n], T(last * T(scale))) << build.tag << " " << name;
      EXPECT_EQ(data[n + 1], T(6 * scale)) << build.tag << " " << name;
    }
  }
}

TEST(Pow2Codelets, BackwardReadsItsLayoutAndScalesTheStatedCount) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    backward_reads_and_scales<float>(build);
    backward_reads_and_scales<double>(build);
  });
}

// Forward and then backward with scales 1 give N times the input.
TEST(Pow2Codelets, RoundTripGivesNTimesTheInput) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_codelets(build)) return;
    for (int n : sizes) {
      for (PackedFormat format : nxr::test::all_packed_formats) {
        nxr::test::Random random(7000 + n);
        const std::vector<double> x = random.reals<double>(n);
        Node node(format, 1.0, 1.0);
        // n + 2 values hold the largest format; PACK and PERM leave the last two unused. The same
        // node drives both calls, so the backward codelet reads the format the forward one wrote.
        std::vector<double> packed(n + 2), back(n);
        std::vector<double> in = x;
        codelet(build, real_name<double>(n, true))(in.data(), packed.data(), &node.node, nullptr);
        codelet(build, real_name<double>(n, false))(packed.data(), back.data(), &node.node,
                                                    nullptr);
        std::vector<long double> want(x.begin(), x.end());
        // n is a power of two, so the multiplication is exact and adds no error of its own to the
        // expected values.
        for (long double& v : want) v *= n;
        nxr::test::expect_within_bound<double>(
            std::string(build.tag) + " round trip " + std::to_string(n), back, want, n);
      }
    }
  });
}

using Complex = std::complex<float>;

// Takes x by value because the codelet's input pointer is not const. The scale goes to the field
// of the chosen direction and NaN to the other. Comparing bits also lets the in-place check work
// when the scale itself is NaN, where == would fail.
std::vector<Complex> run_complex(const Build& build, int n, bool forward, std::vector<Complex> x,
                                 double scale) {
  const node_kernel_fn f =
      codelet(build, "xc_f" + std::to_string(n) + "_1d" + (forward ? "f" : "b"));
  Node node(PackedFormat::ccs, forward ? scale : nan, forward ? nan : scale);
  Guarded<Complex> out(n);
  EXPECT_EQ(f(x.data(), out.data(), &node.node, nullptr), 0);
  EXPECT_TRUE(out.guards_intact(n)) << build.tag;
  std::vector<Complex> in_place = x;
  f(in_place.data(), in_place.data(), &node.node, nullptr);
  EXPECT_TRUE(same_bits(in_place, out.values())) << build.tag << ": in place differs";
  return out.values();
}

// The 2- and 4-point complex codelets: the oracle, the exact cases, and the
// scale applied to the inputs (a NaN scale gives NaNs).
TEST(Pow2Codelets, ComplexCodelets) {
  std::map<std::pair<int, bool>, std::vector<Complex>> first;
  nxr::test::for_each_build([&](const Build& build) {
    if (!carries_codelets(build)) return;
    // Sum and difference: (1 + 2i) + (3 + 4i) = 4 + 6i and (1 + 2i) - (3 + 4i) = -2 - 2i. At two
    // points both directions have the same factors, 1 and -1.
    EXPECT_EQ(run_complex(build, 2, true, {{1, 2}, {3, 4}}, 1.0),
              (std::vector<Complex>{{4, 6}, {-2, -2}}));
    EXPECT_EQ(run_complex(build, 2, false, {{1, 2}, {3, 4}}, 1.0),
              (std::vector<Complex>{{4, 6}, {-2, -2}}));
    // With 1 at index 0 and i at index 1, forward output k is 1 + i(-i)^k, that is 1 + i, 2, 1 -
    // i, 0. Backward uses i^k, which swaps outputs 1 and 3, so a wrong sign of the exponent cannot
    // pass.
    const std::vector<Complex> unit = {{1, 0}, {0, 1}, {0, 0}, {0, 0}};
    EXPECT_EQ(run_complex(build, 4, true, unit, 1.0),
              (std::vector<Complex>{{1, 1}, {2, 0}, {1, -1}, {0, 0}}));
    EXPECT_EQ(run_complex(build, 4, false, unit, 1.0),
              (std::vector<Complex>{{1, 1}, {0, 0}, {1, -1}, {2, 0}}));
    for (int n : {2, 4}) {
      for (bool forward : {true, false}) {
        const std::string name = std::string(build.tag) + " xc " + std::to_string(n) +
                                 (forward ? " forward" : " backward");
        // Adding the bool gives the four cases the distinct seeds 9002 to 9005, the same in every
        // build.
        nxr::test::Random random(9000 + n + forward);
        const std::vector<Complex> x = random.complexes<float>(n);
        // Not a power of two on purpose of the bitwise check below: multiplying by it rounds, so
        // scaling before and after the additions can give different bits.
        const double third = 1.0 / 3.0;
        const std::vector<Complex> y = run_complex(build, n, forward, x, third);
        // The oracle gets the scale rounded to float, as the node stores it, so that rounding is
        // not counted as an error of the codelet.
        nxr::test::expect_within_bound<float>(
            name, y, nxr::test::naive_dft(x, forward ? -1 : 1, static_cast<float>(third)), n);
        // The scale multiplies the inputs: the same bits as the unscaled
        // transform of the scaled inputs.
        std::vector<Complex> scaled = x;
        for (Complex& v : scaled)
          v = {v.real() * static_cast<float>(third), v.imag() * static_cast<float>(third)};
        EXPECT_TRUE(same_bits(y, run_complex(build, n, forward, scaled, 1.0))) << name;
        // Each output is a sum over all inputs, so once they are multiplied by NaN every real and
        // imaginary part must be NaN.
        for (const Complex& v : run_complex(build, n, forward, x, nan))
          EXPECT_TRUE(std::isnan(v.real()) && std::isnan(v.imag())) << name;
        const auto [place, fresh] = first.try_emplace({n, forward}, y);
        if (!fresh) {
          EXPECT_TRUE(same_bits(place->second, y)) << name << ": differs across builds";
        }
      }
    }
  });
}

// Only its address matters: it marks a kernel slot as untouched and is never called here.
int sentinel(void*, void*, dfti_descriptor*, void*) { return 99; }

using installer_fn = int(dfti_descriptor*);

// One row per installer. The expected codelet name is built as prefix, length, suffix: "xs_f", 16
// and "_1df" give "xs_f16_1df".
struct Installer {
  const char* name;
  // A pointer to member, so that one loop can preset and check a different kernel slot for each
  // installer.
  node_kernel_fn dfti_descriptor::*slot;
  std::string prefix;  // "xs_f", "xd_f", "xc_f"
  std::string suffix;  // "_1df", "_1db"
  std::vector<int> lengths;
  bool sets_perm_input;
};

// Each installer stores its build's codelet of the node's length, leaves
// its slot alone for any other length, always clears the general-kernel
// flag, and (backward real only) sets the PERM-input flag exactly for an
// out-of-place CCS or CCE transform of several dimensions.
TEST(Pow2Codelets, InstallersBindTheCodeletOfTheNodesLength) {
  const std::vector<int> real = {2, 4, 8, 16, 32, 64};
  const Installer installers[] = {
      {"set_codelet_sf", &dfti_descriptor::kernel_s_forward, "xs_f", "_1df", real, false},
      {"set_codelet_sb", &dfti_descriptor::kernel_s_backward, "xs_f", "_1db", real, true},
      {"set_codelet_df", &dfti_descriptor::kernel_d_forward, "xd_f", "_1df", real, false},
      {"set_codelet_db", &dfti_descriptor::kernel_d_backward, "xd_f", "_1db", real, true},
      {"set_codelet_cf", &dfti_descriptor::kernel_c_forward, "xc_f", "_1df", {2, 4}, false},
      {"set_codelet_cb", &dfti_descriptor::kernel_c_backward, "xc_f", "_1db", {2, 4}, false}};
  nxr::test::for_each_build([&](const Build& build) {
    if (!carries_codelets(build)) return;
    for (const Installer& installer : installers) {
      auto* install = nxr::test::build_symbol<installer_fn>("dft", build.tag, installer.name);
      ASSERT_NE(install, nullptr) << build.tag << " " << installer.name;
      // 1, 48 and 128 have no codelet in any installer, and 8 to 64 have none in the complex ones,
      // so both outcomes are covered for all six.
      for (int n : {1, 2, 4, 8, 16, 32, 48, 64, 128}) {
        const std::string name =
            std::string(build.tag) + " " + installer.name + " n " + std::to_string(n);
        Node node(PackedFormat::ccs, 1.0, 1.0);
        node.node.length = n;
        node.node.committed_rank = 1;
        // Preset to a nonzero value so that clearing it is visible, also for lengths the installer
        // does not serve.
        node.node.spec_path = 1;
        // 7 is neither of the values an installer stores, so an untouched field can be told from
        // one set to 0 or 1.
        node.node.perm_rows = 7;
        node.node.*installer.slot = sentinel;
        EXPECT_EQ(install(&node.node), 0) << name;
        EXPECT_EQ(node.node.spec_path, 0) << name;
        const bool served = std::find(installer.lengths.begin(), installer.lengths.end(), n) !=
                            installer.lengths.end();
        const node_kernel_fn want =
            served ? codelet(build, installer.prefix + std::to_string(n) + installer.suffix)
                   : node_kernel_fn(sentinel);
        EXPECT_EQ(node.node.*installer.slot, want) << name;
        // This node is one-dimensional, so the backward real installers must store 0 even though
        // it is out of place and CCS; the others must leave the 7.
        EXPECT_EQ(node.node.perm_rows, installer.sets_perm_input ? 0 : 7) << name;
      }
      if (!installer.sets_perm_input) continue;
      struct PermCase {
        int32_t placement;
        int32_t rank;
        PackedFormat format;
        int32_t flag;
      };
      // Relative to the first row, each row that expects 0 changes a single condition: the
      // placement, the format (twice) or the rank.
      const PermCase cases[] = {{DFTI_VAL_NOT_INPLACE, 2, PackedFormat::ccs, 1},
                                {DFTI_VAL_NOT_INPLACE, 3, PackedFormat::cce, 1},
                                {DFTI_VAL_INPLACE, 2, PackedFormat::ccs, 0},
                                {DFTI_VAL_NOT_INPLACE, 2, PackedFormat::pack, 0},
                                {DFTI_VAL_NOT_INPLACE, 2, PackedFormat::perm, 0},
                                {DFTI_VAL_NOT_INPLACE, 1, PackedFormat::ccs, 0}};
      for (const PermCase& c : cases) {
        Node node(c.format, 1.0, 1.0, c.placement);
        // A length the real installers serve, so these cases exercise the flag together with a
        // normal binding.
        node.node.length = 8;
        node.node.committed_rank = c.rank;
        install(&node.node);
        EXPECT_EQ(node.node.perm_rows, c.flag)
            << build.tag << " " << installer.name << " rank " << c.rank << " "
            << nxr::test::format_name(c.format) << " placement " << c.placement;
      }
    }
  });
}

}  // namespace
