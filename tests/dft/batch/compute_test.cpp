// The four compute entries end to end against the naive long-double inverse
// DFT (exponent +, unscaled; FFTW 3 in long double for the long splits):
// lengths of every leaf, split and top rule, every length up to 300 the
// engine plans, long splits through every twiddle radix up to 30,030,
// layouts whose transforms lie next to each other, are contiguous, strided,
// run backwards or interleave without nesting, data at 0 and 8 mod 16, one
// to four real threads each with its own scratch. Plan and thread buffers
// hold exactly the size queries' bytes and end at a guard page; the data
// have guard zones around them; positions outside the batch and the source
// of out-of-place calls keep their bits; the plan's arena word is the same
// after every call. Then the chunk each thread runs, and one table of the
// entries' statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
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

int64_t position(const Side& side, int64_t t, int64_t j) { return t * side.distance + j * side.stride; }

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
  std::vector<Complex> input;        // transform t, point j at t·n + j
  std::vector<LongComplex> output;   // the same order
};
const Reference& reference(int64_t n, int64_t howmany) {
  static std::map<std::pair<int64_t, int64_t>, Reference> made;
  auto [entry, fresh] = made.try_emplace({n, howmany});
  if (fresh) {
    Random random(static_cast<uint64_t>(n * 1000 + howmany));
    entry->second.input = random.complexes<double>(static_cast<std::size_t>(n * howmany));
    for (int64_t t = 0; t < howmany; ++t) {
      std::vector<LongComplex> x(entry->second.input.begin() + t * n,
                                 entry->second.input.begin() + (t + 1) * n);
      // The naive sum for small lengths, FFTW 3 in long double for the long
      // splits.
      const std::vector<LongComplex> y =
          n < 600 ? naive_dft(std::span<const LongComplex>(x), +1)
                  : fftwl_dft(std::vector<std::complex<long double>>(x.begin(), x.end()),
                              {static_cast<std::size_t>(n)}, +1);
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
  int64_t changed_outside(const std::vector<double>& before, const std::vector<bool>& allowed) const {
    int64_t changed = 0;
    for (std::size_t e = 0; e < before.size() / 2; ++e)
      if (allowed.empty() || !allowed[e])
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
};

std::string name_of(const Case& c, const char* layout) {
  const Layout l{c.n, c.in.distance, c.out.distance, c.in.stride, c.out.stride, c.howmany, c.nparts};
  std::string text = describe(c.flavour, l) + " " + layout;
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
        c.flavour == Flavour::batch_it ? nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &record, spec)
                                       : nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &record, spec);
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

void check_case(const Case& c, const char* layout) {
  const std::string name = name_of(c, layout);
  SCOPED_TRACE(name);
  const Reference& ref = reference(c.n, c.howmany);
  const bool place = in_place(c.flavour);
  const Side out = place ? c.in : c.out;
  const Layout l{c.n, c.in.distance, out.distance, c.in.stride, out.stride, c.howmany, c.nparts};

  int64_t plan_bytes = 0, thread_bytes = 0;
  ASSERT_EQ(get_size(c.flavour, l, &plan_bytes), 0);
  ASSERT_EQ(get_thread_size(c.flavour, l, &thread_bytes), 0);
  GuardedPlanBuffer plan(static_cast<std::size_t>(plan_bytes));
  nxrgDFTBatchSpec spec = nullptr;
  ASSERT_EQ(init(c.flavour, &spec, l, plan.data()), 0);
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
  } else if (place) {
    EXPECT_EQ(nxrgDFTInvBatchI_64fc(source.origin(), spec), 0);
  } else {
    EXPECT_EQ(nxrgDFTInvBatch_64fc(source.origin(), target.origin(), spec), 0);
  }
  EXPECT_EQ(plan.arena_word(), word) << "the plan's arena word moved";

  std::vector<Complex> got;
  std::vector<bool> outputs(target.elements(), false);
  for (int64_t t = 0; t < c.howmany; ++t)
    for (int64_t k = 0; k < c.n; ++k) {
      got.push_back(target.at(position(out, t, k)));
      outputs[static_cast<std::size_t>(target.index(position(out, t, k)))] = true;
    }
  expect_within_bound<double>(name, got, ref.output, static_cast<std::size_t>(c.n));
  EXPECT_EQ(target.changed_outside(target_before, outputs), 0) << "positions outside the batch";
  EXPECT_TRUE(source.guards_intact());
  if (!place) {
    EXPECT_EQ(source.changed_outside(source_before, {}), 0) << "the source changed";
    EXPECT_TRUE(target.guards_intact());
  }
  EXPECT_EQ(free_plan(c.flavour, spec), 0);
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
const int64_t small_lengths[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                 18, 20, 21, 22, 24, 25, 26, 27, 28, 30, 32, 33, 35, 36, 39,
                                 40, 42, 44, 45, 48, 49, 50, 52, 54, 55, 56, 60, 63, 64, 128,
                                 100, 162};

// Data at 0 and 8 mod 16 alternate over layouts and flavours, so every
// length meets both trees in every flavour, and every layout meets both in
// every flavour; the threaded flavours take one to four threads in turn.
TEST(BatchCompute, EveryFlavourLengthAndLayoutAgreesWithTheNaiveInverse) {
  int turn = 0;
  for (int64_t n : small_lengths) {
    int alternation = static_cast<int>(n);
    for (const NamedLayout& layout : layouts(n, 5)) {
      ++alternation;
      for (Flavour flavour : all_flavours) {
        const bool misaligned = (alternation + static_cast<int>(flavour)) % 2 != 0;
        const int64_t threads = threaded(flavour) ? 1 + turn++ % 4 : 1;
        check_case({flavour, n, 5, layout.in, layout.out, misaligned, threads, threads},
                   layout.name);
      }
    }
  }
}

// Every other length up to 300 that the engine plans (a split of each
// twiddle radix over the lengths it reaches), in every layout and flavour.
TEST(BatchCompute, EveryPlannedLengthUpTo300AgreesWithTheNaiveInverse) {
  int turn = 0;
  for (int64_t n = 2; n <= 300; ++n) {
    if (std::find(std::begin(small_lengths), std::end(small_lengths), n) != std::end(small_lengths))
      continue;
    int64_t bytes = 0;
    if (get_size(Flavour::batch, {n, n, n, 1, 1, 5, 1}, &bytes) != 0) continue;
    int alternation = static_cast<int>(n);
    for (const NamedLayout& layout : layouts(n, 5)) {
      ++alternation;
      for (Flavour flavour : all_flavours) {
        const bool misaligned = (alternation + static_cast<int>(flavour)) % 2 != 0;
        const int64_t threads = threaded(flavour) ? 1 + turn++ % 4 : 1;
        check_case({flavour, n, 5, layout.in, layout.out, misaligned, threads, threads},
                   layout.name);
      }
    }
  }
}

TEST(BatchCompute, LongSplitsAgreeWithTheNaiveInverse) {
  int turn = 0;
  for (int64_t n : {624, 1000, 1024, 2401, 4096, 4160, 15625, 19683, 30030})
    for (const NamedLayout& layout : layouts(n, 3)) {
      if (std::string(layout.name) == "adjacent" || std::string(layout.name) == "non-nesting")
        continue;
      for (Flavour flavour : all_flavours)
        for (bool misaligned : {false, true}) {
          const int64_t threads = threaded(flavour) ? 1 + turn++ % 3 : 1;
          check_case({flavour, n, 3, layout.in, layout.out, misaligned, threads, threads},
                     layout.name);
        }
    }
}

// A thread count other than the plan's nparts still covers the batch: the
// children were planned for other chunk counts, which only changes their
// rules, and every child's scratch covers the whole batch.
TEST(BatchCompute, ThreadCountOtherThanThePlansParts) {
  for (Flavour flavour : {Flavour::batch_t, Flavour::batch_it})
    for (int64_t n : {20, 100})
      for (const auto& [nparts, nthreads] : {std::pair<int64_t, int64_t>{4, 3}, {2, 4}})
        for (const NamedLayout& layout : layouts(n, 10))
          check_case({flavour, n, 10, layout.in, layout.out, false, nparts, nthreads},
                     layout.name);
}

// Which transforms one thread's call changes, run alone.
std::vector<int64_t> transforms_changed(Flavour flavour, int64_t howmany, int64_t nthreads,
                                        int64_t ithread) {
  const int64_t n = 48;
  const Side side{n, 1};
  const Layout l{n, n, n, 1, 1, howmany, nthreads};
  int64_t plan_bytes = 0, thread_bytes = 0;
  EXPECT_EQ(get_size(flavour, l, &plan_bytes), 0);
  EXPECT_EQ(get_thread_size(flavour, l, &thread_bytes), 0);
  GuardedPlanBuffer plan(static_cast<std::size_t>(plan_bytes));
  GuardedPlanBuffer scratch(static_cast<std::size_t>(thread_bytes));
  nxrgDFTBatchSpec spec = nullptr;
  EXPECT_EQ(init(flavour, &spec, l, plan.data()), 0);
  SideData source(side, n, howmany, false), target(side, n, howmany, false);
  const Reference& ref = reference(n, howmany);
  for (int64_t p = 0; p < n * howmany; ++p) {
    source.set(p, ref.input[p]);
    target.set(p, ref.input[p]);
  }
  const std::vector<double> before = target.snapshot();
  const nxrgBatchThread record{nthreads, ithread, scratch.data()};
  EXPECT_EQ(flavour == Flavour::batch_it
                ? nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(target.origin(), &record, spec)
                : nxr_dft_sv3_nxrgDFTInvBatchT_64fc(source.origin(), target.origin(), &record, spec),
            0);
  std::vector<int64_t> changed;
  for (int64_t t = 0; t < howmany; ++t)
    if (std::memcmp(&before[2 * t * n], reinterpret_cast<const double*>(target.origin() + t * n),
                    static_cast<std::size_t>(16 * n)) != 0)
      changed.push_back(t);
  EXPECT_EQ(free_plan(flavour, spec), 0);
  return changed;
}

TEST(BatchCompute, EachThreadRunsItsChunk) {
  using Transforms = std::vector<int64_t>;
  struct Row {
    int64_t howmany, nthreads, ithread;
    Transforms changed;
  };
  const Row rows[] = {
      {10, 4, 0, {0, 1}},        {10, 4, 1, {2, 3}}, {10, 4, 2, {4, 5}}, {10, 4, 3, {6, 7, 8, 9}},
      {10, 4, 4, {}},            {3, 4, 0, {}},      {3, 4, 2, {}},      {3, 4, 3, {0, 1, 2}},
      {10, 1, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
  };
  for (Flavour flavour : {Flavour::batch_t, Flavour::batch_it})
    for (const Row& row : rows)
      EXPECT_EQ(transforms_changed(flavour, row.howmany, row.nthreads, row.ithread), row.changed)
          << name_of(flavour) << " howmany " << row.howmany << " nthreads " << row.nthreads
          << " ithread " << row.ithread;
}

// ---- Statuses ---------------------------------------------------------------

// A plan of each flavour over 8 transforms of 40 points (a split under every
// child), its data and one thread's scratch.
struct Plans {
  Plans() {
    for (Flavour flavour : all_flavours) {
      const Layout l{40, 40, 40, 1, 1, 8, 2};
      int64_t bytes = 0;
      EXPECT_EQ(get_size(flavour, l, &bytes), 0);
      buffers.push_back(std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(bytes)));
      nxrgDFTBatchSpec spec = nullptr;
      EXPECT_EQ(init(flavour, &spec, l, buffers.back()->data()), 0);
      specs.push_back(spec);
    }
    int64_t bytes = 0;
    EXPECT_EQ(nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(40, 40, 1, 8, 2, &bytes), 0);
    scratch = std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(bytes));
  }
  ~Plans() {
    for (std::size_t i = 0; i < specs.size(); ++i) free_plan(all_flavours[i], specs[i]);
  }
  nxrgDFTBatchSpec spec(Flavour flavour) const { return specs[static_cast<std::size_t>(flavour)]; }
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
  Plans p;
  nxrgComplex64* src = p.src.data();
  nxrgComplex64* dst = p.dst.data();
  void* scratch = p.scratch->data();
  const nxrgBatchThread one{1, 0, scratch}, no_scratch{1, 0, nullptr}, no_threads{0, 0, scratch},
      negative_index{2, -1, scratch}, past_last{2, 2, scratch};
  const nxrgDFTBatchSpec b = p.spec(Flavour::batch), bi = p.spec(Flavour::batch_i),
                         bt = p.spec(Flavour::batch_t), bit = p.spec(Flavour::batch_it);
  struct Row {
    const char* what;
    Status got, want;
  };
  const Row rows[] = {
      {"Batch", nxrgDFTInvBatch_64fc(src, dst, b), 0},
      {"Batch null src", nxrgDFTInvBatch_64fc(nullptr, dst, b), 3},
      {"Batch null dst", nxrgDFTInvBatch_64fc(src, nullptr, b), 3},
      {"Batch null plan", nxrgDFTInvBatch_64fc(src, dst, nullptr), 3},
      {"Batch with a BatchI plan", nxrgDFTInvBatch_64fc(src, dst, bi), 7},
      {"BatchI", nxrgDFTInvBatchI_64fc(dst, bi), 0},
      {"BatchI null data", nxrgDFTInvBatchI_64fc(nullptr, bi), 3},
      {"BatchI null plan", nxrgDFTInvBatchI_64fc(dst, nullptr), 3},
      {"BatchI with a Batch plan", nxrgDFTInvBatchI_64fc(dst, b), 7},
      {"BatchT", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &one, bt), 0},
      {"BatchT null src", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(nullptr, dst, &one, bt), 3},
      {"BatchT null dst", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, nullptr, &one, bt), 3},
      {"BatchT null thread", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, nullptr, bt), 3},
      {"BatchT null scratch", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &no_scratch, bt), 3},
      {"BatchT null plan", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &one, nullptr), 3},
      {"BatchT nthreads 0", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &no_threads, bt), 7},
      {"BatchT ithread -1", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &negative_index, bt), 7},
      {"BatchT ithread = nthreads", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &past_last, bt), 0},
      {"BatchT with a BatchIT plan", nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &one, bit), 7},
      {"BatchIT", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &one, bit), 0},
      {"BatchIT null data", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(nullptr, &one, bit), 3},
      {"BatchIT null thread", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, nullptr, bit), 3},
      {"BatchIT null scratch", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &no_scratch, bit), 3},
      {"BatchIT null plan", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &one, nullptr), 3},
      {"BatchIT nthreads 0", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &no_threads, bit), 7},
      {"BatchIT ithread -1", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &negative_index, bit), 7},
      {"BatchIT ithread = nthreads", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &past_last, bit), 0},
      {"BatchIT with a BatchT plan", nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &one, bt), 7},
  };
  for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.what;

  // A thread past the last touches nothing.
  const std::vector<nxrgComplex64> before = p.dst;
  EXPECT_EQ(nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &past_last, bit), 0);
  EXPECT_EQ(std::memcmp(before.data(), p.dst.data(), before.size() * sizeof before[0]), 0);

  // A damaged plan whose top rule is out of range; the plan's arena word
  // stays where it was.
  for (Flavour flavour : all_flavours) {
    const nxrgDFTBatchSpec spec = p.spec(flavour);
    int64_t& rule = rule_of(spec, flavour);
    const int64_t kept = rule;
    const uint64_t word = p.buffers[static_cast<std::size_t>(flavour)]->arena_word();
    for (int64_t damaged : {int64_t{0}, threaded(flavour) ? int64_t{10} : int64_t{4}, int64_t{-1}}) {
      rule = damaged;
      Status status = -1;
      switch (flavour) {
        case Flavour::batch: status = nxrgDFTInvBatch_64fc(src, dst, spec); break;
        case Flavour::batch_i: status = nxrgDFTInvBatchI_64fc(dst, spec); break;
        case Flavour::batch_t: status = nxr_dft_sv3_nxrgDFTInvBatchT_64fc(src, dst, &one, spec); break;
        case Flavour::batch_it: status = nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(dst, &one, spec); break;
      }
      EXPECT_EQ(status, 7) << name_of(flavour) << " top rule " << damaged;
      EXPECT_EQ(p.buffers[static_cast<std::size_t>(flavour)]->arena_word(), word);
    }
    rule = kept;
  }

  // A length whose split reaches a length without a rule is refused before
  // any compute: 34 = 2 · 17.
  for (Flavour flavour : all_flavours) {
    const Layout l{34, 34, 34, 1, 1, 4, 2};
    int64_t bytes = -1;
    EXPECT_EQ(get_size(flavour, l, &bytes), 7) << name_of(flavour);
    EXPECT_EQ(bytes, -1);
    nxrgDFTBatchSpec spec = nullptr;
    EXPECT_EQ(init_alloc(flavour, &spec, l), 7) << name_of(flavour);
    EXPECT_EQ(spec, nullptr);
  }
}

}  // namespace
}  // namespace nxr::test::batch
