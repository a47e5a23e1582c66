// The column twiddle codelets of every build that carries them, called by
// their exported names from one process: every radix, direction, count and
// stride path against the long-double DFT of the twiddled legs, lane by
// lane, with the twiddles of a Cooley-Tukey column written here; the
// columns and bytes a call must leave alone (guard zones); counts outside
// 1..L returning count - 1 and touching nothing; the paths, counts and lane
// positions agreeing bit for bit; in place equal to out of place; the
// backward member on x equal to the conjugate of the forward member on
// conj(x) (bit for bit where the backward member mirrors the forward
// network, to rounding where it has a scheme of its own); inputs whose
// outputs are exact; and the 512-bit builds giving the avx2 bits.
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
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"

namespace {

using nxr::test::Build;
using nxr::test::GuardedBuffer;
using nxr::test::LongComplex;
template <class T>
using Codelet = std::int64_t (*)(const T*, T*, const T*, std::int64_t, std::int64_t, std::int64_t);

const int radices[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32};

bool carries(const Build& build) { return build.vector_bits >= 256; }
template <class T>
int lanes_of(const Build& build) { return build.vector_bits / (16 * int(sizeof(T))); }

template <class T>
const char* letter() { return sizeof(T) == 8 ? "d" : "s"; }

template <class T>
Codelet<T> member(const Build& build, int n, bool forward) {
  const std::string name = std::string("coDFTColTwid_Compact_") + (forward ? "Fwd" : "Bwd") + "_v_" +
                           std::to_string(n) + "_" + letter<T>();
  return reinterpret_cast<Codelet<T>>(nxr::test::find_build_symbol("dft", build.tag, name));
}

template <class T>
std::string what(const Build& build, int n, bool forward, std::int64_t count, std::int64_t in_stride,
                 std::int64_t out_stride) {
  return std::string(build.tag) + " N=" + std::to_string(n) + "_" + letter<T>() + (forward ? " fwd" : " bwd") +
         " count=" + std::to_string(count) + " in_stride=" + std::to_string(in_stride) +
         " out_stride=" + std::to_string(out_stride);
}

// The twiddles of column q of a pass that joins n sub-transforms into
// transforms of length n * q_count: leg k's value at 2(k - 1), as the
// backends store them, inside guard zones.
template <class T>
struct Twiddles {
  GuardedBuffer<T> buffer;
  Twiddles(int n, int q, int q_count) : buffer(std::size_t(2 * (n - 1))) {
    const long double l = (long double)n * q_count;
    for (int k = 1; k < n; ++k) {
      const long double angle = 2 * 3.14159265358979323846264338327950288L * q * k / l;
      buffer[std::size_t(2 * (k - 1))] = T(std::cos(angle));
      buffer[std::size_t(2 * (k - 1) + 1)] = T(-std::sin(angle));
    }
  }
  const T* data() const { return buffer.data(); }
  LongComplex at(int k) const {
    if (k == 0) return 1;
    return {buffer[std::size_t(2 * (k - 1))], buffer[std::size_t(2 * (k - 1) + 1)]};
  }
};

// N elements of L columns, element j of column t at j * stride + 2 t reals,
// inside guard zones; the reals between the columns and the rows keep the
// sentinel the buffer starts with.
template <class T>
struct Columns {
  GuardedBuffer<T> buffer;
  int n;
  std::int64_t stride;
  Columns(int n_, std::int64_t stride_, int width)
      : buffer(std::size_t((n_ - 1) * stride_ + 2 * width), {nxr::test::Interior::zero}), n(n_), stride(stride_) {
    std::fill(buffer.begin(), buffer.end(), sentinel);
  }
  static constexpr T sentinel = -7777.25;
  T* data() { return buffer.data(); }
  std::complex<T> get(int j, int t) const {
    return {buffer[std::size_t(j * stride + 2 * t)], buffer[std::size_t(j * stride + 2 * t + 1)]};
  }
  void set(int j, int t, std::complex<T> v) {
    buffer[std::size_t(j * stride + 2 * t)] = v.real();
    buffer[std::size_t(j * stride + 2 * t + 1)] = v.imag();
  }
};

template <class T>
bool same_bits(std::complex<T> a, std::complex<T> b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T>
long double bound(int n) { return 16.0L * std::numeric_limits<T>::epsilon() * std::log2((long double)n); }

// The relative error of y against the DFT of the legs times the twiddles
// (their conjugates backward), all in long double.
template <class T>
long double error_of(const std::vector<std::complex<T>>& x, const Twiddles<T>& tw,
                     const std::vector<std::complex<T>>& y, bool forward) {
  std::vector<LongComplex> legs;
  for (std::size_t k = 0; k < x.size(); ++k) {
    const LongComplex t = tw.at(int(k));
    legs.push_back(LongComplex(x[k].real(), x[k].imag()) * (forward ? t : std::conj(t)));
  }
  const std::vector<LongComplex> want = nxr::test::naive_dft(legs, forward ? -1 : 1);
  long double num = 0, den = 0;
  for (std::size_t k = 0; k < want.size(); ++k) {
    num += std::norm(LongComplex(y[k].real(), y[k].imag()) - want[k]);
    den += std::norm(want[k]);
  }
  return std::sqrt(num / den);
}

template <class T>
void every_path(const Build& build, int n) {
  const int lanes = lanes_of<T>(build);
  std::mt19937 rng(2000 + n);
  std::uniform_real_distribution<T> u(-1, 1);
  const Twiddles<T> tw(n, 5, 7);
  for (bool forward : {true, false}) {
    const Codelet<T> f = member<T>(build, n, forward);
    ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
    const std::int64_t in_stride = 2 * lanes + 6;
    Columns<T> in(n, in_stride, lanes + 1);
    for (int j = 0; j < n; ++j)
      for (int t = 0; t < lanes + 1; ++t) in.set(j, t, {u(rng), u(rng)});
    // The reference: the full count.
    Columns<T> ref(n, 2 * lanes + 4, lanes + 1);
    ASSERT_EQ(f(in.data(), ref.data(), tw.data(), in_stride, ref.stride, lanes), 0);
    for (int t = 0; t < lanes; ++t) {
      std::vector<std::complex<T>> x, y;
      for (int j = 0; j < n; ++j) {
        x.push_back(in.get(j, t));
        y.push_back(ref.get(j, t));
      }
      EXPECT_LE(error_of(x, tw, y, forward), bound<T>(n))
          << what<T>(build, n, forward, lanes, in_stride, ref.stride) << " lane " << t;
    }
    for (std::int64_t out_stride : {std::int64_t(2 * lanes), std::int64_t(2 * lanes + 2)}) {
      std::vector<std::int64_t> counts = {-1, 0, lanes + 1, std::numeric_limits<std::int64_t>::min()};
      for (int c = 1; c <= lanes; ++c) counts.push_back(c);
      for (std::int64_t count : counts) {
        const std::string w = what<T>(build, n, forward, count, in_stride, out_stride);
        Columns<T> out(n, out_stride, lanes);
        const bool valid = count >= 1 && count <= lanes;
        const std::int64_t result = f(in.data(), out.data(), tw.data(), in_stride, out_stride, count);
        if (!valid) {
          EXPECT_EQ(result, std::int64_t(std::uint64_t(count) - 1)) << w;
        }
        ASSERT_TRUE(out.buffer.guards_intact()) << w;
        for (int j = 0; j < n; ++j)
          for (std::int64_t r = 0; r < out_stride && j * out_stride + r < std::int64_t(out.buffer.size()); ++r) {
            const double v = out.buffer[std::size_t(j * out_stride + r)];
            if (valid && r < 2 * count) {
              ASSERT_TRUE(same_bits(out.get(j, int(r / 2)), ref.get(j, int(r / 2))))
                  << w << ": element " << j << " column " << r / 2;
            } else {
              ASSERT_EQ(v, Columns<T>::sentinel) << w << ": wrote real " << r << " of element " << j;
            }
          }
      }
    }
    // In place: out = in with equal strides gives the out-of-place bits.
    Columns<T> same(n, in_stride, lanes + 1);
    std::copy(in.buffer.begin(), in.buffer.end(), same.buffer.begin());
    ASSERT_EQ(f(same.data(), same.data(), tw.data(), in_stride, in_stride, lanes), 0);
    for (int j = 0; j < n; ++j)
      for (int t = 0; t < lanes; ++t)
        ASSERT_TRUE(same_bits(same.get(j, t), ref.get(j, t)))
            << what<T>(build, n, forward, lanes, in_stride, in_stride) << " in place, element " << j;
  }
}

TEST(ColTwidCodelets, EveryRadixCountAndPath) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) {
      EXPECT_EQ(member<double>(build, 8, true), nullptr) << build.tag << " carries a column twiddle codelet";
      EXPECT_EQ(member<float>(build, 8, true), nullptr) << build.tag << " carries a column twiddle codelet";
      return;
    }
    for (int n : radices) {
      every_path<double>(build, n);
      every_path<float>(build, n);
    }
  });
}

