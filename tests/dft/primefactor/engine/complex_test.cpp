// Interleaved-complex transforms of the double-precision prime-factor
// engine against the oracle (long-double naive DFT below 2000 points,
// FFTW 3 in long double above), every build that carries it, both
// directions, in and out of place: a single twiddled level (generic leaf
// and outermost stage), the depth-first recursion one and two levels deep,
// every fixed leaf and stage radix over odd and even rests, the split
// drivers, and the regrouping pass.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "dft/primefactor/engine/split_checks.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

using TransformCase = nxr::test::pf::ListCase;

// Lengths whose radices all take the generic kernels, or the radix-2 leaf
// (even lengths: pair-split stages, regrouped after the outermost one), and
// lengths mixing every fixed leaf and stage radix with the others.
const std::vector<TransformCase> transform_cases = nxr::test::pf::with_folded_lists({
    {{2, 17}, "even, L = 0, rest 2"},
    {{2, 139}, "even, L = 0, scratch for column pairs"},
    {{2, 17, 17}, "even, depth-first, levels share a table"},
    {{2, 17, 19, 23}, "even, depth-first two levels deep"},
    {{17, 19}, "L = 0, one group"},
    {{17, 89}, "L = 0 above the group limit"},
    {{17, 17, 17}, "depth-first, leaf and level share a table"},
    {{17, 19, 19}, "depth-first, leaf reuses the last level's table"},
    {{17, 19, 23}, "depth-first, three tables"},
    {{17, 17, 19, 23}, "depth-first two levels deep"},
    // Fixed radices, as the signal-primitive layer factors the length.
    {{2, 5}, "leaf 2, radix-5 outermost stage of rest 2"},
    {{2, 7}, "leaf 2, radix-7 outermost stage of rest 2"},
    {{2, 11}, "leaf 2, radix-11 outermost stage of rest 2"},
    {{2, 13}, "leaf 2, radix-13 outermost stage of rest 2"},
    {{3, 13}, "leaf 13, radix-3 outermost stage of rest 13"},
    {{6, 4}, "leaf 6, radix-4 outermost stage of rest 6"},
    {{4, 4, 3}, "leaf 16, radix-3 outermost stage of rest 16"},
    {{4, 3, 5}, "leaf 4, radix-5 and radix-3 stages of even rest"},
    {{6, 4, 5}, "leaf 6, radix-4 stage of rest 6"},
    {{4, 4, 3, 3}, "leaf 16, two radix-3 levels"},
    {{3, 3, 7}, "leaf 7, count 3"},
    {{5, 7, 7}, "leaf 7, count 7"},
    {{3, 3, 3, 5}, "leaf 5, radix-3 stages of odd rest"},
    {{3, 3, 3, 3, 5}, "leaf 5, depth-first"},
    {{6, 4, 3, 7}, "leaf 6, depth-first, radix-7 outermost stage"},
    {{2, 4, 5, 5, 5}, "leaf 8, radix-5 stages of even rest"},
    {{2, 5, 11, 13}, "leaf 2, radix-13, -5 and -11 stages of even rest"},
    {{4, 4, 11, 13}, "leaf 16, radix-13 and -11 stages of even rest"},
    {{3, 5, 7, 11}, "leaf 11, radix-3, -5 and -7 stages of odd rest"},
    {{7, 11, 13}, "leaf 13, radix-7 and -11 stages of odd rest"},
    {{13, 13, 13}, "leaf 13, radix-13 stages of odd rest"},
    {{3, 3, 3, 3, 3, 3, 3}, "leaf 3, count 3, depth-first"},
    {{4, 3, 17, 17}, "leaf 4, a radix-3 level between generic ones"},
    {{4, 4, 3, 5, 5, 5}, "6000: leaf 16, depth-first"},
    {{3, 5, 7, 11, 13}, "odd, every odd fixed radix"},
    {{6, 4, 3, 7, 11, 13}, "even, every odd fixed radix and 4"},
    {{4, 5, 5}, "leaf 4, radix-5 stages of rest 4 and 20"},
    {{6, 4, 3, 5}, "leaf 6, radix-3 stage of rest 24"},
    {{4, 4, 5, 5, 5, 5}, "10000: leaf 16, depth-first two levels deep"},
    {{2, 4, 4, 5, 5, 5, 5, 5}, "leaf 8, radix-4 level, depth-first"},
    {{4, 7, 11}, "308: leaf 4, radix 11 outermost over a pair-split rest"},
    {{2, 7, 11, 13}, "2002: leaf 2, depth-first, radix 13 outermost"},
    {{4, 7, 11, 13}, "4004: leaf 4, depth-first, radix 13 outermost"},
    {{13, 7, 11}, "1001: leaf 11, radix 13 outermost over an odd rest"},
    {{11, 3, 5}, "radix 11 outermost over an odd rest"},
    // Adjacent radix-3, 4 and 5 levels of an even length, which the
    // 256-bit builds run two (three, in a plan of three levels) at a time:
    // pairs over several blocks, inner rests of 2 mod 4 (a last pair of
    // columns), and every radix order. 360 and 1000 above run three.
    {{4, 3, 3, 3, 3}, "324: radix-3 levels paired over nine blocks and outermost"},
    {{6, 3, 4, 4, 5}, "1440: radix-4 levels paired over three blocks, rest 6"},
    {{6, 4, 5, 3}, "360: radix 3 outermost over radix 4 of rest 30"},
    {{6, 3, 4, 5, 5}, "1800: radix 4 over radix 5 of rest 6, three blocks"},
    {{4, 5, 3, 5, 3}, "900: radix 3 over radix 5, five blocks and outermost"},
    {{4, 5, 3, 4}, "240: three levels in one pass, inner rest 4"},
    {{2, 5, 5}, "50: radix-5 pair over an inner rest of one pair, outermost"},
    {{2, 3, 5, 7}, "210: radix 3 over radix 5 of rest 2, in place over seven blocks"},
    // Pairs over an inner rest of 2 mod 4 above one pair: the last two
    // columns run two inner blocks, then two legs, per vector (120 =
    // {6, 4, 5} above pairs radix 5 over radix 4 of rest 6).
    {{6, 3, 5}, "90: radix 5 over radix 3 of rest 6, outermost"},
    {{6, 4, 3}, "72: radix 3 over radix 4 of rest 6, outermost"},
    {{6, 5, 3, 7}, "630: radix 5 over radix 3 of rest 6, in place over seven blocks"},
    {{6, 5, 5}, "150: radix 5 over radix 5 of rest 6, outermost"},
    // The outermost pass of a pair of levels holds the columns crossed
    // (lanes 0, 2, 1, 3): even and odd radices at either level over a rest
    // of one pair (50 above) and of two pairs and a half (90, 150 above).
    {{2, 4, 5}, "40: radix 5 over radix 4 of rest 2, outermost"},
    {{2, 5, 4}, "40: radix 4 over radix 5 of rest 2, outermost"},
    {{2, 3, 3}, "18: radix 3 over radix 3 of rest 2, outermost"},
    {{6, 3, 4}, "72: radix 4 over radix 3 of rest 6, outermost"},
    // Three levels over an inner rest of 2 mod 4: the last two columns
    // run two outer blocks, then two middle blocks, per vector.
    {{6, 3, 4, 5}, "360: three levels, inner radix 4 of rest 6, odd middle radix"},
    {{2, 3, 5, 4}, "120: three levels over a rest of one pair, even outer radix"},
    {{2, 5, 3, 3}, "90: three levels over a rest of one pair, odd radices"},
    // One group of three levels over a leaf of 6 runs as one pass with
    // compile-time counts in the 256-bit builds: columns 0 ... 3 of each
    // leaf transform as a quad, 4 and 5 two outer blocks to a vector.
    {{6, 4, 4, 4}, "384: three radix-4 levels over leaf 6 in one group"},
    // Under an odd outer radix the leaf's groups of four transforms
    // straddle the inner blocks and columns 4 and 5 go to the frame of the
    // general pass's last columns (360 = {6, 4, 3, 5} above).
    {{6, 4, 3, 3}, "216: three levels 3, 4, 3 over leaf 6 in one group"},
    {{6, 4, 4, 3}, "288: three levels 3, 4, 4 over leaf 6 in one group"},
    {{6, 4, 4, 5}, "480: three levels 5, 4, 4 over leaf 6 in one group"},
    // A count of leaf transforms that is no multiple of four ends on a
    // group reaching back over transforms done already.
    {{6, 3, 3, 3}, "162: three radix-3 levels over leaf 6, 27 transforms"},
    {{4, 4, 3, 3, 3}, "432: three radix-3 levels over leaf 16, 27 transforms"},
    {{8, 5, 5, 5}, "1000: three radix-5 levels over leaf 8, 125 transforms"},
    // Over a leaf of 4 each transform's results are one quad.
    {{4, 3, 3, 5}, "180: three levels 5, 3, 3 over leaf 4, 45 transforms"},
    {{4, 5, 5, 5}, "500: three radix-5 levels over leaf 4, 125 transforms"},
    // An outer level of 7 over two levels of 3, 4 or 5, the inner one
    // of them or of 7, in one pass too.
    {{6, 3, 3, 7}, "378: three levels 7, 3, 3 over leaf 6 in one group"},
    {{6, 4, 4, 7}, "672: three levels 7, 4, 4 over leaf 6"},
    {{6, 4, 7, 7}, "1176: three levels 7, 4, 7 over leaf 6"},
    {{4, 3, 7, 7}, "588: three levels 7, 3, 7 over leaf 4"},
    {{2, 4, 4, 4, 7}, "896: three levels 7, 4, 4 over leaf 8"},
    {{4, 4, 3, 3, 7}, "1008: three levels 7, 3, 3 over leaf 16"},
    // The SSE builds run levels 2 and 1 of such a group in one pass where
    // their rest is known to the compiler (384 above, 360 = {6, 4, 3, 5}).
    {{6, 3, 3, 5}, "270: radix 3 over radix 3 of rest 6 in one pass, radix 5 outermost"},
    {{4, 3, 5, 5}, "300: radix 3 over radix 5 of rest 4 in one pass, radix 5 outermost"},
    {{6, 3, 5, 5}, "450: radix 3 over radix 5 of rest 6 in one pass, radix 5 outermost"},
    {{4, 3, 5, 7}, "420: radix 3 over radix 5 of rest 4 in one pass, radix 7 outermost"},
    // (and below a depth-first step at level 1 over leaf 16: the leaf's
    // groups of four transforms straddle the inner blocks)
    {{4, 4, 4, 4, 3}, "768: three levels 3, 4, 4 over leaf 16, depth-first copies"},
    {{2, 4, 4, 4, 5}, "640: three levels 5, 4, 4 over leaf 8, depth-first copies"},
    {{4, 4, 4, 4, 5}, "1280: three levels 5, 4, 4 over leaf 16, depth-first copies"},
    // Two blocks' last columns of a rest of 2 mod 4 share a vector: blocks
    // of one pass (an even count; 630 and 1800 above leave a lone one),
    // and a depth-first step's copies, whose pairs run over all copies at
    // once (five copies leave a lone one, four do not; rest 2 pairs whole
    // copies).
    {{6, 4, 5, 3, 3}, "1080: radix 5 over radix 3 of rest 6, in place over four blocks"},
    {{6, 4, 5, 5, 5}, "3000: radix-5 pair of rest 6 over five depth-first copies"},
    {{6, 5, 5, 4, 4}, "2400: radix 5 over radix 4 of rest 6 over four depth-first copies"},
    {{2, 11, 5, 5, 3}, "1650: radix-5 pair of rest 2 over three depth-first copies"},
    // A depth-first step whose children are groups of two levels over the
    // leaf runs four groups at once, one per lane (3000 above: 20 groups;
    // counts not a multiple of four end on four groups reaching back;
    // 100000 above: the step at level 3, the groups' inputs apart).
    {{4, 4, 3, 3, 5, 5}, "3600: groups of radix 3 over radix 5 over leaf 16, fifteen of them"},
    {{4, 4, 5, 3, 3, 5}, "3600: groups of radix 3 over radix 3 of rest 16"},
    {{6, 5, 4, 5, 5}, "3000: groups of radix 4 over radix 5 of rest 6, twenty-five of them"},
    {{6, 5, 5, 4, 5}, "3000: groups of radix 5 over radix 4 of rest 6"},
    {{2, 4, 5, 5, 5, 5}, "5000: groups of radix 5 over radix 5 over leaf 8"},
    // Where the step pairs its own level with the next, its children's
    // groups keep only the level above the leaf, and take the lanes too.
    {{2, 4, 5, 5, 5, 7}, "7000: groups of one radix-5 level over leaf 8, 35 of them"},
    {{6, 4, 4, 5, 5, 5}, "12000: groups of one radix-5 level over leaf 6, inputs apart"},
    {{4, 4, 4, 3, 5, 5, 5}, "24000: groups of one level, 400 points, inputs apart, 15 of them"},
    // Odd lengths pair their radix-3 and 5 levels over interleaved data,
    // column 0 untwiddled (135, 405, 2187, 1155 above pair radix 3 with 3
    // and 5).
    {{5, 5, 3, 7}, "525: radix-5 levels paired over an odd rest of 21"},
    {{5, 3, 3, 5}, "225: radix 5 over radix 3 of rest 15"},
    // A level over an odd rest of 3 runs four blocks a vector in the
    // 256-bit builds, a lone block after them.
    {{3, 3, 3, 3}, "81: radix 3 over an odd rest of 3, nine blocks"},
    // The 256-bit builds run a depth-first step's leaf for all m_0 level-0
    // sub-problems at once, one per lane (the depth-first lengths above
    // with even leaves take it too).
    {{4, 4, 3, 3, 3, 3}, "1296: leaf 16 over three level-0 copies, lanes across transforms"},
    {{4, 4, 37, 41}, "24272: leaf 16 of 41 copies in the step at the last level"},
    // One level above the leaf in one group: the leaf's transforms read the
    // input in order, its runs go out transposed (60, 100 and 308 above
    // end on a group reaching back, 120 = {6, 4, 5} takes leaf 6).
    {{4, 3, 4}, "48: leaf 4 of twelve transforms in whole vectors"},
    {{8, 3, 5}, "120: leaf 8 of fifteen transforms, streaming butterfly"},
    // Two radix-3 or 5 levels over leaf 4 in one group run as one pass in
    // the 256-bit builds, the leaf's results handed over as whole quads (60
    // and 100 above; 36 ends on a group reaching back by three lanes).
    {{4, 3, 3}, "36: leaf 4 of nine transforms, radix 3 over radix 3 in one pass"},
    // Over a leaf of 8 or 16 the pass hands the inner level several quads
    // of columns a transform, the leaf's blocks arriving out of order (144
    // = {4, 4, 3, 3} and 240 = {4, 4, 3, 5} above take leaf 16 this way).
    {{2, 4, 4, 5}, "160: leaf 8 of twenty transforms, radix 5 over radix 4 in one pass"},
    {{2, 4, 5, 5}, "200: leaf 8 of 25 transforms, radix 5 over radix 5 in one pass"},
    {{4, 4, 4, 3}, "192: leaf 16 of twelve transforms, radix 3 over radix 4 in one pass"},
    {{4, 4, 4, 5}, "320: leaf 16 of twenty transforms, radix 5 over radix 4 in one pass"},
    {{4, 4, 5, 5}, "400: leaf 16 of 25 transforms, radix 5 over radix 5 in one pass"},
    // Over a leaf of 6 the last two columns go to the pair pass's two-block
    // form (72 = {6, 4, 3} and 120 = {6, 4, 5} above).
    {{6, 4, 4}, "96: leaf 6 of sixteen transforms, radix 4 over radix 4 in one pass"},
    // Plans with an outer level of radix 7, 11 or 13, which the pair
    // passes leave to the one-level kernels, run as one pass too: the
    // outer leg's twiddles in rows of 6, 10 or 12, the last leaf group
    // reaching back by one or three lanes, and the same over leaves of 6
    // and 8 (two quads of columns a transform).
    {{4, 3, 7}, "84: leaf 4, radix 7 over radix 3 in one pass"},
    {{4, 5, 7}, "140: leaf 4, radix 7 over radix 5 in one pass"},
    {{4, 3, 11}, "132: leaf 4, radix 11 over radix 3 in one pass"},
    {{4, 7, 7}, "196: leaf 4, radix 7 over radix 7 in one pass"},
    {{4, 5, 11}, "220: leaf 4, radix 11 over radix 5 in one pass"},
    {{4, 3, 13}, "156: leaf 4, radix 13 over radix 3 in one pass"},
    {{4, 5, 13}, "260: leaf 4, radix 13 over radix 5 in one pass"},
    {{6, 4, 7}, "168: leaf 6, radix 7 over radix 4 in one pass, quads reaching back by two"},
    {{2, 4, 5, 7}, "280: leaf 8, radix 7 over radix 5 in one pass, quad by quad"},
    {{6, 3, 7}, "126: leaf 6, radix 7 over radix 3 in one pass"},
    {{6, 5, 7}, "210: leaf 6, radix 7 over radix 5 in one pass"},
    {{2, 4, 4, 7}, "224: leaf 8, radix 7 over radix 4 in one pass"},
    {{4, 4, 3, 7}, "336: leaf 16, radix 7 over radix 3 in one pass"},
    {{4, 4, 4, 7}, "448: leaf 16, radix 7 over radix 4 in one pass"},
    {{6, 7, 7}, "294: leaf 6, radix 7 over radix 7 in one pass"},
    {{2, 4, 7, 7}, "392: leaf 8, radix 7 over radix 7 in one pass"},
    {{4, 3, 3, 7}, "252: leaf 4, radices 7, 3 and 3 in one pass, blocks permuted"},
    // One level over a leaf of 4 or 6 in one group runs as one pass in the
    // 256-bit builds, the leaf's results handed over as quads of columns
    // (24 = {6, 4} above): a leaf ending on a group reaching back by one
    // to three lanes, columns ending on a quad reaching back by two.
    {{6, 5}, "30: leaf 6 of five transforms, radix-5 level in one pass"},
    {{4, 5}, "20: leaf 4 of five transforms, radix-5 level in one pass"},
    {{4, 7}, "28: leaf 4 of seven transforms, radix-7 level in one pass"},
    {{6, 7}, "42: leaf 6 of seven transforms, radix-7 level in one pass"},
    // An odd leaf leaves the level an interleaved rest, column 0 untwiddled
    // (35 is the half of real 70).
    {{5, 7}, "35: leaf 7 of five transforms, radix-5 level over an odd rest in one pass"},
    // The same over an odd count of leaves of 8 or 16: the leaf ending on
    // a group reaching back by one (112, 56, 88) or three lanes (80, 40
    // above), the groups unrolled (88) or looped (80).
    {{4, 4, 5}, "80: leaf 16 of five transforms, radix-5 level in one pass"},
    {{4, 4, 7}, "112: leaf 16 of seven transforms, radix-7 level in one pass"},
    {{2, 4, 7}, "56: leaf 8 of seven transforms, radix-7 level in one pass"},
    {{2, 4, 11}, "88: leaf 8 of eleven transforms, radix-11 level in one pass"},
    // Three transforms (48 = 4 4 3 above) take one vector as 0, 1, 1, 2.
    // One group of two levels or more above a leaf of 4, 6, 8 or 16: the
    // leaf reads the input in order (324, 360 = {6, 3, 4, 5} and 144 above
    // take leaves 4, 6 and 16 this way). Below a depth-first level 0 whose
    // levels below form one group, its copies' leaves are one such leaf
    // (900, 1000, 1080, 1296, 1440 and 1800 above; 1000 ends on a group
    // reaching back by three lanes).
    {{8, 3, 5, 3}, "360: leaf 8 of 45 transforms under three levels in one group"},
    {{4, 4, 3, 5}, "240: leaf 16 of fifteen transforms under two levels"},
    {{8, 3, 5, 3, 3}, "1080: leaf 8, 45 transforms in each of three depth-first copies"},
    // A step at level 1 whose children are groups: the leaves of all its
    // children's copies read the whole input in order (6000 and 10000
    // above take leaf 16 over 75 and 125 residues).
    {{4, 3, 3, 5, 5, 5}, "4500: leaf 4 over the children of the level-1 step, 375 residues"},
    {{6, 4, 3, 5, 5, 5}, "9000: leaf 6 over the children of the level-1 step, 500 residues"},
    {{4, 4, 3, 5, 7}, "1680: leaf 16, fifteen transforms in each of seven depth-first copies"},
    // The radix-2 leaf and a level of 3, 5, 7, 11 or 13 above it that
    // pairs with no other run as one pass in the 256-bit builds, two
    // blocks a vector and a lone last block (every count of blocks is
    // odd): in one group under one level or two, over the copies of a
    // depth-first step below the group, and where the level is the step's
    // (its blocks are 1).
    {{2, 5, 7}, "70: leaf 2 and radix 5 in one pass, radix 7 outermost"},
    {{2, 7, 7}, "98: leaf 2 and radix 7 in one pass"},
    {{2, 3, 7}, "42: leaf 2 and radix 3 in one pass"},
    {{2, 5, 13}, "130: leaf 2 and radix 5 in one pass, radix 13 outermost"},
    {{2, 13, 13}, "338: leaf 2 and radix 13 in one pass (2002 above takes 11)"},
    {{2, 5, 7, 7}, "490: leaf 2 and radix 7 in one pass under two levels"},
    {{2, 7, 7, 7}, "686: leaf 2 and radix 7 over seven depth-first copies"},
    {{2, 7, 37}, "518: leaf 2 and radix 7 of one block in each of 37 copies"},
});

