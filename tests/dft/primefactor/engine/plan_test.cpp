// Plans of the double-precision prime-factor engine, every build that
// carries it: the rearranged factor lists, levels, groups and work sizes of
// the documented examples, direct-table sharing, the index table, twiddles
// against the test kit's tables (and, out of order, against the digit
// reversal), and the carving build inside the bytes the sizes query counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "dft/primefactor/kit/pf_kit.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"

namespace nxr::test::pf {
namespace {

struct PlanCase {
  int n;
  std::vector<int> given;    // as the signal-primitive layer hands it over
  bool out_of_order;
  std::vector<int> radices;  // after the build: levels 0..L, then the leaf
  std::vector<int> blocks;   // levels 0..L
  std::vector<int> shares;   // per record 0..L+1: -1 no direct table, equal
                             // numbers one shared table
  int g;                     // generic scratch in complex elements
};

std::string name_of(const PlanCase& c) {
  return std::string(c.out_of_order ? "out-of-order " : "") + "N=" + std::to_string(c.n);
}

const std::vector<PlanCase> plan_cases = {
    {24, {6, 4}, false, {4, 6}, {1}, {-1, -1}, 0},
    {60, {4, 3, 5}, false, {5, 3, 4}, {1, 5}, {-1, -1, -1}, 0},
    {96, {6, 4, 4}, false, {4, 4, 6}, {1, 4}, {-1, -1, -1}, 0},
    {120, {6, 4, 5}, false, {5, 4, 6}, {1, 5}, {-1, -1, -1}, 0},
    {192, {4, 4, 4, 3}, false, {3, 4, 16}, {1, 3}, {-1, -1, -1}, 0},
    {834, {6, 139}, false, {139, 6}, {1}, {0, -1}, 278},
    {135, {3, 3, 3, 5}, false, {3, 3, 3, 5}, {1, 3, 9}, {-1, -1, -1, -1}, 0},
    {578, {2, 17, 17}, false, {17, 17, 2}, {1, 1}, {0, 0, -1}, 34},
    {6137, {17, 19, 19}, false, {17, 19, 19}, {1, 1}, {0, 1, 1}, 19},
    // Levels 0 and 2 share a table across a fixed-radix level.
    {3468, {4, 3, 17, 17}, false, {17, 3, 17, 4}, {1, 1, 3}, {0, -1, 0, -1}, 34},
    {504, {6, 4, 3, 7}, false, {7, 4, 3, 6}, {1, 1, 4}, {-1, -1, -1, -1}, 0},
    {500, {4, 5, 5, 5}, false, {5, 5, 5, 4}, {1, 5, 25}, {-1, -1, -1, -1}, 0},
    // Radix 2 over a leaf of 2 keeps every rest even: runs as given.
    {12, {2, 2, 3}, false, {3, 2, 2}, {1, 3}, {-1, -1, -1}, 0},
    // Lists the drivers cannot run as reordered are factored again: a 2
    // over an odd rest breaks the column pairs of an even length; levels of
    // 12, 8 and 9 and a leaf of 10 have no kernel.
    {30, {3, 2, 5}, false, {5, 3, 2}, {1, 5}, {-1, -1, -1}, 0},
    {24, {3, 4, 2}, false, {3, 8}, {1}, {-1, -1}, 0},
    {120, {3, 8, 5}, false, {5, 3, 8}, {1, 5}, {-1, -1, -1}, 0},
    {45, {9, 5}, false, {3, 3, 5}, {1, 3}, {-1, -1, -1}, 0},
    {150, {5, 3, 10}, false, {5, 3, 5, 2}, {1, 5, 15}, {-1, -1, -1, -1}, 0},
    {5120, {4, 4, 4, 4, 4, 5}, true, {4, 4, 4, 4, 4, 5}, {64, 16, 4, 1, 1}, {-1, -1, -1, -1, -1, -1}, 0},
    {5183, {71, 73}, true, {71, 73}, {1}, {0, 1}, 73},
    {6144, {2, 4, 4, 4, 4, 4, 3}, true, {2, 4, 4, 4, 4, 4, 3}, {64, 16, 4, 1, 1, 1},
     {-1, -1, -1, -1, -1, -1, -1}, 0},
};

int64_t expected_work(const PlanCase& c) {
  if (c.out_of_order) return c.g > 0 ? 16 * int64_t{c.g} + 128 : 0;
  return 16 * (int64_t{c.n} + c.g) + 128;
}

// Every level's rest and stride follow from the radices.
void expect_levels(const PlanCase& c, const Spec64& spec, const std::string& where) {
  const int last = static_cast<int>(c.radices.size()) - 2;
  ASSERT_EQ(spec.last_factor_index, last) << where;
  int64_t stride = 1, rest = c.n;
  for (int j = 0; j <= last + 1; ++j) EXPECT_EQ(spec.factors[j].factor, c.radices[j]) << where << " record " << j;
  for (int j = 0; j <= last; ++j) {
    rest /= c.radices[j];
    EXPECT_EQ(spec.factors[j].rest, rest) << where << " record " << j;
    EXPECT_EQ(spec.factors[j].stride, stride) << where << " record " << j;
    EXPECT_EQ(spec.factors[j].blocks, c.blocks[j]) << where << " record " << j;
    stride *= c.radices[j];
  }
  EXPECT_EQ(spec.work_bytes, expected_work(c)) << where;
}

// Block b of a group at level k, read as digits (t_k .. t_(L-1)) most
// significant first, starts at sum t_i stride_i.
std::vector<int32_t> expected_index(const PlanCase& c) {
  const int last = static_cast<int>(c.radices.size()) - 2;
  const int64_t count = c.blocks[last];
  int k = last;
  for (int64_t product = 1; product < count; product *= c.radices[--k]) {}
  std::vector<int64_t> strides(c.radices.size(), 1);
  for (int j = 1; j <= last; ++j) strides[j] = strides[j - 1] * c.radices[j - 1];
  std::vector<int32_t> index(static_cast<std::size_t>(count));
  for (int64_t b = 0; b < count; ++b) {
    int64_t rest = b, offset = 0;
    for (int j = last - 1; j >= k; --j) {
      offset += (rest % c.radices[j]) * strides[j];
      rest /= c.radices[j];
    }
    index[static_cast<std::size_t>(b)] = static_cast<int32_t>(offset);
  }
  return index;
}

// Twiddles of normal mode: exactly the kit's table for the level's radix
// and rest (every slot, with the values of slots no kernel reads).
void expect_normal_twiddles(const Spec64& spec, const std::string& where) {
  for (int j = 0; j <= spec.last_factor_index; ++j) {
    const auto& record = spec.factors[j];
    const auto want = stage_twiddles<double>(record.factor, record.rest, Unread::value);
    const auto* got = static_cast<const double*>(record.twiddles);
    ASSERT_NE(got, nullptr) << where << " level " << j;
    for (std::size_t i = 0; i < want->size(); ++i)
      if (std::abs(got[i] - (*want)[i]) > 0x1p-52) {
        ADD_FAILURE() << where << " level " << j << " (radix " << record.factor << ", rest "
                      << record.rest << "): double " << i << " is " << got[i] << ", want "
                      << (*want)[i];
        break;
      }
  }
}

// Out of order: column l of level j holds W_j(rho_j(l) t), rho the digit
// reversal from the leaf up.
void expect_out_of_order_twiddles(const PlanCase& c, const Spec64& spec, const std::string& where) {
  const int last = spec.last_factor_index;
  std::vector<int64_t> rho(static_cast<std::size_t>(c.radices[last + 1]));
  for (std::size_t l = 0; l < rho.size(); ++l) rho[l] = static_cast<int64_t>(l);
  for (int j = last; j >= 0; --j) {
    const auto& record = spec.factors[j];
    if (j < last) {
      const int radix = spec.factors[j + 1].factor, inner = spec.factors[j + 1].rest;
      std::vector<int64_t> next(static_cast<std::size_t>(inner) * radix);
      for (int i = 0; i < inner; ++i)
        for (int t = 0; t < radix; ++t) next[i * radix + t] = rho[i] + int64_t{t} * inner;
      rho = std::move(next);
    }
    const int m = record.factor;
    const int first = m > 13 ? 0 : 1;
    const auto* got = static_cast<const double*>(record.twiddles);
    for (int64_t l = 0; l < record.rest; ++l)
      for (int t = first; t < m; ++t) {
        const LongComplex want = unit_root(rho[l] * t * record.stride, c.n, -1);
        const double* slot = got + 2 * (l * (m - first) + t - first);
        if (std::abs(slot[0] - static_cast<double>(want.real())) > 0x1p-52 ||
            std::abs(slot[1] - static_cast<double>(want.imag())) > 0x1p-52) {
          ADD_FAILURE() << where << " level " << j << " column " << l << " row " << t;
          return;
        }
      }
  }
}

void expect_shares(const PlanCase& c, const Spec64& spec, const std::string& where) {
  for (std::size_t j = 0; j < c.shares.size(); ++j) {
    const void* table = spec.factors[j].direct_table;
    EXPECT_EQ(table == nullptr, c.shares[j] < 0) << where << " record " << j;
    for (std::size_t k = 0; k < j; ++k)
      if (c.shares[j] >= 0 && c.shares[k] >= 0) {
        EXPECT_EQ(table == spec.factors[k].direct_table, c.shares[j] == c.shares[k])
            << where << " records " << k << " and " << j;
      }
  }
}

// The 512-bit builds carry engines of their own (builders and drivers of
// the same names), without the regrouping pass and the pair-split leaf.
TEST(PrimeFactorPlan, EveryBuildCarriesAnEngine) {
  for (const Build& build : all_builds) {
    for (const char* name : {"ownsGetSizeDftPrimeFact_64f_64f", "ownsInitDftPrimeFact_64f_64f",
                             "ownsInitAllocDftPrimeFact_64f", "ownscDftFwd_PrimeFact_64fc",
                             "ownscDftInv_PrimeFact_64fc", "ownscrDftFwd_PrimeFact_64f",
                             "ownscrDftInv_PrimeFact_64f"})
      EXPECT_NE(find_build_symbol("dft", build.tag, name), nullptr)
          << build_symbol_name("dft", build.tag, name);
    for (const char* name :
         {"ownscDftReord_64fc", "ownscDftFwd_Prime2_64fc", "ownscDftInv_Prime2_64fc"})
      EXPECT_EQ(find_build_symbol("dft", build.tag, name) != nullptr, build.vector_bits < 512)
          << build_symbol_name("dft", build.tag, name);
  }
  EXPECT_FALSE(engines().empty());
}

TEST(PrimeFactorPlan, ExamplesBuildTheirLevelsTablesAndWorkSize) {
  for (const Engine& engine : engines())
    for (const PlanCase& c : plan_cases) {
      const std::string where = name_of(c) + " [" + engine.tag + "]";
      const auto base = base_table(c.n);
      auto spec = make_spec(c.given, c.out_of_order);
      ASSERT_EQ(engine.init_alloc(spec.get(), c.n, base.data(), c.n), 0) << where;
      expect_levels(c, *spec, where);
      expect_shares(c, *spec, where);
      if (c.out_of_order) {
        EXPECT_EQ(spec->index_table, nullptr) << where;
        expect_out_of_order_twiddles(c, *spec, where);
      } else {
        const auto want = expected_index(c);
        ASSERT_NE(spec->index_table, nullptr) << where;
        EXPECT_EQ(std::vector<int32_t>(spec->index_table, spec->index_table + want.size()), want)
            << where;
        expect_normal_twiddles(*spec, where);
      }
      release_plan(engine, *spec);
    }
}

// A single group's index table is the full digit reversal the stage
// kernels' kit builds.
TEST(PrimeFactorPlan, SingleGroupIndexTableIsTheKitsDigitReversal) {
  const Engine& engine = engines().front();
  for (const PlanCase& c : plan_cases) {
    if (c.out_of_order || c.n > 500 || c.radices.size() < 3) continue;
    const auto base = base_table(c.n);
    auto spec = make_spec(c.given);
    ASSERT_EQ(engine.init_alloc(spec.get(), c.n, base.data(), c.n), 0);
    const auto want = index_table(c.radices);
    EXPECT_EQ(std::vector<int32_t>(spec->index_table, spec->index_table + want.size()), want)
        << name_of(c);
    release_plan(engine, *spec);
  }
}

// The query rearranges the spec as the builders do; a carving build from a
// 64-byte boundary stays inside the table bytes, its out-of-order scratch
// inside the init bytes, and lays out the allocating build's tables.
TEST(PrimeFactorPlan, CarvingBuildFitsTheQueriedSizesAndMatchesTheAllocatingBuild) {
  for (const Engine& engine : engines())
    for (const PlanCase& c : plan_cases) {
      const std::string where = name_of(c) + " [" + engine.tag + "]";
      const auto base = base_table(c.n);
      auto queried = make_spec(c.given, c.out_of_order);
      int32_t table_bytes = -1, init_bytes = -1;
      EXPECT_EQ(engine.get_size(queried.get(), c.n, c.n, &table_bytes, &init_bytes), 0);
      expect_levels(c, *queried, where + " query");
      EXPECT_EQ(init_bytes, c.out_of_order ? 2 * ((4 * c.n + 63) / 64 * 64) : 0) << where;

      GuardedBuffer<std::uint8_t> tables(static_cast<std::size_t>(table_bytes));
      GuardedBuffer<std::uint8_t> init(static_cast<std::size_t>(std::max(init_bytes, 1)));
      auto carved = make_spec(c.given, c.out_of_order);
      std::uint8_t* cursor = tables.data();
      std::uint8_t* init_cursor = init.data();
      engine.init(carved.get(), c.n, base.data(), c.n, &cursor, &init_cursor);
      EXPECT_LE(cursor, tables.data() + table_bytes) << where;
      EXPECT_LE(init_cursor, init.data() + init_bytes) << where;
      EXPECT_TRUE(tables.guards_intact()) << where;
      EXPECT_TRUE(init.guards_intact()) << where;
      expect_levels(c, *carved, where + " carved");
      expect_shares(c, *carved, where + " carved");

      auto allocated = make_spec(c.given, c.out_of_order);
      ASSERT_EQ(engine.init_alloc(allocated.get(), c.n, base.data(), c.n), 0) << where;
      for (int j = 0; j <= carved->last_factor_index; ++j) {
        const auto& record = carved->factors[j];
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(record.twiddles) % 64, 0u) << where;
        const int per_column = record.factor > 13 ? record.factor : record.factor - 1;
        EXPECT_EQ(std::memcmp(record.twiddles, allocated->factors[j].twiddles,
                              16 * static_cast<std::size_t>(record.rest) * per_column),
                  0)
            << where << " level " << j;
      }
      if (!c.out_of_order) {
        EXPECT_EQ(std::memcmp(carved->index_table, allocated->index_table,
                              4 * static_cast<std::size_t>(carved->factors[carved->last_factor_index].blocks)),
                  0)
            << where;
      } else {
        EXPECT_EQ(carved->index_table, nullptr) << where;
      }
      release_plan(engine, *allocated);
    }
}

// An even real length runs a complex plan of half its length over the base
// table of the full length, taking every other root: the same twiddles.
TEST(PrimeFactorPlan, HalfLengthPlanOverTheFullBaseTableHasTheSameTwiddles) {
  const Engine& engine = engines().front();
  for (const PlanCase& c : plan_cases) {
    if (c.out_of_order) continue;
    auto own = make_spec(c.given);
    auto doubled = make_spec(c.given);
    const auto base = base_table(c.n);
    const auto full = base_table(2 * c.n);
    ASSERT_EQ(engine.init_alloc(own.get(), c.n, base.data(), c.n), 0);
    ASSERT_EQ(engine.init_alloc(doubled.get(), c.n, full.data(), 2 * c.n), 0);
    for (int j = 0; j <= own->last_factor_index; ++j) {
      const auto& record = own->factors[j];
      const int per_column = record.factor > 13 ? record.factor : record.factor - 1;
      EXPECT_EQ(std::memcmp(record.twiddles, doubled->factors[j].twiddles,
                            16 * static_cast<std::size_t>(record.rest) * per_column),
                0)
          << name_of(c) << " level " << j;
    }
    release_plan(engine, *own);
    release_plan(engine, *doubled);
  }
}

}  // namespace
}  // namespace nxr::test::pf
