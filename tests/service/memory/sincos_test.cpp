// Sine-cosine pairs against the long-double sinl and cosl of the C library
// (64-bit significands, so their own error is below 2^-11 of a double's
// unit): dense sweeps around every boundary where the computation changes
// scheme, near multiples of pi/2 where the reduction cancels, and the
// special values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "service/machine.h"

namespace {

// Distance in units of the last place of a value of `digits` significant
// bits whose exact value is `reference`.
double units_off(long double got, long double reference, int digits, int min_exponent) {
  // A zero reference has no exponent to derive a unit from, so only an exact zero is accepted.
  if (reference == 0) return got == 0 ? 0.0 : INFINITY;
  int exponent;
  std::frexp(static_cast<double>(std::fabs(reference)), &exponent);
  // Below the normal range the spacing of floating-point numbers stops shrinking. For doubles the
  // limit gives 2^(-1021 - 53) = 2^-1074, the smallest subnormal.
  exponent = std::max(exponent, min_exponent);
  // frexp puts the value in [2^(e-1), 2^e). For 0.7 that makes e = 0 and the unit 2^-53, the
  // spacing of doubles between 0.5 and 1.
  long double unit = std::ldexp(1.0L, exponent - digits);
  return static_cast<double>(std::fabs(got - reference) / unit);
}

struct Worst {
  double units = 0;
  double argument = 0;
  void take(double units_now, double x) {
    // The strict comparison keeps the first argument that reached the largest error.
    if (units_now > units) {
      units = units_now;
      argument = x;
    }
  }
};

void check_double(double x, Worst& worst) {
  double s, c;
  nxr_serv_libm_sincos(x, &s, &c);
  // Widening is exact, so the reference is the sine of the very double passed in and not of the
  // number it was rounded from.
  long double lx = x;
  worst.take(units_off(s, sinl(lx), 53, -1021), x);
  worst.take(units_off(c, cosl(lx), 53, -1021), x);
}

void check_float(float x, Worst& worst) {
  float s, c;
  nxr_serv_libm_sincosf(x, &s, &c);
  long double lx = x;
  // 24 bits and -125 describe a float, putting the smallest unit at 2^-149.
  worst.take(units_off(s, sinl(lx), 24, -125), x);
  worst.take(units_off(c, cosl(lx), 24, -125), x);
}

// Every point where either routine changes its scheme, ours or the
// classical ones, plus the quadrant boundaries.
const std::vector<double> double_boundaries = {
    0x1p-1022, 0x1p-57, 0x1p-28, 0x1p-27, 0x1p-16, 0x1p-10, 0x1p-4,
    0x1.921fb54442d18p-1, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+1,
    0x1.2d97c7f3321d2p+2, 0x1.921fb54442d18p+2, 0x1p19, 0x1p20, 0x1p21, 0x1p30,
    0x1p52, 0x1p54, 1e22, 0x1p200, 1e300, 0x1.fffffffffffffp+1023};

TEST(SineCosineDouble, WithinOneUnitAroundEveryBoundary) {
  // A fixed seed gives the same samples on every run, so a reported failure can be repeated.
  std::mt19937_64 random(20240611);
  for (double boundary : double_boundaries) {
    // A fresh record per boundary lets the message name the region that failed.
    Worst worst;
    for (double sign : {1.0, -1.0}) {
      double below = boundary, above = boundary;
      for (int step = 0; step < 4000; ++step) {
        check_double(sign * below, worst);
        check_double(sign * above, worst);
        // The two walks move apart one representable number at a time, covering the boundary
        // itself and its nearest neighbours on both sides.
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, INFINITY);
      }
    }
    // Doubling the largest finite double would overflow to infinity, which is no valid bound for
    // the distribution, hence the cap.
    std::uniform_real_distribution<double> around(boundary / 2, std::min(boundary * 2, 0x1.fffffffffffffp+1023));
    for (int sample = 0; sample < 20000; ++sample) check_double(around(random), worst);
    EXPECT_LE(worst.units, 1.0) << "sincos near " << boundary << " worst at " << std::hexfloat
                                << worst.argument;
  }
}

TEST(SineCosineDouble, WithinOneUnitNearMultiplesOfHalfPi) {
  // The reduced argument cancels most here; the last case is the double
  // closest to a multiple of pi/2 of all (Muller, "Elementary Functions").
  Worst worst;
  // A step of 3 passes through every remainder modulo 4 (1, 4, 7, 10 leave 1, 0, 3, 2), so all
  // four quadrants are visited. The arguments reach about 3.1 million, beyond the 2^20 and 2^21
  // boundaries.
  for (long k = 1; k < 2000000; k += 3) {
    double x = static_cast<double>(k * 1.57079632679489661923132169163975144L);
    for (double y : {x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)}) check_double(y, worst);
  }
  for (long k = 1; k < 100000; k += 7) {
    // The factor 2^40 turns each value into nearly a multiple of 2 pi, so the sine is close to
    // zero and demands many correct bits from the reduction. Arguments reach about 1.7e17.
    double x = static_cast<double>(k * 1.57079632679489661923132169163975144L * 0x1p40L);
    check_double(x, worst);
  }
  check_double(std::ldexp(6381956970095103.0, 797), worst);
  EXPECT_LE(worst.units, 1.0) << "worst at " << std::hexfloat << worst.argument;
}

