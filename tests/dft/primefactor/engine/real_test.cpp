// Odd-length real transforms of the prime-factor engines (the double one,
// and the single one through the same drivers), every build that carries
// them: the drivers against the oracle (naive long double below 2000
// points, FFTW 3 in long double above) over one-level plans, breadth-first
// plans of even and odd level counts, and the depth-first recursion one to
// three levels deep, forward and inverse, in and out of place; and each
// double real kernel by its exported name against a long-double evaluation
// of its contract, with guard zones and NaN in the table slots no kernel
// may read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

// Arithmetic on a quiet NaN gives NaN again, so a kernel that uses a slot holding this value
// spoils the outputs it feeds instead of being slightly off.
constexpr double not_read = std::numeric_limits<double>::quiet_NaN();

// One plan to try. The transform length is not stored but is the product of `given`, and `shape`
// serves only as text in the failure messages.
struct RealCase {
  std::vector<int> given;  // odd factor list as handed over (levels, then the leaf)
  const char* shape;
};

// L is the index of the last level, two less than the number of entries: {3, 3, 3, 5} has levels 0
// to 2 and the leaf 5, so L = 2 is even. All entries are odd, which keeps every length odd. A new
// row must keep to that, because the file deals with odd lengths only.
const std::vector<RealCase> real_cases = {
    {{3, 7}, "L = 0, fixed leaf and stage"},
    {{17, 19}, "L = 0, generic leaf and stage"},
    {{17, 89}, "L = 0 above the group limit"},
    {{11, 11}, "L = 0, radix 11"},
    {{3, 3, 3, 5}, "breadth-first, even L"},
    {{3, 3, 3, 3, 5}, "breadth-first, odd L"},
    {{5, 7, 13}, "breadth-first, radix-5 and -7 stages, leaf 13"},
    {{3, 5, 7, 11}, "depth-first, a group below"},
    {{3, 3, 3, 3, 3, 3, 3}, "depth-first two levels deep"},
    {{7, 11, 13}, "depth-first, leaf 13"},
    {{13, 13, 13}, "depth-first, radix-13 stages"},
    {{3, 17, 17}, "breadth-first, leaf shares the level's table"},
    {{17, 17, 19}, "depth-first, levels share a table"},
    {{17, 19, 23}, "depth-first, three generic radices"},
    {{3, 5, 7, 11, 13}, "depth-first three levels deep"},
    {{3, 3, 5, 5, 7}, "depth-first, odd L"},
    // Lists outside the descriptor layer's shapes: a level of 9 has no
    // kernel (refactored into 3, 3); 15 takes the generic ones as given.
    {{9, 5}, "a level of 9"},
    {{15, 7}, "a generic level of 15"},
};

// The product is formed in int. The largest list used here, {3, 5, 7, 11, 13}, gives 15015, and an
// empty list would give 1.
int length_of(const std::vector<int>& given) {
  int n = 1;
  for (int radix : given) n *= radix;
  return n;
}

// Both branches return the same thing, n reals in the perm layout, so callers need not know which
// oracle ran. FFTW yields a half spectrum of complex bins, hence the packing step after it.
std::vector<long double> forward_oracle(const std::vector<double>& input) {
  if (input.size() < 2000) return naive_real_forward(input, PackedFormat::perm);
  const auto half = fftwl_real_forward(input.data(), dense_layout({input.size()}));
  return pack_spectrum(half, input.size(), PackedFormat::perm);
}

// The reverse path of forward_oracle: the packed reals are widened first, so that unpacking and
// the transform stay in long double. The real length has to be passed beside the bin count, which
// alone is ambiguous: 2187 points have 2187/2 + 1 = 1094 bins, and so would 2186.
std::vector<long double> inverse_oracle(const std::vector<double>& packed) {
  const std::size_t n = packed.size();
  if (n < 2000) return naive_real_backward(packed, n, PackedFormat::perm);
  const std::vector<long double> wide(packed.begin(), packed.end());
  const auto half = unpack_spectrum(wide, n, PackedFormat::perm);
  return fftwl_real_backward(half.data(), dense_layout({n / 2 + 1}), {n});
}

