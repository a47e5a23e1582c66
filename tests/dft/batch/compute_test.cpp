// The four compute entries of both directions end to end against the naive
// long-double DFT of the direction's exponent (unscaled; FFTW 3 in long
// double for the long splits):
// lengths of every leaf, split and top rule, every length up to 300 the
// engine plans, long splits through every twiddle radix up to 30,030,
// layouts whose transforms lie next to each other, are contiguous, strided,
// run backwards or interleave without nesting, data at 0 and 8 mod 16, one
// to four real threads each with its own scratch. Plan and thread buffers
// hold exactly the size queries' bytes and end at a guard page; the data
// have guard zones around them; positions outside the batch and the source
// of out-of-place calls keep their bits; the plan's arena word is the same
// after every call. Then the chunk each thread runs, one table of the
// entries' statuses, and the forward transform against the conjugated
// inverse one.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "batch_test_kit.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::batch {
namespace {

using Complex = std::complex<double>;

// Where the points of a batch lie on one side.
struct Side {
  int64_t distance, stride;
};

int64_t position(const Side& side, int64_t t, int64_t j) {
  return t * side.distance + j * side.stride;
}

struct Span {
  int64_t lowest, highest;
};
Span span_of(const Side& side, int64_t n, int64_t howmany) {
  const int64_t a = (howmany - 1) * side.distance, b = (n - 1) * side.stride;
  return {std::min<int64_t>(0, a) + std::min<int64_t>(0, b),
          std::max<int64_t>(0, a) + std::max<int64_t>(0, b)};
}

// Random inputs of a (length, count) pair and their naive transforms, made
// once: every layout, flavour and alignment of the pair is checked against
// the same figures.
struct Reference {
  std::vector<Complex> input;       // transform t, point j at t·n + j
  std::vector<LongComplex> output;  // the same order
};
const Reference& reference(int64_t n, int64_t howmany, Direction direction = inverse) {
  static std::map<std::tuple<int64_t, int64_t, int>, Reference> made;
  const int sign = sign_of(direction);
  auto [entry, fresh] = made.try_emplace({n, howmany, sign});
  if (fresh) {
    Random random(static_cast<uint64_t>(n * 1000 + howmany));
    entry->second.input = random.complexes<double>(static_cast<std::size_t>(n * howmany));
    for (int64_t t = 0; t < howmany; ++t) {
      std::vector<LongComplex> x(entry->second.input.begin() + t * n,
                                 entry->second.input.begin() + (t + 1) * n);
      // The naive sum for small lengths, FFTW 3 in long double for the long
      // splits.
      const std::vector<LongComplex> y =
          n < 600 ? naive_dft(std::span<const LongComplex>(x), sign)
                  : fftwl_dft(std::vector<std::complex<long double>>(x.begin(), x.end()),
                              {static_cast<std::size_t>(n)}, sign);
      entry->second.output.insert(entry->second.output.end(), y.begin(), y.end());
    }
  }
  return entry->second;
}

// The data of one side: every element the batch may touch, between guard
// zones, the interior at 0 or 8 mod 16 and filled with the kit's
// never-written marker; origin() is position 0, with room before it for
// negative positions.
class SideData {
 public:
  SideData(const Side& side, int64_t n, int64_t howmany, bool misaligned)
      : span_(span_of(side, n, howmany)),
        buffer_(static_cast<std::size_t>(2 * (span_.highest - span_.lowest + 1)),
                GuardOptions{Interior::never_written,
                             misaligned ? Alignment::misaligned : Alignment::aligned, 0}) {}
  nxrgComplex64* origin() {
    return reinterpret_cast<nxrgComplex64*>(buffer_.data()) - span_.lowest;
  }
  Complex at(int64_t p) const {
    const double* v = buffer_.data() + 2 * (p - span_.lowest);
    return {v[0], v[1]};
  }
  void set(int64_t p, Complex value) {
    double* v = buffer_.data() + 2 * (p - span_.lowest);
    v[0] = value.real();
    v[1] = value.imag();
  }
  std::vector<double> snapshot() const { return {buffer_.begin(), buffer_.end()}; }
  // Positions whose bits differ from the snapshot, other than `allowed`.
  // Bytes rather than bits for `allowed`, and one comparison of the whole
  // side first: the bit-vector walk was a sixth of this program's time.
  int64_t changed_outside(const std::vector<double>& before,
                          const std::vector<unsigned char>& allowed) const {
    if (std::memcmp(before.data(), buffer_.data(), before.size() * sizeof(double)) == 0) return 0;
    int64_t changed = 0;
    const bool everywhere = allowed.empty();
    for (std::size_t e = 0; e < before.size() / 2; ++e)
      if (everywhere || allowed[e] == 0)
        changed += std::memcmp(&before[2 * e], buffer_.data() + 2 * e, 16) != 0;
    return changed;
  }
  std::size_t elements() const { return buffer_.size() / 2; }
  int64_t index(int64_t p) const { return p - span_.lowest; }
  ::testing::AssertionResult guards_intact() const { return buffer_.guards_intact(); }

