// The single-precision batch engine's plans, both directions: the size
// queries' figures, the node sizes, the radix chains of the splits, the
// twiddle planners' bytes, the teardown, the statuses of the plan
// interface, and plans in buffers of exactly the size queries' bytes that
// end at a guard page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "batch_test_kit.h"
#include "kit/subprocess.h"
#include "service/memory.h"
#include "single_test_kit.h"

namespace nxr::test::batch::single {
namespace {

using model::Kind;

// ---- Figures ----------------------------------------------------------------

TEST(SingleBatchFigures, SizeQueriesOfBothDirections) {
  struct Case {
    Form form;
    Shape shape;
    int64_t plan, thread;  // thread: 0 for the whole-batch forms
  };
  const Case cases[] = {
      // A base length, no stride-1 or distance-1 case: the bare per-node charges.
      {Form::batch_i, {8, 40, 40, 3, 3, 10}, 5136, 0},
      {Form::batch_it, {8, 40, 40, 3, 3, 10}, 12048, 272},
      {Form::batch, {8, 40, 50, 3, 5, 10}, 5136, 0},
      {Form::batch_t, {8, 40, 50, 3, 5, 10}, 12048, 272},
      // Stride 1: alternative A is the pair of a branch and a general node.
      {Form::batch_it, {16, 16, 16, 1, 1, 4}, 17680, 272},
      // A split (10 × 10) with span 1600: the in-place scratch copy counts.
      {Form::batch_it, {100, 200, 200, 3, 3, 8}, 37648, 13072},
      {Form::batch_i, {100, 200, 200, 3, 3, 8}, 30736, 0},
  };
  for (const Api* api : apis)
    for (const Case& c : cases) {
      const std::string name = describe(*api, c.form, c.shape);
      int64_t bytes = -1, thread = -1;
      ASSERT_EQ(get_size(*api, c.form, c.shape, &bytes), 0) << name;
      EXPECT_EQ(bytes, c.plan) << name;
      ASSERT_EQ(thread_size(*api, c.form, c.shape, &thread), 0) << name;
      EXPECT_EQ(thread, c.thread) << name;
    }
}

model::Values in_values(int64_t n, int64_t span, int64_t stride, int64_t distance) {
  return {n, span, stride, distance, span, stride, distance, 0, 0, 0};
}

TEST(SingleBatchFigures, NodeSizes) {
  struct Case {
    const char* name;
    Kind kind;
    model::Values values;
    int64_t status, bytes;
  };
  const Case cases[] = {
      {"computed n=16", Kind::general_in, in_values(16, 16, 1, 16), 0, 768},
      {"computed n=21 (3 x 7)", Kind::general_in, in_values(21, 21, 1, 21), 0, 5376},
      {"computed n=22 (2 x 11)", Kind::general_in, in_values(22, 22, 1, 22), 0, 5632},
      {"computed n=100", Kind::general_in, in_values(100, 100, 1, 100), 0, 7168},
      {"computed n=256", Kind::general_in, in_values(256, 256, 1, 256), 0, 9216},
      {"computed n=1024", Kind::general_in, in_values(1024, 1024, 1, 1024), 0, 21504},
      {"computed out n=100", Kind::general_out, in_values(100, 100, 1, 100), 0, 7168},
      {"computed n=34", Kind::general_in, in_values(34, 34, 1, 34), 7, 0},
      {"branch n=21", Kind::branch_in_d1, in_values(21, 21, 1, 21), 0, 5632},
      {"branch n=100", Kind::branch_in_s1, in_values(100, 100, 1, 100), 0, 8192},
      {"branch n=256", Kind::branch_out_d1, in_values(256, 256, 1, 256), 0, 12800},
      {"branch n=1024", Kind::branch_in_d1, in_values(1024, 1024, 1, 1024), 0, 36864},
      {"inner branch count 0 n=60", Kind::branch_inner, {60, 60, 1, 60, 60, 1, 60, 0, 60, 60}, 0,
       768},
      {"inner branch count 0 n=34", Kind::branch_inner, {34, 34, 1, 34, 34, 1, 34, 0, 34, 34}, 7,
       0},
  };
  for (const Case& c : cases) {
    int64_t bytes = 0;
    EXPECT_EQ(model::node_mem(&bytes, c.kind, c.values), c.status) << c.name;
    if (c.status == 0) {
      EXPECT_EQ(bytes, c.bytes) << c.name;
    }
  }
  // With one transform the inner branch node splits like the others.
  int64_t full = 0, general = 0;
  ASSERT_EQ(model::node_mem(&full, Kind::branch_inner, {60, 60, 1, 60, 60, 1, 60, 1, 60, 60}), 0);
  ASSERT_EQ(model::node_mem(&general, Kind::branch_in_d1, in_values(60, 60, 1, 60)), 0);
  EXPECT_GT(full, 768);

  // Scratch: a copy of the span for an in-place split, nothing otherwise.
  int64_t scratch = -1;
  ASSERT_EQ(model::node_compute_mem(&scratch, Kind::general_in, in_values(100, 1003, 1, 10)), 0);
  EXPECT_EQ(scratch, 8192);
  ASSERT_EQ(model::node_compute_mem(&scratch, Kind::general_in, in_values(64, 1003, 1, 10)), 0);
  EXPECT_EQ(scratch, 0);
  ASSERT_EQ(model::node_compute_mem(&scratch, Kind::general_out, in_values(100, 1003, 1, 10)), 0);
  EXPECT_EQ(scratch, 0);
  EXPECT_EQ(model::node_compute_mem(&scratch, Kind::general_out, in_values(34, 34, 1, 10)), 7);

  // The never-computed twiddle tables: 32·(r − 1) bytes a row, twice for
  // some radices; a radix without a rule has none.
  int64_t table = 0;
  ASSERT_EQ(model::table_bytes_b(&table, 6, 7), 0);
  EXPECT_EQ(table + 512, 3072);
  for (const int64_t radix : {17, 1, 0}) EXPECT_EQ(model::table_bytes_b(&table, radix, 7), 7);
}

// The computed kinds' tables (A) and the never-computed kinds' (B) along
// a length's chain of splits, every kind of each family alike.
TEST(SingleBatchFigures, NodeSizesAlongSplitChains) {
  struct Case {
    int64_t n, status, computed, branch;
  };
  const Case cases[] = {
      {1, 7, 0, 0},         {17, 7, 0, 0},         {34, 7, 0, 0},
      {0, 7, 0, 0},         {-4, 7, 0, 0},         {16, 0, 768, 768},
      {25, 0, 768, 768},    {128, 0, 768, 768},    {18, 0, 5376, 5632},
      {36, 0, 5888, 7168},  {100, 0, 7168, 8192},  {216, 0, 13312, 16384},
      {1000, 0, 29184, 71936}, {4096, 0, 70656, 134144}, {16384, 0, 267264, 525312},
  };
  for (const Case& c : cases) {
    const model::Values v{c.n, c.n, 1, c.n, c.n, 1, c.n, 1, c.n, c.n};
    for (const Kind kind : {Kind::general_in, Kind::general_out}) {
      int64_t bytes = -1;
      EXPECT_EQ(model::node_mem(&bytes, kind, v), c.status) << c.n;
      if (c.status == 0) {
        EXPECT_EQ(bytes, c.computed) << c.n;
      }
    }
    for (const Kind kind : {Kind::branch_in_d1, Kind::branch_in_s1, Kind::branch_out_d1,
                            Kind::branch_out_s1, Kind::branch_inner}) {
      int64_t bytes = -1;
      EXPECT_EQ(model::node_mem(&bytes, kind, v), c.status) << c.n;
      if (c.status == 0) {
        EXPECT_EQ(bytes, c.branch) << c.n;
      }
    }
  }
  int64_t bytes = 0;
  ASSERT_EQ(model::node_compute_mem(&bytes, Kind::general_in, in_values(30, 90, 2, 30)), 0);
  EXPECT_EQ(bytes, 768);
  ASSERT_EQ(model::node_compute_mem(&bytes, Kind::branch_in_s1, in_values(18, 54, 1, 18)), 0);
  EXPECT_EQ(bytes, 512);
  struct Table {
    int64_t radix, rows, a, b;
  };
  for (const Table& t : {Table{3, 6, 256, 512}, Table{5, 6, 512, 768}, Table{6, 6, 768, 2048},
                         Table{5, 8, 512, 1024}}) {
    int64_t a = 0, b = 0;
    ASSERT_EQ(model::table_bytes_a(&a, t.radix, t.rows), 0);
    ASSERT_EQ(model::table_bytes_b(&b, t.radix, t.rows), 0);
    EXPECT_EQ(a, t.a) << t.radix;
    EXPECT_EQ(b, t.b) << t.radix;
  }
}

TEST(SingleBatchFigures, SpansCoverOneTransformAndRefuseOverflow) {
  int64_t span = 0;
  // The formula's span where it covers a transform ...
  ASSERT_EQ(model::side_span(&span, 100, 8, 200, 3), 0);
  EXPECT_EQ(span, 1600);
  // ... and one transform's reach where it does not: a distance above the
  // stride with one transform gives 50 by the formula, the transform
  // reaches over 9·7 + 1 elements.
  ASSERT_EQ(model::side_span(&span, 10, 1, 50, 7), 0);
  EXPECT_EQ(span, 64);
  ASSERT_EQ(model::side_span(&span, 10, 1, 50, -7), 0);
  EXPECT_EQ(span, 64);
  // Strides of 2^31 and more are taken whole.
  ASSERT_EQ(model::side_span(&span, 4, 1, 1, int64_t{1} << 32), 0);
  EXPECT_EQ(span, int64_t{4} << 32);
  EXPECT_EQ(model::side_span(&span, 4, 1, 1, INT64_MIN), 7);
  EXPECT_EQ(model::side_span(&span, 1 << 20, 1, 1, int64_t{1} << 50), 7);
  int64_t bytes = 0;
  EXPECT_EQ(nxrgDFTInvBatchIGetSize_32fc(100, int64_t{1} << 60, 1, 64, &bytes), 7);
  EXPECT_EQ(nxrgDFTFwdBatchITGetSize_32fc(100, 1, int64_t{1} << 58, 2, &bytes), 7);
}

// ---- Plans ------------------------------------------------------------------

// The radices of the computed general node's splits down to its base length.
std::vector<int64_t> chain(const model::Node* general) {
  std::vector<int64_t> radices;
  while (general->rule == 21) {
    const model::Node* split = model::first_of(general->first);
    radices.push_back(split->radix);
    general = model::first_of(split->second);
  }
  radices.push_back(general->n);
  return radices;
}

TEST(SingleBatchPlans, SplitChains) {
  struct Case {
    int64_t n;
    std::vector<int64_t> chain;
  };
  const Case cases[] = {
      {18, {3, 6}},         {22, {2, 11}},         {49, {7, 7}},
      {96, {8, 12}},        {99, {9, 11}},         {100, {10, 10}},
      {143, {11, 13}},      {200, {10, 20}},       {256, {16, 16}},
      {384, {16, 4, 6}},    {512, {16, 32}},       {1000, {25, 5, 8}},
      {1024, {32, 32}},     {2048, {32, 64}},      {4096, {64, 64}},
      {16384, {128, 128}},  {30030, {15, 14, 11, 13}}, {1 << 20, {128, 64, 128}},
  };
  for (const Api* api : apis)
    for (const Case& c : cases) {
      const Shape shape{c.n, c.n, c.n, 1, 1, 1};
      int64_t bytes = 0;
      ASSERT_EQ(get_size(*api, Form::batch_i, shape, &bytes), 0) << c.n;
      GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init(*api, Form::batch_i, &spec, shape, buffer.data()), 0) << c.n;
      const auto* top = static_cast<const model::Node*>(spec);
      EXPECT_EQ(chain(model::first_of(top->second)), c.chain) << api->name << " n=" << c.n;
    }
}

// Alternative A below the top: the layout dispatcher takes the stride-1
// case first, then the distance-1 case, else one general node; Init plans
// it, so a length its branch nodes cannot split fails Init.
TEST(SingleBatchPlans, AlternativeAShapes) {
  struct Case {
    Form form;
    Shape shape;
    int64_t rule;
    Kind child;
  };
  const Case cases[] = {
      {Form::batch_i, {60, 1, 1, 1, 1, 4}, 1, Kind::pair_stride1},
      {Form::batch_i, {60, 60, 60, 1, 1, 4}, 1, Kind::pair_stride1},
      {Form::batch_i, {60, 1, 1, 4, 4, 4}, 2, Kind::pair_distance1},
      {Form::batch_i, {60, 70, 70, 2, 2, 4}, 3, Kind::general_in},
      {Form::batch, {60, 1, 1, 1, 1, 4}, 1, Kind::pair_out_stride1},
      {Form::batch, {60, 1, 1, 1, 3, 4}, 2, Kind::pair_out_distance1},
      {Form::batch, {60, 60, 1, 1, 3, 4}, 3, Kind::general_out},
  };
  for (const Api* api : apis)
    for (const Case& c : cases) {
      const std::string name = describe(*api, c.form, c.shape);
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init_alloc(*api, c.form, &spec, c.shape), 0) << name;
      const auto* top = static_cast<const model::Node*>(spec);
      const model::Node* dispatcher = model::first_of(top->first);
      EXPECT_EQ(dispatcher->rule, c.rule) << name;
      const model::Node* child = model::first_of(dispatcher->first);
      EXPECT_EQ(child->ops->kind, c.child) << name;
      const model::Node* main = model::first_of(top->second);
      EXPECT_EQ(main->ops->kind, in_place(c.form) ? Kind::general_in : Kind::general_out) << name;
      EXPECT_EQ(free_plan(*api, c.form, spec), 0) << name;
    }
}