// (cos, -sin)(2 pi e/n), rounded from long double.
std::pair<double, double> root(long double e, long double n) {
  // The angle stays in long double until the cosine and sine are taken, so the only rounding to
  // double is that of the result. For e = 1, n = 3 the angle is 120 degrees and the pair is about
  // (-0.5, -0.866), the root with the forward sign.
  const long double angle = 2 * std::numbers::pi_v<long double> * e / n;
  return {static_cast<double>(std::cos(angle)), static_cast<double>(-std::sin(angle))};
}

// For each list the input and both expected results are made once and shared by all engines. Each
// engine then builds one plan and runs it four times, both directions out of place and in place,
// with the same work buffer. A run therefore may not rely on what the buffer held before.
TEST(PrimeFactorReal, TransformsMatchTheOracle) {
  for (const RealCase& c : real_cases) {
    const int n = length_of(c.given);
    // The seed follows from the length, so a case gets the same data on each run, and the trace
    // prints the generator's description beside a failure.
    Random random(static_cast<std::uint64_t>(n) + 7);
    SCOPED_TRACE(random.describe());
    const auto input = random.reals<double>(static_cast<std::size_t>(n));
    // Random reals can stand directly for a packed spectrum. With n odd there is one real bin 0
    // and (n - 1)/2 complex bins, 1 + 2 * 10 = 21 reals for n = 21, and no further symmetry has to
    // be enforced.
    const auto spectrum = random.reals<double>(static_cast<std::size_t>(n));
    const auto want_forward = forward_oracle(input);
    const auto want_inverse = inverse_oracle(spectrum);
    const auto base = base_table(n);
    for (const Engine& engine : engines()) {
      auto spec = make_spec(c.given);
      // The flag must be on the spec before init_alloc, because the tables of the plan are built
      // for real data there.
      spec->real_prime_factor = 1;
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      // work_bytes is read only after the build has succeeded. The buffer has just that size, so a
      // driver that needs more than its plan declares runs into the guard zone.
      GuardedBuffer<std::uint8_t> work(static_cast<std::size_t>(spec->work_bytes));
      for (const bool forward : {true, false})
        for (const bool in_place : {false, true}) {
          std::ostringstream where;
          where << "real " << (forward ? "forward" : "inverse") << " N=" << n << " (" << c.shape
                << "), " << (in_place ? "in place" : "out of place") << " [" << engine.tag << "]";
          const auto& given = forward ? input : spectrum;
          GuardedBuffer<double> src(given.size(), {Interior::zero});
          GuardedBuffer<double> out(given.size());
          src.assign(given);
          // In place, source and target are the same pointer. `out` then takes no part in the run,
          // and its guard check below only matters for the out-of-place turns.
          double* target = in_place ? src.data() : out.data();
          (forward ? engine.real_forward : engine.real_inverse)(spec.get(), src.data(), target,
                                                                work.data());
          const std::span<const double> got(target, given.size());
          EXPECT_TRUE(within_bound<double>(where.str(), got, forward ? want_forward : want_inverse,
                                           given.size()));
          EXPECT_TRUE(src.guards_intact()) << where.str();
          EXPECT_TRUE(out.guards_intact()) << where.str();
          EXPECT_TRUE(work.guards_intact()) << where.str();
          // Only an out-of-place run must leave its source alone, as in place the result replaces
          // it. The comparison is by bytes, so even a changed sign of zero would count.
          if (!in_place) {
            EXPECT_EQ(std::memcmp(src.data(), given.data(), given.size() * sizeof(double)), 0)
                << where.str() << ": input changed";
          }
        }
      release_plan(engine, *spec);
    }
  }
}

