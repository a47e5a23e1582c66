// Integer primitives, conjugations and fills of the primitive layer
// against what a caller would write without them: a plain scalar loop of
// the same scale-factor rule (ties to even, saturated) in 64-bit
// arithmetic, a plain conjugation or expansion loop, or the C library's
// memset and memcpy. Each pair runs on the same 4096-element (fills: 64 KiB
// and 4 MiB) arrays; the "ours" rows carry ratio = our time / the plain
// time, measured interleaved. The integer and conjugation rows call the
// avx2 build (the build of the scale-factor wrappers) and, for the
// multiplies and one conjugation, the def build too, to show the 128-bit
// kernels; the float multiplies call the sv3 build, whose wrappers hand them
// to its kernels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

extern "C" {
// In these prototypes complex vectors are plain component pointers, re and im alternating. For the
// 16sc, 32sc, 32fc and 64fc names the length argument counts pairs, so the arrays hold twice that
// many components. The rows below discard the returned int.
int nxr_dft_avx2_kvqsAdd_8u_Sfs(const uint8_t*, const uint8_t*, uint8_t*, int, int);
int nxr_dft_avx2_kvqsAdd_16s_Sfs(const int16_t*, const int16_t*, int16_t*, int, int);
int nxr_dft_avx2_kvqsAdd_32s_Sfs(const int32_t*, const int32_t*, int32_t*, int, int);
int nxr_dft_avx2_kvqsAddC_16s_Sfs(const int16_t*, int16_t, int16_t*, int, int);
int nxr_dft_avx2_kvqsMul_16s_Sfs(const int16_t*, const int16_t*, int16_t*, int, int);
int nxr_dft_def_kvqsMul_16s_Sfs(const int16_t*, const int16_t*, int16_t*, int, int);
int nxr_dft_avx2_kvqsMulC_8u_Sfs(const uint8_t*, uint8_t, uint8_t*, int, int);
int nxr_dft_avx2_kvqsMul_16sc_Sfs(const int16_t*, const int16_t*, int16_t*, int, int);
int nxr_dft_def_kvqsMul_16sc_Sfs(const int16_t*, const int16_t*, int16_t*, int, int);
int nxr_dft_avx2_kvqsMul_32sc_Sfs(const int32_t*, const int32_t*, int32_t*, int, int);
int nxr_dft_avx2_kvqsMulC_32s_Sfs(const int32_t*, int32_t, int32_t*, int, int);
int nxr_dft_avx2_kvqsMul_32s_Sfs(const int32_t*, const int32_t*, int32_t*, int, int);
int nxr_dft_sv3_kvqsMul_32fc(const float*, const float*, float*, int);
int nxr_dft_sv3_kvqsMulC_32f_I(float, float*, int);
int nxr_dft_avx2_kvqsMulC_32f16s_Sfs(const float*, float, int16_t*, int, int);
int nxr_dft_avx2_kvqsSet_8u(uint8_t, uint8_t*, int);
int nxr_dft_avx2_kvqsSet_32s(int32_t, int32_t*, int);
int nxr_dft_avx2_kvqsZero_32f(float*, int);
int nxr_dft_avx2_kvqsCopy_8u(const uint8_t*, uint8_t*, int);
int nxr_dft_avx2_kvqsConj_64fc(const double*, double*, int);
int nxr_dft_def_kvqsConj_64fc(const double*, double*, int);
int nxr_dft_avx2_kvqsConj_64fc_I(double*, int);
int nxr_dft_avx2_kvqsConj_32fc(const float*, float*, int);
int nxr_dft_avx2_kvqsConj_16sc(const int16_t*, int16_t*, int);
int nxr_dft_avx2_kvqsConjFlip_64fc(const double*, double*, int);
int nxr_dft_avx2_kvqsConjFlip_32fc(const float*, float*, int);
int nxr_dft_avx2_kvqsConjFlip_16sc(const int16_t*, int16_t*, int);
int nxr_dft_avx2_kvqsConjCcs_64fc(const double*, double*, int);
int nxr_dft_avx2_kvqsConjCcs_16sc(const int16_t*, int16_t*, int);
int nxr_dft_avx2_kvqsConjPack_32fc(const float*, float*, int);
int nxr_dft_avx2_kvqsConjPack_16sc(const int16_t*, int16_t*, int);
int nxr_dft_avx2_kvqsConjPerm_16sc(const int16_t*, int16_t*, int);
}