 private:
  Span span_;
  GuardedBuffer<double> buffer_;
};

struct Case {
  Flavour flavour;
  int64_t n, howmany;
  Side in, out;  // in place: out is in
  bool misaligned;
  int64_t nparts, nthreads;  // threaded flavours
  Direction direction = inverse;
};

std::string name_of(const Case& c, const char* layout) {
  const Layout l{c.n,          c.in.distance, c.out.distance, c.in.stride,
                 c.out.stride, c.howmany,     c.nparts};
  std::string text = describe(c.flavour, l, c.direction) + " " + layout;
  text += c.misaligned ? " data 8 mod 16" : " data 0 mod 16";
  if (threaded(c.flavour)) text += " nthreads=" + std::to_string(c.nthreads);
  return text;
}

// One compute call per thread of the case (each in a real thread of its
// own when there are several), with a scratch buffer of exactly the thread
// size query's bytes ending at a guard page.
std::vector<Status> run_threads(const Case& c, nxrgDFTBatchSpec spec, int64_t thread_bytes,
                                nxrgComplex64* src, nxrgComplex64* dst) {
  std::vector<std::unique_ptr<GuardedPlanBuffer>> scratch;
  std::vector<Status> statuses(static_cast<std::size_t>(c.nthreads), -1);
  for (int64_t i = 0; i < c.nthreads; ++i)
    scratch.push_back(std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(thread_bytes)));
  auto body = [&](int64_t i) {
    const nxrgBatchThread record{c.nthreads, i, scratch[static_cast<std::size_t>(i)]->data()};
    statuses[static_cast<std::size_t>(i)] =
        compute(c.flavour, src, dst, &record, spec, c.direction);
  };
  if (c.nthreads == 1) {
    body(0);
  } else {
    std::vector<std::thread> team;
    for (int64_t i = 0; i < c.nthreads; ++i) team.emplace_back(body, i);
    for (std::thread& member : team) member.join();
  }
  return statuses;
}

