// The single-precision prime-factor engine, every build that carries it:
// plans of the documented examples (rearranged factors, levels, groups,
// index table, work size, twiddles against the test kit's groupings), and
// whole transforms against the oracle (long-double naive DFT below 2000
// points, FFTW 3 in long double above), both directions, in and out of
// place, interleaved and split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "dft/primefactor/engine/split_checks.h"
#include "dft/primefactor/kit/pf_kit.h"
#include "dft/primitives/primitives.h"
#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

using Spec32 = nxr::primitives::dft_spec<float>;

struct Engine32 {
  std::string tag;
  int (*get_size)(void*, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
  void (*init)(void*, std::int32_t, const float*, std::int32_t, std::uint8_t**,
               std::uint8_t**) = nullptr;
  int (*init_alloc)(void*, std::int32_t, const float*, std::int32_t) = nullptr;
  void (*forward)(const void*, const float*, float*, std::uint8_t*) = nullptr;
  void (*inverse)(const void*, const float*, float*, std::uint8_t*) = nullptr;
  void (*split_forward)(const void*, const float*, const float*, float*, float*,
                        std::uint8_t*) = nullptr;
  void (*split_inverse)(const void*, const float*, const float*, float*, float*,
                        std::uint8_t*) = nullptr;
  void (*free_block)(void*) = nullptr;
};

template <class Function>
void look_up(Function*& target, const std::string& tag, const char* name) {
  target = build_symbol<Function>("dft", tag, name);
  if (target == nullptr) ADD_FAILURE() << build_symbol_name("dft", tag, name) << " is missing";
}

// The builds below 512 bits that this machine runs.
const std::vector<Engine32>& engines32() {
  static const std::vector<Engine32> list = [] {
    std::vector<Engine32> result;
    for_each_build([&](const Build& build) {
      if (build.vector_bits >= 512) return;
      Engine32 e;
      e.tag = std::string(build.tag);
      look_up(e.get_size, e.tag, "ownsGetSizeDftPrimeFact_32f_32f");
      look_up(e.init, e.tag, "ownsInitDftPrimeFact_32f_32f");
      look_up(e.init_alloc, e.tag, "ownsInitAllocDftPrimeFact_32f");
      look_up(e.forward, e.tag, "ownscDftFwd_PrimeFact_32fc");
      look_up(e.inverse, e.tag, "ownscDftInv_PrimeFact_32fc");
      look_up(e.split_forward, e.tag, "ownscrDftFwd_PrimeFact_32f");
      look_up(e.split_inverse, e.tag, "ownscrDftInv_PrimeFact_32f");
      look_up(e.free_block, e.tag, "kvqsFree");
      result.push_back(e);
    });
    return result;
  }();
  return list;
}

// A zeroed spec in prime-factor mode holding `given` (levels, then the
// leaf) as the signal-primitive layer hands it over.
std::unique_ptr<Spec32> make_spec32(const std::vector<int>& given, bool real_data = false) {
  auto spec = std::make_unique<Spec32>();
  spec->prime_factor_mode = 1;
  spec->real_prime_factor = real_data ? 1 : 0;
  spec->last_factor_index = static_cast<std::int32_t>(given.size()) - 2;
  std::int64_t n = 1;
  for (std::size_t i = 0; i < given.size(); ++i) {
    spec->factors[i].factor = given[i];
    n *= given[i];
  }
  spec->length = static_cast<std::int32_t>(n);
  return spec;
}

std::vector<float> base_table32(int base_length) {
  std::vector<float> base(2 * static_cast<std::size_t>(base_length));
  for (int k = 0; k < base_length; ++k) {
    const long double angle = 2 * std::numbers::pi_v<long double> * k / base_length;
    base[2 * k] = static_cast<float>(std::cos(angle));
    base[2 * k + 1] = static_cast<float>(-std::sin(angle));
  }
  return base;
}

int product(const std::vector<int>& radices) {
  int n = 1;
  for (int radix : radices) n *= radix;
  return n;
}

// ---- Plans ------------------------------------------------------------------

struct PlanCase {
  std::vector<int> given;    // as handed over
  std::vector<int> radices;  // after the build: levels 0..L, then the leaf
  std::vector<int> blocks;   // levels 0..L
  std::vector<std::int32_t> index;
  int work_bytes;
  bool real_data = false;
};

const std::vector<PlanCase> plan_cases = {
    // A 2 and the 4s behind it become the leaf 8; quads at both levels.
    {{2, 4, 4, 3}, {3, 4, 8}, {1, 3}, {0, 1, 2}, 8 * 96 + 128},
    // A 6 goes to the leaf; rest 6 takes the pairs from butterfly 0.
    {{6, 3}, {3, 6}, {1}, {0}, 8 * 18 + 128},
    // A generic level over a rest 4 divides: scratch of four columns.
    {{4, 149}, {149, 4}, {1}, {0}, 8 * (596 + 596) + 128},
    // Odd: nothing moves; two direct tables, scratch of the largest radix.
    {{3, 17, 19}, {3, 17, 19}, {1, 3}, {0, 1, 2}, 8 * (969 + 19) + 128},
    // Generic level over an odd rest of 2 mod 4 and a fixed leaf of 2.
    {{2, 17, 19}, {19, 17, 2}, {1, 19}, {}, 8 * (646 + 19) + 128},
    // Exactly the group limit: one group, index table of 2000/(5 16).
    {{4, 4, 5, 5, 5}, {5, 5, 5, 16}, {1, 5, 25}, {}, 8 * 2000 + 128},
    // Above it: level 0 goes depth-first.
    {{2, 4, 4, 3, 3, 7},
     {7, 4, 3, 3, 8},
     {1, 1, 4, 12},
     {0, 28, 56, 7, 35, 63, 14, 42, 70, 21, 49, 77},
     8 * 2016 + 128},
    // A real-data plan keeps rows for the odd rests.
    {{3, 5, 17}, {3, 5, 17}, {1, 3}, {0, 1, 2}, 8 * (255 + 17) + 128, true},
    // Lists the drivers cannot run as reordered are factored again: the
    // quads of lengths 4 divides need every rest a multiple of 4, so two
    // 2s become a 4 (12, 24, 60); a level of 8 or 9 has no kernel.
    {{2, 2, 3}, {3, 4}, {1}, {0}, 8 * 12 + 128},
    {{2, 2, 2, 3}, {3, 8}, {1}, {0}, 8 * 24 + 128},
    {{2, 2, 3, 5}, {5, 3, 4}, {1, 5}, {0, 1, 2, 3, 4}, 8 * 60 + 128},
    {{3, 8, 5}, {5, 3, 8}, {1, 5}, {0, 1, 2, 3, 4}, 8 * 120 + 128},
    {{9, 5}, {3, 3, 5}, {1, 3}, {0, 1, 2}, 8 * 45 + 128},
    // Interleaved stage data (4 does not divide 30): runs as given.
    {{3, 2, 5}, {3, 2, 5}, {1, 3}, {0, 1, 2}, 8 * 30 + 128},
};

std::string plan_name(const PlanCase& c, const Engine32& engine) {
  return "N=" + std::to_string(product(c.given)) + (c.real_data ? " real" : "") + " [" +
         engine.tag + "]";
}

void expect_plan(const PlanCase& c, const Spec32& spec, const std::string& where) {
  const int n = product(c.given);
  const int last = static_cast<int>(c.radices.size()) - 2;
  ASSERT_EQ(spec.last_factor_index, last) << where;
  for (int j = 0; j <= last + 1; ++j)
    EXPECT_EQ(spec.factors[j].factor, c.radices[j]) << where << " record " << j;
  std::int64_t stride = 1, rest = n;
  for (int j = 0; j <= last; ++j) {
    rest /= c.radices[j];
    EXPECT_EQ(spec.factors[j].rest, rest) << where << " record " << j;
    EXPECT_EQ(spec.factors[j].stride, stride) << where << " record " << j;
    EXPECT_EQ(spec.factors[j].blocks, c.blocks[j]) << where << " record " << j;
    stride *= c.radices[j];
  }
  EXPECT_EQ(spec.work_bytes, c.work_bytes) << where;
}

// Every slot a kernel reads equals the kit's table of the level's radix and
// rest (rows for the odd rests of a real-data plan): the kit marks the
// others NaN.
void expect_twiddles(const PlanCase& c, const Spec32& spec, const std::string& where) {
  for (int j = 0; j <= spec.last_factor_index; ++j) {
    const auto& record = spec.factors[j];
    const bool rows = c.real_data && record.rest % 2 == 1 && !generic_radix(record.factor);
    const auto want = rows ? stage_twiddles<float>(record.factor, record.rest,
                                                   Grouping::small_columns)
                           : stage_twiddles<float>(record.factor, record.rest);
    const auto* got = static_cast<const float*>(record.twiddles);
    ASSERT_NE(got, nullptr) << where << " level " << j;
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(got) % 64, 0u) << where << " level " << j;
    for (std::size_t i = 0; i < want->size(); ++i) {
      const float value = (*want)[i];
      if (std::isnan(value)) continue;
      if (std::abs(got[i] - value) > 0x1p-23f) {
        ADD_FAILURE() << where << " level " << j << " (radix " << record.factor << ", rest "
                      << record.rest << "): float " << i << " is " << got[i] << ", want "
                      << value;
        break;
      }
    }
  }
}

