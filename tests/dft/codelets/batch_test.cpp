// The small-size batch codelets of every build, called through each
// build's exported tables from one process: every member and lane count
// against the long-double oracle lane by lane, the rows and lanes a call
// must leave alone (guard zones), in place against out of place, impulses
// that must reproduce the listed constants bit for bit, and the slots of
// the four tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::LongComplex;

template <class T>
using Cdft = void (*)(const T*, std::int64_t, T*, std::int64_t, std::int64_t);
template <class T>
using CdftVl = void (*)(const T*, std::int64_t, T*, std::int64_t);
template <class T>
using Crdft = void (*)(const T*, const T*, std::int64_t, T*, T*, std::int64_t, std::int64_t, int);
template <class T>
using CrdftInv = void (*)(const T*, const T*, std::int64_t, T*, T*, std::int64_t, std::int64_t);

const int lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 32};

template <class T>
std::string suffix() {
  return sizeof(T) == 8 ? "64f" : "32f";
}

bool carries(const Build& build) { return build.tag != "def"; }
bool carries_split(const Build& build) { return carries(build) && build.vector_bits >= 256; }

template <class T>
const void* const* table(const Build& build, const std::string& name) {
  return static_cast<const void* const*>(
      nxr::test::find_build_symbol("dft", build.tag, name + "_" + suffix<T>()));
}

// Sequences in one vector: interleaved (complex elements) and split (reals
// of each array, that is twice the count units).
template <class T>
int interleaved_lanes(const Build& build) {
  return build.vector_bits / (16 * int(sizeof(T)));
}
template <class T>
int split_lanes(const Build& build) {
  return build.vector_bits / (8 * int(sizeof(T)));
}

template <class T>
long double bound(int n) {
  return 4.0L * std::numeric_limits<T>::epsilon() * std::max(1.0L, std::log2((long double)n));
}

// Relative L2 error of one sequence against the long-double naive DFT.
template <class T>
long double error_of(const std::vector<std::complex<T>>& input, const std::vector<std::complex<T>>& got,
                     int sign) {
  const std::vector<LongComplex> want = nxr::test::naive_dft(input, sign);
  long double num = 0, den = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    const LongComplex g(got[k].real(), got[k].imag());
    num += std::norm(g - want[k]);
    den += std::norm(want[k]);
  }
  return std::sqrt(num / (den > 0 ? den : 1));
}

template <class T>
T sentinel() {
  return T(-7777.25);
}

std::string name_of(const Build& build, const char* form, int n, const char* direction, long count) {
  return std::string(form) + " n=" + std::to_string(n) + " " + direction + " count=" +
         std::to_string(count) + " build=" + std::string(build.tag);
}

// Rows of interleaved complex data: N rows of `stride` complex elements.
template <class T>
struct Rows {
  std::vector<std::complex<T>> data;
  int n, stride;
  Rows(int n_, int stride_) : data(std::size_t(n_) * stride_, {sentinel<T>(), sentinel<T>()}), n(n_), stride(stride_) {}
  std::complex<T>& at(int k, int j) { return data[std::size_t(k) * stride + j]; }
  T* raw() { return reinterpret_cast<T*>(data.data()); }
};

template <class T>
Rows<T> random_rows(int n, int stride, int lanes, std::mt19937& rng) {
  std::uniform_real_distribution<T> u(-1, 1);
  Rows<T> rows(n, stride);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < lanes; ++j) rows.at(k, j) = {u(rng), u(rng)};
  return rows;
}

// Checks one interleaved call: the first `sequences` lanes against the
// oracle, every other element of the output untouched.
template <class T>
void check_interleaved(Rows<T>& in, Rows<T>& out, int sequences, int sign, const std::string& what) {
  for (int j = 0; j < sequences; ++j) {
    std::vector<std::complex<T>> x, y;
    for (int k = 0; k < in.n; ++k) {
      x.push_back(in.at(k, j));
      y.push_back(out.at(k, j));
    }
    const long double e = error_of(x, y, sign);
    EXPECT_LE(e, bound<T>(in.n)) << what << " lane " << j;
  }
  for (int k = 0; k < out.n; ++k)
    for (int j = sequences; j < out.stride; ++j)
      ASSERT_EQ(out.at(k, j), std::complex<T>(sentinel<T>(), sentinel<T>()))
          << what << ": wrote row " << k << " element " << j;
}