void check_case(const Case& c, const char* layout, std::vector<Complex>* values = nullptr) {
  const std::string name = name_of(c, layout);
  SCOPED_TRACE(name);
  const Reference& ref = reference(c.n, c.howmany, c.direction);
  const bool place = in_place(c.flavour);
  const Side out = place ? c.in : c.out;
  const Layout l{c.n, c.in.distance, out.distance, c.in.stride, out.stride, c.howmany, c.nparts};

  int64_t plan_bytes = 0, thread_bytes = 0;
  ASSERT_EQ(get_size(c.flavour, l, &plan_bytes, c.direction), 0);
  ASSERT_EQ(get_thread_size(c.flavour, l, &thread_bytes, c.direction), 0);
  GuardedPlanBuffer plan(static_cast<std::size_t>(plan_bytes));
  nxrgDFTBatchSpec spec = nullptr;
  ASSERT_EQ(init(c.flavour, &spec, l, plan.data(), c.direction), 0);
  const uint64_t word = plan.arena_word();

  SideData source(c.in, c.n, c.howmany, c.misaligned);
  std::unique_ptr<SideData> destination;
  if (!place) destination = std::make_unique<SideData>(out, c.n, c.howmany, c.misaligned);
  SideData& target = place ? source : *destination;
  for (int64_t t = 0; t < c.howmany; ++t)
    for (int64_t j = 0; j < c.n; ++j) source.set(position(c.in, t, j), ref.input[t * c.n + j]);
  const std::vector<double> source_before = source.snapshot();
  const std::vector<double> target_before = target.snapshot();

  if (threaded(c.flavour)) {
    for (Status status : run_threads(c, spec, thread_bytes, source.origin(), target.origin()))
      EXPECT_EQ(status, 0);
  } else {
    EXPECT_EQ(compute(c.flavour, source.origin(), target.origin(), nullptr, spec, c.direction), 0);
  }
  EXPECT_EQ(plan.arena_word(), word) << "the plan's arena word moved";

  std::vector<Complex> got;
  std::vector<unsigned char> outputs(target.elements(), 0);
  for (int64_t t = 0; t < c.howmany; ++t)
    for (int64_t k = 0; k < c.n; ++k) {
      got.push_back(target.at(position(out, t, k)));
      outputs[static_cast<std::size_t>(target.index(position(out, t, k)))] = 1;
    }
  expect_within_bound<double>(name, got, ref.output, static_cast<std::size_t>(c.n));
  if (values != nullptr) *values = got;
  EXPECT_EQ(target.changed_outside(target_before, outputs), 0) << "positions outside the batch";
  EXPECT_TRUE(source.guards_intact());
  if (!place) {
    EXPECT_EQ(source.changed_outside(source_before, {}), 0) << "the source changed";
    EXPECT_TRUE(target.guards_intact());
  }
  EXPECT_EQ(free_plan(c.flavour, spec, c.direction), 0);
}

// The layouts of the grid for length n and count h, in and out (the
// in-place flavours use the first).
struct NamedLayout {
  const char* name;
  Side in, out;
};
std::vector<NamedLayout> layouts(int64_t n, int64_t h) {
  return {
      // The adjacent codelet's layout for lengths of 18 and more.
      {"adjacent", {1, h}, {1, h + 1}},
      {"contiguous", {n + 2, 1}, {n + 3, 1}},
      {"strided", {3 * n + 1, 3}, {2 * n + 3, 2}},
      {"negative", {-(n + 1), -1}, {-n, 1}},
      // Transforms interleave: each starts before the previous one ends.
      {"non-nesting", {2 * h + 1, h}, {2 * h + 3, h}},
  };
}

const Flavour all_flavours[] = {Flavour::batch, Flavour::batch_i, Flavour::batch_t,
                                Flavour::batch_it};

// Every codelet length (which includes every base length of the general
// nodes, and splits under the layouts no codelet serves) and the split
// lengths.
const int64_t small_lengths[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,  15,  16, 18,
                                 20, 21, 22, 24, 25, 26, 27, 28, 30, 32, 33, 35, 36,  39,  40, 42,
                                 44, 45, 48, 49, 50, 52, 54, 55, 56, 60, 63, 64, 128, 100, 162};

// Data at 0 and 8 mod 16 alternate over layouts and flavours, so every
// length meets both trees in every flavour, and every layout meets both in
// every flavour; the threaded flavours take one to four threads in turn.
const Direction both_directions[] = {inverse, forward};