// The single-precision engine's real plan (built with the real-data flag,
// group limit 2000) through the same drivers on floats: one level above
// the limit, breadth-first with odd and even level counts in place, a
// generic leaf per block, and depth-first just above the limit.
TEST(PrimeFactorReal, SingleTransformsMatchTheOracle) {
  using Spec32 = nxr::primitives::dft_spec<float>;
  using init_fn = int(void*, std::int32_t, const float*, std::int32_t);
  using run_fn = void(const void*, const float*, float*, std::uint8_t*);
  using free_fn = void(void*);
  // The lengths are chosen around the limit of 2000: {3, 5, 7, 19} is 1995 and still
  // breadth-first, {3, 3, 3, 3, 5, 5} is 2025 and goes depth-first, and {43, 47} is 2021 but has a
  // single level.
  const std::vector<RealCase> cases = {
      {{3, 7}, "L = 0"},
      {{43, 47}, "L = 0 above the group limit"},
      {{3, 3, 5}, "breadth-first, odd L"},
      {{3, 3, 3, 5}, "breadth-first, even L"},
      {{3, 17, 17}, "breadth-first, odd L, generic stage and leaf"},
      {{3, 5, 7, 19}, "breadth-first, generic leaf per block"},
      {{3, 3, 3, 3, 5, 5}, "depth-first above the group limit"},
      {{5, 7, 11, 13}, "depth-first, every fixed radix but 3"},
      {{9, 5}, "a level of 9, refactored"},
  };
  for (const RealCase& c : cases) {
    const int n = length_of(c.given);
    Random random(static_cast<std::uint64_t>(n) + 11);
    SCOPED_TRACE(random.describe());
    const auto input = random.reals<float>(static_cast<std::size_t>(n));
    const auto spectrum = random.reals<float>(static_cast<std::size_t>(n));
    // Every float is exactly representable as a double, so the oracles, which take doubles, see
    // the very values the engine is given.
    const std::vector<double> wide_input(input.begin(), input.end());
    const std::vector<double> wide_spectrum(spectrum.begin(), spectrum.end());
    const auto want_forward = forward_oracle(wide_input);
    const auto want_inverse = inverse_oracle(wide_spectrum);
    // Interleaved pairs, root k at slots 2k and 2k + 1, for the full circle of n roots.
    std::vector<float> base(2 * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
      const auto [re, im] = root(k, n);
      base[2 * k] = static_cast<float>(re);
      base[2 * k + 1] = static_cast<float>(im);
    }
    // The list of double engines supplies only the build tags here; the single-precision functions
    // are looked up by name under each tag.
    for (const Engine& engine : engines()) {
      auto init = build_symbol<init_fn>("dft", engine.tag, "ownsInitAllocDftPrimeFact_32f");
      auto forward = build_symbol<run_fn>("dft", engine.tag, "ownsrDftFwd_PrimeFact_32f");
      auto inverse = build_symbol<run_fn>("dft", engine.tag, "ownsrDftInv_PrimeFact_32f");
      auto release = build_symbol<free_fn>("dft", engine.tag, "kvqsFree");
      // Checked before the first call, since a symbol that was not found comes back as null.
      ASSERT_TRUE(init && forward && inverse && release) << engine.tag;
      // The braces zero the whole spec. The release loop below depends on this, as it takes a null
      // direct_table to mean that a record has none.
      Spec32 spec{};
      spec.prime_factor_mode = 1;
      spec.real_prime_factor = 1;
      spec.length = n;
      // The index of the last level, with the leaf in the record after it: four factors give 2,
      // and the leaf sits in record 3.
      spec.last_factor_index = static_cast<std::int32_t>(c.given.size()) - 2;
      for (std::size_t i = 0; i < c.given.size(); ++i) spec.factors[i].factor = c.given[i];
      ASSERT_EQ(init(&spec, n, base.data(), n), 0) << engine.tag;
      GuardedBuffer<std::uint8_t> work(static_cast<std::size_t>(spec.work_bytes));
      for (const bool is_forward : {true, false})
        for (const bool in_place : {false, true}) {
          std::ostringstream where;
          where << "single real " << (is_forward ? "forward" : "inverse") << " N=" << n << " ("
                << c.shape << "), " << (in_place ? "in place" : "out of place") << " ["
                << engine.tag << "]";
          const auto& given = is_forward ? input : spectrum;
          GuardedBuffer<float> src(given.size(), {Interior::zero});
          GuardedBuffer<float> out(given.size());
          src.assign(given);
          float* target = in_place ? src.data() : out.data();
          (is_forward ? forward : inverse)(&spec, src.data(), target, work.data());
          const std::span<const float> got(target, given.size());
          EXPECT_TRUE(within_bound<float>(where.str(), got,
                                          is_forward ? want_forward : want_inverse, given.size()));
          EXPECT_TRUE(src.guards_intact() && out.guards_intact() && work.guards_intact())
              << where.str();
        }
      // Two records of equal generic radix may point at one direct table, as the level and the
      // leaf of {3, 17, 17} do. Remembering the last table released keeps it from being released
      // twice. This works because the sharing records follow each other; a plan that shared a
      // table across a different one would need a fuller check.
      const void* freed = nullptr;
      // The bound comes from the spec and not from the list handed in, because the build may
      // change the factors: {9, 5} becomes 3, 3, 5, so there are three records to release instead
      // of two.
      for (int j = 0; j <= spec.last_factor_index + 1; ++j) {
        release(spec.factors[j].twiddles);
        if (spec.factors[j].direct_table != nullptr && spec.factors[j].direct_table != freed) {
          freed = spec.factors[j].direct_table;
          release(spec.factors[j].direct_table);
        }
      }
      release(spec.index_table);
    }
  }
}


