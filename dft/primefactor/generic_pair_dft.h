// The odd-radix DFT by pair symmetry, shared by the generic first-stage and
// twiddled-stage kernels of both storage forms. Inputs j and p-j are folded
// once into s_j = a_j + a_(p-j) and d_j = a_j - a_(p-j) (kept in the
// caller's scratch); outputs k and p-k then come from the same two dot
// products, A = a_0 + sum Re(rho_(jk)) s_j and B = sum Im(rho_(jk)) d_j, as
// y_k = A + iB, y_(p-k) = A - iB (forward; the inverse swaps them). That is a
// quarter of the real multiplications of the plain matrix product.
//
// The root number of j k is walked by adding k and reading the table's wrap
// index, so the loops divide nothing. Several outputs k are evaluated per
// pass over the folded pairs: their sums are independent, which keeps the
// adder busy where one sum alone would wait on its own latency, and each
// sum keeps its own fixed order.
//
// Summation order, fixed for reproducibility: y_0 = a_0 + s_1 + ... + s_P;
// the single-precision column kernels sum A and B in two partial sums (the
// first holding a_0 and the odd j, the second the even j, added before the
// last term when P is odd); every other kernel in one running sum.
// Products are rounded before they are added (no fused forms).
#ifndef NXR_DFT_PRIMEFACTOR_GENERIC_PAIR_DFT_H
#define NXR_DFT_PRIMEFACTOR_GENERIC_PAIR_DFT_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace generic_radix {

// The direct table of radix p: p roots (re, im), then 2p wrap entries.
template <class Real>
struct direct_table {
  const Real* roots;
  const int32_t* wrap;
  direct_table(const void* table, int32_t p)
      : roots(static_cast<const Real*>(table)),
        wrap(reinterpret_cast<const int32_t*>(roots + 2 * int64_t{p})) {}
  // The walk keeps twice the root number q, which is the root's real index,
  // and reads twice that of (q + k) mod p at wrap[q + k]: byte 2 (2q) of the
  // wrap index advanced by k entries, one scaled load with no shift.
  const int32_t* from(int32_t k) const { return wrap + k; }
  static int64_t next(const int32_t* wrap_k, int64_t twice_q) {
    return *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(wrap_k) + 2 * twice_q);
  }
};

// ---- One complex value per vector --------------------------------------
// f64x2 holds (re, im); f32x2 holds (re, im) in the low half of a 128-bit
// register whose upper half is zero.
template <class Real>
struct complex_vector;
template <>
struct complex_vector<double> {
  using type = simd::f64x2;
};
template <>
struct complex_vector<float> {
  using type = simd::f32x2;
};
template <class Real>
using cvec = typename complex_vector<Real>::type;

template <class Real>
inline cvec<Real> load_complex(const Real* at) {
  return simd::load<cvec<Real>>(at);
}
template <class Real>
inline void store_complex(Real* at, cvec<Real> value) {
  simd::store(at, value);
}
template <class Real>
inline cvec<Real> make_complex(Real re, Real im) {
  const Real pair[2] = {re, im};
  return simd::load<cvec<Real>>(pair);
}
template <class Real>
inline void store_split(Real* re, Real* im, cvec<Real> value) {
  Real pair[2];
  simd::store(pair, value);
  *re = pair[0];
  *im = pair[1];
}

// x w (forward) or x conj(w), each part one product pair rounded and added.
template <bool Inverse, class V>
inline V twiddle(V x, V w) {
  const V direct = simd::mul(x, simd::dup_real(w));
  const V crossed = simd::mul(simd::swap_pairs(x), simd::dup_imag(w));
  return simd::add(direct, simd::flip_signs(crossed, Inverse ? simd::imag_sign_mask(x)
                                                             : simd::real_sign_mask(x)));
}

// y_k and y_(p-k) from A and i B.
template <bool Inverse, class V>
inline void combine(V a, V i_b, V& y_k, V& y_p_minus_k) {
  y_k = Inverse ? simd::sub(a, i_b) : simd::add(a, i_b);
  y_p_minus_k = Inverse ? simd::add(a, i_b) : simd::sub(a, i_b);
}

// Evaluates a p-point DFT column by column. Input(j) gives a_j (twiddled
// where the stage asks), Output(k, y) stores y_k. All inputs are read before
// the first output is written, so a column may be transformed in place.
template <class Real, bool Inverse>
struct pair_dft_column;

// Double: pair j occupies (s_re, d_re), (s_im, d_im) in scratch, so that one
// root vector (Re rho, Im rho) multiplies both terms of a dot product at once
// and the sums come out as (A_re, B_re) and (A_im, B_im).
template <bool Inverse>
struct pair_dft_column<double, Inverse> {
  using V = simd::f64x2;