// A twiddle node of a kind planned in an arena, as its split would.
struct Planned {
  explicit Planned(Direction direction, Kind kind, int64_t radix, int64_t rows)
      : arena(1 << 22) {
    lambda = static_cast<model::Lambda*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    *lambda = {direction == Direction::inverse ? model::lambda_ops<Direction::inverse>()
                                               : model::lambda_ops<Direction::forward>(),
               arena.word(), radix, radix * rows};
    node = static_cast<model::Node*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    std::memset(node, 0, sizeof *node);
    node->ops = direction == Direction::inverse ? model::ops_of<Direction::inverse>(kind)
                                                : model::ops_of<Direction::forward>(kind);
    node->arena = arena.word();
    node->radix = radix;
    node->rows = rows;
    node->lambda = lambda;
    before = arena.position();
    status = node->ops->plan(node);
    taken = static_cast<int64_t>(arena.position() - before);
  }
  const float* at(int64_t byte) const { return node->table + byte / 4; }
  Arena arena;
  model::Lambda* lambda;
  model::Node* node;
  uint64_t before;
  Status status;
  int64_t taken;
};

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
std::string lanes(const float* v) {
  std::ostringstream out;
  out << "(" << v[0] << ", " << v[1] << ", " << v[2] << ", " << v[3] << ")";
  for (int i = 0; i < 4; ++i) out << (std::signbit(v[i]) ? " -" : " +");
  return out.str();
}
::testing::AssertionResult vector_is(const float* got, std::initializer_list<float> want) {
  int i = 0;
  for (const float w : want)
    if (!same_bits(got[i++], w))
      return ::testing::AssertionFailure() << "lanes " << lanes(got);
  return ::testing::AssertionSuccess();
}