template <class T>
void lane_count_members(const Build& build) {
  const auto cdft = table<T>(build, "batch_cdft");
  const auto vl = table<T>(build, "batch_cdft_vl");
  ASSERT_NE(cdft, nullptr) << build.tag;
  ASSERT_NE(vl, nullptr) << build.tag;
  const int full = interleaved_lanes<T>(build);
  // The 128-bit double members hold one sequence and read no count.
  const bool reads_count = full > 1;
  std::mt19937 rng(31);
  for (int n : lengths) {
    for (int half = 0; half < 2; ++half) {
      const int sign = half ? 1 : -1;
      const char* direction = half ? "inv" : "fwd";
      auto member = reinterpret_cast<Cdft<T>>(cdft[32 * half + n - 1]);
      auto whole = reinterpret_cast<CdftVl<T>>(vl[32 * half + n - 1]);
      ASSERT_NE(member, nullptr);
      ASSERT_NE(whole, nullptr);
      for (int count = reads_count ? -1 : 1; count <= full + 1; ++count) {
        const std::string what = name_of(build, "c", n, direction, count);
        const int sequences = std::clamp(count, 0, full);
        Rows<T> in = random_rows<T>(n, full + 3, full + 3, rng);
        const Rows<T> kept = in;
        Rows<T> out(n, full + 2);
        member(in.raw(), in.stride, out.raw(), out.stride, count);
        ASSERT_EQ(in.data, kept.data) << what << ": out of place call wrote its input";
        check_interleaved(in, out, sequences, sign, what);
        // In place, rows as far apart as the input's: the same bits.
        Rows<T> same = in;
        member(same.raw(), same.stride, same.raw(), same.stride, count);
        for (int k = 0; k < n; ++k)
          for (int j = 0; j < same.stride; ++j)
            ASSERT_EQ(same.at(k, j), j < sequences ? out.at(k, j) : in.at(k, j))
                << what << " in place, row " << k << " element " << j;
      }
      // The whole-vector member: every lane of one vector, in place alike.
      const std::string what = name_of(build, "vl", n, direction, full);
      Rows<T> in = random_rows<T>(n, full + 1, full + 1, rng);
      Rows<T> out(n, full + 1);
      whole(in.raw(), in.stride, out.raw(), out.stride);
      check_interleaved(in, out, full, sign, what);
      Rows<T> same = in;
      whole(same.raw(), same.stride, same.raw(), same.stride);
      for (int k = 0; k < n; ++k)
        for (int j = 0; j < full; ++j) ASSERT_EQ(same.at(k, j), out.at(k, j)) << what << " in place";
    }
  }
}

TEST(BatchCodelets, InterleavedMembersEveryCount) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    lane_count_members<double>(build);
    lane_count_members<float>(build);
  });
}

// Split arrays: row k of each array at 2 k stride reals.
template <class T>
struct SplitRows {
  std::vector<T> re, im;
  int n, stride;  // stride in units of two reals
  SplitRows(int n_, int stride_)
      : re(std::size_t(n_) * 2 * stride_, sentinel<T>()), im(re), n(n_), stride(stride_) {}
  T& r(int k, int j) { return re[std::size_t(k) * 2 * stride + j]; }
  T& i(int k, int j) { return im[std::size_t(k) * 2 * stride + j]; }
};