// The radix-16 members' copy for its stride pair (in reals: 256 and 65792
// double, 512 and 66048 single) gives the general path's bits and refuses a
// bad count the same way; a pair that matches in one stride only takes the
// general path.
template <class T>
void fixed_stride_pair(const Build& build) {
  const int lanes = lanes_of<T>(build);
  const std::int64_t in_stride = sizeof(T) == 8 ? 256 : 512, out_stride = sizeof(T) == 8 ? 65792 : 66048;
  const Twiddles<T> tw(16, 3, 16);
  std::mt19937 rng(16);
  std::uniform_real_distribution<T> u(-1, 1);
  Columns<T> in(16, in_stride, lanes);
  for (int j = 0; j < 16; ++j)
    for (int t = 0; t < lanes; ++t) in.set(j, t, {u(rng), u(rng)});
  for (bool forward : {true, false}) {
    const Codelet<T> f = member<T>(build, 16, forward);
    ASSERT_NE(f, nullptr);
    for (std::int64_t count = 1; count <= lanes; ++count) {
      const std::string w = what<T>(build, 16, forward, count, in_stride, out_stride);
      Columns<T> fixed(16, out_stride, lanes), general(16, 2 * lanes, lanes), half(16, out_stride - 2, lanes);
      ASSERT_EQ(f(in.data(), fixed.data(), tw.data(), in_stride, out_stride, count), 0) << w;
      f(in.data(), general.data(), tw.data(), in_stride, general.stride, count);
      f(in.data(), half.data(), tw.data(), in_stride, half.stride, count);
      for (int j = 0; j < 16; ++j)
        for (int t = 0; t < lanes; ++t) {
          if (t < count) {
            ASSERT_TRUE(same_bits(fixed.get(j, t), general.get(j, t))) << w << " element " << j;
            ASSERT_TRUE(same_bits(half.get(j, t), general.get(j, t))) << w << " element " << j;
          } else {
            ASSERT_EQ(fixed.get(j, t), std::complex<T>(Columns<T>::sentinel, Columns<T>::sentinel)) << w;
          }
        }
      ASSERT_TRUE(fixed.buffer.guards_intact()) << w;
    }
    Columns<T> fixed(16, out_stride, lanes);
    EXPECT_EQ(f(in.data(), fixed.data(), tw.data(), in_stride, out_stride, lanes + 1), lanes);
    EXPECT_EQ(f(in.data(), fixed.data(), tw.data(), in_stride, out_stride, 0), -1);
    for (T v : fixed.buffer) ASSERT_EQ(v, Columns<T>::sentinel) << build.tag << " refused count wrote";
  }
}

