// Sine and cosine of one angle from one call, for the twiddle and chirp table
// builders. The argument is reduced by pi/2 into a double-double r in
// [-pi/4, pi/4] and both values come from short polynomials in r:
//   - below 2^-27 no polynomial is needed (sin x = x, cos x = 1 to the last
//     bit);
//   - up to pi/4 the polynomials take x as it is;
//   - below 2^20 Cody-Waite reduction with pi/2 in 33-bit pieces, so that
//     k * piece is exact, adding a piece only when the previous step
//     cancelled (the scheme of Cody and Waite, "Software Manual for the
//     Elementary Functions", 1980, with the adaptive third and fourth pieces
//     of Ng, "Argument reduction for huge arguments", 1992);
//   - beyond, Payne-Hanek reduction: 192 bits of 2/pi chosen by the exponent
//     times the 53-bit significand in integer arithmetic, so that the
//     fraction keeps at least 100 bits after the worst cancellation of any
//     double (about 2^-61, Muller, "Elementary Functions", ch. 11).
// The polynomial coefficients are Chebyshev fits computed at 60 digits with
// the leading coefficient held at its rounded Taylor value; the remaining
// approximation error is below 0.07 units in the last place, so the results
// stay within one unit of the exact values. Single precision computes in
// double with shorter polynomials and rounds once.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "service/machine.h"

namespace {

constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
// pi/2 in 33-bit pieces (so that k * piece is exact for k < 2^20) and, for
// each depth, the rest of pi/2 rounded to a double.
constexpr double pio2_1 = 0x1.921fb54400000p+0;
constexpr double pio2_1t = 0x1.0b4611a626331p-34;
constexpr double pio2_2 = 0x1.0b4611a600000p-34;
constexpr double pio2_2t = 0x1.3198a2e037073p-69;
constexpr double pio2_3 = 0x1.3198a2e000000p-69;
constexpr double pio2_3t = 0x1.b839a252049c1p-104;
// pi/2 as a double-double, for turning the Payne-Hanek fraction into radians.
constexpr double pio2_hi = 0x1.921fb54442d18p+0;
constexpr double pio2_lo = 0x1.1a62633145c07p-54;

constexpr double round_to_integer = 0x1.8p52;
constexpr double medium_limit = 0x1p20;
constexpr double tiny_limit = 0x1p-27;

// 2/pi in 64-bit words, most significant bit first; word 0 is zero padding
// so that a window may start up to 63 bits before the binary point.
constexpr uint64_t two_over_pi_bits[22] = {
    0x0000000000000000ULL, 0xa2f9836e4e441529ULL, 0xfc2757d1f534ddc0ULL,
    0xdb6295993c439041ULL, 0xfe5163abdebbc561ULL, 0xb7246e3a424dd2e0ULL,
    0x06492eea09d1921cULL, 0xfe1deb1cb129a73eULL, 0xe88235f52ebb4484ULL,
    0xe99c7026b45f7e41ULL, 0x3991d639835339f4ULL, 0x9c845f8bbdf9283bULL,
    0x1ff897ffde05980fULL, 0xef2f118b5a0a6d1fULL, 0x6d367ecf27cb09b7ULL,
    0x4f463f669e5fea2dULL, 0x7527bac7ebe5f17bULL, 0x3d0739f78a5292eaULL,
    0x6bfb5fb11f8d5d08ULL, 0x56033046fc7b6babULL, 0xf0cfbc209af4361dULL,
    0xa9e391615ee61b08ULL,
};

// sin r = r + r^3 (s1 + z s(z)), z = r^2
constexpr double s1 = -0x1.5555555555555p-3;
constexpr double s2 = 0x1.1111111110ea3p-7;
constexpr double s3 = -0x1.a01a019f61f60p-13;
constexpr double s4 = 0x1.71de3916eea5cp-19;
constexpr double s5 = -0x1.ae6263e8ce152p-26;
constexpr double s6 = 0x1.5fbc0d81bb008p-33;
constexpr double s7 = -0x1.d3ea88e11c181p-42;
// cos r = 1 - z/2 + z^2 c(z)
constexpr double c1 = 0x1.5555555555555p-5;
constexpr double c2 = -0x1.6c16c16c16890p-10;
constexpr double c3 = 0x1.a01a019f3a594p-16;
constexpr double c4 = -0x1.27e4fa1396adbp-22;
constexpr double c5 = 0x1.1eeb7208a373bp-29;
constexpr double c6 = -0x1.908a25658b24cp-37;

// Shorter fits for the single-precision path, whose results need only
// about 2^-30 relative accuracy before their one rounding to float: sine to
// 2^-33, cosine to 2^-37.
constexpr double fs1 = -0x1.5555555555555p-3;
constexpr double fs2 = 0x1.111110aca5067p-7;
constexpr double fs3 = -0x1.a01724dfb1987p-13;
constexpr double fs4 = 0x1.6ec54c4fb3f6dp-19;
constexpr double fc1 = 0x1.5555555555555p-5;
constexpr double fc2 = -0x1.6c16c129157c8p-10;
constexpr double fc3 = 0x1.a01818b9bc870p-16;
constexpr double fc4 = -0x1.25d406d6e7c17p-22;

struct Reduced {
  double head;
  double tail;  // below half a unit of head
  int quadrant; // |x| = quadrant * pi/2 + head + tail, modulo 2 pi
};

// sin(x + y) for |x| <= pi/4, |y| below half a unit of x: the tail enters
// through the first-order term y cos x ~ y (1 - x^2/2). The polynomials use
// Estrin's scheme for a shorter dependency chain; their terms are too small
// for the evaluation order to matter.
inline double kernel_sin(double x, double y) {
  double z = x * x;
  double v = z * x;
  double z2 = z * z;
  double r = (s2 + z * s3) + z2 * ((s4 + z * s5) + z2 * (s6 + z * s7));
  return x - ((z * (0.5 * y - v * r) - y) - v * s1);
}

// cos(x + y): 1 - z/2 is split so that its rounding error is added back.
inline double kernel_cos(double x, double y) {
  double z = x * x;
  double z2 = z * z;
  double r = z * ((c1 + z * c2) + z2 * ((c3 + z * c4) + z2 * (c5 + z * c6)));
  double hz = 0.5 * z;
  double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * y));
}