TEST(BatchCompute, EveryFlavourLengthAndLayoutAgreesWithTheNaiveDft) {
  int turn = 0;
  for (Direction direction : both_directions)
    for (int64_t n : small_lengths) {
      int alternation = static_cast<int>(n);
      for (const NamedLayout& layout : layouts(n, 5)) {
        ++alternation;
        for (Flavour flavour : all_flavours) {
          const bool misaligned = (alternation + static_cast<int>(flavour)) % 2 != 0;
          const int64_t threads = threaded(flavour) ? 1 + turn++ % 4 : 1;
          check_case(
              {flavour, n, 5, layout.in, layout.out, misaligned, threads, threads, direction},
              layout.name);
        }
      }
    }
}

// Every other length up to 300 that the engine plans (a split of each
// twiddle radix over the lengths it reaches), in every layout and flavour.
TEST(BatchCompute, EveryPlannedLengthUpTo300AgreesWithTheNaiveDft) {
  int turn = 0;
  for (Direction direction : both_directions)
    for (int64_t n = 2; n <= 300; ++n) {
      if (std::find(std::begin(small_lengths), std::end(small_lengths), n) !=
          std::end(small_lengths))
        continue;
      int64_t bytes = 0;
      if (get_size(Flavour::batch, {n, n, n, 1, 1, 5, 1}, &bytes) != 0) continue;
      int alternation = static_cast<int>(n);
      for (const NamedLayout& layout : layouts(n, 5)) {
        ++alternation;
        for (Flavour flavour : all_flavours) {
          const bool misaligned = (alternation + static_cast<int>(flavour)) % 2 != 0;
          const int64_t threads = threaded(flavour) ? 1 + turn++ % 4 : 1;
          check_case(
              {flavour, n, 5, layout.in, layout.out, misaligned, threads, threads, direction},
              layout.name);
        }
      }
    }
}

TEST(BatchCompute, LongSplitsAgreeWithTheLongDoubleDft) {
  int turn = 0;
  for (Direction direction : both_directions)
    for (int64_t n : {169, 624, 1000, 1024, 1331, 2401, 4096, 4160, 15625, 19683, 30030})
      for (const NamedLayout& layout : layouts(n, 3)) {
        if (std::string(layout.name) == "adjacent" || std::string(layout.name) == "non-nesting")
          continue;
        for (Flavour flavour : all_flavours)
          for (bool misaligned : {false, true}) {
            const int64_t threads = threaded(flavour) ? 1 + turn++ % 3 : 1;
            check_case(
                {flavour, n, 3, layout.in, layout.out, misaligned, threads, threads, direction},
                layout.name);
          }
      }
}

// Runs of adjacent transforms in place whose copy holds transforms one
// after another: long runs a group of transforms at a time (a whole group
// and a short last one each time), lengths of 512 to 2048 one transform at
// a time, through a block of eight gathered transforms where the step
// crowds a transform's points into few cache sets (1024 × 100: a short
// last group; 512 × 64 and 1024 × 128: steps of 2^k lines, whole
// groups). Against the oracle, and bit for bit against out of place,
// which keeps the output's own layout. Backward steps, gaps between
// transforms, data at 8 mod 16, and a threaded call whose chunks are too
// short to be grouped.
TEST(BatchCompute, AdjacentRunsInPlaceAgreeWithOutOfPlaceBitForBit) {
  struct Row {
    int64_t n, howmany, gap, distance_sign, stride_sign;
    bool misaligned;
  };
  const Row rows[] = {{100, 2700, 0, 1, 1, false},
                      {128, 2100, 0, -1, -1, true},
                      {1024, 260, 3, 1, 1, true},
                      {80, 3300, 0, -1, 1, false},
                      {1024, 100, 0, 1, 1, false},
                      {2048, 100, 1, -1, -1, true},
                      {512, 30, 0, -1, 1, true},
                      {512, 64, 0, 1, -1, true},
                      {1024, 128, 0, -1, 1, false}};
  for (Direction direction : both_directions)
    for (const Row& row : rows) {
      const Side side{row.distance_sign, row.stride_sign * (row.howmany + row.gap)};
      std::vector<Complex> in_place_values, out_of_place_values;
      check_case({Flavour::batch_i, row.n, row.howmany, side, side, row.misaligned, 1, 1,
                  direction},
                 "adjacent run", &in_place_values);
      check_case({Flavour::batch, row.n, row.howmany, side, side, row.misaligned, 1, 1,
                  direction},
                 "adjacent run", &out_of_place_values);
      EXPECT_EQ(std::memcmp(in_place_values.data(), out_of_place_values.data(),
                            in_place_values.size() * sizeof(Complex)),
                0)
          << "n=" << row.n << " howmany=" << row.howmany;
    }
  check_case({Flavour::batch_it, 100, 2700, {1, 2700}, {1, 2700}, false, 4, 4, inverse},
             "adjacent run");
}