template <class T>
void split_members(const Build& build) {
  const auto fwd = table<T>(build, "batch_crdft");
  const auto inv = table<T>(build, "batch_crdft_inv");
  ASSERT_NE(fwd, nullptr) << build.tag;
  ASSERT_NE(inv, nullptr) << build.tag;
  const int units = split_lanes<T>(build) / 2;
  std::mt19937 rng(17);
  std::uniform_real_distribution<T> u(-1, 1);
  for (int n : lengths) {
    for (int half = 0; half < 2; ++half) {
      const int sign = half ? 1 : -1;
      const char* direction = half ? "inv" : "fwd";
      const void* slot = (half ? inv : fwd)[n - 1];
      ASSERT_NE(slot, nullptr);
      for (int count = -1; count <= units + 1; ++count) {
        for (int split_out = (half ? 1 : 0); split_out < 2; ++split_out) {
          const std::string what = name_of(build, split_out ? "cr" : "cr->interleaved", n, direction, count);
          const int sequences = 2 * std::clamp(count, 0, units);
          SplitRows<T> in(n, units + 2);
          for (int k = 0; k < n; ++k)
            for (int j = 0; j < 2 * (units + 2); ++j) {
              in.r(k, j) = u(rng);
              in.i(k, j) = u(rng);
            }
          const SplitRows<T> kept = in;
          // The interleaved output needs rows of 2 units per sequence pair.
          SplitRows<T> out(n, split_out ? units + 1 : 2 * units + 1);
          auto call = [&](SplitRows<T>& src, SplitRows<T>& dst) {
            if (half)
              reinterpret_cast<CrdftInv<T>>(slot)(src.re.data(), src.im.data(), src.stride, dst.re.data(),
                                                  dst.im.data(), dst.stride, count);
            else
              reinterpret_cast<Crdft<T>>(slot)(src.re.data(), src.im.data(), src.stride, dst.re.data(),
                                               dst.im.data(), dst.stride, count, split_out);
          };
          call(in, out);
          ASSERT_TRUE(in.re == kept.re && in.im == kept.im) << what << ": wrote its input";
          std::vector<std::vector<std::complex<T>>> got(sequences);
          for (int j = 0; j < sequences; ++j) {
            std::vector<std::complex<T>> x;
            for (int k = 0; k < n; ++k) {
              x.push_back({in.r(k, j), in.i(k, j)});
              got[j].push_back(split_out ? std::complex<T>(out.r(k, j), out.i(k, j))
                                         : std::complex<T>(out.r(k, 2 * j), out.r(k, 2 * j + 1)));
            }
            EXPECT_LE(error_of(x, got[j], sign), bound<T>(n)) << what << " lane " << j;
          }
          const int written = split_out ? sequences : 2 * sequences;
          for (int k = 0; k < n; ++k)
            for (int j = 0; j < 2 * out.stride; ++j) {
              if (j >= written) {
                ASSERT_EQ(out.r(k, j), sentinel<T>()) << what << ": wrote re row " << k << " at " << j;
              }
              if (j >= (split_out ? written : 0)) {
                ASSERT_EQ(out.i(k, j), sentinel<T>()) << what << ": wrote im row " << k << " at " << j;
              }
            }
          if (!split_out) continue;
          SplitRows<T> same = in;
          call(same, same);
          for (int k = 0; k < n; ++k)
            for (int j = 0; j < 2 * same.stride; ++j) {
              const bool inside = j < sequences;
              ASSERT_EQ(same.r(k, j), inside ? out.r(k, j) : in.r(k, j)) << what << " in place";
              ASSERT_EQ(same.i(k, j), inside ? out.i(k, j) : in.i(k, j)) << what << " in place";
            }
        }
      }
    }
  }
}

TEST(BatchCodelets, SplitMembersEveryCountAndLayout) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries_split(build)) {
      if (carries(build)) {
        EXPECT_EQ(table<double>(build, "batch_crdft"), nullptr) << build.tag;
      }
      return;
    }
    split_members<double>(build);
    split_members<float>(build);
  });
}

// The listed cosines and sines, as the codelets must store them (several
// are a few units from the nearest double).
struct Listed {
  int n;
  std::vector<double> cosines, sines;  // index r = 1 .. (n - 1) / 2
};
const Listed primes[] = {
    {3, {-0.5}, {0.8660254037844386}},
    {5, {0.30901699437494745, -0.8090169943749473}, {0.9510565162951535, 0.5877852522924732}},
    {7, {0.6234898018587336, -0.22252093395631434, -0.900968867902419},
     {0.7818314824680298, 0.9749279121818236, 0.43388373911755823}},
    {11, {0.8412535328311812, 0.41541501300188644, -0.142314838273285, -0.654860733945285, -0.9594929736144974},
     {0.5406408174555976, 0.9096319953545183, 0.9898214418809328, 0.7557495743542583, 0.28173255684142967}},
    {13, {0.8854560256532099, 0.5680647467311559, 0.120536680255323, -0.35460488704253545, -0.7485107481711012,
          -0.970941817426052},
     {0.4647231720437685, 0.8229838658936564, 0.992708874098054, 0.9350162426854148, 0.6631226582407952,
      0.23931566428755768}},
};