namespace {

// Elements per call in the rows without a length in their name; for complex rows it counts pairs,
// which is why Arrays allocates 2 * count components.
constexpr int count = 4096;

// The rule in 64 bits: exact value (|v| < 2^63) times 2^-sf, ties to even,
// clamped to [low, high].
inline int64_t rule(int64_t v, int sf, int64_t low, int64_t high) {
  if (sf > 0) {
    // The shift rounds toward minus infinity, so r lies in 0 .. 2^sf - 1 for negative v as well.
    // With sf = 1, v = 5 gives q = 2, r = 1 = half, and q is even, so 2.5 becomes 2; v = -5 gives
    // q = -3, r = 1, and q is odd, so -2.5 becomes -2.
    const int64_t q = v >> sf, r = v - (q << sf), half = int64_t{1} << (sf - 1);
    v = q + ((r > half || (r == half && (q & 1))) ? 1 : 0);
  } else if (sf < 0) {
    const int k = -sf;
    // The limits are shifted down and compared before multiplying, so the product cannot overflow.
    // For int16_t and k = 2, v = 8191 becomes 32764, while 8192 exceeds 32767 >> 2 and saturates.
    // Negating low needs it to be above INT64_MIN, which holds for the element types used here.
    v = v > (high >> k) ? high : v < -((-low) >> k) ? low : v * (int64_t{1} << k);
  }
  // Needed for sf >= 0, where nothing has been clamped yet; after a left scale the value is
  // already in range.
  return v < low ? low : v > high ? high : v;
}

// Reproducible test data: a 64-bit linear congruential sequence with wrapping arithmetic, so the
// same seed and type give the same array in every run.
template <class T>
std::vector<T> data(int n, uint64_t seed) {
  std::vector<T> v(n);
  for (auto& x : v) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The shift drops the low bits, the least random ones of such a generator, and leaves 41.
    // Integer types keep the lowest 8, 16 or 32 of those and so cover their whole range, negatives
    // included; float and double receive non-negative values below 2^41.
    x = static_cast<T>(seed >> 23);
  }
  return v;
}

// Limits held as int64_t so that rule clamps in 64 bits. Meant for integer types only: min() of a
// floating type is its smallest positive value, not its most negative.
template <class T>
constexpr int64_t lowest = std::numeric_limits<T>::min();
template <class T>
constexpr int64_t highest = std::numeric_limits<T>::max();