TEST(SineCosineDouble, WithinOneUnitOverRandomBitPatterns) {
  std::mt19937_64 random(7);
  // The upper limit is the bit pattern of the largest finite double, which keeps infinities and
  // NaNs out. Drawing patterns instead of values spreads the samples over all exponents; the sign
  // bit comes from a separate draw.
  std::uniform_int_distribution<uint64_t> patterns(0, 0x7fefffffffffffffULL);
  Worst worst;
  for (int sample = 0; sample < 400000; ++sample) {
    uint64_t bits = patterns(random) | (random() & 0x8000000000000000ULL);
    double x;
    std::memcpy(&x, &bits, sizeof x);
    check_double(x, worst);
  }
  EXPECT_LE(worst.units, 1.0) << "worst at " << std::hexfloat << worst.argument;
}

TEST(SineCosineDouble, QuarterPiAndSpecialValues) {
  double s, c;
  nxr_serv_libm_sincos(0x1.921fb54442d18p-1, &s, &c);
  // 2^-53 is one unit in the last place for results between 0.5 and 1, so a neighbouring double
  // still passes.
  EXPECT_LE(std::fabs(s - 0.7071067811865476), 0x1p-53);
  EXPECT_LE(std::fabs(c - 0.7071067811865475), 0x1p-53);

  nxr_serv_libm_sincos(-0.0, &s, &c);
  // Negative zero compares equal to zero, so the sign has to be checked separately.
  EXPECT_TRUE(s == 0 && std::signbit(s));
  EXPECT_EQ(c, 1.0);
  nxr_serv_libm_sincos(0x1p-1074, &s, &c);
  // For the smallest subnormal the sine rounds to the argument itself. Flushing it to zero would
  // fail here.
  EXPECT_EQ(s, 0x1p-1074);
  EXPECT_EQ(c, 1.0);

  for (double infinity : {INFINITY, -INFINITY}) {
    nxr_serv_libm_sincos(infinity, &s, &c);
    EXPECT_TRUE(std::isnan(s) && std::isnan(c));
  }
  uint64_t signalling = 0x7ff0000000000123ULL, bits;
  double nan;
  // The pattern is copied bytewise because a NaN cannot be compared by value and its payload
  // matters. Quieting sets only the top fraction bit, turning 0x7ff0... into 0x7ff8... and keeping
  // the 0x123.
  std::memcpy(&nan, &signalling, sizeof nan);
  nxr_serv_libm_sincos(nan, &s, &c);
  std::memcpy(&bits, &s, sizeof bits);
  EXPECT_EQ(bits, 0x7ff8000000000123ULL) << "NaN keeps its payload, quieted";
}

TEST(SineCosineFloat, WithinOneUnitAroundEveryBoundary) {
  // 0.78539812 and 0.78539819 are the neighbouring floats on either side of pi/4.
  const std::vector<float> boundaries = {
      0x1p-126f, 0x1p-27f, 0x1p-5f, 0.78539812f, 0.78539819f, 1.5707964f, 3.1415927f,
      0x1p20f, 0x1p23f, 26353588.0f, 0x1p60f, 0x1p127f};
  std::mt19937 random(99);
  for (float boundary : boundaries) {
    Worst worst;
    for (float sign : {1.0f, -1.0f}) {
      float below = boundary, above = boundary;
      for (int step = 0; step < 20000; ++step) {
        check_float(sign * below, worst);
        check_float(sign * above, worst);
        below = std::nextafter(below, 0.0f);
        above = std::nextafter(above, INFINITY);
      }
    }
    // The factor is 1.99 and not 2 because twice 2^127 overflows a float.
    std::uniform_real_distribution<float> around(boundary / 2, boundary * 1.99f);
    for (int sample = 0; sample < 20000; ++sample) check_float(around(random), worst);
    EXPECT_LE(worst.units, 1.0) << "sincosf near " << boundary << " worst at " << std::hexfloat
                                << worst.argument;
  }
  // Every 16th float of the usual twiddle range [0, 2 pi].
  Worst worst;
  uint32_t first, last;
  float low = 0x1p-10f, high = 6.2831855f;
  std::memcpy(&first, &low, sizeof first);
  std::memcpy(&last, &high, sizeof last);
  // Positive floats are ordered like their bit patterns, so adding 16 to the bits skips exactly 16
  // floats. The sweep starts at 2^-10 and checks about 6.6 million values.
  for (uint32_t bits = first; bits < last; bits += 16) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    check_float(x, worst);
  }
  EXPECT_LE(worst.units, 1.0) << "worst at " << std::hexfloat << worst.argument;
}

