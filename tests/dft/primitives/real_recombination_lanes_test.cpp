// The even-length real recombination passes of the 256- and 512-bit builds
// run whole vectors of pairs where the 128-bit builds run one pair at a
// time; a vector build must give the bits of a build of its fusing policy
// and another width, forward and inverse, both precisions, in place and
// not: avx those of sv3 (neither fuses, sv3 runs the scalar pass), the
// 512-bit builds those of avx2 (a different split between vector blocks
// and the scalar pairs near the middle). The results themselves are
// checked against the oracle by the recombination and end-to-end tests.
// The data hold signed zeros and equal partners, so that a negation
// written as a subtraction (-0 turned into +0) shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/random_data.h"

namespace {

using nxr::test::Build;

template <class Real>
struct names;
template <>
struct names<float> {
  static constexpr const char* size = "ownsGetSizeTabDftFwdRec_32f";
  static constexpr const char* init_forward = "ownsInitTabDftFwdRec_32f";
  static constexpr const char* init_inverse = "ownsInitTabDftInvRec_32f";
  static constexpr const char* forward = "ownsrDftFwdRecombine_32f";
  static constexpr const char* inverse = "ownsrDftInvRecombine_32f";
};
template <>
struct names<double> {
  static constexpr const char* size = "ownsGetSizeTabDftFwdRec_64f";
  static constexpr const char* init_forward = "ownsInitTabDftFwdRec_64f";
  static constexpr const char* init_inverse = "ownsInitTabDftInvRec_64f";
  static constexpr const char* forward = "ownsrDftFwdRecombine_64f";
  static constexpr const char* inverse = "ownsrDftInvRecombine_64f";
};

template <class Real>
struct calls {
  using size_fn = int32_t(int32_t);
  using init_fn = uint8_t*(int32_t, const Real*, void*);
  using forward_fn = void(Real*, int32_t, const void*);
  using inverse_fn = void(const Real*, Real*, int32_t, const void*);
  size_fn* size;
  init_fn* init_forward;
  init_fn* init_inverse;
  forward_fn* forward;
  inverse_fn* inverse;

  explicit calls(const Build& build) {
    const auto find = [&](const char* name) {
      void* f = nxr::test::find_build_symbol("dft", build.tag, name);
      EXPECT_NE(f, nullptr) << name << " missing in build " << build.tag;
      return f;
    };
    size = reinterpret_cast<size_fn*>(find(names<Real>::size));
    init_forward = reinterpret_cast<init_fn*>(find(names<Real>::init_forward));
    init_inverse = reinterpret_cast<init_fn*>(find(names<Real>::init_inverse));
    forward = reinterpret_cast<forward_fn*>(find(names<Real>::forward));
    inverse = reinterpret_cast<inverse_fn*>(find(names<Real>::inverse));
  }
  bool complete() const { return size && init_forward && init_inverse && forward && inverse; }
};

// What one build's passes give for one length: forward in place, inverse
// out of place and in place, on the same data and base table.
template <class Real>
struct results {
  std::vector<Real> forward, inverse, inverse_in_place;
};

template <class Real>
results<Real> run(const calls<Real>& c, int32_t n, const std::vector<Real>& base,
                  const std::vector<Real>& data) {
  const int32_t half = n / 2;
  std::vector<uint8_t> forward_table(static_cast<size_t>(c.size(n)) + 64);
  std::vector<uint8_t> inverse_table(static_cast<size_t>(c.size(n)) + 64);
  const auto aligned = [](std::vector<uint8_t>& bytes) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(bytes.data()) + 63) & ~uintptr_t{63});
  };
  c.init_forward(n, base.data(), forward_table.data());
  c.init_inverse(n, base.data(), inverse_table.data());
  results<Real> r{data, std::vector<Real>(data.size()), data};
  c.forward(r.forward.data(), half, aligned(forward_table));
  c.inverse(data.data(), r.inverse.data(), half, aligned(inverse_table));
  c.inverse(r.inverse_in_place.data(), r.inverse_in_place.data(), half, aligned(inverse_table));
  return r;
}

// The build whose bits a vector build must give: same fusing, other width.
const char* reference_tag(const Build& build) {
  if (build.vector_bits == 512) return "avx2";
  if (build.vector_bits == 256 && !build.fused_multiply_add) return "sv3";
  return nullptr;
}

template <class Real>
void expect_same_bits(const char* precision) {
  // Half lengths below one lane block, at its edges, every residue of the
  // blocks of 2, 4 and 8 pairs, odd and even (the middle element), and long.
  std::vector<int32_t> lengths;
  for (int32_t half = 9; half <= 60; ++half) lengths.push_back(2 * half);
  for (int32_t n : {98, 100, 360, 1000, 1002, 3000, 6000}) lengths.push_back(n);
  int ran = 0;
  for (const Build& build : nxr::test::all_builds) {
    const char* tag = reference_tag(build);
    if (tag == nullptr || !nxr::test::can_run(build)) continue;
    const std::optional<Build> reference = nxr::test::find_build(tag);
    ASSERT_TRUE(reference.has_value()) << tag;
    if (!nxr::test::can_run(*reference)) continue;
    const calls<Real> scalar(*reference), wide(build);
    ASSERT_TRUE(scalar.complete());
    ASSERT_TRUE(wide.complete());
    ++ran;
    for (int32_t n : lengths) {
      nxr::test::Random random(static_cast<uint64_t>(n) * 31 + sizeof(Real));
      const std::vector<Real> base = random.reals<Real>(2 * static_cast<size_t>(n));
      std::vector<Real> data = random.reals<Real>(static_cast<size_t>(n));
      // Signed zeros, and partners equal to each other (zero differences).
      for (int32_t i = 0; i < n; i += 7) data[i] = (i / 7) % 2 == 0 ? Real(0) : -Real(0);
      for (int32_t k = 3; 4 * k < n; k += 5) {
        data[2 * (n / 2 - k)] = data[2 * k];
        data[2 * (n / 2 - k) + 1] = data[2 * k + 1];
      }
      const results<Real> want = run(scalar, n, base, data);
      const results<Real> got = run(wide, n, base, data);
      const std::string name = std::string(precision) + " " + std::string(build.tag) + " against " + tag +
                               " N=" + std::to_string(n) + " " + random.describe();
      const size_t bytes = sizeof(Real) * static_cast<size_t>(n);
      EXPECT_EQ(0, std::memcmp(got.forward.data(), want.forward.data(), bytes)) << name << " forward";
      EXPECT_EQ(0, std::memcmp(got.inverse.data(), want.inverse.data(), bytes)) << name << " inverse";
      EXPECT_EQ(0, std::memcmp(got.inverse_in_place.data(), want.inverse_in_place.data(), bytes))
          << name << " inverse in place";
    }
  }
  if (ran == 0) GTEST_SKIP() << "no vector build runs here beside its reference";
}

TEST(RealRecombinationLanes, SingleMatchesScalarBitForBit) { expect_same_bits<float>("single"); }
TEST(RealRecombinationLanes, DoubleMatchesScalarBitForBit) { expect_same_bits<double>("double"); }

}  // namespace