const float* p_at(const Planned& p, const model::RowLayout& layout, int b) {
  return p.node->table + model::block_offset(layout, b, p.node->rows) / 4;
}

TEST(SingleBatchTwiddles, TableBytesAndBlockOrders) {
  struct Case {
    const char* name;
    Direction direction;
    Kind kind;
    int64_t radix, rows, bytes;
    // Byte offset of the block of this many pairs a row.
    int64_t first_block_pairs, second_offset;
  };
  const Kind in = Kind::twiddle_in, out = Kind::twiddle_out;
  const Direction inv = Direction::inverse, fwd = Direction::forward;
  const Case cases[] = {
      {"inverse in radix 9 R 3", inv, in, 9, 3, 768, 2, 256},
      {"inverse out radix 9 R 3", inv, out, 9, 3, 768, 4, 512},
      {"forward in radix 9 R 3", fwd, in, 9, 3, 768, 4, 512},
      {"forward out radix 9 R 3", fwd, out, 9, 3, 768, 2, 256},
      {"inverse in radix 20 R 1", inv, in, 20, 1, 512, 8, 256},
      {"inverse out radix 20 R 1", inv, out, 20, 1, 512, 2, 256},
      {"forward in radix 20 R 1", fwd, in, 20, 1, 512, 2, 256},
      {"inverse in radix 12 R 5", inv, in, 12, 5, 1280, 2, 512},
      {"inverse out radix 13 R 3", inv, out, 13, 3, 768, 2, 256},
      {"forward out radix 13 R 3", fwd, out, 13, 3, 768, 4, 512},
      {"inverse out radix 15 R 1", inv, out, 15, 1, 512, 3, 256},
      {"forward in radix 15 R 5", fwd, in, 15, 5, 1536, 6, 1024},
      {"inverse in radix 25 R 3", inv, in, 25, 3, 1792, 12, 1280},
      {"inverse out radix 25 R 3", inv, out, 25, 3, 1792, 12, 1280},
      {"forward in radix 25 R 3", fwd, in, 25, 3, 1792, 12, 1280},
      {"forward out radix 25 R 3", fwd, out, 25, 3, 1792, 3, 512},
      {"radix 25 R 1", inv, in, 25, 1, 768, 12, 512},
      {"radix 128 R 1", fwd, out, 128, 1, 2048, 64, 0},
      {"radix 2 R 9", inv, in, 2, 9, 512, 1, 0},
      {"branch radix 6 R 1", inv, Kind::twiddle_branch, 6, 1, 512, 0, 0},
  };
  for (const Case& c : cases) {
    const Planned p(c.direction, c.kind, c.radix, c.rows);
    ASSERT_EQ(p.status, 0) << c.name;
    EXPECT_EQ(p.taken, c.bytes) << c.name;
    if (c.kind == Kind::twiddle_branch) {
      // Two equal copies of the 160-byte row.
      EXPECT_EQ(std::memcmp(p.at(0), p.at(256), 160), 0) << c.name;
      continue;
    }
    const model::RowLayout layout =
        c.direction == inv ? model::row_layout<Direction::inverse>(c.kind, c.radix)
                           : model::row_layout<Direction::forward>(c.kind, c.radix);
    EXPECT_EQ(layout.block[0].pairs, c.first_block_pairs) << c.name;
    if (layout.blocks == 2) {
      EXPECT_EQ(model::block_offset(layout, 1, c.rows), c.second_offset) << c.name;
    }
  }
  // Both kinds of a direction hold the same rows, whatever the block order.
  for (const Direction d : {inv, fwd})
    for (const int64_t radix : {9, 13, 15, 20, 25}) {
      const Planned a(d, in, radix, 3), b(d, out, radix, 3);
      const model::RowLayout la = d == inv ? model::row_layout<Direction::inverse>(in, radix)
                                           : model::row_layout<Direction::forward>(in, radix);
      const model::RowLayout lb = d == inv ? model::row_layout<Direction::inverse>(out, radix)
                                           : model::row_layout<Direction::forward>(out, radix);
      for (int x = 0; x < 2; ++x)
        for (int y = 0; y < 2; ++y)
          if (la.block[x].slots == lb.block[y].slots) {
            EXPECT_EQ(std::memcmp(p_at(a, la, x), p_at(b, lb, y), 3 * 32 * la.block[x].pairs), 0)
                << "radix " << radix;
          }
    }
  // A radix without a rule: rule 0, no table, the arena untouched.
  const Planned bad(inv, in, 17, 3);
  EXPECT_EQ(bad.status, 7);
  EXPECT_EQ(bad.node->rule, 0);
  EXPECT_EQ(bad.node->table, nullptr);
  EXPECT_EQ(bad.taken, 0);
}

