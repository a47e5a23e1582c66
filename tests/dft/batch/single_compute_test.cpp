// The single-precision batch engine's computes end to end, both
// directions and the four forms, against FFTW 3 in long double: base and
// split lengths in stacked, interleaved, negative and non-nesting layouts,
// plan and thread buffers of exactly the size queries' bytes ending at a
// guard page, data between guard zones, positions outside the batch and
// the source of out-of-place calls left as they were, the plan's arena
// word the same after every call; then the thread split and the statuses
// of the compute entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "batch_test_kit.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/random_data.h"
#include "single_test_kit.h"

namespace nxr::test::batch::single {
namespace {

using Float = std::complex<float>;

// One side of a batch, counted in elements: distance leads from one transform to the next, stride
// from one point of a transform to the next. Both may be negative.
struct Side {
  int64_t distance, stride;
};
// The result is relative to point 0 of transform 0, so it is negative when a side runs backwards:
// distance -7 and stride -1 put point 6 of transform 2 at -20.
int64_t position(const Side& s, int64_t t, int64_t j) { return t * s.distance + j * s.stride; }
// Both ends are inclusive, and the range holds 0 because position(s, 0, 0) is 0.
struct Range {
  int64_t lowest, highest;
};
// Position is linear in t and j, so the extremes lie at the first or last index of each, and the
// two terms can be clamped at 0 separately. Length 7, count 3 with distance -7 and stride -1 gives
// a = -14, b = -6 and the range -20 to 0. It needs n and howmany of at least 1, as a count of 0
// would turn the sign of a.
Range range_of(const Side& s, int64_t n, int64_t howmany) {
  const int64_t a = (howmany - 1) * s.distance, b = (n - 1) * s.stride;
  return {std::min<int64_t>(0, a) + std::min<int64_t>(0, b),
          std::max<int64_t>(0, a) + std::max<int64_t>(0, b)};
}

// Inputs of a (length, count) pair and their transforms in both directions.
struct Reference {
  std::vector<Float> input;                  // transform t, point j at t·n + j
  std::vector<LongComplex> inverse, forward;  // the same order
};
// Builds the data for a pair on first use and keeps it for the process, so cases of equal length
// and count share input and transforms whatever their layout, form or direction. Later insertions
// into a std::map do not move existing entries, so a returned reference stays valid. The map has
// no lock: check calls this before it starts its threads.
const Reference& reference(int64_t n, int64_t howmany) {
  static std::map<std::pair<int64_t, int64_t>, Reference> made;
  auto [entry, fresh] = made.try_emplace({n, howmany});
  if (fresh) {
    // The seed depends on the pair alone, so a failing case gets the same input on every run:
    // length 2, count 3 seeds with 2 * 7919 + 3 = 15841.
    Random random(static_cast<uint64_t>(n * 7919 + howmany));
    Reference& r = entry->second;
    r.input = random.complexes<float>(static_cast<std::size_t>(n * howmany));
    const nxr::test::Layout dense = dense_layout({static_cast<std::size_t>(n)}, static_cast<std::size_t>(howmany));
    // The last argument is the sign of the exponent: +1 for the inverse transform, -1 for the
    // forward one.
    r.inverse = fftwl_dft(r.input.data(), dense, +1);
    r.forward = fftwl_dft(r.input.data(), dense, -1);
  }
  return entry->second;
}

// One side's data: every position the batch reaches between guard zones,
// the rest of the buffer holding the kit's never-written marker.
class SideData {
 public:
  SideData(const Side& side, int64_t n, int64_t howmany)
      : range_(range_of(side, n, howmany)),
        buffer_(static_cast<std::size_t>(range_.highest - range_.lowest + 1)) {}
  // The pointer the engine takes is that of transform 0, point 0, not the start of the buffer.
  // With a lowest position of -20 it lies 20 elements in, and negative steps from there stay
  // inside the buffer. The cast relies on both complex types being two floats, real part first.
  nxrgComplex32* origin() {
    return reinterpret_cast<nxrgComplex32*>(buffer_.data()) - range_.lowest;
  }
  // Takes a batch position, possibly negative, which must lie within the side's range; index maps
  // it the same way for vectors made by snapshot.
  Float& at(int64_t p) { return buffer_[static_cast<std::size_t>(p - range_.lowest)]; }
  std::vector<Float> snapshot() const { return {buffer_.begin(), buffer_.end()}; }
  std::size_t index(int64_t p) const { return static_cast<std::size_t>(p - range_.lowest); }
  const GuardedBuffer<Float>& buffer() const { return buffer_; }