TEST(ColTwidCodelets, FixedStridePairOfRadix16) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    fixed_stride_pair<double>(build);
    fixed_stride_pair<float>(build);
  });
}

// The radices whose backward member runs a scheme of its own (other pairs,
// another association or rounding than the forward network with the other
// sign of i): there backward(x) equals conj(forward(conj x)) to rounding
// only.
bool own_backward_scheme(int n) { return n == 5 || (n >= 10 && n <= 14); }

// Different transforms in the lanes, each also computed alone at count 1:
// the same bits in every lane; and backward(x) = conj(forward(conj x)),
// bit for bit where the backward member mirrors the forward network.
template <class T>
void lanes_and_conjugate(const Build& build) {
  const int lanes = lanes_of<T>(build);
  for (int n : radices) {
    const Codelet<T> fwd = member<T>(build, n, true), bwd = member<T>(build, n, false);
    ASSERT_TRUE(fwd && bwd) << build.tag << " N=" << n;
    const Twiddles<T> tw(n, 2, 9);
    std::mt19937 rng(77 + n);
    std::uniform_real_distribution<T> u(-1, 1);
    Columns<T> in(n, 2 * lanes, lanes), conj_in(n, 2 * lanes, lanes);
    for (int j = 0; j < n; ++j)
      for (int t = 0; t < lanes; ++t) {
        const std::complex<T> v(u(rng), u(rng));
        in.set(j, t, v);
        conj_in.set(j, t, std::conj(v));
      }
    Columns<T> f(n, 2 * lanes, lanes), b(n, 2 * lanes, lanes);
    fwd(conj_in.data(), f.data(), tw.data(), in.stride, f.stride, lanes);
    bwd(in.data(), b.data(), tw.data(), in.stride, b.stride, lanes);
    for (int t = 0; t < lanes; ++t) {
      Columns<T> alone(n, 2, 1);
      bwd(in.data() + 2 * t, alone.data(), tw.data(), in.stride, 2, 1);
      long double num = 0, den = 0;
      for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(same_bits(alone.get(k, 0), b.get(k, t))) << build.tag << " N=" << n << " lane " << t;
        const std::complex<T> mirrored = std::conj(f.get(k, t));
        if (!own_backward_scheme(n)) {
          ASSERT_TRUE(same_bits(b.get(k, t), mirrored))
              << build.tag << " N=" << n << letter<T>() << " backward output " << k;
        }
        num += std::norm(std::complex<long double>(b.get(k, t)) - std::complex<long double>(mirrored));
        den += std::norm(std::complex<long double>(mirrored));
      }
      EXPECT_LE(std::sqrt(num / den), bound<T>(n)) << build.tag << " N=" << n << letter<T>() << " lane " << t;
    }
  }
}