TEST(PrimeFactorSingle, PlansOfTheExamples) {
  for (const Engine32& engine : engines32())
    for (const PlanCase& c : plan_cases) {
      const std::string where = plan_name(c, engine);
      const int n = product(c.given);
      const auto base = base_table32(n);
      auto spec = make_spec32(c.given, c.real_data);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0) << where;
      expect_plan(c, *spec, where);
      expect_twiddles(c, *spec, where);
      const int last = spec->last_factor_index;
      if (!c.index.empty()) {
        ASSERT_EQ(spec->factors[last].blocks, static_cast<int>(c.index.size())) << where;
        EXPECT_TRUE(std::equal(c.index.begin(), c.index.end(), spec->index_table)) << where;
      }
      release_plan(engine, *spec);
    }
}

// Records with a generic radix point at a direct table, shared by a leaf of
// the last level's radix.
TEST(PrimeFactorSingle, DirectTablesAreSharedByEqualRadices) {
  for (const Engine32& engine : engines32()) {
    const auto base = base_table32(867);
    auto spec = make_spec32({3, 17, 17});
    ASSERT_EQ(engine.init_alloc(spec.get(), 867, base.data(), 867), 0);
    EXPECT_EQ(spec->factors[0].direct_table, nullptr) << engine.tag;
    EXPECT_NE(spec->factors[1].direct_table, nullptr) << engine.tag;
    EXPECT_EQ(spec->factors[2].direct_table, spec->factors[1].direct_table) << engine.tag;
    EXPECT_EQ(spec->work_bytes, 8 * (867 + 17) + 128) << engine.tag;
    release_plan(engine, *spec);
  }
}

