// The compact twiddle codelets of every build that carries them, called by
// their exported names from one process, with tables from the one table
// builder: each radix, precision and direction over the backends' calls and
// over ranges that start or end inside a lane group, against the long-double
// DFT of the legs times their exact twiddles; nothing written outside the
// range's columns and rows, nothing read past the last column (the data end
// at an inaccessible page); in place; the fixed-argument copies giving the
// general loop's bits; an identity table giving the first-pass codelet's
// bits; backward(x) = conj(forward(conj x)); the 512-bit members giving the
// avx2 bits; and the table builder's layout and worked example.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dft/codelets/compact_twid_table.h"
#include "kit/builds.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::LongComplex;
template <class T>
using Codelet = void (*)(const T*, T*, const T*, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
template <class T>
using FirstPass = std::int64_t (*)(const T*, T*, std::int64_t, std::int64_t, std::int64_t);

// The radices each build carries.
std::vector<int> radices_of(const Build& build) {
  const std::string tag(build.tag);
  if (tag == "avx2") return {14, 16, 32};
  if (tag == "avx") return {14};
  if (tag == "avx512") return {16, 32};
  return {};
}

template <class T>
const char* letter() { return sizeof(T) == 8 ? "d" : "s"; }
template <class T>
int lanes_of(const Build& build) { return build.vector_bits / (16 * int(sizeof(T))); }

template <class T>
Codelet<T> member(const Build& build, int n, bool forward) {
  const std::string name = std::string("coDFTTwid_Compact_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + "_" + letter<T>();
  return reinterpret_cast<Codelet<T>>(nxr::test::find_build_symbol("dft", build.tag, name));
}

template <class T>
FirstPass<T> first_pass(const Build& build, int n, bool forward) {
  const std::string name = std::string("coDFTColBatch_Compact_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + "_" + letter<T>();
  return reinterpret_cast<FirstPass<T>>(nxr::test::find_build_symbol("dft", build.tag, name));
}

template <class T>
std::vector<T> table_for(std::int64_t n, int radix, std::int64_t columns, int lanes) {
  std::vector<T> table(std::size_t(nxr::compact_twid::table_elements<T>(radix, columns, lanes)));
  nxr::compact_twid::fill_table(table.data(), n, radix, columns, lanes);
  return table;
}

// Reals that end exactly where an inaccessible page begins, so that a read
// or a write past the last one faults; the reals before them are
// accessible, and the whole area starts filled with a sentinel.
template <class T>
class PageEnd {
 public:
  explicit PageEnd(std::size_t count) : count_(count) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    data_bytes_ = (count * sizeof(T) + page - 1) / page * page;
    map_bytes_ = data_bytes_ + page;
    base_ = static_cast<unsigned char*>(mmap(nullptr, map_bytes_, PROT_READ | PROT_WRITE,
                                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base_ == MAP_FAILED) throw std::bad_alloc();
    mprotect(base_ + data_bytes_, page, PROT_NONE);
    for (std::size_t i = 0; i < data_bytes_ / sizeof(T); ++i) reinterpret_cast<T*>(base_)[i] = sentinel;
  }
  ~PageEnd() { munmap(base_, map_bytes_); }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  T* data() { return reinterpret_cast<T*>(base_ + data_bytes_) - count_; }
  // The reals before data() that the same page holds: they must keep the
  // sentinel too.
  const T* front() const { return reinterpret_cast<const T*>(base_); }
  std::size_t front_count() { return std::size_t(data() - reinterpret_cast<T*>(base_)); }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return data()[i]; }
  static constexpr T sentinel = T(-7777.25);

 private:
  std::size_t count_, data_bytes_ = 0, map_bytes_ = 0;
  unsigned char* base_ = nullptr;
};

// N rows of a matrix at a row stride, of which the columns [first, end) are
// addressed, from column `first`: the area a member may touch, ending at a
// page end.
template <class T>
struct Matrix {
  PageEnd<T> area;
  int rows;
  std::int64_t stride;
  Matrix(int rows_, std::int64_t stride_, std::int64_t columns)
      : area(std::size_t((rows_ - 1) * stride_ + 2 * columns)), rows(rows_), stride(stride_) {}
  T* data() { return area.data(); }
  std::complex<T> get(int row, std::int64_t column) {
    return {area[std::size_t(row * stride + 2 * column)], area[std::size_t(row * stride + 2 * column + 1)]};
  }
  void set(int row, std::int64_t column, std::complex<T> v) {
    area[std::size_t(row * stride + 2 * column)] = v.real();
    area[std::size_t(row * stride + 2 * column + 1)] = v.imag();
  }
};

template <class T>
bool same_bits(std::complex<T> a, std::complex<T> b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
long double bound(int n) { return 16.0L * std::numeric_limits<T>::epsilon() * std::log2((long double)n); }

struct Range {
  std::int64_t first, end;
};

// One call: legs of random data at in_stride, the output at out_stride,
// columns [first, end) of a transform of length n = radix * columns.
struct Case {
  int radix;
  std::int64_t columns;
  std::int64_t in_stride, out_stride;  // 0: 2 * columns
  Range range;
};

template <class T>
void check_case(const Build& build, const Case& k, bool forward, bool in_place) {
  const int lanes = lanes_of<T>(build);
  const int radix = k.radix;
  const std::int64_t n = radix * k.columns;
  const std::int64_t width = k.range.end - k.range.first;
  const std::int64_t in_stride = k.in_stride ? k.in_stride : 2 * k.columns;
  const std::int64_t out_stride = in_place ? in_stride : (k.out_stride ? k.out_stride : 2 * k.columns);
  const std::string what = std::string(build.tag) + " N=" + std::to_string(radix) + "_" + letter<T>() +
                           (forward ? " fwd" : " bwd") + " n=" + std::to_string(n) + " columns [" +
                           std::to_string(k.range.first) + ", " + std::to_string(k.range.end) + ") strides " +
                           std::to_string(in_stride) + ", " + std::to_string(out_stride) +
                           (in_place ? " in place" : "");
  SCOPED_TRACE(what);
  const Codelet<T> f = member<T>(build, radix, forward);
  ASSERT_NE(f, nullptr);
  const std::vector<T> table = table_for<T>(n, radix, k.columns, lanes);
  std::mt19937 rng(unsigned(radix * 1000 + width));
  std::uniform_real_distribution<T> u(-1, 1);
  const std::int64_t addressed = width > 0 ? width : 1;
  Matrix<T> in(radix, in_stride, addressed), out_area(radix, out_stride, addressed);
  std::vector<std::vector<std::complex<T>>> x(static_cast<std::size_t>(addressed));
  for (std::int64_t c = 0; c < width; ++c)
    for (int m = 0; m < radix; ++m) {
      const std::complex<T> v(u(rng), u(rng));
      in.set(m, c, v);
      x[std::size_t(c)].push_back(v);
    }
  Matrix<T>& out = in_place ? in : out_area;
  f(in.data(), out.data(), table.data(), in_stride, out_stride, k.range.first, k.range.end);
  for (std::int64_t c = 0; c < width; ++c) {
    std::vector<LongComplex> legs;
    for (int m = 0; m < radix; ++m) {
      const LongComplex t = nxr::test::unit_root((k.range.first + c) * m, n, forward ? -1 : 1);
      const std::complex<T> v = x[std::size_t(c)][std::size_t(m)];
      legs.push_back(LongComplex(v.real(), v.imag()) * t);
    }
    const std::vector<LongComplex> want = nxr::test::naive_dft(legs, forward ? -1 : 1);
    long double num = 0, den = 0;
    for (int j = 0; j < radix; ++j) {
      const std::complex<T> y = out.get(j, c);
      num += std::norm(LongComplex(y.real(), y.imag()) - want[std::size_t(j)]);
      den += std::norm(want[std::size_t(j)]);
    }
    EXPECT_LE(std::sqrt(num / den), bound<T>(radix)) << "column " << k.range.first + c;
  }
  // Every real of the area outside the range's columns (between the columns
  // and the rows, and before the area on its page) keeps the sentinel.
  for (std::size_t i = 0; i < out.area.size(); ++i) {
    const std::int64_t row = std::int64_t(i) / out_stride, real = std::int64_t(i) % out_stride;
    if (row < radix && real < 2 * width) continue;
    ASSERT_EQ(out.area[i], PageEnd<T>::sentinel) << "real " << i << " written";
  }
  for (std::size_t i = 0; i < out.area.front_count(); ++i)
    ASSERT_EQ(out.area.front()[i], PageEnd<T>::sentinel) << "real " << i << " before the area written";
}

std::vector<Case> cases_of(int radix) {
  std::vector<Case> cases;
  // The backends' calls.
  if (radix == 14) cases.push_back({14, 12, 0, 0, {0, 12}});
  if (radix == 16)
    for (std::int64_t j : {8, 16}) cases.push_back({16, j, 0, 0, {0, j}});
  if (radix == 32)
    for (std::int64_t j : {16, 32, 64}) cases.push_back({32, j, 0, 0, {0, j}});
  // Ranges that start or end inside a lane group, a lone column, and other
  // strides on a 24-column matrix.
  for (Range r : {Range{0, 13}, Range{3, 24}, Range{5, 6}, Range{1, 3}, Range{7, 22}, Range{8, 16}})
    cases.push_back({radix, 24, 0, 0, r});
  cases.push_back({radix, 24, 2 * 24 + 6, 2 * 24 + 2, {0, 24}});
  cases.push_back({radix, 24, 2 * 24 + 6, 2 * 24 + 2, {2, 21}});
  return cases;
}

TEST(CompactTwidCodelets, AgainstLongDoubleDftWithGuards) {
  nxr::test::for_each_build([](const Build& build) {
    const std::vector<int> radices = radices_of(build);
    if (radices.empty()) {
      for (int n : {14, 16, 32}) {
        EXPECT_EQ(member<double>(build, n, true), nullptr) << build.tag << " carries radix " << n;
        EXPECT_EQ(member<float>(build, n, false), nullptr) << build.tag << " carries radix " << n;
      }
      return;
    }
    for (int n : {14, 16, 32}) {
      const bool has = std::find(radices.begin(), radices.end(), n) != radices.end();
      EXPECT_EQ(member<double>(build, n, true) != nullptr, has) << build.tag << " radix " << n;
      EXPECT_EQ(member<float>(build, n, false) != nullptr, has) << build.tag << " radix " << n;
    }
    for (int radix : radices)
      for (const Case& k : cases_of(radix))
        for (bool forward : {true, false})
          for (bool in_place : {false, true}) {
            if (in_place && k.out_stride != 0) continue;
            check_case<double>(build, k, forward, in_place);
            check_case<float>(build, k, forward, in_place);
          }
  });
}

// An empty or reversed range touches nothing (the pointers are not even
// valid).
TEST(CompactTwidCodelets, EmptyRangeTouchesNothing) {
  nxr::test::for_each_build([](const Build& build) {
    for (int radix : radices_of(build))
      for (bool forward : {true, false}) {
        const Codelet<double> f = member<double>(build, radix, forward);
        const Codelet<float> g = member<float>(build, radix, forward);
        for (Range r : {Range{0, 0}, Range{8, 8}, Range{9, 4}}) {
          f(nullptr, nullptr, nullptr, 32, 32, r.first, r.end);
          g(nullptr, nullptr, nullptr, 32, 32, r.first, r.end);
        }
      }
  });
}

// Runs f over columns [first, end) of `in` (a matrix of `columns` columns
// at stride 2 columns), its pointers advanced to column first, into out.
template <class T>
void call_range(Codelet<T> f, const std::vector<T>& in, std::vector<T>& out, const std::vector<T>& table,
                std::int64_t in_stride, std::int64_t out_stride, std::int64_t first, std::int64_t end) {
  f(in.data() + 2 * first, out.data() + 2 * first, table.data(), in_stride, out_stride, first, end);
}

template <class T>
std::vector<T> random_reals(std::size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<T> u(-1, 1);
  std::vector<T> v(count);
  for (T& x : v) x = u(rng);
  return v;
}

// The copies with built-in arguments (the row-batch calls, of every member
// in the 256-bit builds and of the single ones in the 512-bit build, the
// 168-point call of radix 14) give the general loop's bits: one
// call over the whole range against calls over its halves (which the copies
// do not take), and the argument sets next to them. Double 2048 reads work
// rows padded by a cache line, so its set has an input stride of its own.
template <class T>
void fixed_copies(const Build& build) {
  struct Set {
    int radix;
    std::int64_t columns;
    std::int64_t in_stride;
    std::int64_t out_stride;
  };
  const std::vector<int> radices = radices_of(build);
  for (Set s : {Set{16, 16, 32, 32}, Set{32, 32, 64, 64}, Set{32, 16, 32, 32}, Set{16, 8, 16, 16},
                Set{32, 64, 128, 128}, Set{32, 64, 136, 128}, Set{14, 12, 24, 24}}) {
    if (lanes_of<T>(build) > s.columns / 2) continue;
    if (std::find(radices.begin(), radices.end(), s.radix) == radices.end()) continue;
    for (bool forward : {true, false}) {
      const Codelet<T> f = member<T>(build, s.radix, forward);
      ASSERT_NE(f, nullptr);
      const std::vector<T> table = table_for<T>(s.radix * s.columns, s.radix, s.columns, lanes_of<T>(build));
      const std::vector<T> in = random_reals<T>(std::size_t(s.radix * s.in_stride), unsigned(s.columns));
      const std::size_t out_reals = std::size_t(s.radix * s.out_stride);
      std::vector<T> whole(out_reals), halves(out_reals), narrow(out_reals);
      call_range(f, in, whole, table, s.in_stride, s.out_stride, 0, s.columns);
      call_range(f, in, halves, table, s.in_stride, s.out_stride, 0, s.columns / 2);
      call_range(f, in, halves, table, s.in_stride, s.out_stride, s.columns / 2, s.columns);
      // Columns [0, columns - 4) at the same strides: not a fixed set.
      call_range(f, in, narrow, table, s.in_stride, s.out_stride, 0, s.columns - 4);
      for (std::size_t i = 0; i < out_reals; ++i) {
        ASSERT_EQ(std::memcmp(&whole[i], &halves[i], sizeof(T)), 0)
            << build.tag << " N=" << s.radix << letter<T>() << " columns " << s.columns << " strides "
            << s.in_stride << "/" << s.out_stride << " real " << i;
        if (std::int64_t(i) % s.out_stride < 2 * (s.columns - 4))
          ASSERT_EQ(std::memcmp(&whole[i], &narrow[i], sizeof(T)), 0) << build.tag << " real " << i;
        else
          ASSERT_EQ(narrow[i], T(0)) << build.tag << " real " << i;
      }
    }
  }
}

TEST(CompactTwidCodelets, FixedCopiesGiveGeneralBits) {
  nxr::test::for_each_build([](const Build& build) {
    fixed_copies<double>(build);
    fixed_copies<float>(build);
  });
}

// With cosines 1 and sines 0 a member writes what the first-pass codelet of
// its radix, precision and direction writes for a whole vector of columns;
// backward(x) = conj(forward(conj x)) bit for bit with a real table.
template <class T>
void identity_and_conjugate(const Build& build, int radix) {
  const int lanes = lanes_of<T>(build);
  const std::int64_t columns = 4 * lanes, stride = 2 * columns;
  std::vector<T> identity(std::size_t(nxr::compact_twid::table_elements<T>(radix, columns, lanes)), T(0));
  for (std::size_t r = 0; r < identity.size(); r += std::size_t(4 * lanes))
    for (int l = 0; l < 2 * lanes; ++l) identity[r + std::size_t(l)] = T(1);
  const std::vector<T> table = table_for<T>(radix * columns, radix, columns, lanes);
  const std::vector<T> in = random_reals<T>(std::size_t(radix * stride), unsigned(radix));
  std::vector<T> conj_in = in;
  for (std::size_t i = 1; i < conj_in.size(); i += 2) conj_in[i] = -conj_in[i];
  for (bool forward : {true, false}) {
    const std::string what = std::string(build.tag) + " N=" + std::to_string(radix) + letter<T>() +
                             (forward ? " fwd" : " bwd");
    const Codelet<T> f = member<T>(build, radix, forward);
    const FirstPass<T> g = first_pass<T>(build, radix, forward);
    ASSERT_TRUE(f && g) << what;
    std::vector<T> a(in.size()), b(in.size());
    f(in.data(), a.data(), identity.data(), stride, stride, 0, columns);
    for (std::int64_t c = 0; c < columns; c += lanes) g(in.data() + 2 * c, b.data() + 2 * c, stride, stride, lanes);
    for (std::size_t i = 0; i < a.size(); ++i)
      ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0) << what << " identity table, real " << i;
  }
  const Codelet<T> fwd = member<T>(build, radix, true), bwd = member<T>(build, radix, false);
  std::vector<T> a(in.size()), b(in.size());
  fwd(conj_in.data(), a.data(), table.data(), stride, stride, 0, columns);
  bwd(in.data(), b.data(), table.data(), stride, stride, 0, columns);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const T want = i % 2 ? -a[i] : a[i];
    ASSERT_EQ(std::memcmp(&want, &b[i], sizeof(T)), 0) << build.tag << " N=" << radix << letter<T>()
                                                       << " backward is not conj forward conj, real " << i;
  }
}

TEST(CompactTwidCodelets, IdentityTableGivesFirstPassAndBackwardIsConjugate) {
  nxr::test::for_each_build([](const Build& build) {
    for (int radix : radices_of(build)) {
      identity_and_conjugate<double>(build, radix);
      identity_and_conjugate<float>(build, radix);
    }
  });
}

// The 512-bit members, on their own wider table, give the avx2 bits.
template <class T>
void wide_matches_avx2(const Build& wide, const Build& avx2, int radix) {
  const std::int64_t columns = 24, stride = 2 * columns + 4, n = radix * columns;
  const std::vector<T> wide_table = table_for<T>(n, radix, columns, lanes_of<T>(wide));
  const std::vector<T> narrow_table = table_for<T>(n, radix, columns, lanes_of<T>(avx2));
  const std::vector<T> in = random_reals<T>(std::size_t(radix * stride), 99);
  for (bool forward : {true, false})
    for (Range r : {Range{0, 24}, Range{3, 21}}) {
      std::vector<T> a(in.size()), b(in.size());
      call_range(member<T>(wide, radix, forward), in, a, wide_table, stride, stride, r.first, r.end);
      call_range(member<T>(avx2, radix, forward), in, b, narrow_table, stride, stride, r.first, r.end);
      for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0)
            << wide.tag << " N=" << radix << letter<T>() << (forward ? " fwd" : " bwd") << " real " << i;
    }
}