int length_of(const TransformCase& c) {
  int n = 1;
  for (int radix : c.given) n *= radix;
  return n;
}

std::string case_name(const char* kind, int sign, const TransformCase& c, bool in_place,
                      const Engine& engine) {
  std::ostringstream name;
  name << kind << (sign < 0 ? " forward" : " inverse") << " N=" << length_of(c) << " (" << c.shape
       << "), " << (in_place ? "in place" : "out of place") << " [" << engine.tag << "]";
  return name.str();
}

std::vector<LongComplex> oracle(const std::vector<std::complex<double>>& input, int sign) {
  if (input.size() < 2000) return naive_dft(input, sign);
  return fftwl_dft(input, {input.size()}, sign);
}

TEST(PrimeFactorComplex, TransformsMatchTheOracle) {
  for (const TransformCase& c : transform_cases) {
    const int n = length_of(c);
    Random random(static_cast<std::uint64_t>(n));
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<double>(static_cast<std::size_t>(n));
    const std::map<int, std::vector<LongComplex>> want = {{-1, oracle(input, -1)},
                                                          {1, oracle(input, 1)}};
    const auto base = base_table(n);
    for (const Engine& engine : engines()) {
      auto spec = make_spec(c.given);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      GuardedBuffer<std::uint8_t> work(static_cast<std::size_t>(spec->work_bytes));
      for (int sign : {-1, 1})
        for (bool in_place : {false, true}) {
          const std::string where = case_name("interleaved", sign, c, in_place, engine);
          GuardedBuffer<std::complex<double>> src(input.size(), {Interior::zero});
          GuardedBuffer<std::complex<double>> out(input.size());
          src.assign(input);
          auto* source = reinterpret_cast<const double*>(src.data());
          auto* target = reinterpret_cast<double*>(in_place ? src.data() : out.data());
          auto transform = sign < 0 ? engine.forward : engine.inverse;
          transform(spec.get(), source, target, work.data());
          const std::span<const std::complex<double>> got(
              reinterpret_cast<const std::complex<double>*>(target), input.size());
          EXPECT_TRUE(within_bound<double>(where, got, want.at(sign), input.size()));
          EXPECT_TRUE(src.guards_intact()) << where;
          EXPECT_TRUE(out.guards_intact()) << where;
          EXPECT_TRUE(work.guards_intact()) << where;
          if (!in_place) {
            EXPECT_EQ(std::memcmp(src.data(), input.data(), input.size() * sizeof(input[0])), 0)
                << where << ": input changed";
          }
        }
      release_plan(engine, *spec);
    }
  }
}