// The query rearranges its copy as the builders do; a carving build stays
// inside the bytes it counts and builds the allocating build's plan.
TEST(PrimeFactorSingle, CarvingBuildFitsTheQueriedSizes) {
  for (const Engine32& engine : engines32())
    for (const PlanCase& c : plan_cases) {
      const std::string where = plan_name(c, engine);
      const int n = product(c.given);
      const auto base = base_table32(n);
      auto queried = make_spec32(c.given, c.real_data);
      std::int32_t table_bytes = -1, init_bytes = -1;
      EXPECT_EQ(engine.get_size(queried.get(), n, n, &table_bytes, &init_bytes), 0);
      expect_plan(c, *queried, where + " query");
      EXPECT_EQ(init_bytes, 0) << where;
      GuardedBuffer<std::uint8_t> tables(static_cast<std::size_t>(table_bytes));
      GuardedBuffer<std::uint8_t> init(1);
      auto carved = make_spec32(c.given, c.real_data);
      std::uint8_t* cursor = tables.data();
      std::uint8_t* init_cursor = init.data();
      engine.init(carved.get(), n, base.data(), n, &cursor, &init_cursor);
      EXPECT_LE(cursor, tables.data() + table_bytes) << where;
      EXPECT_EQ(init_cursor, init.data()) << where;
      EXPECT_TRUE(tables.guards_intact()) << where;
      expect_plan(c, *carved, where + " carved");
      expect_twiddles(c, *carved, where + " carved");
      if (!c.index.empty()) {
        EXPECT_TRUE(std::equal(c.index.begin(), c.index.end(), carved->index_table)) << where;
      }
    }
}

// ---- Transforms ---------------------------------------------------------------

using TransformCase = nxr::test::pf::ListCase;