// Outputs of every form for one input sequence given as rows: the
// lane-count member at count 1 and the whole-vector member in lane 0, the
// split member in lane 0 with split output.
template <class T>
std::vector<std::vector<std::complex<T>>> every_form(const Build& build, int n, int half,
                                                      const std::vector<std::complex<T>>& x) {
  std::vector<std::vector<std::complex<T>>> results;
  const int full = interleaved_lanes<T>(build);
  Rows<T> in(n, full), out(n, full);
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < full; ++j) in.at(k, j) = x[k];
  reinterpret_cast<Cdft<T>>(table<T>(build, "batch_cdft")[32 * half + n - 1])(in.raw(), full, out.raw(), full, 1);
  results.emplace_back();
  for (int k = 0; k < n; ++k) results.back().push_back(out.at(k, 0));
  reinterpret_cast<CdftVl<T>>(table<T>(build, "batch_cdft_vl")[32 * half + n - 1])(in.raw(), full, out.raw(), full);
  results.emplace_back();
  for (int k = 0; k < n; ++k) results.back().push_back(out.at(k, full - 1));
  if (carries_split(build)) {
    const int units = split_lanes<T>(build) / 2;
    SplitRows<T> src(n, units), dst(n, units);
    for (int k = 0; k < n; ++k)
      for (int j = 0; j < 2 * units; ++j) {
        src.r(k, j) = x[k].real();
        src.i(k, j) = x[k].imag();
      }
    const void* slot = table<T>(build, half ? "batch_crdft_inv" : "batch_crdft")[n - 1];
    if (half)
      reinterpret_cast<CrdftInv<T>>(slot)(src.re.data(), src.im.data(), units, dst.re.data(), dst.im.data(), units, units);
    else
      reinterpret_cast<Crdft<T>>(slot)(src.re.data(), src.im.data(), units, dst.re.data(), dst.im.data(), units, units, 1);
    results.emplace_back();
    for (int k = 0; k < n; ++k) results.back().push_back({dst.r(k, 2 * units - 1), dst.i(k, 2 * units - 1)});
  }
  return results;
}