// Every exponent of a radix has exactly one slot, except 0 of the prime
// radices (their point 0 is not multiplied); both directions lay the
// pairs out alike.
TEST(SingleBatchTwiddles, LayoutsHoldEveryExponentOnce) {
  for (const int64_t radix : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64,
                              128})
    for (const Kind kind : {Kind::twiddle_in, Kind::twiddle_out}) {
      const model::RowLayout inv = model::row_layout<Direction::inverse>(kind, radix);
      const model::RowLayout fwd = model::row_layout<Direction::forward>(kind, radix);
      std::multiset<int> seen;
      for (int b = 0; b < inv.blocks; ++b)
        for (int p = 0; p < inv.block[b].pairs; ++p)
          for (const int k : inv.block[b].slots[p])
            if (k != model::empty_slot) seen.insert(k);
      const bool prime = radix == 3 || radix == 5 || radix == 7 || radix == 11 || radix == 13;
      for (int k = prime ? 1 : 0; k < radix; ++k) EXPECT_EQ(seen.count(k), 1u) << radix << " " << k;
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(prime ? radix - 1 : radix)) << radix;
      std::multiset<int> seen_forward;
      for (int b = 0; b < fwd.blocks; ++b)
        for (int p = 0; p < fwd.block[b].pairs; ++p)
          for (const int k : fwd.block[b].slots[p])
            if (k != model::empty_slot) seen_forward.insert(k);
      EXPECT_EQ(seen, seen_forward) << radix;
    }
}