// Lengths across the schedules, layouts and kernels of the interleaved
// driver, as the signal-primitive layer hands their factors over.
const std::vector<TransformCase> interleaved_cases = nxr::test::pf::with_folded_lists({
    {{3, 6}, "L = 0, leaf 6, interleaved level 0"},
    {{3, 5}, "L = 0, leaf 5 under a radix-3 level 0"},
    {{2, 4, 4, 3}, "leaf 8, radix-4 and radix-3 stages over quads"},
    {{4, 149}, "leaf 4, generic level 0, regrouping pass"},
    {{2, 5, 7}, "leaf 2, rests of 2 mod 4"},
    {{2, 13, 13}, "leaf 2, radix-13 stages over rests 26 and 2"},
    {{3, 5, 7}, "odd, fixed radices"},
    {{3, 11, 13}, "odd, radix 11 over an odd rest"},
    {{4, 7, 11}, "leaf 4, radix 7 and 11 over quads"},
    {{4, 4, 13}, "leaf 16 under radix 13"},
    {{4, 4, 5, 5, 5}, "2000: breadth-first at the limit"},
    {{2, 4, 4, 3, 3, 7}, "2016: depth-first"},
    {{4, 3, 5, 7, 11}, "depth-first over quads"},
    {{3, 3, 5, 7, 13}, "odd, depth-first"},
    {{4, 4, 5, 5, 5, 5}, "10000"},
    // Depth-first steps whose copies the 256-bit builds' leaf reads
    // together in input order (residue table of 15 blocks, a last vector
    // reaching back over 375 transforms a step).
    {{4, 4, 3, 5, 5, 5}, "6000: 5 3 | 5 5 16"},
    {{6, 5, 5, 5, 11}, "8250: 11 | 5 5 5 6, leaf 6"},
    // A step at level 1 whose children are groups: the leaves of all its
    // children's copies read the whole input in order, where each copy's
    // input alone is not contiguous.
    {{2, 4, 3, 4, 5, 5, 5}, "12000: leaf 8 over the children of the level-1 step"},
    {{4, 4, 4, 3, 5, 5, 5}, "24000: leaf 16 over the children of the level-1 step"},
    {{17, 19}, "L = 0, generic"},
    {{17, 2, 19}, "radix-2 inner level over an odd rest"},
    {{17, 17, 17}, "depth-first, leaf and level share a table"},
    {{17, 19, 23}, "depth-first, three tables"},
    {{17, 17, 19, 23}, "depth-first two levels deep"},
    // Adjacent radix-3, 4 and 5 levels over quads, which the 256-bit builds
    // run two (three, in a plan of three levels) at a time: inner rests of
    // 4 mod 8 (a last half-vector group), of one quad (two blocks, then two
    // legs per vector, odd counts of either), pairs over several blocks,
    // inside a depth-first step, and every radix order; three levels over
    // a rest of one quad stay apart.
    {{4, 3, 3, 3, 3}, "324: radix 3 over radix 3 of rest 36, and of one quad over nine blocks"},
    {{4, 3, 5}, "60: radix 5 over radix 3 of one quad"},
    {{4, 5, 4}, "80: radix 4 over radix 5 of one quad"},
    {{4, 3, 4}, "48: radix 4 over radix 3 of one quad"},
    {{4, 3, 4, 7}, "336: radix 3 over radix 4 of one quad, seven blocks"},
    {{4, 5, 3, 5, 3}, "900: radix 3 over 5 of one quad over fifteen blocks, 3 over 5 of rest 60"},
    {{4, 5, 3, 4}, "240: radix 4 over radix 5 of rest 12"},
    {{4, 4, 3, 4}, "192: radix 4 over radix 3 of rest 16"},
    {{4, 4, 4, 3}, "192: radix 3 over radix 4 of rest 16"},
    {{4, 4, 4, 4}, "256: radix 4 over radix 4 of rest 16"},
    {{4, 4, 4, 4, 3}, "768: three levels 3, 4, 4 in one pass"},
    // One group of three levels over a leaf of 8 or 16 runs as one pass
    // with compile-time counts in the 256-bit builds (768 above): the
    // leaf's groups of eight transforms straddle the inner blocks.
    {{2, 4, 4, 4, 3}, "384: three levels 3, 4, 4 over leaf 8 in one pass"},
    {{2, 4, 4, 4, 5}, "640: three levels 5, 4, 4 over leaf 8 in one pass"},
    {{4, 4, 3, 3, 5}, "720: three levels 5, 3, 3 over leaf 16 in one pass"},
    {{2, 4, 3, 3, 3}, "216: three radix-3 levels over leaf 8, 27 transforms"},
    {{4, 4, 3, 3, 3}, "432: three radix-3 levels over leaf 16, 27 transforms"},
    {{2, 4, 5, 5, 5}, "1000: three radix-5 levels over leaf 8, 125 transforms"},
    {{4, 5, 5, 5}, "500: three levels 5, 5, 5 over leaf 4 in one pass, a lone last transform"},
    {{4, 3, 3, 5}, "180: three levels 3, 3, 5 over leaf 4 in one pass, a last group reaching back"},
    {{4, 5, 4, 3, 5}, "1200: radix 5 over radix 5 of rest 48"},
    {{4, 4, 4, 3, 5, 5}, "4800: radix 5 over 4, radix 3 over 5 over four blocks"},
    {{2, 4, 3, 5, 5, 3, 5}, "9000: radix 5 over 3 over fifteen blocks of rest 8"},
    {{4, 4, 3, 3, 3, 5, 5}, "10800: radix 3 over 5 over three blocks, depth-first"},
    {{2, 4, 3, 4, 5, 3, 5, 3}, "21600: a pair inside a depth-first step"},
    {{4, 4, 5, 3, 3}, "720: three levels 3, 5, 3 in one pass"},
    {{4, 4, 3, 5, 4}, "960: three levels 4, 3, 5 in one pass"},
    {{4, 4, 4, 5, 3}, "960: three levels 3, 4, 5 in one pass"},
    {{2, 4, 3, 3, 5}, "360: three levels 5, 3, 3 over a rest of 8"},
    {{4, 5, 5}, "100: radix 5 over radix 5 of one quad"},
    {{4, 3, 3}, "36: radix 3 over radix 3 of one quad"},
    {{4, 3, 5, 5}, "300: radix 5 over radix 3 of rest 20, a level of one quad alone"},
    // Rests of 2 over several blocks, which the 256-bit builds run four
    // blocks per vector: whole groups and one to three blocks left (one
    // vector, the last block repeated in the spare lanes), each radix.
    {{2, 5, 5}, "50: radix 5 over a rest of 2, five blocks"},
    {{2, 7, 5}, "70: radix 7 over a rest of 2, five blocks"},
    {{2, 3, 11}, "66: radix 3 over a rest of 2, eleven blocks"},
    {{2, 11, 5}, "110: radix 11 over a rest of 2, five blocks"},
    {{2, 11, 3}, "66: radix 11 over a rest of 2, three blocks"},
    {{2, 3, 3, 3, 3, 3}, "486: radix 3 over a rest of 2, 243 blocks"},
    {{2, 5, 3, 3, 5}, "450: radix 3 over a rest of 2, 75 blocks"},
    {{2, 3, 5, 2}, "60: radix 3 over a rest of 2, ten blocks"},
    // The 256-bit builds run the radix-2 leaf and a level over its rest
    // of 2 that pairs with no other as one pass where the plan has one
    // level and four blocks or more (70, 66 and 110 above): four blocks a
    // vector, the last group reaching back by one to three blocks.
    {{2, 5, 7}, "70: leaf 2 and radix 5 in one pass, seven blocks, radix 7 outermost"},
    {{2, 5, 13}, "130: leaf 2 and radix 5 in one pass, thirteen blocks"},
    {{2, 13, 7}, "182: leaf 2 and radix 13 in one pass, seven blocks"},
    // The 128-bit builds run the radix-2 leaf and a level of radix 7 over
    // its rest of 2 as one pass, two blocks a vector, a lone last block one
    // vector a leg (70 above).
    {{2, 7, 7}, "98: leaf 2 and radix 7 in one pass, seven blocks"},
    // Two radix-3/5 levels over a rest of 2, which the 256-bit builds run
    // in one pass (four inner blocks, then eight columns a vector): each
    // order of radices outermost (50, 18 and 30 above), and in place over
    // several blocks below the outermost level (450 and 486 above).
    {{2, 5, 3}, "30: radix 3 over radix 5 over a rest of 2"},
    {{2, 5, 5, 3}, "150: radix 5 over radix 5 over a rest of 2, three blocks, then radix 3"},
    {{2, 3, 5, 5}, "150: radix 5 over radix 3 over a rest of 2, five blocks, then radix 5"},
    // One block of an interleaved rest whose last two butterflies run in a
    // four-lane group ending at them, except where it would reach back past
    // butterfly 0 of an odd rest.
    {{2, 3, 3}, "18: radix 3 over a rest of 6"},
    // One block of a rest of 2 under radix 7, 11 or 13, which the 256-bit
    // builds run a butterfly in each half of a 128-bit vector, the 128-bit
    // ones in one pass with the leaf, its last leg alone.
    {{2, 7}, "14: radix 7 over one block of a rest of 2"},
    {{2, 11}, "22: radix 11 over one block of a rest of 2"},
    {{2, 13}, "26: radix 13 over one block of a rest of 2"},
    // One block of a rest of 6 mod 8 (the inside of real 60; the outermost
    // levels of 66, 70 and 110 above have rests of 6, 14 and 22): the last
    // six butterflies in one vector.
    {{2, 3, 5}, "30: radix 5 over a rest of 6"},
    // (The 256-bit builds run 35 as one pass over its leaf of 7, column 0
    // of the odd rest untwiddled.)
    {{5, 7}, "35: radix 5 over a rest of 7"},
    // One level over a leaf of 11 or 13, three or five transforms: two
    // a vector and a lone one; the rests 11 and 13 end their columns
    // apart.
    {{3, 11}, "33: leaf 11 of three transforms under radix 3"},
    {{3, 13}, "39: leaf 13 of three transforms under radix 3"},
    {{5, 11}, "55: leaf 11 of five transforms under radix 5"},
    {{5, 13}, "65: leaf 13 of five transforms under radix 5"},
    // One level over a leaf of 6 (the inside of real 60) runs as one pass
    // in the 256-bit builds: the leaf's transforms 0 ... 3 and the last
    // four, then the columns 0 ... 3 and 2 ... 5, each pair of groups in
    // one vector.
    {{6, 5}, "30: leaf 6 of five transforms, radix-5 level in one pass"},
    {{6, 7}, "42: leaf 6 of seven transforms, radix-7 level in one pass"},
    // Over a leaf of 8 or 16 and an odd count: five and seven transforms
    // in one vector's halves, eleven in two vectors, the last reaching
    // back; one or two vectors of columns.
    {{4, 4, 5}, "80: leaf 16 of five transforms, radix-5 level in one pass"},
    {{4, 4, 7}, "112: leaf 16 of seven transforms, radix-7 level in one pass"},
    {{4, 4, 11}, "176: leaf 16 of eleven transforms, radix-11 level in one pass"},
    {{2, 4, 5}, "40: leaf 8 of five transforms, radix-5 level in one pass"},
    {{2, 4, 7}, "56: leaf 8 of seven transforms, radix-7 level in one pass"},
    {{2, 4, 11}, "88: leaf 8 of eleven transforms, radix-11 level in one pass"},
    // Three transforms fill each half as 0, 1, 1, 2 (24 = 2 4 3 of the
    // folded lists below takes leaf 8 so).
    {{4, 4, 3}, "48: leaf 16 of three transforms, radix-3 level in one pass"},
    // An outermost radix of 7, 11 or 13 over quads, which the 128-bit
    // builds run as one pass from the leaf (56, 88, 112, 176, 208 above):
    // one level over a leaf of 4, and under radix 7 a radix-3 or radix-5
    // level between, with a lone last leaf transform (84), leaves of 4
    // and 8.
    {{4, 7}, "28: leaf 4 of seven transforms under radix 7"},
    {{4, 13}, "52: leaf 4 of thirteen transforms under radix 13"},
    {{4, 3, 7}, "84: leaf 4 under radix 3 over radix 7, a lone last transform"},
    {{4, 5, 7}, "140: leaf 4 under radix 5 over radix 7"},
    {{2, 4, 3, 7}, "168: leaf 8 under radix 3 over radix 7"},
    {{5, 3}, "15: radix 5 over a rest of 3, single lanes"},
    // One group of two levels over the leaf, whose transforms the 256-bit
    // builds read in input order, eight to a vector (the last vector
    // reaching back): leaf 2 (18, 50 above); leaf 4 (36, 60 and 100 above,
    // and the lists 2 3 5 2 and 2 2 3 5 the planner folds into 60's) takes
    // each row of three or five transforms as two overlapping runs of four
    // (the last row of three starting two transforms back), written as the
    // inner level's block pairs; fewer than eight transforms keep the
    // spanning leaf. Deeper
    // one-group plans above (96, 240, 300, 324, 336, 360, 900, 1200) read
    // theirs in input order through the plan's block index.
    {{2, 3, 3}, "18: leaf 2 under radix 3 over radix 3, nine transforms"},
    // Lanes that wrap to the next row several times in one vector (two
    // blocks) and, near the group limit, 913 transforms over 83 blocks.
    {{4, 5, 2}, "40: leaf 4 under radix 5 over radix 2, ten transforms"},
    {{2, 11, 83}, "1826: leaf 2 under radix 11 over radix 83, 913 transforms"},
    {{4, 3, 2}, "24: leaf 4 under two levels, six transforms"},
    // The leaf of 16 read in input order (192 above): a second vector
    // reaching back over seven of nine transforms, over one of fifteen,
    // and over seven of twenty-five.
    {{4, 4, 3, 3}, "144: leaf 16 under radix 3 over radix 3, nine transforms"},
    {{4, 4, 3, 5}, "240: leaf 16 under radix 3 over radix 5, fifteen transforms"},
    {{4, 4, 5, 5}, "400: leaf 16 under radix 5 over radix 5, twenty-five transforms"},
    // The same plans of two levels of radix 3, 4 or 5 over a leaf of 8 or
    // 16, which the 256-bit builds run as one pass (96 and 192 above):
    // each radix inner and outer, the last vector reaching back over
    // seven of nine transforms, over four of twelve or sixteen, over one
    // of fifteen, twenty and twenty-five.
    {{2, 4, 3, 3}, "72: leaf 8 under radix 3 over radix 3"},
    {{2, 4, 3, 4}, "96: leaf 8 under radix 3 over radix 4"},
    {{2, 4, 4, 4}, "128: leaf 8 under radix 4 over radix 4"},
    {{2, 4, 3, 5}, "120: leaf 8 under radix 3 over radix 5"},
    {{2, 4, 5, 3}, "120: leaf 8 under radix 5 over radix 3"},
    {{2, 4, 4, 5}, "160: leaf 8 under radix 4 over radix 5"},
    {{2, 4, 5, 4}, "160: leaf 8 under radix 5 over radix 4"},
    {{2, 4, 5, 5}, "200: leaf 8 under radix 5 over radix 5"},
    {{4, 4, 4, 5}, "320: leaf 16 under radix 4 over radix 5"},
    // Powers of three that the 256-bit builds run in registers: the blocks
    // in lanes, then columns in lanes (the last input load stopping at the
    // end of the input).
    {{3, 3, 3}, "27: leaf 3 under radix 3 of rest 3 over radix 3 of rest 9"},
    {{3, 3, 6}, "54: leaf 6 under radix 3 of rest 6 over radix 3 of rest 18"},
    {{3, 3, 5}, "45: leaf 5 under radix 3 over radix 3 of an odd rest"},
    {{3, 3, 7}, "63: leaf 7 under radix 3 over radix 3"},
    {{3, 3, 11}, "99: leaf 11 under radix 3 over radix 3"},
    {{3, 3, 13}, "117: leaf 13 under radix 3 over radix 3"},
    {{3, 5, 5}, "75: leaf 5 under radix 5 over radix 3"},
    {{3, 7, 7}, "147: leaf 7 under radix 7 over radix 3"},
    {{3, 5, 11}, "165: leaf 11 under radix 5 over radix 3"},
    // Five or seven blocks: two vectors of blocks, the second partly filled.
    {{5, 3, 6}, "90: leaf 6 under radix 3 over radix 5 of rest 18"},
    {{7, 3, 6}, "126: leaf 6 under radix 3 over radix 7"},
    {{5, 5, 6}, "150: leaf 6 under radix 5 over radix 5 of rest 30"},
    {{7, 5, 6}, "210: leaf 6 under radix 5 over radix 7"},
    // One level of up to eight transforms over a leaf of 4, 8 or 16 (48,
    // 80, 112, 40, 56 above), which the 256-bit builds run in registers:
    // one or two vectors of transforms, the last load stopping at the end.
    {{4, 5}, "20: leaf 4 of five transforms under radix 5"},
    {{4, 7}, "28: leaf 4 of seven transforms under radix 7"},
    {{3, 3, 3, 3}, "81: the lanes three blocks of 27, then columns of rest 27"},
    {{3, 3, 3, 4}, "108: three radix-3 levels over leaf 4, block-split tables"},
    {{3, 3, 3, 5}, "135: three radix-3 levels over leaf 5"},
    {{3, 3, 3, 6}, "162: three radix-3 levels over leaf 6, even rests"},
    {{3, 3, 3, 7}, "189: three radix-3 levels over leaf 7"},
});