// A direct table of radix p as the generic kernels read it: p roots.
std::vector<double> direct_table(int p) {
  // Two doubles per root: p = 17 takes 34, with root k at slots 2k and 2k + 1.
  std::vector<double> table(2 * static_cast<std::size_t>(p));
  for (int k = 0; k < p; ++k) std::tie(table[2 * k], table[2 * k + 1]) = root(k, p);
  return table;
}

// A level's twiddles for radix m and odd rest r: row j of w^(j t), t from
// `first` (1: fixed radices, 0: generic); rows 0 and above (r - 1)/2 and
// the t = 0 entries hold NaN, which no kernel may read.
std::vector<double> twiddle_table(int m, int r, int first) {
  // Fixed radices leave out the trivial t = 0, so radix 3 has 2 roots a row, while the generic
  // layout keeps that slot and radix 17 has 17.
  const int per_row = m - first;
  std::vector<double> table(2 * static_cast<std::size_t>(per_row) * r, not_read);
  // For odd r the half spectrum has columns 0 to (r - 1)/2, and column 0 needs no twiddles. With r
  // = 5 only rows 1 and 2 are filled, and rows 0, 3 and 4 keep their NaN.
  for (int j = 1; j <= (r - 1) / 2; ++j)
    for (int t = std::max(first, 1); t < m; ++t) {
      // For m = 3, r = 5, first = 1, the entry j = 2, t = 2 is root 4 of 15. It lands at 2 * (2 *
      // 2 + 2 - 1) = 10 and 11 of the table's 20 doubles.
      const auto [re, im] = root(static_cast<long double>(j) * t, static_cast<long double>(m) * r);
      table[2 * (j * per_row + t - first)] = re;
      table[2 * (j * per_row + t - first) + 1] = im;
    }
  return table;
}

using leaf_fn = void(const double*, std::int32_t, double*, std::int32_t, std::int32_t,
                     const std::int32_t*);
using generic_leaf_fn = void(const double*, std::int32_t, double*, std::int32_t, std::int32_t,
                             const void*, void*);
using stage_fn = void(const double*, double*, std::int32_t, std::int32_t, const void*);
using generic_stage_fn = void(const double*, double*, std::int32_t, std::int32_t, const void*,
                              const void*, void*);