TEST(SingleBatchTwiddles, RowValuesAndSignedZeros) {
  const float z = 0.0f, nz = -0.0f;
  {
    // Radix 2, n 4: row 0 is (1, 1, 1, 1) (+0, +0, −0, +0); row 1 has x 0.5,
    // whose single-precision cosine of fl(π/2) is not 0.
    const Planned p(Direction::inverse, Kind::twiddle_in, 2, 2);
    EXPECT_TRUE(vector_is(p.at(0), {1, 1, 1, 1}));
    EXPECT_TRUE(vector_is(p.at(16), {z, z, nz, z}));
    const float c1 = std::cos(static_cast<float>(0.5 * 3.141592653589793));
    EXPECT_TRUE(vector_is(p.at(32), {1, 1, c1, c1}));
    EXPECT_NE(c1, 0.0f);
    EXPECT_TRUE(vector_is(p.at(48), {z, z, -1, 1}));
  }
  {
    // Radix 3 row 0: (1, 1, 1, 1) (−0, +0, −0, +0).
    const Planned p(Direction::inverse, Kind::twiddle_out, 3, 2);
    EXPECT_TRUE(vector_is(p.at(0), {1, 1, 1, 1}));
    EXPECT_TRUE(vector_is(p.at(16), {nz, z, nz, z}));
  }
  {
    // Radix 6: an exponent-0 half stores −0 +0 sines, an empty half +0 +0
    // cosines and −0 +0 sines.
    const Planned p(Direction::inverse, Kind::twiddle_in, 6, 2);
    EXPECT_TRUE(vector_is(p.at(128 + 16), {nz, z, p.at(128 + 16)[2], p.at(128 + 16)[3]}));
    EXPECT_TRUE(vector_is(p.at(128 + 64), {p.at(128 + 64)[0], p.at(128 + 64)[0], z, z}));
    EXPECT_TRUE(vector_is(p.at(128 + 80) + 2, {nz, z}));
  }
  {
    // Radix 4, n 8, row 1 (a = 0.5), inverse: (1, 1, c1, c1) (+0, +0, −s1, s1)
    // (c2, c2, c3, c3) (−s2, s2, −s3, s3).
    const Planned p(Direction::inverse, Kind::twiddle_in, 4, 2);
    const float* row = p.at(64);
    EXPECT_NEAR(row[2], 0.70710678f, 1e-7f);
    EXPECT_TRUE(vector_is(row + 4, {z, z, -row[7], row[7]}));
    EXPECT_NEAR(row[7], 0.70710678f, 1e-7f);
    EXPECT_NEAR(row[8], -4.371139e-8f, 1e-12f);
    EXPECT_EQ(row[13], 1.0f);
  }
  {
    // The same row forward: power 2's sine is −1 and the second pair's sine
    // vector is (1, −1, 0.7071068, −0.7071068); row 0's computed sines are
    // +0 then −0, its power-0 half −0 then +0.
    const Planned p(Direction::forward, Kind::twiddle_in, 4, 2);
    const float* row = p.at(64);
    EXPECT_EQ(row[12], 1.0f);
    EXPECT_EQ(row[13], -1.0f);
    EXPECT_NEAR(row[14], 0.70710678f, 1e-7f);
    EXPECT_NEAR(row[15], -0.70710678f, 1e-7f);
    EXPECT_TRUE(vector_is(p.at(16), {nz, z, z, nz}));
  }
  {
    // Radix 7, n 49, row 1: powers 1 and 2 first, cosines of 2π/49, 4π/49.
    const Planned p(Direction::forward, Kind::twiddle_out, 7, 7);
    const float* row = p.at(128);
    EXPECT_NEAR(row[0], 0.99179f, 1e-5f);
    EXPECT_NEAR(row[2], 0.96729f, 1e-5f);
  }
}