// noinline keeps the loop out of the calling lambda, where n and sf are constants the compiler
// could otherwise fold into the inlined body. The other plain loops carry it too.
template <class T>
__attribute__((noinline)) void plain_add(const T* a, const T* b, T* d, int n, int sf) {
  // Widening one operand to int64_t before the addition makes the sum exact even for two int32_t
  // extremes.
  for (int i = 0; i < n; ++i) d[i] = static_cast<T>(rule(int64_t{a[i]} + b[i], sf, lowest<T>, highest<T>));
}
template <class T>
__attribute__((noinline)) void plain_add_constant(const T* a, T c, T* d, int n, int sf) {
  for (int i = 0; i < n; ++i) d[i] = static_cast<T>(rule(int64_t{a[i]} + c, sf, lowest<T>, highest<T>));
}
// b_step selects the operand form: 1 multiplies element by element, 0 reads b[0] every time, so a
// constant can be passed as the address of a single value.
template <class T>
__attribute__((noinline)) void plain_multiply(const T* a, const T* b, int b_step, T* d, int n, int sf) {
  // The largest magnitude is INT32_MIN squared, 2^62, which stays inside the 64-bit range rule
  // expects.
  for (int i = 0; i < n; ++i) d[i] = static_cast<T>(rule(int64_t{a[i]} * b[i * b_step], sf, lowest<T>, highest<T>));
}
template <class T>
__attribute__((noinline)) void plain_complex(const T* a, const T* b, T* d, int n, int sf) {
  for (int i = 0; i < n; ++i) {
    // 128-bit parts are needed for int32_t input: with all four components INT32_MIN, im is 2^62 +
    // 2^62 = 2^63, one more than int64_t holds. The real part peaks at 2^63 - 2^31 and still fits.
    const __int128 ar = a[2 * i], ai = a[2 * i + 1], br = b[2 * i], bi = b[2 * i + 1];
    const __int128 re = ar * br - ai * bi, im = ar * bi + ai * br;
    // Each part fits 64 bits but for the one +2^63 case, which saturates.
    d[2 * i] = static_cast<T>(rule(static_cast<int64_t>(re), sf, lowest<T>, highest<T>));
    // Testing before the cast keeps 2^63 from wrapping to a negative number. Going straight to the
    // maximum agrees with rule for int32_t while sf is at most 32, since 2^63 / 2^32 = 2^31 is
    // already above INT32_MAX; the 32-bit row uses 20.
    d[2 * i + 1] = static_cast<T>(im >= (__int128{1} << 63) ? highest<T> : rule(static_cast<int64_t>(im), sf, lowest<T>, highest<T>));
  }
}

// Conjugation as a caller writes it: component loops, 16-bit saturating.
template <class T>
T conj_part(T x) {
  // Negating -32768 gives 32768, which would wrap back to -32768 in 16 bits, so it is mapped to
  // 32767.
  if constexpr (std::is_same_v<T, int16_t>) return x == INT16_MIN ? INT16_MAX : static_cast<T>(-x);
  else return -x;
}
template <class T>
__attribute__((noinline)) void plain_conj(const T* a, T* d, int n) {
  // Each component is read from the index it is written to, so a and d may be the same array; the
  // Conj_64fc_I row relies on this.
  for (int k = 0; k < n; ++k) d[2 * k] = a[2 * k], d[2 * k + 1] = conj_part(a[2 * k + 1]);
}
template <class T>
__attribute__((noinline)) void plain_flip(const T* a, T* d, int n) {
  // Reversed order with conjugation: n = 3 gives conj a2, conj a1, conj a0. Unlike plain_conj it
  // cannot run in place, because the front of d is written before the same positions of a are
  // read.
  for (int k = 0; k < n; ++k) d[2 * k] = a[2 * (n - 1 - k)], d[2 * k + 1] = conj_part(a[2 * (n - 1 - k) + 1]);
}
// The full vector from X(0) .. X(n/2) (CCS) or from n packed components
// whose pairs start at component `first` (Pack 1, even Perm 2).
template <class T>
__attribute__((noinline)) void plain_ccs(const T* a, T* d, int n) {
  // For n = 62 this copies X(0) .. X(31), 32 complex values.
  std::memcpy(d, a, sizeof(T) * 2 * (n / 2 + 1));
  // Fills the upper half from X(n-k) = conj X(k), starting at X(1). For n = 62 it mirrors 30
  // values: d(32) = conj X(30) down to d(61) = conj X(1). X(0) and the middle term X(31) have no
  // partner and are left out; for odd n there is no middle term.
  plain_flip(a + 2, d + 2 * (n / 2 + 1), (n - 1) / 2);
}
template <class T>
__attribute__((noinline)) void plain_packed(const T* a, T* d, int n, int first) {
  const int h = n / 2, c = (n - 1) / 2;
  d[0] = a[0], d[1] = 0;
  // Each stored pair is written twice, at k and conjugated at n - k. For n = 66 and first = 2, k
  // runs to 32 and the last pair is a[64], a[65].
  for (int k = 1; k <= c; ++k) {
    const T re = a[first + 2 * (k - 1)], im = a[first + 2 * (k - 1) + 1];
    d[2 * k] = re, d[2 * k + 1] = im, d[2 * (n - k)] = re, d[2 * (n - k) + 1] = conj_part(im);
  }
  // Even n has a real middle term X(n/2). With pairs starting at 2 it sits in a[1], next to X(0);
  // with pairs starting at 1 it is the last component, a[169] for n = 170.
  if (n % 2 == 0) d[2 * h] = first == 2 ? a[1] : a[n - 1], d[2 * h + 1] = 0;
}