// A thread count other than the plan's nparts still covers the batch: the
// children were planned for other chunk counts, which only changes their
// rules, and every child's scratch covers the whole batch.
TEST(BatchCompute, ThreadCountOtherThanThePlansParts) {
  for (Direction direction : both_directions)
    for (Flavour flavour : {Flavour::batch_t, Flavour::batch_it})
      for (int64_t n : {20, 100})
        for (const auto& [nparts, nthreads] : {std::pair<int64_t, int64_t>{4, 3}, {2, 4}})
          for (const NamedLayout& layout : layouts(n, 10))
            check_case({flavour, n, 10, layout.in, layout.out, false, nparts, nthreads, direction},
                       layout.name);
}

// Which transforms one thread's call changes, run alone.
std::vector<int64_t> transforms_changed(Flavour flavour, int64_t howmany, int64_t nthreads,
                                        int64_t ithread, Direction direction) {
  const int64_t n = 48;
  const Side side{n, 1};
  const Layout l{n, n, n, 1, 1, howmany, nthreads};
  int64_t plan_bytes = 0, thread_bytes = 0;
  EXPECT_EQ(get_size(flavour, l, &plan_bytes, direction), 0);
  EXPECT_EQ(get_thread_size(flavour, l, &thread_bytes, direction), 0);
  GuardedPlanBuffer plan(static_cast<std::size_t>(plan_bytes));
  GuardedPlanBuffer scratch(static_cast<std::size_t>(thread_bytes));
  nxrgDFTBatchSpec spec = nullptr;
  EXPECT_EQ(init(flavour, &spec, l, plan.data(), direction), 0);
  SideData source(side, n, howmany, false), target(side, n, howmany, false);
  const Reference& ref = reference(n, howmany);
  for (int64_t p = 0; p < n * howmany; ++p) {
    source.set(p, ref.input[p]);
    target.set(p, ref.input[p]);
  }
  const std::vector<double> before = target.snapshot();
  const nxrgBatchThread record{nthreads, ithread, scratch.data()};
  EXPECT_EQ(compute(flavour, source.origin(), target.origin(), &record, spec, direction), 0);
  std::vector<int64_t> changed;
  for (int64_t t = 0; t < howmany; ++t)
    if (std::memcmp(&before[2 * t * n], reinterpret_cast<const double*>(target.origin() + t * n),
                    static_cast<std::size_t>(16 * n)) != 0)
      changed.push_back(t);
  EXPECT_EQ(free_plan(flavour, spec, direction), 0);
  return changed;
}