// ---- Teardown ---------------------------------------------------------------

TEST(SingleBatchPlans, TeardownReturnsEveryBlock) {
  for (const Api* api : apis) {
    const Shape shape{30, 30, 30, 2, 2, 3};
    int64_t bytes = 0;
    ASSERT_EQ(get_size(*api, Form::batch_it, shape, &bytes), 0);
    GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
    nxrgDFTBatchSpec spec = nullptr;
    ASSERT_EQ(init(*api, Form::batch_it, &spec, shape, buffer.data()), 0);
    // 85 blocks of the tree, its tables and the root.
    EXPECT_EQ(static_cast<int64_t>(buffer.arena_word() - buffer.arena_start()), 22784) << api->name;
    // Free tears down a plan built in caller memory and leaves the buffer.
    ASSERT_EQ(free_plan(*api, Form::batch_it, spec), 0);
    EXPECT_EQ(buffer.arena_word(), buffer.arena_start()) << api->name;
  }
}

// ---- Statuses ---------------------------------------------------------------

TEST(SingleBatchStatuses, LengthsWithoutAPlan) {
  for (const Api* api : apis)
    for (const Form form : forms)
      for (const int64_t n : {0, 1, -4, 17, 19, 34}) {
        const Shape shape{n, 3, 5, 1, 1, 4};
        const std::string name = describe(*api, form, shape);
        int64_t bytes = -5;
        EXPECT_EQ(get_size(*api, form, shape, &bytes), 7) << name;
        EXPECT_EQ(bytes, -5) << name;
        if (threaded(form)) {
          EXPECT_EQ(thread_size(*api, form, shape, &bytes), 7) << name;
          EXPECT_EQ(bytes, -5) << name;
        }
        std::vector<unsigned char> buffer(1 << 16);
        nxrgDFTBatchSpec spec = &bytes;
        EXPECT_EQ(init(*api, form, &spec, shape, buffer.data()), 7) << name;
        EXPECT_EQ(init_alloc(*api, form, &spec, shape), 7) << name;
        EXPECT_EQ(spec, &bytes) << name;
      }
}