  template <class Input, class Output>
  static void run(int32_t p, const direct_table<double>& dir, double* scratch, Input input,
                  Output output) {
    const int32_t pairs = (p - 1) / 2;
    const V a0 = input(0);
    V total = a0;
    for (int32_t j = 1; j <= pairs; ++j) {
      const V a = input(j), b = input(p - j);
      const V s = simd::add(a, b), d = simd::sub(a, b);
      total = simd::add(total, s);
      V re, im;
      simd::deinterleave(s, d, re, im);
      simd::store(scratch + 4 * (j - 1), re);
      simd::store(scratch + 4 * (j - 1) + 2, im);
    }
    output(0, total);
    int32_t k = 1;
    for (; k + 3 <= pairs; k += 4) outputs<4>(k, pairs, a0, dir, scratch, output);
    switch (pairs - k + 1) {
      case 3: outputs<3>(k, pairs, a0, dir, scratch, output); break;
      case 2: outputs<2>(k, pairs, a0, dir, scratch, output); break;
      case 1: outputs<1>(k, pairs, a0, dir, scratch, output); break;
      default: break;
    }
  }

  // Outputs k0 .. k0 + Block - 1 and their mirrors.
  template <int Block, class Output>
  static void outputs(int32_t k0, int32_t pairs, V a0, const direct_table<double>& dir,
                      const double* scratch, Output output) {
    const int32_t p = 2 * pairs + 1;
    V sum_re[Block], sum_im[Block];
    int64_t q[Block];
    const int32_t* wrap[Block];
    V start_re, start_im;
    simd::deinterleave(a0, simd::splat<V>(0.0), start_re, start_im);
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      sum_re[b] = start_re;
      sum_im[b] = start_im;
      q[b] = 2 * (k0 + b);
      wrap[b] = dir.from(k0 + b);
    }
    for (int32_t j = 0; j < pairs; ++j) {
      const V re = simd::load<V>(scratch + 4 * j), im = simd::load<V>(scratch + 4 * j + 2);
#pragma GCC unroll 4
      for (int b = 0; b < Block; ++b) {
        const V root = simd::load<V>(dir.roots + q[b]);
        sum_re[b] = simd::add(sum_re[b], simd::mul(root, re));
        sum_im[b] = simd::add(sum_im[b], simd::mul(root, im));
        q[b] = dir.next(wrap[b], q[b]);
      }
    }
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      V a, bb;
      simd::interleave(sum_re[b], sum_im[b], a, bb);
      V y_k, y_mirror;
      combine<Inverse>(a, simd::mul_by_i(bb), y_k, y_mirror);
      output(k0 + b, y_k);
      output(p - k0 - b, y_mirror);
    }
  }
};

// Single: pair j occupies one vector (s_re, s_im, d_re, d_im), multiplied
// by (Re rho, Re rho, Im rho, Im rho); the sum is (A_re, A_im, B_re, B_im).
template <bool Inverse>
struct pair_dft_column<float, Inverse> {
  using C = simd::f32x2;
  using V = simd::f32x4;

  static V low_pairs(V low, V high) {
    V v[2] = {low, high};
    simd::transpose_complex(v);
    return v[0];
  }
  static V high_pairs(V low, V high) {
    V v[2] = {low, high};
    simd::transpose_complex(v);
    return v[1];
  }
  // (c, s) -> (c, c, s, s)
  static V spread_root(const float* root) {
    const V pair = simd::load<C>(root).v;
    V spread, unused;
    simd::interleave(pair, pair, spread, unused);
    return spread;
  }

  template <class Input, class Output>
  static void run(int32_t p, const direct_table<float>& dir, float* scratch, Input input,
                  Output output) {
    const int32_t pairs = (p - 1) / 2;
    const C a0 = input(0);
    C total = a0;
    for (int32_t j = 1; j <= pairs; ++j) {
      const C a = input(j), b = input(p - j);
      const C s = simd::add(a, b), d = simd::sub(a, b);
      total = simd::add(total, s);
      simd::store(scratch + 4 * (j - 1), low_pairs(s.v, d.v));
    }
    output(0, total);
    int32_t k = 1;
    for (; k + 3 <= pairs; k += 4) outputs<4>(k, pairs, a0, dir, scratch, output);
    switch (pairs - k + 1) {
      case 3: outputs<3>(k, pairs, a0, dir, scratch, output); break;
      case 2: outputs<2>(k, pairs, a0, dir, scratch, output); break;
      case 1: outputs<1>(k, pairs, a0, dir, scratch, output); break;
      default: break;
    }
  }