TEST(SineCosineFloat, SpecialValues) {
  float s, c;
  nxr_serv_libm_sincosf(0.0f, &s, &c);
  EXPECT_TRUE(s == 0 && !std::signbit(s));
  EXPECT_EQ(c, 1.0f);
  nxr_serv_libm_sincosf(-0.0f, &s, &c);
  EXPECT_TRUE(s == 0 && std::signbit(s));
  EXPECT_EQ(c, 1.0f);

  uint32_t bits;
  for (float infinity : {INFINITY, -INFINITY}) {
    nxr_serv_libm_sincosf(infinity, &s, &c);
    std::memcpy(&bits, &s, sizeof bits);
    // Both infinities must give this same pattern, a quiet NaN with the sign bit set and no
    // payload, so a NaN check alone would be too weak.
    EXPECT_EQ(bits, 0xffc00000u) << "infinity gives the default NaN";
    std::memcpy(&bits, &c, sizeof bits);
    EXPECT_EQ(bits, 0xffc00000u);
  }
  uint32_t signalling = 0x7f800042u;
  float nan;
  std::memcpy(&nan, &signalling, sizeof nan);
  nxr_serv_libm_sincosf(nan, &s, &c);
  // The cosine is examined here, whereas the double test looks at the sine.
  std::memcpy(&bits, &c, sizeof bits);
  EXPECT_EQ(bits, 0x7fc00042u);
}

TEST(SineCosineReduction, OctantAndReducedArgument) {
  // Octant count = (floor(|x| 4/pi) + 1) mod 8 and |x| - (octant & ~1) pi/4
  // in [-pi/4, pi/4], for both precisions.
  const long double quarter_pi = 0.785398163397448309615660845819875721L;
  for (double x : {0.0, 0.5, -0.5, 1.0, 2.0, 2.5, 3.0, 4.0, 5.5, -6.0, 7.0, 100.0, 12345.678,
                   0x1p20 + 0.25, 1e9, 1e15, 1e22, 1e300}) {
    double head, tail;
    // For 2.5 the quotient by pi/4 is 3.18, so the octant is 3 + 1 = 4 and the reduced value is
    // 2.5 - 4 * pi/4 = -0.6416.
    int octant = nxr_serv_libm_sincos_reduce(x, &head, &tail);
    long double ax = std::fabs(static_cast<long double>(x));
    // Larger arguments are left to the checks below, as a direct subtraction in long double loses
    // too many digits there.
    if (ax < 1e15L) {
      long n = static_cast<long>(std::floor(ax / quarter_pi));
      EXPECT_EQ(octant, (n + 1) & 7) << x;
      // The count is used without the mod 8 here, because whole turns must be subtracted too: 7.0
      // gives n = 8 and octant 1, but 8 * pi/4 has to come off, leaving 0.7168.
      long double expected = ax - ((n + 1) & ~1L) * quarter_pi;
      // The tolerance grows with the argument, since the rounding error of quarter_pi is
      // multiplied by the count.
      EXPECT_NEAR(static_cast<double>(expected), head + tail, 1e-12 * std::max(1.0L, ax)) << x;
    }
    // Whatever the size, the octant and the reduced value describe x.
    EXPECT_LE(std::fabs(head), 0.7853981634 + 1e-12) << x;
    // Taking the octant modulo 8 drops only whole turns of 2 pi, so the rebuilt angle has the same
    // sine as |x| even for 1e300.
    long double angle = (octant & ~1) * quarter_pi + static_cast<long double>(head) + tail;
    EXPECT_NEAR(static_cast<double>(sinl(angle)), std::sin(std::fabs(x)), 1e-15) << x;

    float xf = static_cast<float>(x);
    // 1e300 does not fit in a float and becomes infinity, which has no reduced argument.
    if (std::isinf(xf)) continue;
    double reduced;
    int octant_f = nxr_serv_libm_sincosf_reduce(&reduced, xf);
    // The reference uses the rounded float and not x, since a value such as 12345.678 changes in
    // the conversion.
    long double axf = std::fabs(static_cast<long double>(xf));
    long double angle_f = (octant_f & ~1) * quarter_pi + reduced;
    EXPECT_LE(std::fabs(reduced), 0.7853981634 + 1e-12) << xf;
    EXPECT_NEAR(static_cast<double>(sinl(angle_f)), static_cast<double>(sinl(axf)), 1e-15) << xf;
    EXPECT_NEAR(static_cast<double>(cosl(angle_f)), static_cast<double>(cosl(axf)), 1e-15) << xf;
  }
}

}  // namespace