TEST(SingleBatchStatuses, AcceptedLengthsAndHandles) {
  for (const Api* api : apis)
    for (const Form form : forms)
      for (const int64_t n : {2, 26, 143, 169, 1001, 16384}) {
        const Shape shape{n, n, n, 1, 1, 2};
        const std::string name = describe(*api, form, shape);
        nxrgDFTBatchSpec spec = nullptr;
        ASSERT_EQ(init_alloc(*api, form, &spec, shape), 0) << name;
        EXPECT_EQ(free_plan(*api, form, spec), 0) << name;
      }
  for (const Api* api : apis) {
    // The handle is the buffer rounded down to 16 plus 272, at any
    // alignment; a second Init builds over the first at the same place.
    const Shape shape{60, 3, 3, 7, 7, 5};
    int64_t bytes = 0;
    ASSERT_EQ(get_size(*api, Form::batch_i, shape, &bytes), 0);
    std::vector<unsigned char> storage(static_cast<std::size_t>(bytes) + 64);
    for (const int shift : {0, 3, 8, 13}) {
      unsigned char* buffer = storage.data() + 16 - reinterpret_cast<uintptr_t>(storage.data()) % 16 + shift;
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init(*api, Form::batch_i, &spec, shape, buffer), 0);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(spec),
                (reinterpret_cast<uintptr_t>(buffer) & ~uintptr_t{15}) + 272);
      nxrgDFTBatchSpec again = nullptr;
      ASSERT_EQ(init(*api, Form::batch_i, &again, {8, 3, 3, 7, 7, 5}, buffer), 0);
      EXPECT_EQ(again, spec);
    }
  }
}

TEST(SingleBatchStatuses, NullPointers) {
  for (const Api* api : apis)
    for (const Form form : forms) {
      const Shape shape{16, 16, 16, 1, 1, 4};
      const std::string name = describe(*api, form, shape);
      EXPECT_EQ(get_size(*api, form, shape, nullptr), 3) << name;
      if (threaded(form)) {
        EXPECT_EQ(thread_size(*api, form, shape, nullptr), 3) << name;
      }
      std::vector<unsigned char> buffer(1 << 16, 0xEE);
      nxrgDFTBatchSpec spec = nullptr;
      EXPECT_EQ(init(*api, form, nullptr, shape, buffer.data()), 3) << name;
      EXPECT_EQ(init(*api, form, &spec, shape, nullptr), 3) << name;
      EXPECT_EQ(buffer[0], 0xEE) << name << ": arena word untouched";
      EXPECT_EQ(init_alloc(*api, form, nullptr, shape), 3) << name;
      EXPECT_EQ(free_plan(*api, form, nullptr), 3) << name;
    }
}

// ---- Buffers of exactly the queried size ------------------------------------

// Each form over a grid of lengths and layouts in a plan buffer of exactly
// GetSize bytes and thread buffers of exactly GetThreadSize bytes, both
// ending at an inaccessible page: building the plan and running it (the
// whole-batch forms take their scratch from the plan buffer) stays inside.
TEST(SingleBatchBuffers, ExactSizesEndAtGuardPages) {
  const int64_t lengths[] = {2, 8, 16, 18, 21, 60, 100, 128, 256, 1000};
  struct Layout {
    int64_t in_distance, out_distance, in_stride, out_stride, howmany;
  };
  const Layout layouts[] = {
      {0, 0, 1, 1, 3},     // stacked: distance n (filled in below)
      {1, 1, 3, 3, 3},     // interleaved
      {1, 1, 1, 1, 2},     // stride and distance 1
      {2, 3, 3, 4, 3},     // transforms that interleave without nesting
      {-1, 1, -3, 2, 3},   // negative steps on the input
  };
  for (const Api* api : apis)
    for (const Form form : forms)
      for (const int64_t n : lengths)
        for (const Layout& l : layouts) {
          Shape s{n, l.in_distance, l.out_distance, l.in_stride, l.out_stride, l.howmany};
          if (s.in_distance == 0) s.in_distance = s.out_distance = n;
          if (in_place(form)) {
            s.out_distance = s.in_distance;
            s.out_stride = s.in_stride;
          }
          const std::string name = describe(*api, form, s);
          int64_t bytes = 0, thread_bytes = 0;
          ASSERT_EQ(get_size(*api, form, s, &bytes), 0) << name;
          ASSERT_EQ(thread_size(*api, form, s, &thread_bytes), 0) << name;
          GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
          nxrgDFTBatchSpec spec = nullptr;
          ASSERT_EQ(init(*api, form, &spec, s, buffer.data()), 0) << name;
          const uint64_t planned = buffer.arena_word();
          // Data of every position the layouts reach, from a base that
          // keeps negative steps inside.
          const int64_t reach = (n + 2) * 4 * 3 + 64;
          std::vector<nxrgComplex32> in(static_cast<std::size_t>(2 * reach)),
              out(static_cast<std::size_t>(2 * reach));
          nxrgComplex32* src = in.data() + reach;
          nxrgComplex32* dst = out.data() + reach;
          Status status = -1;
          if (form == Form::batch) status = api->batch(src, dst, spec);
          if (form == Form::batch_i) status = api->batch_i(src, spec);
          if (threaded(form)) {
            GuardedPlanBuffer scratch(static_cast<std::size_t>(thread_bytes));
            const nxrgBatchThread thread{1, 0, scratch.data()};
            status = form == Form::batch_t ? api->batch_t(src, dst, &thread, spec)
                                           : api->batch_it(src, &thread, spec);
          }
          EXPECT_EQ(status, 0) << name;
          EXPECT_EQ(buffer.arena_word(), planned) << name;
          ASSERT_EQ(free_plan(*api, form, spec), 0) << name;
        }
}