// Leaf kernels over two blocks through an index table, count 3, stride 2:
// each transform's half spectrum against the naive DFT of its gathered
// points, and the inverse scattering the naive inverse of each spectrum.
TEST(PrimeFactorReal, LeafKernelsMatchTheirContract) {
  const int stride = 2, count = 3;
  // The order is reversed on purpose of the check: block 0 starts at offset 1 and block 1 at
  // offset 0, so a kernel that ignored the table would mix up the two blocks.
  const std::vector<std::int32_t> idx = {1, 0};
  for (const int p : {3, 5, 7, 11, 13, 17, 19}) {
    // Two blocks of three transforms interleave without gaps over 6p slots. For p = 3 the highest
    // one used is 1 + 2 * 2 + 2 * 6 = 17 out of 20, so the last two slots belong to no transform.
    const std::size_t reals = static_cast<std::size_t>(p) * stride * count + 2;
    const std::size_t transforms = idx.size() * count;
    Random random(static_cast<std::uint64_t>(p));
    SCOPED_TRACE(random.describe());
    const auto input = random.reals<double>(reals);
    const auto spectra = random.reals<double>(transforms * p);
    const auto table = direct_table(p);
    for (const Engine& engine : engines()) {
      const std::string suffix = p <= 13 ? std::to_string(p) : "";
      // Hides the two calling conventions behind one call that handles all blocks. The ASSERT
      // macros inside need a void return type and leave only the lambda, not the test.
      auto leaf = [&](bool forward, const double* src, double* dst) {
        const std::string name =
            std::string("ownsrDft") + (forward ? "Fwd" : "Inv") + "_Prime" + suffix + "_64f";
        if (p <= 13) {
          auto fixed = build_symbol<leaf_fn>("dft", engine.tag, name);
          ASSERT_NE(fixed, nullptr) << name;
          fixed(src, stride, dst, count, 0, idx.data());  // blocks 0: nothing
          fixed(src, stride, dst, count, static_cast<std::int32_t>(idx.size()), idx.data());
          return;
        }
        auto generic = build_symbol<generic_leaf_fn>("dft", engine.tag, name);
        ASSERT_NE(generic, nullptr) << name;
        std::vector<double> scratch(p - 1);
        // A fixed kernel walks the index table itself, whereas the generic one does one block per
        // call, so the loop applies the offsets. The real side moves by idx[b] and the packed side
        // by count * p, which is 51 doubles for p = 17; the two sides swap roles with the
        // direction.
        for (std::size_t b = 0; b < idx.size(); ++b)
          generic(forward ? src + idx[b] : src + b * count * p, stride,
                  forward ? dst + b * count * p : dst + idx[b], p, count, table.data(),
                  scratch.data());
      };
      const std::string where = "leaf p=" + std::to_string(p) + " [" + engine.tag + "]";
      GuardedBuffer<double> spectrum_out(transforms * p);
      leaf(true, input.data(), spectrum_out.data());
      GuardedBuffer<double> real_out(reals, {Interior::zero});
      leaf(false, spectra.data(), real_out.data());
      for (std::size_t b = 0; b < idx.size(); ++b)
        for (int t = 0; t < count; ++t) {
          // `start` locates a transform on the real side and `k` on the packed side. For p = 3, b
          // = 1, t = 2 the points are at 4, 10 and 16, and the spectrum is number 5, at 15 to 17.
          const std::size_t start = idx[b] + t * stride, k = b * count + t;
          std::vector<double> points(p);
          for (int n = 0; n < p; ++n) points[n] = input[start + n * stride * count];
          const std::span<const double> got(spectrum_out.data() + k * p, p);
          EXPECT_TRUE(within_bound<double>(where + " forward", got,
                                           naive_real_forward(points, PackedFormat::perm), p));
          // The inverse is checked the other way round: the contiguous spectrum k goes to the
          // oracle, and the kernel's output is gathered from the same strided slots the forward
          // kernel read.
          const std::vector<double> one(spectra.begin() + k * p, spectra.begin() + (k + 1) * p);
          const auto want = naive_real_backward(one, p, PackedFormat::perm);
          std::vector<double> scattered(p);
          for (int n = 0; n < p; ++n) scattered[n] = real_out.data()[start + n * stride * count];
          EXPECT_TRUE(within_bound<double>(where + " inverse", scattered, want, p));
        }
      EXPECT_TRUE(spectrum_out.guards_intact()) << where;
      EXPECT_TRUE(real_out.guards_intact()) << where;
    }
  }
}