TEST(BatchCompute, EachThreadRunsItsChunk) {
  using Transforms = std::vector<int64_t>;
  struct Row {
    int64_t howmany, nthreads, ithread;
    Transforms changed;
  };
  const Row rows[] = {
      {10, 4, 0, {0, 1}},
      {10, 4, 1, {2, 3}},
      {10, 4, 2, {4, 5}},
      {10, 4, 3, {6, 7, 8, 9}},
      {10, 4, 4, {}},
      {3, 4, 0, {}},
      {3, 4, 2, {}},
      {3, 4, 3, {0, 1, 2}},
      {10, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (Direction direction : both_directions)
    for (Flavour flavour : {Flavour::batch_t, Flavour::batch_it})
      for (const Row& row : rows)
        EXPECT_EQ(transforms_changed(flavour, row.howmany, row.nthreads, row.ithread, direction),
                  row.changed)
            << name_of(flavour) << " " << direction_name(direction) << " howmany " << row.howmany
            << " nthreads " << row.nthreads << " ithread " << row.ithread;
}

// The forward transform is the conjugated inverse transform of the
// conjugated data, within rounding: both directions' plans over the same
// layouts, the split lengths included.
TEST(BatchCompute, ForwardIsTheConjugatedInverse) {
  for (int64_t n : {13, 25, 32, 36, 55, 64, 100, 128, 1000})
    for (Flavour flavour : all_flavours) {
      const Layout l{n, n + 1, n + 2, 1, 1, 6, 2};
      const std::string name = describe(flavour, l, forward);
      int64_t sizes[2] = {}, thread_bytes = 0;
      nxrgDFTBatchSpec specs[2] = {};
      std::vector<std::unique_ptr<GuardedPlanBuffer>> plans;
      for (Direction direction : both_directions) {
        const int d = direction == forward;
        ASSERT_EQ(get_size(flavour, l, &sizes[d], direction), 0) << name;
        int64_t bytes = 0;
        ASSERT_EQ(get_thread_size(flavour, l, &bytes, direction), 0) << name;
        thread_bytes = std::max(thread_bytes, bytes);
        plans.push_back(std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(sizes[d])));
        ASSERT_EQ(init(flavour, &specs[d], l, plans.back()->data(), direction), 0) << name;
      }
      EXPECT_EQ(sizes[0], sizes[1]) << name << ": one model, one size";
      GuardedPlanBuffer scratch(static_cast<std::size_t>(std::max<int64_t>(thread_bytes, 272)));
      const nxrgBatchThread record{1, 0, scratch.data()};
      const int64_t elements = 6 * (n + 2);
      Random random(static_cast<uint64_t>(n));
      const std::vector<Complex> x = random.complexes<double>(static_cast<std::size_t>(elements));
      std::vector<nxrgComplex64> src(static_cast<std::size_t>(elements)), conj_src = src;
      for (std::size_t e = 0; e < x.size(); ++e) {
        src[e] = {x[e].real(), x[e].imag()};
        conj_src[e] = {x[e].real(), -x[e].imag()};
      }
      const int64_t odist = in_place(flavour) ? l.idist : l.odist;
      std::vector<nxrgComplex64> fwd = src, inv = conj_src;
      ASSERT_EQ(compute(flavour, src.data(), fwd.data(), &record, specs[1], forward), 0) << name;
      ASSERT_EQ(compute(flavour, conj_src.data(), inv.data(), &record, specs[0], inverse), 0)
          << name;
      std::vector<Complex> got, want;
      for (int64_t t = 0; t < l.howmany; ++t)
        for (int64_t k = 0; k < n; ++k) {
          const nxrgComplex64 a = fwd[static_cast<std::size_t>(t * odist + k)];
          const nxrgComplex64 b = inv[static_cast<std::size_t>(t * odist + k)];
          got.emplace_back(a.re, a.im);
          want.emplace_back(b.re, -b.im);
        }
      expect_within_bound<double>(name, got, want, static_cast<std::size_t>(n));
      for (Direction direction : both_directions)
        EXPECT_EQ(free_plan(flavour, specs[direction == forward], direction), 0) << name;
    }
}

// ---- Statuses ---------------------------------------------------------------

// A plan of each flavour over 8 transforms of 40 points (a split under every
// child), its data and one thread's scratch.
struct Plans {
  explicit Plans(Direction way) : direction(way) {
    for (Flavour flavour : all_flavours) {
      const Layout l{40, 40, 40, 1, 1, 8, 2};
      int64_t bytes = 0;
      EXPECT_EQ(get_size(flavour, l, &bytes, direction), 0);
      buffers.push_back(std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(bytes)));
      nxrgDFTBatchSpec spec = nullptr;
      EXPECT_EQ(init(flavour, &spec, l, buffers.back()->data(), direction), 0);
      specs.push_back(spec);
    }
    int64_t bytes = 0;
    EXPECT_EQ(get_thread_size(Flavour::batch_it, {40, 40, 40, 1, 1, 8, 2}, &bytes, direction), 0);
    scratch = std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(bytes));
  }
  ~Plans() {
    for (std::size_t i = 0; i < specs.size(); ++i) free_plan(all_flavours[i], specs[i], direction);
  }
  nxrgDFTBatchSpec spec(Flavour flavour) const { return specs[static_cast<std::size_t>(flavour)]; }
  Direction direction;
  std::vector<std::unique_ptr<GuardedPlanBuffer>> buffers;
  std::vector<nxrgDFTBatchSpec> specs;
  std::unique_ptr<GuardedPlanBuffer> scratch;
  std::vector<nxrgComplex64> src = std::vector<nxrgComplex64>(320, {1, 0});
  std::vector<nxrgComplex64> dst = std::vector<nxrgComplex64>(320, {0, 0});
};