// Floating-point rivals: the defining formula one element at a time.
__attribute__((noinline)) void plain_complex_float(const float* a, const float* b, float* d, int n) {
  for (int i = 0; i < n; ++i) {
    const float re = a[2 * i] * b[2 * i] - a[2 * i + 1] * b[2 * i + 1];
    const float im = a[2 * i] * b[2 * i + 1] + a[2 * i + 1] * b[2 * i];
    d[2 * i] = re, d[2 * i + 1] = im;
  }
}
__attribute__((noinline)) void plain_scale(float c, float* d, int n) {
  for (int i = 0; i < n; ++i) d[i] *= c;
}
__attribute__((noinline)) void plain_convert(const float* a, float c, int16_t* d, int n, int sf) {
  // The scale factor is folded into the constant once, so the loop does one multiply per element:
  // 37.5 with sf = 3 becomes 4.6875.
  const float scaled = std::ldexp(c, -sf);
  // Clamping comes before the cast because converting an out-of-range float to int16_t is
  // undefined. nearbyint rounds ties to even in the default rounding mode, matching the integer
  // rule.
  for (int i = 0; i < n; ++i) d[i] = static_cast<int16_t>(std::nearbyint(std::fmax(std::fmin(a[i] * scaled, 32767.0f), -32768.0f)));
}

// A pair "name/plain", "name/ours". The ours row times our call alone
// (manual time) while running the plain version after it in the same
// loop, and reports ratio = our time / the plain time, both measured
// alternately on the same data.
void register_pair(const std::string& name, double bytes, std::function<void()> ours, std::function<void()> plain) {
  // Captured by value: the benchmark body runs from main, long after register_pair has returned
  // and its parameters are gone.
  benchmark::RegisterBenchmark((name + "/plain").c_str(), [=](benchmark::State& state) {
    for (auto _ : state) plain();
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
  });
  benchmark::RegisterBenchmark((name + "/ours").c_str(), [=](benchmark::State& state) {
    double ours_time = 0, plain_time = 0;
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      ours();
      // One clock reading ends our interval and starts the plain one, so both versions see nearly
      // the same machine state in each iteration.
      const auto t1 = std::chrono::steady_clock::now();
      plain();
      const auto t2 = std::chrono::steady_clock::now();
      const double spent = std::chrono::duration<double>(t1 - t0).count();
      // Only our part is reported as the iteration time. This works together with UseManualTime
      // below; without it the row's time would include the plain call.
      state.SetIterationTime(spent);
      ours_time += spent;
      plain_time += std::chrono::duration<double>(t2 - t1).count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
    // The check avoids dividing by zero should the clock register no time for the plain calls.
    state.counters["ratio"] = plain_time > 0 ? ours_time / plain_time : 0;
  })->UseManualTime();
}

template <class T>
struct Arrays {
  // Different seeds keep a and b from being equal, so products are not squares. d starts at zero
  // and is shared by the rows of its type, each of which overwrites what it needs.
  std::vector<T> a = data<T>(2 * count, 1), b = data<T>(2 * count, 2), d = std::vector<T>(2 * count);
};