inline int exponent_of(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<int>((bits >> 52) & 0x7ff);
}

// Cody-Waite reduction for |x| < 2^20.
inline Reduced reduce_medium(double ax) {
  double t = ax * two_over_pi + round_to_integer;
  uint64_t bits;
  std::memcpy(&bits, &t, sizeof bits);
  double k = t - round_to_integer;
  int quadrant = static_cast<int>(bits & 3);
  double r = ax - k * pio2_1;
  double w = k * pio2_1t;
  double y0 = r - w;
  int ex = exponent_of(ax);
  if (ex - exponent_of(y0) > 16) {
    // Cancelled by more than 16 bits: take the next piece of pi/2.
    double previous = r;
    w = k * pio2_2;
    r = previous - w;
    w = k * pio2_2t - ((previous - r) - w);
    y0 = r - w;
    if (ex - exponent_of(y0) > 49) {
      previous = r;
      w = k * pio2_3;
      r = previous - w;
      w = k * pio2_3t - ((previous - r) - w);
      y0 = r - w;
    }
  }
  return {y0, (r - y0) - w, quadrant};
}

// Dekker's exact product a*b = high + low without a fused multiply-add.
inline void exact_product(double a, double b, double& high, double& low) {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  double ca = splitter * a;
  double a_high = ca - (ca - a);
  double a_low = a - a_high;
  double cb = splitter * b;
  double b_high = cb - (cb - b);
  double b_low = b - b_high;
  high = a * b;
  low = ((a_high * b_high - high) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

// Payne-Hanek reduction for finite |x| >= 2^20.
Reduced reduce_huge(double ax) {
  uint64_t bits;
  std::memcpy(&bits, &ax, sizeof bits);
  int biased = static_cast<int>(bits >> 52);
  uint64_t significand = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  int scale = biased - 1075;  // ax = significand * 2^scale, scale >= -32
  // Bits of 2/pi of weight 2^-i with i <= scale - 2 only add multiples of 4
  // to ax * 2/pi; the 192-bit window starts at i = scale - 1, which sits at
  // bit position scale + 62 of the padded table, and weighs 2^(scale - i)
  // = 2 in the product.
  int position = scale + 62;
  int word = position >> 6;
  int shift = position & 63;
  uint64_t window[3];
  for (int j = 0; j < 3; ++j) {
    uint64_t high = two_over_pi_bits[word + j];
    uint64_t low = two_over_pi_bits[word + j + 1];
    window[j] = shift ? (high << shift) | (low >> (64 - shift)) : high;
  }
  // product = significand * window, 245 bits, is ax * 2/pi (mod 4) scaled
  // by 2^190: the two bits above bit 190 are the quadrant, the 190 below
  // the fraction, which is moved up to fill three words.
  using u128 = unsigned __int128;
  u128 p0 = static_cast<u128>(significand) * window[2];
  u128 p1 = static_cast<u128>(significand) * window[1] + static_cast<uint64_t>(p0 >> 64);
  u128 p2 = static_cast<u128>(significand) * window[0] + static_cast<uint64_t>(p1 >> 64);
  uint64_t limb0 = static_cast<uint64_t>(p0);
  uint64_t limb1 = static_cast<uint64_t>(p1);
  uint64_t limb2 = static_cast<uint64_t>(p2);
  int quadrant = static_cast<int>(limb2 >> 62);
  uint64_t fraction[3] = {(limb2 << 2) | (limb1 >> 62), (limb1 << 2) | (limb0 >> 62),
                          limb0 << 2};  // most significant first
  bool negative = fraction[0] >> 63;
  if (negative) {
    // Fraction at least 1/2: use the next quadrant and the negated rest.
    quadrant = (quadrant + 1) & 3;
    uint64_t borrow = 1;
    for (int j = 2; j >= 0; --j) {
      uint64_t v = ~fraction[j] + borrow;
      borrow = borrow && v == 0;
      fraction[j] = v;
    }
  }
  // Normalise the fraction so that its leading one is bit 63 of the first
  // word, counting the shift.
  int leading = 0;
  while (fraction[0] == 0 && leading < 192) {
    fraction[0] = fraction[1];
    fraction[1] = fraction[2];
    fraction[2] = 0;
    leading += 64;
  }
  if (fraction[0] == 0) return {0.0, 0.0, quadrant};
  int zeros = __builtin_clzll(fraction[0]);
  if (zeros) {
    fraction[0] = (fraction[0] << zeros) | (fraction[1] >> (64 - zeros));
    fraction[1] = (fraction[1] << zeros) | (fraction[2] >> (64 - zeros));
  }
  leading += zeros;
  double f_high = std::ldexp(static_cast<double>(fraction[0] >> 11), -53);
  uint64_t next = ((fraction[0] & 0x7ff) << 42) | (fraction[1] >> 22);
  double f_low = std::ldexp(static_cast<double>(next), -106);
  // (f_high + f_low) * pi/2 as a double-double.
  double product, error;
  exact_product(f_high, pio2_hi, product, error);
  error += f_high * pio2_lo + f_low * pio2_hi;
  double head = product + error;
  double tail = error - (head - product);
  head = std::ldexp(head, -leading);
  tail = std::ldexp(tail, -leading);
  if (negative) {
    head = -head;
    tail = -tail;
  }
  return {head, tail, quadrant};
}

inline Reduced reduce(double ax) {
  return ax < medium_limit ? reduce_medium(ax) : reduce_huge(ax);
}

// Sine and cosine of |x| from its reduction; the caller restores the sign.
inline void from_reduced(const Reduced& r, double& sine, double& cosine) {
  double s = kernel_sin(r.head, r.tail);
  double c = kernel_cos(r.head, r.tail);
  switch (r.quadrant) {
    case 0: sine = s; cosine = c; break;
    case 1: sine = c; cosine = -s; break;
    case 2: sine = -s; cosine = -c; break;
    default: sine = -c; cosine = s; break;
  }
}

inline int octant_of(const Reduced& r) {
  return (2 * r.quadrant + (r.head >= 0.0 ? 1 : 0)) & 7;
}

inline void sincos_double(double x, double& sine, double& cosine) {
  double ax = std::fabs(x);
  if (ax <= 0x1.921fb54442d18p-1) {
    if (ax < tiny_limit) {
      // x^3/6 is below half a unit of x and x^2/2 below half a unit of 1;
      // the subtraction still raises inexact for a non-zero x.
      sine = x;
      cosine = 1.0 - 0.5 * x * x;
      return;
    }
    sine = kernel_sin(x, 0.0);
    cosine = kernel_cos(x, 0.0);
    return;
  }
  if (!(ax <= 0x1.fffffffffffffp+1023)) {
    // NaN stays NaN (quieted); an infinity gives the default NaN.
    sine = cosine = (x != x) ? x + x : x - x;
    return;
  }
  from_reduced(reduce(ax), sine, cosine);
  if (x < 0) sine = -sine;
}

}  // namespace

extern "C" {

NXR_EXPORT void nxr_serv_libm_sincos(double x, double* sine, double* cosine) {
  double s, c;
  sincos_double(x, s, c);
  *sine = s;
  *cosine = c;
}

NXR_EXPORT void nxr_serv_libm_sincosf(float x, float* sine, float* cosine) {
  float ax = std::fabs(x);
  if (ax < 0x1p-27f) {
    *sine = x;
    *cosine = 1.0f - ax;
    return;
  }
  double s, c;
  if (ax < 0x1p20f) {
    // One Cody-Waite step in double suffices for a 24-bit argument below
    // 2^20: k * pio2_1 is exact and x - k * pio2_1 too, and the rest of pi/2
    // is known to 2^-87, far below the closest approach of such a float to a
    // multiple of pi/2.
    double xd = static_cast<double>(ax);
    double t = xd * two_over_pi + round_to_integer;
    uint64_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    double k = t - round_to_integer;
    double r = (xd - k * pio2_1) - k * pio2_1t;
    // Estrin's scheme: the two polynomials in z^2 shorten the dependency
    // chain, which is what bounds the speed of a table builder's loop.
    double z = r * r;
    double z2 = z * z;
    double rz = r * z;
    double sine_poly = (fs1 + z * fs2) + z2 * (fs3 + z * fs4);
    double cosine_poly = (fc1 + z * fc2) + z2 * (fc3 + z * fc4);
    double sr = r + rz * sine_poly;
    double cr = (1.0 - 0.5 * z) + z2 * cosine_poly;
    // Quadrant q: odd q swaps sine and cosine, q = 1, 2 negate the cosine
    // and q = 2, 3 the sine; a negative x negates the sine once more.
    unsigned quadrant = static_cast<unsigned>(bits) & 3;
    double first = (quadrant & 1) ? cr : sr;
    double second = (quadrant & 1) ? sr : cr;
    s = ((quadrant >> 1) ^ (x < 0)) ? -first : first;
    c = ((quadrant + 1) & 2) ? -second : second;
  } else if (std::isinf(x) || x != x) {
    float nan = (x != x) ? x + x : x - x;
    *sine = *cosine = nan;
    return;
  } else {
    // The double results are within 0.57 units of 2^-53 relative, so
    // rounding them once stays within one unit of the float result.
    sincos_double(static_cast<double>(x), s, c);
  }
  *sine = static_cast<float>(s);
  *cosine = static_cast<float>(c);
}

NXR_EXPORT int nxr_serv_libm_sincosf_reduce(double* reduced, float x) {
  double ax = std::fabs(static_cast<double>(x));
  if (!(ax <= 0x1.fffffffffffffp+1023)) {
    *reduced = ax - ax;
    return 0;
  }
  Reduced r = reduce(ax);
  *reduced = r.head + r.tail;
  return octant_of(r);
}

NXR_EXPORT int nxr_serv_libm_sincos_reduce(double x, double* head, double* tail) {
  double ax = std::fabs(x);
  if (!(ax <= 0x1.fffffffffffffp+1023)) {
    *head = ax - ax;
    *tail = 0.0;
    return 0;
  }
  Reduced r = reduce(ax);
  *head = r.head;
  *tail = r.tail;
  return octant_of(r);
}

}  // extern "C"