TEST(CompactTwidCodelets, WideBuildMatchesAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (std::string(build.tag) != "avx512") return;
    for (int radix : {16, 32}) {
      wide_matches_avx2<double>(build, *avx2, radix);
      wide_matches_avx2<float>(build, *avx2, radix);
    }
  });
}

// The builder: the worked example (double, n = 128, N = 16, group 1 holds
// columns 2 and 3, its leg-1 record at byte 960), the table sizes, and the
// wider records keeping the bytes per column.
TEST(CompactTwidTable, WorkedExampleAndLayout) {
  const std::vector<double> t = table_for<double>(128, 16, 8, 2);
  EXPECT_EQ(t.size() * sizeof(double), 8u * 480u);
  const double* record = t.data() + 960 / sizeof(double);
  const long double pi = 3.14159265358979323846264338327950288L;
  const long double a = pi / 32, b = 3 * pi / 64;
  const long double want[8] = {std::cos(a), std::cos(a), std::cos(b), std::cos(b),
                               -std::sin(a), std::sin(a), -std::sin(b), std::sin(b)};
  for (int i = 0; i < 8; ++i)
    EXPECT_LE(std::fabs((long double)record[i] - want[i]), 2 * std::numeric_limits<double>::epsilon())
        << "real " << i << " of the record";
  EXPECT_EQ(record[0], record[1]);
  EXPECT_EQ(record[4], -record[5]);
  // The 168-point tables: 4992 and 2496 bytes.
  EXPECT_EQ(nxr::compact_twid::table_elements<double>(14, 12, 2) * 8, 4992);
  EXPECT_EQ(nxr::compact_twid::table_elements<float>(14, 12, 4) * 4, 2496);
  // Per column 32 (N - 1) bytes double, 16 (N - 1) single, at any width.
  for (int radix : {14, 16, 32}) {
    EXPECT_EQ(nxr::compact_twid::table_elements<double>(radix, 64, 4) * 8, 64 * 32 * (radix - 1));
    EXPECT_EQ(nxr::compact_twid::table_elements<float>(radix, 64, 8) * 4, 64 * 16 * (radix - 1));
  }
  // A single table holds the float nearest each double value of the float
  // quotient, and column 0 is (1, 0) for every leg.
  const std::vector<float> s = table_for<float>(168, 14, 12, 4);
  for (int m = 1; m < 14; ++m) {
    const float* r = s.data() + (2 * 13 + (m - 1)) * 16;  // group 2: columns 8..11
    const double q = double(float(9 * m) / 168.0f);
    EXPECT_EQ(r[2], float(std::cos(q * 6.283185307179586))) << "leg " << m;
    EXPECT_EQ(r[11], float(-std::sin(q * -6.283185307179586))) << "leg " << m;
    const float* z = s.data() + (m - 1) * 16;
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[8], 0.0f);
  }
}

}  // namespace