int64_t& rule_of(nxrgDFTBatchSpec spec, Flavour flavour) {
  switch (flavour) {
    case Flavour::batch: return static_cast<engine::TopB*>(spec)->rule;
    case Flavour::batch_i: return static_cast<engine::TopI*>(spec)->rule;
    case Flavour::batch_t: return static_cast<engine::TopT*>(spec)->rule;
    case Flavour::batch_it: break;
  }
  return static_cast<engine::TopIT*>(spec)->rule;
}

TEST(BatchCompute, StatusTable) {
  for (Direction d : both_directions) {
    SCOPED_TRACE(direction_name(d));
    Plans p(d);
    nxrgComplex64* src = p.src.data();
    nxrgComplex64* dst = p.dst.data();
    void* scratch = p.scratch->data();
    const nxrgBatchThread one{1, 0, scratch}, no_scratch{1, 0, nullptr}, no_threads{0, 0, scratch},
        negative_index{2, -1, scratch}, past_last{2, 2, scratch};
    const nxrgDFTBatchSpec b = p.spec(Flavour::batch), bi = p.spec(Flavour::batch_i),
                           bt = p.spec(Flavour::batch_t), bit = p.spec(Flavour::batch_it);
    // A plan of the other direction is of another kind.
    Plans other(d == forward ? inverse : forward);
    constexpr Flavour B = Flavour::batch, BI = Flavour::batch_i, BT = Flavour::batch_t,
                      BIT = Flavour::batch_it;
    struct Row {
      const char* what;
      Status got, want;
    };
    const Row rows[] = {
        {"Batch", compute(B, src, dst, nullptr, b, d), 0},
        {"Batch null src", compute(B, nullptr, dst, nullptr, b, d), 3},
        {"Batch null dst", compute(B, src, nullptr, nullptr, b, d), 3},
        {"Batch null plan", compute(B, src, dst, nullptr, nullptr, d), 3},
        {"Batch with a BatchI plan", compute(B, src, dst, nullptr, bi, d), 7},
        {"Batch with the other direction's plan", compute(B, src, dst, nullptr, other.spec(B), d),
         7},
        {"BatchI", compute(BI, nullptr, dst, nullptr, bi, d), 0},
        {"BatchI null data", compute(BI, nullptr, nullptr, nullptr, bi, d), 3},
        {"BatchI null plan", compute(BI, nullptr, dst, nullptr, nullptr, d), 3},
        {"BatchI with a Batch plan", compute(BI, nullptr, dst, nullptr, b, d), 7},
        {"BatchI with the other direction's plan",
         compute(BI, nullptr, dst, nullptr, other.spec(BI), d), 7},
        {"BatchT", compute(BT, src, dst, &one, bt, d), 0},
        {"BatchT null src", compute(BT, nullptr, dst, &one, bt, d), 3},
        {"BatchT null dst", compute(BT, src, nullptr, &one, bt, d), 3},
        {"BatchT null thread", compute(BT, src, dst, nullptr, bt, d), 3},
        {"BatchT null scratch", compute(BT, src, dst, &no_scratch, bt, d), 3},
        {"BatchT null plan", compute(BT, src, dst, &one, nullptr, d), 3},
        {"BatchT nthreads 0", compute(BT, src, dst, &no_threads, bt, d), 7},
        {"BatchT ithread -1", compute(BT, src, dst, &negative_index, bt, d), 7},
        {"BatchT ithread = nthreads", compute(BT, src, dst, &past_last, bt, d), 0},
        {"BatchT with a BatchIT plan", compute(BT, src, dst, &one, bit, d), 7},
        {"BatchT with the other direction's plan", compute(BT, src, dst, &one, other.spec(BT), d),
         7},
        {"BatchIT", compute(BIT, nullptr, dst, &one, bit, d), 0},
        {"BatchIT null data", compute(BIT, nullptr, nullptr, &one, bit, d), 3},
        {"BatchIT null thread", compute(BIT, nullptr, dst, nullptr, bit, d), 3},
        {"BatchIT null scratch", compute(BIT, nullptr, dst, &no_scratch, bit, d), 3},
        {"BatchIT null plan", compute(BIT, nullptr, dst, &one, nullptr, d), 3},
        {"BatchIT nthreads 0", compute(BIT, nullptr, dst, &no_threads, bit, d), 7},
        {"BatchIT ithread -1", compute(BIT, nullptr, dst, &negative_index, bit, d), 7},
        {"BatchIT ithread = nthreads", compute(BIT, nullptr, dst, &past_last, bit, d), 0},
        {"BatchIT with a BatchT plan", compute(BIT, nullptr, dst, &one, bt, d), 7},
        {"BatchIT with the other direction's plan",
         compute(BIT, nullptr, dst, &one, other.spec(BIT), d), 7},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.what;

    // A thread past the last touches nothing.
    const std::vector<nxrgComplex64> before = p.dst;
    EXPECT_EQ(compute(BIT, nullptr, dst, &past_last, bit, d), 0);
    EXPECT_EQ(std::memcmp(before.data(), p.dst.data(), before.size() * sizeof before[0]), 0);

    // A damaged plan whose top rule is out of range; the plan's arena word
    // stays where it was.
    for (Flavour flavour : all_flavours) {
      const nxrgDFTBatchSpec spec = p.spec(flavour);
      int64_t& rule = rule_of(spec, flavour);
      const int64_t kept = rule;
      const uint64_t word = p.buffers[static_cast<std::size_t>(flavour)]->arena_word();
      for (int64_t damaged :
           {int64_t{0}, threaded(flavour) ? int64_t{10} : int64_t{4}, int64_t{-1}}) {
        rule = damaged;
        EXPECT_EQ(compute(flavour, src, dst, &one, spec, d), 7)
            << name_of(flavour) << " top rule " << damaged;
        EXPECT_EQ(p.buffers[static_cast<std::size_t>(flavour)]->arena_word(), word);
      }
      rule = kept;
    }

    // A length whose split reaches a length without a rule is refused
    // before any compute: 34 = 2 · 17.
    for (Flavour flavour : all_flavours) {
      const Layout l{34, 34, 34, 1, 1, 4, 2};
      int64_t bytes = -1;
      EXPECT_EQ(get_size(flavour, l, &bytes, d), 7) << name_of(flavour);
      EXPECT_EQ(bytes, -1);
      nxrgDFTBatchSpec spec = nullptr;
      EXPECT_EQ(init_alloc(flavour, &spec, l, d), 7) << name_of(flavour);
      EXPECT_EQ(spec, nullptr);
    }
  }
}

}  // namespace
}  // namespace nxr::test::batch