// The radix-2 leaf through an index table: block b's transforms t read
// src[idx[b] + t stride] and src[idx[b] + (t + count) stride] and store the
// pair-split pair; blocks 0 writes nothing.
TEST(PrimeFactorComplex, RadixTwoLeafWritesPairSplitPairsThroughTheIndexTable) {
  const int stride = 3, count = 5;
  const std::vector<std::int32_t> idx = {0, 1, 2};
  const std::size_t inputs = 2 * count * stride;
  Random random;
  const auto input = random.complexes<double>(inputs);
  for (const Engine& engine : engines())
    for (const char* direction : {"Fwd", "Inv"}) {
      using LeafFn = void(const double*, std::int32_t, double*, std::int32_t, std::int32_t,
                          const std::int32_t*);
      auto leaf = build_symbol<LeafFn>("dft", engine.tag,
                                       std::string("ownscDft") + direction + "_Prime2_64fc");
      ASSERT_NE(leaf, nullptr) << engine.tag;
      GuardedBuffer<double> out(4 * idx.size() * count);
      leaf(reinterpret_cast<const double*>(input.data()), stride, out.data(), count, 0, idx.data());
      EXPECT_EQ(out.first_unwritten(), std::optional<std::size_t>(0)) << "blocks 0 wrote";
      leaf(reinterpret_cast<const double*>(input.data()), stride, out.data(), count,
           static_cast<std::int32_t>(idx.size()), idx.data());
      for (std::size_t b = 0; b < idx.size(); ++b)
        for (int t = 0; t < count; ++t) {
          const auto x0 = input[idx[b] + t * stride];
          const auto x1 = input[idx[b] + (t + count) * stride];
          const double* pair = out.data() + 4 * (b * count + t);
          const auto sum = x0 + x1, difference = x0 - x1;
          EXPECT_EQ(pair[0], sum.real());
          EXPECT_EQ(pair[1], difference.real());
          EXPECT_EQ(pair[2], sum.imag());
          EXPECT_EQ(pair[3], difference.imag());
        }
      EXPECT_TRUE(out.guards_intact()) << engine.tag;
    }
}