// Split: any leaf with a split first stage, any outermost radix with a
// split outermost stage, generic inner levels.
const std::vector<TransformCase> split_cases = {
    {{2, 17}, "leaf 2"},
    {{4, 17}, "leaf 4, quad-split stages"},
    {{6, 17}, "leaf 6"},
    {{2, 4, 17}, "leaf 8"},
    {{4, 4, 17}, "leaf 16"},
    {{3, 7}, "outermost 3, leaf 7"},
    {{3, 5}, "outermost 3, leaf 5"},
    {{5, 11}, "outermost 5, leaf 11"},
    {{7, 13}, "outermost 7, leaf 13"},
    {{11, 13}, "outermost 11, leaf 13"},
    {{13, 13}, "outermost 13, leaf 13"},
    {{3, 17}, "outermost 3, generic leaf"},
    {{5, 17, 19}, "outermost 5, generic level and leaf"},
    {{2, 17, 19}, "leaf 2, generic levels over rests of 2 mod 4"},
    {{4, 17, 19}, "leaf 4, generic levels over quad-split rests"},
    {{4, 17, 31}, "leaf 4, depth-first"},
    {{17, 19}, "generic, L = 0"},
    {{17, 17, 17}, "generic, depth-first"},
    {{2, 4, 4, 3}, "leaf 8, radix-4 inner stage"},
    {{2, 5, 7}, "leaf 2, radix-5 inner stage over a rest of 2"},
    {{3, 5, 7}, "odd, fixed inner stage"},
    {{4, 3, 5, 7, 11}, "depth-first over quads"},
    {{4, 11}, "outermost 11 over a quad rest"},
    {{2, 13}, "outermost 13 over a rest of 2"},
    {{2, 5, 11}, "outermost 11 over a rest of 10"},
    {{11, 3, 5}, "outermost 11 over an odd rest"},
    {{2, 4, 7, 13}, "outermost 13 over quads, radix-7 inner stage"},
    {{4, 7, 7, 13}, "outermost 13, depth-first"},
    // Lists outside the descriptor layer's shapes (as in the table above).
    {{2, 2, 3}, "12: radix 2 over a leaf of 2"},
    {{2, 2, 2, 3}, "24: two radix-2 levels over a leaf of 2"},
    {{3, 2, 5}, "30: radix 2 over an odd rest"},
    {{9, 5}, "45: a level of 9"},
};