TEST(ColTwidCodelets, LanesAgreeAndBackwardIsConjugateOfForward) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    lanes_and_conjugate<double>(build);
    lanes_and_conjugate<float>(build);
  });
}

// Inputs whose transform has exact values, both directions: leg 0 alone
// gives leg 0 at every output (the chains and products see only zeros),
// whatever the twiddles; with unit twiddles, legs repeating with period
// N/2 give exact zeros at the odd outputs of 6, 10 and 14 (every
// difference of the first stage vanishes), and legs equal on every triple
// {3r, 3r + 4, 3r + 8} of 12 give exact zeros at every output outside the
// multiples of 3.
template <class T>
void exact_outputs(const Build& build) {
  const int lanes = lanes_of<T>(build);
  std::mt19937 rng(31);
  std::uniform_real_distribution<T> u(-1, 1);
  for (int n : radices)
    for (bool forward : {true, false}) {
      const Codelet<T> f = member<T>(build, n, forward);
      ASSERT_NE(f, nullptr) << build.tag << " N=" << n;
      const Twiddles<T> tw(n, 3, 7);
      Columns<T> in(n, 2 * lanes, lanes), out(n, 2 * lanes, lanes);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < lanes; ++t) in.set(j, t, j == 0 ? std::complex<T>(u(rng), u(rng)) : T(0));
      f(in.data(), out.data(), tw.data(), in.stride, out.stride, lanes);
      for (int k = 0; k < n; ++k)
        for (int t = 0; t < lanes; ++t)
          ASSERT_EQ(out.get(k, t), in.get(0, t)) << what<T>(build, n, forward, lanes, 0, 0) << " output " << k;
    }
  // Unit twiddles: (1, 0) for every leg.
  struct Case {
    int n;
    int period;    // legs repeat with this period ...
    bool triples;  // ... or are equal on the triples of 12
  };
  for (const Case c : {Case{6, 3, false}, Case{10, 5, false}, Case{14, 7, false}, Case{12, 0, true}}) {
    std::vector<T> unit(std::size_t(2 * (c.n - 1)), T(0));
    for (int k = 0; k + 1 < c.n; ++k) unit[std::size_t(2 * k)] = 1;
    Columns<T> in(c.n, 2 * lanes, lanes);
    for (int t = 0; t < lanes; ++t) {
      std::vector<std::complex<T>> values(std::size_t(c.n));
      for (auto& v : values) v = {u(rng), u(rng)};
      // Leg j takes its class's value: its residue modulo the period, or
      // its triple's, the triple {3r, 3r + 4, 3r + 8} (mod 12) being the
      // legs of one residue modulo 4.
      for (int j = 0; j < c.n; ++j) in.set(j, t, values[std::size_t(c.triples ? j % 4 : j % c.period)]);
    }
    for (bool forward : {true, false}) {
      const Codelet<T> f = member<T>(build, c.n, forward);
      Columns<T> out(c.n, 2 * lanes, lanes);
      f(in.data(), out.data(), unit.data(), in.stride, out.stride, lanes);
      for (int k = 0; k < c.n; ++k) {
        const bool zero = c.triples ? k % 3 != 0 : k % 2 == 1;
        if (!zero) continue;
        for (int t = 0; t < lanes; ++t)
          ASSERT_EQ(out.get(k, t), std::complex<T>(0)) << what<T>(build, c.n, forward, lanes, 0, 0) << " output " << k;
      }
    }
  }
}