// Stage kernels: the forward stage merges the half spectra of the M
// decimated sequences x[n M + t] into the half spectrum of x; the inverse
// splits the spectrum of x into the spectra whose inverses are those
// sequences. Rest 3 (columns 0 and 1 only) and 5, two blocks reading the
// same twiddle rows.
TEST(PrimeFactorReal, StageKernelsMatchTheirContract) {
  const int blocks = 2;
  for (const int m : {3, 5, 7, 11, 13, 17})
    for (const int r : {3, 5, 9}) {
      const int size = m * r;
      const bool generic = m > 13;
      // Built with NaN in the unused slots, in the row layout that matches the kernel: generic
      // rows begin at t = 0, fixed ones at t = 1.
      const auto twiddles = twiddle_table(m, r, generic ? 0 : 1);
      const auto table = direct_table(m);
      Random random(static_cast<std::uint64_t>(size));
      SCOPED_TRACE(random.describe());
      std::vector<double> x(static_cast<std::size_t>(size) * blocks), merged(x.size());
      std::vector<long double> want_merged, want_split;
      std::vector<double> decimated(x.size());
      x = random.reals<double>(x.size());
      const auto spectrum_in = random.reals<double>(x.size());
      // Prepares both directions for each block. Forward, the kernel gets the spectra of the
      // decimated parts and must return the spectrum of the whole. For the inverse, the oracle
      // goes back to the time sequence z, decimates it and transforms each part forward to find
      // what the split has to produce.
      for (int b = 0; b < blocks; ++b) {
        const std::vector<double> whole(x.begin() + b * size, x.begin() + (b + 1) * size);
        const auto full = naive_real_forward(whole, PackedFormat::perm);
        want_merged.insert(want_merged.end(), full.begin(), full.end());
        const std::vector<double> packed(spectrum_in.begin() + b * size,
                                         spectrum_in.begin() + (b + 1) * size);
        const auto z = naive_real_backward(packed, size, PackedFormat::perm);
        for (int t = 0; t < m; ++t) {
          std::vector<double> part(r);
          std::vector<long double> wide_part(r);
          for (int n = 0; n < r; ++n) {
            part[n] = whole[n * m + t];
            wide_part[n] = z[n * m + t];
          }
          const auto sub = naive_real_forward(part, PackedFormat::perm);
          // Part t of block b occupies r reals from b * size + t * r; for m = 3, r = 5 the last
          // part of the second block starts at 15 + 10 = 25. The values are rounded to double here
          // because they are the kernel's input.
          for (int k = 0; k < r; ++k) decimated[b * size + t * r + k] = static_cast<double>(sub[k]);
          // A forward and an unscaled backward transform of r points together multiply by r. The
          // factor 1/r cancels that, so want_split holds the spectra whose unscaled inverses are
          // the parts of z, and the stage itself is expected to apply no scaling.
          const auto sub_split = naive_real_forward(std::span<const long double>(wide_part),
                                                    PackedFormat::perm, 1.0L / r);
          want_split.insert(want_split.end(), sub_split.begin(), sub_split.end());
        }
      }
      for (const Engine& engine : engines()) {
        const std::string where = "stage M=" + std::to_string(m) + " r=" + std::to_string(r) +
                                  " [" + engine.tag + "]";
        GuardedBuffer<double> forward_out(x.size()), inverse_out(x.size());
        for (const bool forward : {true, false}) {
          const std::string name = std::string("ownsrDft") + (forward ? "Fwd" : "Inv") + "_Fact" +
                                   (generic ? "" : std::to_string(m)) + "_64f";
          const double* src = forward ? decimated.data() : spectrum_in.data();
          double* dst = forward ? forward_out.data() : inverse_out.data();
          if (!generic) {
            auto fixed = build_symbol<stage_fn>("dft", engine.tag, name);
            ASSERT_NE(fixed, nullptr) << name;
            fixed(src, dst, r, blocks, twiddles.data());
          } else {
            auto kernel = build_symbol<generic_stage_fn>("dft", engine.tag, name);
            ASSERT_NE(kernel, nullptr) << name;
            // The generic stage gets 2 (m - 1) doubles of scratch, 32 for radix 17, twice what the
            // generic leaf of that radix gets above. The guards catch a kernel that uses more.
            GuardedBuffer<double> scratch(2 * (m - 1));
            // The generic stage has no block count, so each block is a call of its own, with the
            // same tables and scratch.
            for (int b = 0; b < blocks; ++b)
              kernel(src + b * size, dst + b * size, m, r, table.data(), twiddles.data(),
                     scratch.data());
            EXPECT_TRUE(scratch.guards_intact()) << where;
          }
        }
        // Each comparison covers both blocks at once, but the length given for the bound is that
        // of one block, since the blocks are separate transforms.
        EXPECT_TRUE(within_bound<double>(where + " forward", forward_out.span(), want_merged,
                                         size));
        EXPECT_TRUE(within_bound<double>(where + " inverse", inverse_out.span(), want_split, size));
        EXPECT_TRUE(forward_out.guards_intact() && inverse_out.guards_intact()) << where;
        // A slot the kernel skipped is reported by itself, apart from the error bound: a stage has
        // to store every real of both blocks.
        EXPECT_EQ(forward_out.first_unwritten(), std::nullopt) << where;
        EXPECT_EQ(inverse_out.first_unwritten(), std::nullopt) << where;
      }
    }
}

}  // namespace
}  // namespace nxr::test::pf