// ---- Buffer ownership -------------------------------------------------------

// The system allocator counted, or failing: InitAlloc answers 1 and holds
// nothing, a length without a plan allocates nothing, Free gives back only
// buffers InitAlloc made. The allocator is replaced before the library's
// first call, so this runs in a child process.
long live_blocks = 0;
long requests = 0;
long frees = 0;
bool fail_requests = false;

void* counting_malloc(size_t size) {
  ++requests;
  if (fail_requests) return nullptr;
  void* block = std::malloc(size);
  if (block != nullptr) ++live_blocks;
  return block;
}
void counting_free(void* block) {
  if (block != nullptr) {
    --live_blocks;
    ++frees;
  }
  std::free(block);
}

TEST(SingleBatchOwnership, ChildAllocationAndFree) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  i_malloc = counting_malloc;
  i_free = counting_free;
  const Shape shape{162, 1, 1, 7, 7, 10};
  {
    // The library's first allocations set up its own state, kept for the
    // process: one plan before counting.
    nxrgDFTBatchSpec spec = nullptr;
    ASSERT_EQ(init_alloc(inverse_api, Form::batch_it, &spec, shape), 0);
    ASSERT_EQ(free_plan(inverse_api, Form::batch_it, spec), 0);
  }
  for (const Api* api : apis)
    for (const Form form : forms) {
      const std::string name = describe(*api, form, shape);
      const long before = live_blocks;
      nxrgDFTBatchSpec spec = &fail_requests;
      fail_requests = true;
      EXPECT_EQ(init_alloc(*api, form, &spec, shape), 1) << name;
      fail_requests = false;
      EXPECT_EQ(spec, &fail_requests) << name << ": handle untouched";
      EXPECT_EQ(live_blocks, before) << name;

      const long requests_before = requests;
      EXPECT_EQ(init_alloc(*api, form, &spec, {34, 1, 1, 7, 7, 10}), 7) << name;
      EXPECT_EQ(requests, requests_before) << name << ": no allocation for a length without a plan";

      ASSERT_EQ(init_alloc(*api, form, &spec, shape), 0) << name;
      EXPECT_EQ(live_blocks, before + 1) << name;
      ASSERT_EQ(free_plan(*api, form, spec), 0) << name;
      EXPECT_EQ(live_blocks, before) << name << ": the allocated buffer goes back";

      // A buffer of the caller's: Free tears the plan down and leaves it.
      int64_t bytes = 0;
      ASSERT_EQ(get_size(*api, form, shape, &bytes), 0) << name;
      void* own = std::malloc(static_cast<std::size_t>(bytes));
      ASSERT_EQ(init(*api, form, &spec, shape, own), 0) << name;
      const long frees_before = frees;
      ASSERT_EQ(free_plan(*api, form, spec), 0) << name;
      EXPECT_EQ(frees, frees_before) << name << ": the caller's buffer stays the caller's";
      std::free(own);

      // Init over an allocated plan's buffer clears its mark.
      ASSERT_EQ(init_alloc(*api, form, &spec, shape), 0) << name;
      void* allocated = static_cast<model::Node*>(spec)->arena;
      ASSERT_EQ(init(*api, form, &spec, shape, allocated), 0) << name;
      ASSERT_EQ(free_plan(*api, form, spec), 0) << name;
      EXPECT_EQ(live_blocks, before + 1) << name;
      nxr_serv_free(allocated);
      EXPECT_EQ(live_blocks, before) << name;
    }
}

TEST(SingleBatchOwnership, AllocationFailuresAndBufferOwnership) {
  const auto run = run_child_test("SingleBatchOwnership.ChildAllocationAndFree");
  EXPECT_TRUE(child_passed(run, "SingleBatchOwnership.ChildAllocationAndFree"))
      << run.status() << "\n"
      << run.out << run.err;
}

}  // namespace
}  // namespace nxr::test::batch::single