std::string case_name(const char* kind, int sign, const TransformCase& c, bool in_place,
                      const Engine32& engine) {
  std::ostringstream name;
  name << kind << (sign < 0 ? " forward" : " inverse") << " N=" << product(c.given) << " ("
       << c.shape << "), " << (in_place ? "in place" : "out of place") << " [" << engine.tag
       << "]";
  return name.str();
}

std::vector<LongComplex> oracle(const std::vector<std::complex<float>>& input, int sign) {
  if (input.size() < 2000) return naive_dft(input, sign);
  return fftwl_dft(input, {input.size()}, sign);
}

TEST(PrimeFactorSingle, InterleavedTransformsMatchTheOracle) {
  for (const TransformCase& c : interleaved_cases) {
    const int n = product(c.given);
    Random random(static_cast<std::uint64_t>(n) + 32);
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<float>(static_cast<std::size_t>(n));
    const std::map<int, std::vector<LongComplex>> want = {{-1, oracle(input, -1)},
                                                          {1, oracle(input, 1)}};
    const auto base = base_table32(n);
    for (const Engine32& engine : engines32()) {
      auto spec = make_spec32(c.given);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      GuardedBuffer<std::uint8_t> work(static_cast<std::size_t>(spec->work_bytes));
      for (int sign : {-1, 1})
        for (bool in_place : {false, true}) {
          const std::string where = case_name("interleaved", sign, c, in_place, engine);
          GuardedBuffer<std::complex<float>> src(input.size(), {Interior::zero});
          GuardedBuffer<std::complex<float>> out(input.size());
          src.assign(input);
          auto* source = reinterpret_cast<const float*>(src.data());
          auto* target = reinterpret_cast<float*>(in_place ? src.data() : out.data());
          (sign < 0 ? engine.forward : engine.inverse)(spec.get(), source, target, work.data());
          const std::span<const std::complex<float>> got(
              reinterpret_cast<const std::complex<float>*>(target), input.size());
          EXPECT_TRUE(within_bound<float>(where, got, want.at(sign), input.size()));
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

TEST(PrimeFactorSingle, SplitTransformsMatchTheOracle) {
  for (const TransformCase& c : split_cases) {
    const int n = product(c.given);
    Random random(static_cast<std::uint64_t>(n) + 33);
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<float>(static_cast<std::size_t>(n));
    const std::map<int, std::vector<LongComplex>> want = {{-1, oracle(input, -1)},
                                                          {1, oracle(input, 1)}};
    const auto base = base_table32(n);
    for (const auto& engine : engines32()) {
      auto spec = make_spec32(c.given);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      check_split_transforms<float>(engine, spec.get(), input, want, [&](int sign, bool in_place) {
        return case_name("split", sign, c, in_place, engine);
      });
      release_plan(engine, *spec);
    }
  }
}

}  // namespace
}  // namespace nxr::test::pf