// Split arrays: the leaf reads them, the outermost stage writes them, in
// place or not; the stages between run in the work buffer.
TEST(PrimeFactorComplex, SplitTransformsMatchTheOracle) {
  for (const TransformCase& c : transform_cases) {
    const int n = length_of(c);
    Random random(static_cast<std::uint64_t>(n) + 1);
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<double>(static_cast<std::size_t>(n));
    const std::map<int, std::vector<LongComplex>> want = {{-1, oracle(input, -1)},
                                                          {1, oracle(input, 1)}};
    const auto base = base_table(n);
    for (const auto& engine : engines()) {
      auto spec = make_spec(c.given);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      check_split_transforms<double>(engine, spec.get(), input, want, [&](int sign, bool in_place) {
        return case_name("split", sign, c, in_place, engine);
      });
      release_plan(engine, *spec);
    }
  }
}

// Pairs (re, re, im, im) become (re, im, re, im) and back; an odd last value
// and everything past n stay as they are.
TEST(PrimeFactorComplex, RegroupingSwapsTheMiddleOfEveryWholePair) {
  for (const Engine& engine : engines())
    for (int n : {0, 1, 2, 3, 6, 7, 34, 35}) {
      GuardedBuffer<double> data(2 * static_cast<std::size_t>(n) + 4, {Interior::zero});
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<double>(i);
      engine.regroup(data.data(), n);
      for (int e = 0; e < n / 2 * 2; e += 2) {
        const double* group = data.data() + 2 * e;
        const double b = 2.0 * e;
        EXPECT_EQ(group[0], b) << n << " [" << engine.tag << "]";
        EXPECT_EQ(group[1], b + 2) << n << " [" << engine.tag << "]";
        EXPECT_EQ(group[2], b + 1) << n << " [" << engine.tag << "]";
        EXPECT_EQ(group[3], b + 3) << n << " [" << engine.tag << "]";
      }
      for (std::size_t i = 4 * static_cast<std::size_t>(n / 2); i < data.size(); ++i)
        EXPECT_EQ(data[i], static_cast<double>(i)) << n << " [" << engine.tag << "]";
      EXPECT_TRUE(data.guards_intact());
    }
}

}  // namespace
}  // namespace nxr::test::pf