TEST(ColTwidCodelets, ExactOutputs) {
  nxr::test::for_each_build([](const Build& build) {
    if (!carries(build)) return;
    exact_outputs<double>(build);
    exact_outputs<float>(build);
  });
}

// The 512-bit builds run the arithmetic of the avx2 build: the same bits
// per transform, full and partial counts alike.
template <class T>
void wide_matches_avx2(const Build& build, const Build& avx2) {
  const int wide_lanes = lanes_of<T>(build), narrow_lanes = lanes_of<T>(avx2);
  const std::int64_t stride = 2 * wide_lanes;
  for (int n : radices)
    for (bool forward : {true, false}) {
      const Codelet<T> wide = member<T>(build, n, forward), narrow = member<T>(avx2, n, forward);
      ASSERT_NE(wide, nullptr) << build.tag << " N=" << n;
      ASSERT_NE(narrow, nullptr) << "avx2 N=" << n;
      const Twiddles<T> tw(n, 4, 11);
      std::mt19937 rng(500 + n);
      std::uniform_real_distribution<T> u(-1, 1);
      Columns<T> in(n, stride, wide_lanes);
      for (int j = 0; j < n; ++j)
        for (int t = 0; t < wide_lanes; ++t) in.set(j, t, {u(rng), u(rng)});
      for (int count = 1; count <= wide_lanes; ++count) {
        Columns<T> a(n, stride, wide_lanes), b(n, stride, wide_lanes);
        wide(in.data(), a.data(), tw.data(), stride, stride, count);
        narrow(in.data(), b.data(), tw.data(), stride, stride, std::min(count, narrow_lanes));
        if (count > narrow_lanes)
          narrow(in.data() + 2 * narrow_lanes, b.data() + 2 * narrow_lanes, tw.data(), stride, stride,
                 count - narrow_lanes);
        for (int j = 0; j < n; ++j)
          for (int t = 0; t < count; ++t)
            ASSERT_TRUE(same_bits(a.get(j, t), b.get(j, t)))
                << build.tag << " N=" << n << letter<T>() << " count " << count << " element " << j << " column " << t;
      }
    }
}

TEST(ColTwidCodelets, WideBuildsMatchAvx2) {
  const auto avx2 = nxr::test::find_build("avx2");
  ASSERT_TRUE(avx2.has_value());
  if (!nxr::test::can_run(*avx2)) GTEST_SKIP() << nxr::test::cannot_run_reason(*avx2);
  nxr::test::for_each_build([&](const Build& build) {
    if (build.vector_bits != 512) return;
    wide_matches_avx2<double>(build, *avx2);
    wide_matches_avx2<float>(build, *avx2);
  });
}

}  // namespace
