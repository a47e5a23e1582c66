// Conjugation, reversed conjugation and the expansions of CCS, Pack and
// Perm half spectra, for complex double, single and 16-bit data in every
// build, against expansions computed here from the definition: every
// length up to 80 and around the 16-bit path switches, copying and in
// place, with guard zones.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::vecprim {
namespace {

// Checks the conjugation entry functions of each build, both results and returned statuses,
// against a scalar expansion. check_type builds each symbol name from a prefix and a type suffix,
// sizes the input with input_components, fills it with sample and lets expected compute all n
// complex elements. It then runs the copying form on separate arrays, the in-place form where
// there is one, and finally the rejected arguments. A last test fixes small Pack and Perm cases by
// hand, independent of expected.
template <class C>
C negate(C x) {
  if constexpr (std::is_same_v<C, int16_t>) return x == INT16_MIN ? INT16_MAX : static_cast<C>(-x);
  else return -x;
}

// Components as bit patterns, so that NaN payloads and signed zeros compare.
template <class C>
bool same(C a, C b) { return std::memcmp(&a, &b, sizeof(C)) == 0; }

// The step 7919 is odd, so values do not repeat within 65536 components. Dividing by 64 is exact
// in float as well as double, so no rounding enters the input.
template <class C>
std::vector<C> sample(int64_t components, int seed) {
  std::vector<C> values(components);
  for (int64_t i = 0; i < components; ++i) {
    const int64_t v = (i * 7919 + seed * 104729) % 65536 - 32768;
    values[i] = static_cast<C>(std::is_same_v<C, int16_t> ? v : v / 64.0);
  }
  // Plants the saturating or signed-zero case, which the formula does not guarantee; inputs of
  // three components or fewer go without it.
  if (components > 3) values[3] = std::is_same_v<C, int16_t> ? C(INT16_MIN) : C(-0.0);
  return values;
}

// conj and flip read n complex elements; the other three read a half spectrum and rebuild the
// upper half by symmetry.
enum class Kind { conj, flip, ccs, pack, perm };

// name is a prefix: check_type appends the type suffix, and then _I for the in-place form.
struct Function {
  Kind kind;
  std::string name;
};

// The full result of one function for input `in` and length n.
template <class C>
std::vector<C> expected(Kind kind, const std::vector<C>& in, int64_t n) {
  std::vector<C> out(2 * n);
  // h is the last stored index and c the number of elements with a distinct partner n - k. For n =
  // 6 they are 3 and 2; for n = 5 both are 2.
  const int64_t h = n / 2, c = (n - 1) / 2;
  auto set = [&](int64_t k, C re, C im) { out[2 * k] = re, out[2 * k + 1] = im; };
  switch (kind) {
    case Kind::conj:
      for (int64_t k = 0; k < n; ++k) set(k, in[2 * k], negate(in[2 * k + 1]));
      break;
    case Kind::flip:
      for (int64_t k = 0; k < n; ++k) set(k, in[2 * (n - 1 - k)], negate(in[2 * (n - 1 - k) + 1]));
      break;
    case Kind::ccs:
      // The stored imaginary parts of elements 0 and h are copied as they are, not forced to zero.
      for (int64_t k = 0; k <= h; ++k) set(k, in[2 * k], in[2 * k + 1]);
      for (int64_t k = 1; k <= c; ++k) set(n - k, in[2 * k], negate(in[2 * k + 1]));
      break;
    case Kind::pack:
    case Kind::perm: {
      // For even n Perm keeps the real value of element n/2 at index 1, so its pairs start at 2.
      // For odd n it has the same layout as Pack.
      const int64_t first = kind == Kind::perm && n % 2 == 0 ? 2 : 1;
      set(0, in[0], C{});
      for (int64_t k = 1; k <= c; ++k) {
        set(k, in[first + 2 * (k - 1)], in[first + 2 * (k - 1) + 1]);
        set(n - k, in[first + 2 * (k - 1)], negate(in[first + 2 * (k - 1) + 1]));
      }
      // Element n/2 is its own mirror and has one stored component: for n = 6, in[1] in Perm and
      // in[5] in Pack.
      if (n % 2 == 0) set(h, kind == Kind::perm ? in[1] : in[n - 1], C{});
      break;
    }
  }
  return out;
}

// CCS stores n/2 + 1 full pairs, 6 components for n = 5 and 8 for n = 6. No kind needs more than
// 2n, so the input fits the array used in place.
template <class C>
int64_t input_components(Kind kind, int64_t n) {
  if (kind == Kind::pack || kind == Kind::perm) return n;
  if (kind == Kind::ccs) return 2 * (n / 2 + 1);
  return 2 * n;
}

template <class C>
void check_type(const Build& b, const std::string& suffix) {
  const std::vector<Function> functions = {
      {Kind::conj, "kvqsConj_"}, {Kind::flip, "kvqsConjFlip_"}, {Kind::ccs, "kvqsConjCcs_"},
      {Kind::pack, "kvqsConjPack_"}, {Kind::perm, "kvqsConjPerm_"}};
  std::vector<int64_t> lengths;
  for (int64_t n = 1; n <= 80; ++n) lengths.push_back(n);
  for (int64_t n : {171, 172, 173, 1000, 1001}) lengths.push_back(n);
  for (const Function& f : functions) {
    auto copying = build_symbol<int(const C*, C*, int32_t)>("dft", b.tag, f.name + suffix);
    // The flip has no in-place form here; the null pointer also skips its in-place status checks
    // below.
    auto in_place = f.kind == Kind::flip ? nullptr
                                         : build_symbol<int(C*, int32_t)>("dft", b.tag, f.name + suffix + "_I");
    ASSERT_NE(copying, nullptr) << f.name << suffix << " " << b.tag;
    ASSERT_TRUE(f.kind == Kind::flip || in_place != nullptr) << f.name << suffix << "_I " << b.tag;
    for (int64_t n : lengths) {
      SCOPED_TRACE(f.name + suffix + " " + std::string(b.tag) + " N=" + std::to_string(n));
      const std::vector<C> in = sample<C>(input_components<C>(f.kind, n), static_cast<int>(n));
      const std::vector<C> want = expected(f.kind, in, n);
      for (Alignment alignment : {Alignment::aligned, Alignment::misaligned}) {
        GuardedBuffer<C> source(in.size(), {Interior::zero, alignment, 0});
        GuardedBuffer<C> destination(2 * n, {Interior::zero, alignment, 0});
        source.assign(in);
        ASSERT_EQ(copying(source.data(), destination.data(), static_cast<int32_t>(n)), 0);
        for (int64_t i = 0; i < 2 * n; ++i) ASSERT_TRUE(same(destination[i], want[i])) << "component " << i;
        ASSERT_TRUE(destination.guards_intact());
        for (size_t i = 0; i < in.size(); ++i) ASSERT_TRUE(same(source[i], in[i])) << "source changed at " << i;
        if (f.kind == Kind::flip) continue;
        // In place, and the copying Pack and Perm forms given one array.
        for (int through_copy = 0; through_copy < (f.kind == Kind::pack || f.kind == Kind::perm ? 2 : 1);
             ++through_copy) {
          // Sized for the result, which can be longer than the input: Pack with n = 5 reads 5
          // components and writes 10. Writing element 1 to components 2 and 3 would overwrite the
          // real part of element 2 at in[3], so the function must read it first.
          GuardedBuffer<C> data(2 * n, {Interior::zero, alignment, 0});
          data.assign(in);
          const int status = through_copy ? copying(data.data(), data.data(), static_cast<int32_t>(n))
                                          : in_place(data.data(), static_cast<int32_t>(n));
          ASSERT_EQ(status, 0);
          for (int64_t i = 0; i < 2 * n; ++i)
            ASSERT_TRUE(same(data[i], want[i])) << "in place component " << i << " via copy " << through_copy;
          ASSERT_TRUE(data.guards_intact());
        }
      }
    }
    // Statuses: null first, then the length; nothing written.
    std::vector<C> data(8, C(5));
    // The length is invalid too, so -8 shows that the null check comes before the length check.
    EXPECT_EQ(copying(nullptr, data.data(), 0), -8);
    EXPECT_EQ(copying(data.data(), nullptr, 1), -8);
    // Both halves of the eight-component array are valid pointers, leaving the length as the only
    // error.
    EXPECT_EQ(copying(data.data(), data.data() + 4, 0), -6);
    EXPECT_EQ(copying(data.data(), data.data() + 4, -3), -6);
    if (in_place) {
      EXPECT_EQ(in_place(nullptr, 0), -8);
      EXPECT_EQ(in_place(data.data(), 0), -6);
    }
    if (f.kind == Kind::pack || f.kind == Kind::perm) {
      // Equal pointers are accepted by these two forms, but two equal null pointers must still be
      // refused.
      EXPECT_EQ(copying(nullptr, nullptr, 4), -8);
    }
    // One changed component would mean that a rejected call had written before returning.
    for (C v : data) EXPECT_TRUE(same(v, C(5)));
  }
}

TEST(Conjugation, EveryFunctionTypeAndLength) {
  for_each_build([](const Build& b) {
    check_type<double>(b, "64fc");
    check_type<float>(b, "32fc");
    check_type<int16_t>(b, "16sc");
  });
}

// The worked examples: N = 5 and N = 6 Pack and Perm.
TEST(Conjugation, PackAndPermExamples) {
  for_each_build([](const Build& b) {
    auto pack = build_symbol<int(const double*, double*, int32_t)>("dft", b.tag, "kvqsConjPack_64fc");
    auto perm = build_symbol<int(const double*, double*, int32_t)>("dft", b.tag, "kvqsConjPerm_64fc");
    const double five[5] = {1, 2, 3, 4, 5};
    double out[12];
    ASSERT_EQ(pack(five, out, 5), 0);
    // The pairs (2,3) and (4,5) fill elements 1 and 2; elements 4 and 3 are their conjugates,
    // (2,-3) and (4,-5).
    const double want5[10] = {1, 0, 2, 3, 4, 5, 4, -5, 2, -3};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], want5[i]) << b.tag << " " << i;
    // Both arrays hold the same spectrum. Only the 9, the real value of element 3, moves: index 1
    // in Perm, index 5 in Pack.
    const double perm6[6] = {1, 9, 2, 3, 4, 5}, pack6[6] = {1, 2, 3, 4, 5, 9};
    const double want6[12] = {1, 0, 2, 3, 4, 5, 9, 0, 4, -5, 2, -3};
    ASSERT_EQ(perm(perm6, out, 6), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], want6[i]) << b.tag << " perm " << i;
    ASSERT_EQ(pack(pack6, out, 6), 0);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], want6[i]) << b.tag << " pack " << i;
  });
}

}  // namespace
}  // namespace nxr::test::vecprim