template <class T>
void exact_values(const Build& build) {
  for (int n : lengths)
    for (int half = 0; half < 2; ++half) {
      // An impulse at element 0 gives its value at every output, exactly.
      std::vector<std::complex<T>> x(n, {T(0), T(0)});
      x[0] = {T(0.375), T(-1.625)};
      for (const auto& y : every_form<T>(build, n, half, x))
        for (int k = 0; k < n; ++k) ASSERT_EQ(y[k], x[0]) << build.tag << " n=" << n << " k=" << k;
    }
  // A unit impulse at element 1 of an odd prime length gives the listed
  // constants bit for bit: X_m = c_m -+ i s_m, X_(n-m) the conjugate.
  for (const Listed& p : primes)
    for (int half = 0; half < 2; ++half) {
      std::vector<std::complex<T>> x(p.n, {T(0), T(0)});
      x[1] = {T(1), T(0)};
      const T sign = half ? T(1) : T(-1);
      for (const auto& y : every_form<T>(build, p.n, half, x))
        for (int m = 1; m <= (p.n - 1) / 2; ++m) {
          const T c = T(p.cosines[m - 1]), s = T(p.sines[m - 1]);
          EXPECT_EQ(y[m], std::complex<T>(c, sign * s)) << build.tag << " n=" << p.n << " m=" << m;
          EXPECT_EQ(y[p.n - m], std::complex<T>(c, -sign * s)) << build.tag << " n=" << p.n << " m=" << m;
        }
    }
  // Lengths 9, 10 and 32 (interleaved forms): the listed values of X1 and of
  // the products by odd multiples of pi/16.
  struct Case {
    int n, k;
    double re, im;
  };
  const Case cases[] = {{9, 1, 0.766044443118978, -0.6427876096865394},
                        {10, 1, 0.8090169943749473, -0.5877852522924732},
                        {32, 1, 0.9807852804032304, -0.19509032201612825},
                        {32, 9, -0.19509032201612825, -0.9807852804032304},
                        {32, 7, 0.19509032201612836, -0.9807852804032304},
                        {32, 6, 0.3826834323650898, -0.9238795325112867}};
  for (const Case& c : cases) {
    // The values of X(6) and X(7) of length 32 are the double ones; X(7)
    // in single precision follows.
    if (sizeof(T) == 4 && c.n == 32 && (c.k == 7 || c.k == 6)) continue;
    std::vector<std::complex<T>> x(c.n, {T(0), T(0)});
    x[1] = {T(1), T(0)};
    for (int half = 0; half < 2; ++half) {
      const auto forms = every_form<T>(build, c.n, half, x);
      for (int form = 0; form < 2; ++form)
        EXPECT_EQ(forms[form][c.k], std::complex<T>(T(c.re), half ? T(-c.im) : T(c.im)))
            << build.tag << " n=" << c.n << " k=" << c.k << " form " << form;
    }
  }
  // The split members round the products by odd multiples of pi/4 their
  // own way in the builds that fuse: X(7) and X(6) of length 32 differ
  // from the interleaved ones.
  if (sizeof(T) == 8 && carries_split(build) && build.fused_multiply_add) {
    std::vector<std::complex<T>> x(32, {T(0), T(0)});
    x[1] = {T(1), T(0)};
    const auto forms = every_form<T>(build, 32, 0, x);
    EXPECT_EQ(forms[2][7], std::complex<T>(T(0.19509032201612833), T(-0.9807852804032304))) << build.tag;
    EXPECT_EQ(forms[2][6], std::complex<T>(T(0.3826834323650898), T(-0.9238795325112868))) << build.tag;
  }
  if (sizeof(T) == 4) {
    std::vector<std::complex<T>> x(32, {T(0), T(0)});
    x[1] = {T(1), T(0)};
    for (const auto& y : every_form<T>(build, 32, 0, x))
      EXPECT_EQ(y[7], std::complex<T>(T(0.1950903f), T(-0.98078525f))) << build.tag;
  }
}

TEST(BatchCodelets, ExactValues) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    exact_values<double>(build);
    exact_values<float>(build);
  });
}

template <class T>
void slots(const Build& build) {
  for (const char* name : {"batch_cdft", "batch_cdft_vl"}) {
    const auto t = table<T>(build, name);
    ASSERT_NE(t, nullptr) << build.tag << " " << name;
    for (int half = 0; half < 2; ++half)
      for (int slot = 0; slot < 32; ++slot)
        EXPECT_EQ(t[32 * half + slot] == nullptr, slot >= 16 && slot < 31)
            << build.tag << " " << name << " slot " << 32 * half + slot;
  }
  // cFFT_1 and cFFT_2 stand in both halves; f02 and i02 are distinct
  // members with the same arithmetic.
  const auto cdft = table<T>(build, "batch_cdft");
  EXPECT_EQ(cdft[0], cdft[32]);
  EXPECT_EQ(cdft[1], cdft[33]);
  const auto vl = table<T>(build, "batch_cdft_vl");
  EXPECT_NE(vl[1], vl[33]);
  std::vector<std::complex<T>> x = {{T(0.25), T(-3.5)}, {T(1.125), T(0.5)}};
  const auto forward = every_form<T>(build, 2, 0, x), inverse = every_form<T>(build, 2, 1, x);
  EXPECT_EQ(forward, inverse) << build.tag;
  if (!carries_split(build)) return;
  for (const char* name : {"batch_crdft", "batch_crdft_inv"}) {
    const auto t = table<T>(build, name);
    ASSERT_NE(t, nullptr) << build.tag << " " << name;
    for (int slot = 0; slot < 32; ++slot)
      EXPECT_EQ(t[slot] == nullptr, slot >= 16 && slot < 31) << build.tag << " " << name << " slot " << slot;
  }
}

TEST(BatchCodelets, TableSlots) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) {
      EXPECT_EQ(table<double>(build, "batch_cdft"), nullptr) << build.tag;
      return;
    }
    slots<double>(build);
    slots<float>(build);
  });
}

}  // namespace