void register_all() {
  // Static because the lambdas capture only pointers to these arrays and run after register_all
  // has returned.
  static Arrays<uint8_t> bytes;
  static Arrays<int16_t> shorts;
  static Arrays<int32_t> words;
  auto* u8 = &bytes;
  auto* s16 = &shorts;
  auto* s32 = &words;
  const double n = count;

  // The byte figure counts input plus output in the integer rows: here two bytes read and one
  // written per element. It affects only the reported throughput, not the ratio.
  register_pair("Add_8u_Sfs/sf=1", 3 * n, [=] { nxr_dft_avx2_kvqsAdd_8u_Sfs(u8->a.data(), u8->b.data(), u8->d.data(), count, 1); },
                [=] { plain_add(u8->a.data(), u8->b.data(), u8->d.data(), count, 1); });
  register_pair("Add_16s_Sfs/sf=3", 6 * n, [=] { nxr_dft_avx2_kvqsAdd_16s_Sfs(s16->a.data(), s16->b.data(), s16->d.data(), count, 3); },
                [=] { plain_add(s16->a.data(), s16->b.data(), s16->d.data(), count, 3); });
  register_pair("Add_32s_Sfs/sf=5", 12 * n, [=] { nxr_dft_avx2_kvqsAdd_32s_Sfs(s32->a.data(), s32->b.data(), s32->d.data(), count, 5); },
                [=] { plain_add(s32->a.data(), s32->b.data(), s32->d.data(), count, 5); });
  // A negative scale factor multiplies by 4, so this row exercises the saturating left scale: any
  // element above 8191 - 1234 = 6957 ends at 32767.
  register_pair("AddC_16s_Sfs/sf=-2", 4 * n,
                [=] { nxr_dft_avx2_kvqsAddC_16s_Sfs(s16->a.data(), 1234, s16->d.data(), count, -2); },
                [=] { plain_add_constant<int16_t>(s16->a.data(), 1234, s16->d.data(), count, -2); });
  register_pair("Mul_16s_Sfs/avx2/sf=4", 6 * n, [=] { nxr_dft_avx2_kvqsMul_16s_Sfs(s16->a.data(), s16->b.data(), s16->d.data(), count, 4); },
                [=] { plain_multiply(s16->a.data(), s16->b.data(), 1, s16->d.data(), count, 4); });
  register_pair("Mul_16s_Sfs/def/sf=4", 6 * n, [=] { nxr_dft_def_kvqsMul_16s_Sfs(s16->a.data(), s16->b.data(), s16->d.data(), count, 4); },
                [=] { plain_multiply(s16->a.data(), s16->b.data(), 1, s16->d.data(), count, 4); });
  register_pair("MulC_8u_Sfs/sf=2", 2 * n, [=] { nxr_dft_avx2_kvqsMulC_8u_Sfs(u8->a.data(), 37, u8->d.data(), count, 2); },
                [=] { const uint8_t c = 37; plain_multiply<uint8_t>(u8->a.data(), &c, 0, u8->d.data(), count, 2); });
  register_pair("Mul_16sc_Sfs/avx2/sf=5", 12 * n, [=] { nxr_dft_avx2_kvqsMul_16sc_Sfs(s16->a.data(), s16->b.data(), s16->d.data(), count, 5); },
                [=] { plain_complex(s16->a.data(), s16->b.data(), s16->d.data(), count, 5); });
  register_pair("Mul_16sc_Sfs/def/sf=5", 12 * n, [=] { nxr_dft_def_kvqsMul_16sc_Sfs(s16->a.data(), s16->b.data(), s16->d.data(), count, 5); },
                [=] { plain_complex(s16->a.data(), s16->b.data(), s16->d.data(), count, 5); });
  register_pair("Mul_32sc_Sfs/sf=20", 24 * n, [=] { nxr_dft_avx2_kvqsMul_32sc_Sfs(s32->a.data(), s32->b.data(), s32->d.data(), count, 20); },
                [=] { plain_complex(s32->a.data(), s32->b.data(), s32->d.data(), count, 20); });
  register_pair("MulC_32s_Sfs/sf=7", 8 * n, [=] { nxr_dft_avx2_kvqsMulC_32s_Sfs(s32->a.data(), 98765, s32->d.data(), count, 7); },
                [=] { const int32_t c = 98765; plain_multiply<int32_t>(s32->a.data(), &c, 0, s32->d.data(), count, 7); });
  register_pair("Mul_32s_Sfs/sf=7", 12 * n, [=] { nxr_dft_avx2_kvqsMul_32s_Sfs(s32->a.data(), s32->b.data(), s32->d.data(), count, 7); },
                [=] { plain_multiply(s32->a.data(), s32->b.data(), 1, s32->d.data(), count, 7); });

  // Conjugation and expansion of complex vectors: 4096 elements, and the
  // short 16-bit expansions that take the one-pass path.
  static Arrays<double> doubles;
  static Arrays<float> floats;
  auto* f64 = &doubles;
  auto* f32 = &floats;
  register_pair("Conj_64fc/avx2", 32 * n, [=] { nxr_dft_avx2_kvqsConj_64fc(f64->a.data(), f64->d.data(), count); },
                [=] { plain_conj(f64->a.data(), f64->d.data(), count); });
  register_pair("Conj_64fc/def", 32 * n, [=] { nxr_dft_def_kvqsConj_64fc(f64->a.data(), f64->d.data(), count); },
                [=] { plain_conj(f64->a.data(), f64->d.data(), count); });
  // Works on d in place. Every call flips the signs of the imaginary parts, so our call and the
  // plain call of one iteration cancel and the values do not drift.
  register_pair("Conj_64fc_I", 32 * n, [=] { nxr_dft_avx2_kvqsConj_64fc_I(f64->d.data(), count); },
                [=] { plain_conj(f64->d.data(), f64->d.data(), count); });
  register_pair("Conj_32fc", 16 * n, [=] { nxr_dft_avx2_kvqsConj_32fc(f32->a.data(), f32->d.data(), count); },
                [=] { plain_conj(f32->a.data(), f32->d.data(), count); });
  register_pair("Conj_16sc", 8 * n, [=] { nxr_dft_avx2_kvqsConj_16sc(s16->a.data(), s16->d.data(), count); },
                [=] { plain_conj(s16->a.data(), s16->d.data(), count); });
  register_pair("ConjFlip_64fc", 32 * n, [=] { nxr_dft_avx2_kvqsConjFlip_64fc(f64->a.data(), f64->d.data(), count); },
                [=] { plain_flip(f64->a.data(), f64->d.data(), count); });
  register_pair("ConjFlip_32fc", 16 * n, [=] { nxr_dft_avx2_kvqsConjFlip_32fc(f32->a.data(), f32->d.data(), count); },
                [=] { plain_flip(f32->a.data(), f32->d.data(), count); });
  register_pair("ConjFlip_16sc", 8 * n, [=] { nxr_dft_avx2_kvqsConjFlip_16sc(s16->a.data(), s16->d.data(), count); },
                [=] { plain_flip(s16->a.data(), s16->d.data(), count); });
  // 24 bytes per element: about n / 2 complex inputs of 16 bytes are read and n are written.
  register_pair("ConjCcs_64fc", 24 * n, [=] { nxr_dft_avx2_kvqsConjCcs_64fc(f64->a.data(), f64->d.data(), count); },
                [=] { plain_ccs(f64->a.data(), f64->d.data(), count); });
  register_pair("ConjPack_32fc", 12 * n, [=] { nxr_dft_avx2_kvqsConjPack_32fc(f32->a.data(), f32->d.data(), count); },
                [=] { plain_packed(f32->a.data(), f32->d.data(), count, 1); });
  register_pair("ConjPack_16sc/4096", 6 * n, [=] { nxr_dft_avx2_kvqsConjPack_16sc(s16->a.data(), s16->d.data(), count); },
                [=] { plain_packed(s16->a.data(), s16->d.data(), count, 1); });
  register_pair("ConjPack_16sc/170", 6 * 170, [=] { nxr_dft_avx2_kvqsConjPack_16sc(s16->a.data(), s16->d.data(), 170); },
                [=] { plain_packed(s16->a.data(), s16->d.data(), 170, 1); });
  // The Perm layout passes first = 2 to the plain version, which requires an even length such as
  // 66.
  register_pair("ConjPerm_16sc/66", 6 * 66, [=] { nxr_dft_avx2_kvqsConjPerm_16sc(s16->a.data(), s16->d.data(), 66); },
                [=] { plain_packed(s16->a.data(), s16->d.data(), 66, 2); });
  register_pair("ConjCcs_16sc/62", 6 * 62, [=] { nxr_dft_avx2_kvqsConjCcs_16sc(s16->a.data(), s16->d.data(), 62); },
                [=] { plain_ccs(s16->a.data(), s16->d.data(), 62); });
  // Floating-point multiplies: the 128-bit builds' kernels behind their
  // wrappers, and the scaled conversion to int16.
  static std::vector<float> fa = data<float>(2 * count, 3), fb = data<float>(2 * count, 4), fd(2 * count);
  static std::vector<int16_t> fs(count);
  // Brings the 41-bit values below 2^21. The int16 conversion with 4.6875 therefore still sees
  // values up to about 9.8 million, so its clamp is well exercised.
  for (auto* v : {&fa, &fb})
    for (auto& x : *v) x = std::ldexp(x, -20);
  register_pair("Mul_32fc/sv3", 24 * n, [=] { nxr_dft_sv3_kvqsMul_32fc(fa.data(), fb.data(), fd.data(), count); },
                [=] { plain_complex_float(fa.data(), fb.data(), fd.data(), count); });
  // Scales fd in place over and over, so the factor is barely above one: a million scalings grow
  // the values by only a small fraction instead of driving them to infinity.
  register_pair("MulC_32f_I/sv3", 8 * n, [=] { nxr_dft_sv3_kvqsMulC_32f_I(1.0000001f, fd.data(), 2 * count); },
                [=] { plain_scale(1.0000001f, fd.data(), 2 * count); });
  register_pair("MulC_32f16s_Sfs/avx2/sf=3", 6 * n,
                [=] { nxr_dft_avx2_kvqsMulC_32f16s_Sfs(fa.data(), 37.5f, fs.data(), count, 3); },
                [=] { plain_convert(fa.data(), 37.5f, fs.data(), count, 3); });

  // Fills and copies against the C library, in cache and past it.
  for (int size : {65536, 4 << 20}) {
    // The lambdas keep raw pointers into these blocks. When the outer vector grows for the second
    // size, the inner vectors are moved and their heap buffers stay put, so pointers taken for the
    // first size remain valid.
    static std::vector<std::vector<uint8_t>> blocks;
    // The 64 spare bytes leave room for the offsets 1 and 3 used below.
    blocks.emplace_back(size + 64);
    blocks.emplace_back(size + 64);
    uint8_t* dst = blocks[blocks.size() - 2].data() + 1;  // a misaligned start, as callers have
    // The offset differs from that of dst, so aligning one of the two pointers does not align the
    // other.
    const uint8_t* src = blocks.back().data() + 3;
    const std::string suffix = "/" + std::to_string(size);
    register_pair("Set_8u" + suffix, size, [=] { nxr_dft_avx2_kvqsSet_8u(0x5A, dst, size); },
                  [=] { std::memset(dst, 0x5A, size); });
    // The same block as dst but from its start, since int32_t and float access needs an aligned
    // address; size / 4 elements cover the same number of bytes.
    auto* aligned = reinterpret_cast<int32_t*>(blocks[blocks.size() - 2].data());
    // The rival is std::fill because memset can only repeat a single byte, not a four-byte
    // pattern.
    register_pair("Set_32s" + suffix, size, [=] { nxr_dft_avx2_kvqsSet_32s(0x12345678, aligned, size / 4); },
                  [=] { std::fill(aligned, aligned + size / 4, 0x12345678); });
    register_pair("Zero_32f" + suffix, size, [=] { nxr_dft_avx2_kvqsZero_32f(reinterpret_cast<float*>(aligned), size / 4); },
                  [=] { std::memset(aligned, 0, size); });
    register_pair("Copy_8u" + suffix, size, [=] { nxr_dft_avx2_kvqsCopy_8u(src, dst, size); },
                  [=] { std::memcpy(dst, src, size); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Must come before RunSpecifiedBenchmarks, which runs only what has been registered by then.
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