 private:
  // Must stay declared before buffer_, as members are initialised in declaration order and the
  // buffer's size is computed from this range.
  Range range_;
  GuardedBuffer<Float> buffer_;
};

struct Case {
  const Api* api;
  Form form;
  int64_t n, howmany;
  Side in, out;  // in place: out is in
  int64_t nthreads;
  const char* layout;
};

std::string name_of(const Case& c) {
  const Shape s{c.n, c.in.distance, c.out.distance, c.in.stride, c.out.stride, c.howmany};
  std::string text = describe(*c.api, c.form, s) + " " + c.layout;
  if (threaded(c.form)) text += " nthreads=" + std::to_string(c.nthreads);
  return text;
}

// Runs one case from size queries to teardown. A failed ASSERT leaves only this function, so the
// calling test goes on with its next case; the trace tells which case failed.
void check(const Case& c) {
  const std::string name = name_of(c);
  SCOPED_TRACE(name);
  const bool place = in_place(c.form);
  // In-place forms drop the case's output side, so the table tests can pass one for every form:
  // "backwards" in place reads and writes with distance -n and stride -1, and its padded side is
  // not used.
  const Side out = place ? c.in : c.out;
  const Shape s{c.n, c.in.distance, out.distance, c.in.stride, out.stride, c.howmany};
  int64_t plan_bytes = 0, thread_bytes = 0;
  ASSERT_EQ(get_size(*c.api, c.form, s, &plan_bytes), 0);
  ASSERT_EQ(thread_size(*c.api, c.form, s, &thread_bytes), 0);
  GuardedPlanBuffer plan(static_cast<std::size_t>(plan_bytes));
  nxrgDFTBatchSpec spec = nullptr;
  ASSERT_EQ(init(*c.api, c.form, &spec, s, plan.data()), 0);
  // Read after Init has built the plan; this is the value the compute calls must leave behind.
  const uint64_t word = plan.arena_word();

  const Reference& ref = reference(c.n, c.howmany);
  SideData source(c.in, c.n, c.howmany);
  std::unique_ptr<SideData> destination;
  if (!place) destination = std::make_unique<SideData>(out, c.n, c.howmany);
  // In place, target is the source object itself, so the code below can read results through
  // target for every form.
  SideData& target = place ? source : *destination;
  // Scatters the dense input over the source side: with distance 1 and stride 3, point 2 of
  // transform 1 goes to position 7.
  for (int64_t t = 0; t < c.howmany; ++t)
    for (int64_t j = 0; j < c.n; ++j)
      source.at(position(c.in, t, j)) = ref.input[static_cast<std::size_t>(t * c.n + j)];
  // Both snapshots follow the fill, so in place the target's holds the input at batch positions
  // and the marker elsewhere.
  const std::vector<Float> source_before = source.snapshot();
  const std::vector<Float> target_before = target.snapshot();

  if (threaded(c.form)) {
    // Each thread gets a block of its own, since all of them compute at the same time.
    std::vector<std::unique_ptr<GuardedPlanBuffer>> scratch;
    // Starting at -1 makes a status that was not stored fail the comparison with 0. Threads write
    // separate elements, so no lock is needed.
    std::vector<Status> statuses(static_cast<std::size_t>(c.nthreads), -1);
    for (int64_t i = 0; i < c.nthreads; ++i)
      scratch.push_back(std::make_unique<GuardedPlanBuffer>(static_cast<std::size_t>(thread_bytes)));
    auto body = [&](int64_t i) {
      const nxrgBatchThread record{c.nthreads, i, scratch[static_cast<std::size_t>(i)]->data()};
      statuses[static_cast<std::size_t>(i)] =
          c.form == Form::batch_it ? c.api->batch_it(target.origin(), &record, spec)
                                   : c.api->batch_t(source.origin(), target.origin(), &record, spec);
    };
    std::vector<std::thread> team;
    for (int64_t i = 0; i < c.nthreads; ++i) team.emplace_back(body, i);
    // All threads must be joined before the statuses, the target or the arena word are read.
    for (std::thread& member : team) member.join();
    for (const Status status : statuses) EXPECT_EQ(status, 0);
  } else if (place) {
    EXPECT_EQ(c.api->batch_i(source.origin(), spec), 0);
  } else {
    EXPECT_EQ(c.api->batch(source.origin(), target.origin(), spec), 0);
  }
  EXPECT_EQ(plan.arena_word(), word) << "the plan's arena word moved";

  // Gathered in the order of the reference, transform by transform, whatever the output layout;
  // output marks the positions the batch may write.
  std::vector<LongComplex> got;
  std::vector<bool> output(target_before.size(), false);
  for (int64_t t = 0; t < c.howmany; ++t)
    for (int64_t k = 0; k < c.n; ++k) {
      const int64_t p = position(out, t, k);
      got.emplace_back(target.at(p).real(), target.at(p).imag());
      output[target.index(p)] = true;
    }
  const std::vector<LongComplex>& want = c.api->direction == Direction::inverse ? ref.inverse
                                                                                : ref.forward;
  EXPECT_TRUE(within_bound<float>(name, got, want, static_cast<std::size_t>(c.n)));
  const std::vector<Float> after = target.snapshot();
  int64_t changed = 0;
  // Bytes are compared rather than values, so an unchanged NaN counts as equal and a change from 0
  // to -0 is still seen.
  for (std::size_t e = 0; e < after.size(); ++e)
    if (!output[e]) changed += std::memcmp(&after[e], &target_before[e], sizeof(Float)) != 0;
  EXPECT_EQ(changed, 0) << "positions outside the batch changed";
  // Out of place only: in place the source holds the result and is meant to differ.
  if (!place) {
    const std::vector<Float> source_after = source.snapshot();
    EXPECT_EQ(std::memcmp(source_after.data(), source_before.data(),
                          source_before.size() * sizeof(Float)),
              0)
        << "the source changed";
  }
  EXPECT_TRUE(source.buffer().guards_intact());
  if (!place) {
    EXPECT_TRUE(target.buffer().guards_intact());
  }
  // The plan lives in the guarded buffer above, so it is torn down before that buffer goes out of
  // scope.
  EXPECT_EQ(free_plan(*c.api, c.form, spec), 0);
}

// A named pair of functions giving the input and output sides, as the steps depend on length and
// count.
struct Layout2 {
  const char* name;
  Side (*in)(int64_t n, int64_t howmany);
  Side (*out)(int64_t n, int64_t howmany);
};
Side stacked(int64_t n, int64_t) { return {n, 1}; }
Side interleaved(int64_t, int64_t howmany) { return {1, howmany}; }
Side backwards(int64_t n, int64_t) { return {-n, -1}; }
// Transforms that interleave without nesting: stride 3, distance 2.
Side crossing(int64_t, int64_t) { return {2, 3}; }
// Leaves gaps for the check of untouched positions: at length 7 a transform takes the even
// positions 0 to 12 and the next begins at 19.
Side padded(int64_t n, int64_t) { return {2 * n + 5, 2}; }

const Layout2 layouts[] = {
    {"stacked", stacked, stacked},
    {"interleaved", interleaved, interleaved},
    {"backwards", backwards, padded},
    {"crossing", crossing, interleaved},
};

TEST(SingleBatchCompute, LengthsLayoutsAndFormsAgainstFftw) {
  const int64_t lengths[] = {2, 7, 16, 18, 22, 40, 48, 49, 60, 96, 100, 128, 256, 343, 1000, 2048};
  for (const Api* api : apis)
    for (const Form form : forms)
      for (const int64_t n : lengths)
        for (const Layout2& l : layouts) {
          // The crossing layout needs a count of at most 3 here: with distance 2 and stride 3, a
          // fourth transform would start at position 6, which is already point 2 of the first.
          const int64_t howmany = 3;
          check({api, form, n, howmany, l.in(n, howmany), l.out(n, howmany), 2, l.name});
        }
}

// 30030 is 2 * 3 * 5 * 7 * 11 * 13, so no factor repeats on the way down.
TEST(SingleBatchCompute, LongSplitThroughSixRadixLevels) {
  for (const Api* api : apis)
    for (const Form form : forms)
      check({api, form, 30030, 2, stacked(30030, 2), interleaved(30030, 2), 2, "stacked/interleaved"});
}

// One transform whose distance is below its reach: a span from the
// distance alone would give a scratch block smaller than the transform.
TEST(SingleBatchCompute, DistanceBelowOneTransformsReach) {
  for (const Api* api : apis)
    for (const Form form : forms) {
      // With a single transform the distance is multiplied by 0 and the stride alone sets the
      // reach: 59 * 2 + 1 = 119 elements here, and 99 * 3 + 1 = 298 below, running down from 0 to
      // -297.
      check({api, form, 60, 1, {5, 2}, {5, 2}, 1, "distance 5, stride 2"});
      check({api, form, 100, 1, {7, -3}, {7, -3}, 1, "distance 7, stride -3"});
    }
}

// Runs real concurrent teams through check: an uneven split, more threads than transforms, where
// threads without work must still answer 0, and a team of one.
TEST(SingleBatchCompute, ThreadSplits) {
  for (const Api* api : apis)
    for (const Form form : {Form::batch_it, Form::batch_t}) {
      check({api, form, 60, 10, stacked(60, 10), interleaved(60, 10), 4, "stacked, 10 on 4"});
      check({api, form, 60, 3, interleaved(60, 3), stacked(60, 3), 4, "interleaved, 3 on 4"});
      check({api, form, 16, 5, stacked(16, 5), stacked(16, 5), 1, "one thread"});
    }
}

// Which transforms each thread runs: count 10 on 4 threads gives 2, 2, 2
// and 4 from transforms 0, 2, 4 and 6; count 3 on 4 gives all to the last;
// a thread index of nthreads or more runs nothing.
TEST(SingleBatchCompute, ChunkOfEachThread) {
  for (const Api* api : apis) {
    const int64_t n = 8, howmany = 10;
    nxrgDFTBatchSpec spec = nullptr;
    ASSERT_EQ(api->init_alloc_it(&spec, n, n, 1, howmany), 0);
    int64_t thread_bytes = 0;
    ASSERT_EQ(api->thread_size_it(n, n, 1, howmany, &thread_bytes), 0);
    std::vector<unsigned char> scratch(static_cast<std::size_t>(thread_bytes));
    // Thread i starts at i * (10 / 4) = 2i. The entry for index 4 is the count itself, which makes
    // its interval empty.
    const int64_t first[] = {0, 2, 4, 6, 10};
    // The indices are run one after another on fresh data, so each thread's share shows by itself
    // and one scratch block can serve them all.
    for (int64_t i = 0; i <= 4; ++i) {
      // An impulse at point 0 of every transform turns into all ones; the
      // transforms the thread does not run keep their impulse.
      std::vector<nxrgComplex32> data(static_cast<std::size_t>(n * howmany), {0, 0});
      for (int64_t t = 0; t < howmany; ++t) data[static_cast<std::size_t>(t * n)] = {1, 0};
      const nxrgBatchThread record{4, i, scratch.data()};
      EXPECT_EQ(api->batch_it(data.data(), &record, spec), 0);
      // Thread 1 covers transforms 2 and 3; thread 3 also takes the remainder and runs 6 to 9.
      const int64_t last = i == 3 ? 10 : i == 4 ? 10 : first[i] + 2;
      for (int64_t t = 0; t < howmany; ++t) {
        const bool ran = t >= first[i] && t < last;
        // Point 1 is looked at because point 0 is 1 both before and after the transform and could
        // not tell the two apart.
        EXPECT_EQ(data[static_cast<std::size_t>(t * n + 1)].re, ran ? 1.0f : 0.0f)
            << api->name << " thread " << i << " transform " << t;
      }
    }
    ASSERT_EQ(api->free_it(spec), 0);
  }
}

TEST(SingleBatchStatuses, ComputeEntries) {
  for (const Api* api : apis) {
    const int64_t n = 16, howmany = 4;
    nxrgDFTBatchSpec batch = nullptr, batch_i = nullptr, batch_t = nullptr, batch_it = nullptr;
    ASSERT_EQ(api->init_alloc(&batch, n, n, n, 1, 1, howmany), 0);
    ASSERT_EQ(api->init_alloc_i(&batch_i, n, n, 1, howmany), 0);
    ASSERT_EQ(api->init_alloc_t(&batch_t, n, n, n, 1, 1, howmany), 0);
    ASSERT_EQ(api->init_alloc_it(&batch_it, n, n, 1, howmany), 0);
    std::vector<nxrgComplex32> a(static_cast<std::size_t>(n * howmany)), b(a.size());
    std::vector<unsigned char> scratch(4096, 0);
    const nxrgBatchThread one{1, 0, scratch.data()};
    const nxrgBatchThread none{0, 0, scratch.data()};
    const nxrgBatchThread negative{2, -1, scratch.data()};
    const nxrgBatchThread beyond{2, 2, scratch.data()};
    const nxrgBatchThread no_scratch{1, 0, nullptr};
    std::vector<unsigned char> blank(512, 0);  // a top node whose rule is 0
    struct Row {
      const char* name;
      Status got, want;
    };
    // The calls run while the table is built, in the order written, as a braced list is evaluated
    // left to right. A null pointer answers 3; a plan of another form, a blank block, a thread
    // count of 0 or a negative index answers 7.
    const Row rows[] = {
        {"Batch", api->batch(a.data(), b.data(), batch), 0},
        {"Batch null src", api->batch(nullptr, b.data(), batch), 3},
        {"Batch null dst", api->batch(a.data(), nullptr, batch), 3},
        {"Batch null plan", api->batch(a.data(), b.data(), nullptr), 3},
        {"Batch of an in-place plan", api->batch(a.data(), b.data(), batch_i), 7},
        {"Batch of a blank block", api->batch(a.data(), b.data(), blank.data()), 7},
        {"BatchI", api->batch_i(a.data(), batch_i), 0},
        {"BatchI null data", api->batch_i(nullptr, batch_i), 3},
        {"BatchI null plan", api->batch_i(a.data(), nullptr), 3},
        {"BatchI of a threaded plan", api->batch_i(a.data(), batch_it), 7},
        {"BatchT", api->batch_t(a.data(), b.data(), &one, batch_t), 0},
        {"BatchT null src", api->batch_t(nullptr, b.data(), &one, batch_t), 3},
        {"BatchT null dst", api->batch_t(a.data(), nullptr, &one, batch_t), 3},
        {"BatchT null thread", api->batch_t(a.data(), b.data(), nullptr, batch_t), 3},
        {"BatchT null scratch", api->batch_t(a.data(), b.data(), &no_scratch, batch_t), 3},
        {"BatchT null plan", api->batch_t(a.data(), b.data(), &one, nullptr), 3},
        {"BatchT no threads", api->batch_t(a.data(), b.data(), &none, batch_t), 7},
        {"BatchT negative thread", api->batch_t(a.data(), b.data(), &negative, batch_t), 7},
        {"BatchT thread past the last", api->batch_t(a.data(), b.data(), &beyond, batch_t), 0},
        {"BatchIT", api->batch_it(a.data(), &one, batch_it), 0},
        {"BatchIT null data", api->batch_it(nullptr, &one, batch_it), 3},
        {"BatchIT null thread", api->batch_it(a.data(), nullptr, batch_it), 3},
        {"BatchIT null scratch", api->batch_it(a.data(), &no_scratch, batch_it), 3},
        {"BatchIT null plan", api->batch_it(a.data(), &one, nullptr), 3},
        {"BatchIT no threads", api->batch_it(a.data(), &none, batch_it), 7},
        {"BatchIT negative thread", api->batch_it(a.data(), &negative, batch_it), 7},
        {"BatchIT thread past the last", api->batch_it(a.data(), &beyond, batch_it), 0},
        {"BatchIT of an out-of-place plan", api->batch_it(a.data(), &one, batch_t), 7},
        {"BatchIT of a blank block", api->batch_it(a.data(), &one, blank.data()), 7},
    };
    for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << api->name << " " << row.name;
    // The threaded entries set the scratch's arena word before any check.
    std::memset(scratch.data(), 0, 8);
    // The call is refused, yet the word zeroed just before must have been written by it.
    EXPECT_EQ(api->batch_it(a.data(), &one, blank.data()), 7);
    uint64_t scratch_word;
    // Copied out because a byte vector holds no uint64_t object to read through a cast pointer.
    std::memcpy(&scratch_word, scratch.data(), 8);
    // The start is rounded down to a multiple of 16 and 272 is added: scratch at 0x1008 gives
    // 0x1000 + 0x110 = 0x1110.
    EXPECT_EQ(scratch_word, (reinterpret_cast<uintptr_t>(scratch.data()) & ~uintptr_t{15}) + 272);
    // A plan of the other direction is refused.
    const Api* other = api == &inverse_api ? &forward_api : &inverse_api;
    // The form matches, so only the direction can be the reason for the 7.
    EXPECT_EQ(other->batch_i(a.data(), batch_i), 7);
    // Count 0: nothing transformed.
    nxrgDFTBatchSpec empty = nullptr;
    ASSERT_EQ(api->init_alloc_i(&empty, n, n, 1, 0), 0);
    EXPECT_EQ(api->batch_i(a.data(), empty), 0);
    EXPECT_EQ(api->free_i(empty), 0);
    EXPECT_EQ(api->free(batch), 0);
    EXPECT_EQ(api->free_i(batch_i), 0);
    EXPECT_EQ(api->free_t(batch_t), 0);
    EXPECT_EQ(api->free_it(batch_it), 0);
  }
}

}  // namespace
}  // namespace nxr::test::batch::single