  template <int Block, class Output>
  static void outputs(int32_t k0, int32_t pairs, C a0, const direct_table<float>& dir,
                      const float* scratch, Output output) {
    const int32_t p = 2 * pairs + 1;
    const V zero = simd::splat<V>(0.0f);
    V odd[Block], even[Block];
    int64_t q[Block];
    const int32_t* wrap[Block];
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      odd[b] = low_pairs(a0.v, zero);
      even[b] = zero;
      q[b] = 2 * (k0 + b);
      wrap[b] = dir.from(k0 + b);
    }
    const int32_t paired = pairs & ~1;
    for (int32_t j = 0; j < paired; j += 2) {
      const V first = simd::load<V>(scratch + 4 * j), second = simd::load<V>(scratch + 4 * j + 4);
#pragma GCC unroll 4
      for (int b = 0; b < Block; ++b) {
        odd[b] = simd::add(odd[b], simd::mul(spread_root(dir.roots + q[b]), first));
        q[b] = dir.next(wrap[b], q[b]);
        even[b] = simd::add(even[b], simd::mul(spread_root(dir.roots + q[b]), second));
        q[b] = dir.next(wrap[b], q[b]);
      }
    }
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      V sum = simd::add(odd[b], even[b]);
      if (pairs & 1)
        sum = simd::add(sum, simd::mul(spread_root(dir.roots + q[b]),
                                       simd::load<V>(scratch + 4 * (pairs - 1))));
      // (A_re, A_im) and (B_re, B_im) in the low halves.
      const V i_b = simd::mul_by_i(high_pairs(sum, sum));
      V y_k, y_mirror;
      combine<Inverse>(sum, i_b, y_k, y_mirror);
      output(k0 + b, C{y_k});
      output(p - k0 - b, C{y_mirror});
    }
  }
};

// Evaluates the p-point DFTs of W adjacent columns at once, one column per
// lane (block-split data): V holds W real parts or W imaginary parts.
// Input(j, re, im) gives a_j, Output(k, re, im) stores y_k; pair j occupies
// s_re, s_im, d_re, d_im in scratch. One running sum per part.
template <class V, bool Inverse>
struct pair_dft_lanes {
  using Real = typename simd::lane_traits<V>::scalar;
  static constexpr int W = simd::lanes_of<V>;

  template <class Input, class Output>
  static void run(int32_t p, const direct_table<Real>& dir, Real* scratch, Input input,
                  Output output) {
    const int32_t pairs = (p - 1) / 2;
    V a0_re, a0_im;
    input(0, a0_re, a0_im);
    V total_re = a0_re, total_im = a0_im;
    for (int32_t j = 1; j <= pairs; ++j) {
      V a_re, a_im, b_re, b_im;
      input(j, a_re, a_im);
      input(p - j, b_re, b_im);
      const V s_re = simd::add(a_re, b_re), s_im = simd::add(a_im, b_im);
      Real* record = scratch + 4 * W * (j - 1);
      simd::store(record, s_re);
      simd::store(record + W, s_im);
      simd::store(record + 2 * W, simd::sub(a_re, b_re));
      simd::store(record + 3 * W, simd::sub(a_im, b_im));
      total_re = simd::add(total_re, s_re);
      total_im = simd::add(total_im, s_im);
    }
    output(0, total_re, total_im);
    int32_t k = 1;
    for (; k + 1 <= pairs; k += 2) outputs<2>(k, pairs, a0_re, a0_im, dir, scratch, output);
    if (k == pairs) outputs<1>(k, pairs, a0_re, a0_im, dir, scratch, output);
  }

  template <int Block, class Output>
  static void outputs(int32_t k0, int32_t pairs, V a0_re, V a0_im, const direct_table<Real>& dir,
                      const Real* scratch, Output output) {
    const int32_t p = 2 * pairs + 1;
    const V zero = simd::splat<V>(Real(0));
    V a_re[Block], a_im[Block], b_re[Block], b_im[Block];
    int64_t q[Block];
    const int32_t* wrap[Block];
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      a_re[b] = a0_re;
      a_im[b] = a0_im;
      b_re[b] = zero;
      b_im[b] = zero;
      q[b] = 2 * (k0 + b);
      wrap[b] = dir.from(k0 + b);
    }
    for (int32_t j = 0; j < pairs; ++j) {
      const Real* record = scratch + 4 * W * j;
      const V s_re = simd::load<V>(record), s_im = simd::load<V>(record + W);
      const V d_re = simd::load<V>(record + 2 * W), d_im = simd::load<V>(record + 3 * W);
#pragma GCC unroll 4
      for (int b = 0; b < Block; ++b) {
        const V c = simd::splat<V>(dir.roots[q[b]]), s = simd::splat<V>(dir.roots[q[b] + 1]);
        a_re[b] = simd::add(a_re[b], simd::mul(c, s_re));
        a_im[b] = simd::add(a_im[b], simd::mul(c, s_im));
        b_re[b] = simd::add(b_re[b], simd::mul(s, d_re));
        b_im[b] = simd::add(b_im[b], simd::mul(s, d_im));
        q[b] = dir.next(wrap[b], q[b]);
      }
    }
#pragma GCC unroll 4
    for (int b = 0; b < Block; ++b) {
      // i B = (-B_im, B_re)
      const V plus_re = simd::sub(a_re[b], b_im[b]), plus_im = simd::add(a_im[b], b_re[b]);
      const V minus_re = simd::add(a_re[b], b_im[b]), minus_im = simd::sub(a_im[b], b_re[b]);
      if (Inverse) {
        output(k0 + b, minus_re, minus_im);
        output(p - k0 - b, plus_re, plus_im);
      } else {
        output(k0 + b, plus_re, plus_im);
        output(p - k0 - b, minus_re, minus_im);
      }
    }
  }
};

}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
