// White-box tests of plan records and the per-plan descriptor cache. This
// program links the library's objects directly (not the shared library) so
// it can read a plan's fields and slots, and it wraps the descriptor
// functions at link time to count what the cache creates, commits and frees.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "fftw.h"
#include "fftw2/plan.h"
#include "rfftw.h"

namespace {

// Atomic because the concurrent test reaches the wrappers from four threads at once. created
// counts successful creations and freed counts handles that held a descriptor, so created minus
// freed is the change in live descriptors since the last reset.
struct Counts {
  std::atomic<int> created{0};
  std::atomic<int> committed{0};
  std::atomic<int> freed{0};
};
Counts counts;

}  // namespace

extern "C" {
// The linker's --wrap option sends references to a wrapped symbol to its __wrap_ name and resolves
// __real_ to the library's own definition. It matches plain symbol names, hence the C linkage. A
// missing option would leave the wrappers uncalled or the __real_ names undefined.
long __real_DftiCreateDescriptor_d_1d(dfti_descriptor**, int, long);
long __real_DftiCreateDescriptor_d_md(dfti_descriptor**, int, long, const long*);
long __real_DftiCommitDescriptor(dfti_descriptor*);
long __real_DftiFreeDescriptor(dfti_descriptor**);

long __wrap_DftiCreateDescriptor_d_1d(dfti_descriptor** handle, int domain, long length) {
  const long status = __real_DftiCreateDescriptor_d_1d(handle, domain, length);
  // A failed creation is not counted, since it leaves no descriptor that would later be matched by
  // a free.
  if (status == 0) ++counts.created;
  return status;
}
long __wrap_DftiCreateDescriptor_d_md(dfti_descriptor** handle, int domain, long rank,
                                      const long* lengths) {
  const long status = __real_DftiCreateDescriptor_d_md(handle, domain, rank, lengths);
  if (status == 0) ++counts.created;
  return status;
}
long __wrap_DftiCommitDescriptor(dfti_descriptor* descriptor) {
  // Counted before the call and whatever its status, so this is the number of commit attempts,
  // unlike created.
  ++counts.committed;
  return __real_DftiCommitDescriptor(descriptor);
}
long __wrap_DftiFreeDescriptor(dfti_descriptor** handle) {
  // Looked at before forwarding, because the real function receives the handle's address and may
  // clear it.
  if (handle != nullptr && *handle != nullptr) ++counts.freed;
  return __real_DftiFreeDescriptor(handle);
}
}

namespace {

// Takes void* so that fftw_plan, fftwnd_plan and rfftwnd_plan handles all convert without a cast.
// The result is the same object, not a copy, and is destroyed once, through the public function of
// its kind.
fftw2_plan* record(void* handle) { return static_cast<fftw2_plan*>(handle); }

// A stride list has rank + 1 entries: the offset first, then one stride per dimension, outermost
// first. The -99 fill makes an entry that DftiGetValue leaves unwritten show up as a mismatch.
std::vector<long> strides_of(dfti_descriptor* descriptor, int parameter, int rank) {
  std::vector<long> strides(rank + 1, -99);
  EXPECT_EQ(DftiGetValue(descriptor, parameter, strides.data()), 0);
  return strides;
}

// DftiGetValue writes through a pointer whose type it does not check, so the variable must have
// the parameter's width: long here for counts and distances, int in int_value for the named
// settings.
long long_value(dfti_descriptor* descriptor, int parameter) {
  long value = -99;
  EXPECT_EQ(DftiGetValue(descriptor, parameter, &value), 0);
  return value;
}

int int_value(dfti_descriptor* descriptor, int parameter) {
  int value = -99;
  EXPECT_EQ(DftiGetValue(descriptor, parameter, &value), 0);
  return value;
}

// Counts up to the first empty slot, then expects the remaining ones to be empty too, so a hole
// fails the test instead of giving a short count. It reads the slots without a lock: call it only
// while no other thread executes the plan.
int filled_slots(const fftw2_plan* plan) {
  int filled = 0;
  while (filled < fftw2_cache_slots && plan->slots[filled].descriptor != nullptr) ++filled;
  for (int k = filled; k < fftw2_cache_slots; ++k)
    EXPECT_EQ(plan->slots[k].descriptor, nullptr) << "filled slots must form a prefix";
  return filled;
}

// The tests call this after creating their plan, so created leaves out the plan's own descriptor,
// while freed includes it once the plan is destroyed.
void reset_counts() {
  counts.created = 0;
  counts.committed = 0;
  counts.freed = 0;
}

using Strides = std::vector<long>;

// The strides follow row-major order scaled by the element stride. For 4 x 5 x 6 with istride 2
// they are 5 * 6 * 2 = 60, 6 * 2 = 12 and 2; with ostride 3 they are 90, 18 and 3.
TEST(PlanRecord, ComplexFieldsAndStrides) {
  const int n[3] = {4, 5, 6};
  fftw2_plan* plan = record(
      fftwnd_create_plan_specific(3, n, FFTW_BACKWARD, FFTW_MEASURE, nullptr, 2, nullptr, 3));
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(plan->direction, 1);
  EXPECT_EQ(plan->in_place, 0);
  EXPECT_EQ(plan->rank, 3);
  EXPECT_EQ(plan->istride, 2);
  EXPECT_EQ(plan->ostride, 3);
  EXPECT_EQ(plan->idist, 0);
  EXPECT_EQ(plan->odist, 0);
  EXPECT_EQ(plan->howmany, 1);
  EXPECT_EQ(plan->nthreads, 1);
  EXPECT_EQ(std::vector<std::int64_t>(plan->lengths, plan->lengths + 3),
            (std::vector<std::int64_t>{4, 5, 6}));
  EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_PRECISION), DFTI_VAL_DOUBLE);
  EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_FORWARD_DOMAIN), DFTI_VAL_COMPLEX);
  EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_PLACEMENT), DFTI_VAL_NOT_INPLACE);
  EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_INPUT_STRIDES, 3), (Strides{0, 60, 12, 2}));
  EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_OUTPUT_STRIDES, 3), (Strides{0, 90, 18, 3}));
  EXPECT_EQ(filled_slots(plan), 0);
  fftwnd_destroy_plan(reinterpret_cast<fftwnd_plan>(plan));

  // In place: placement stays in place and the output strides are not set.
  plan = record(fftwnd_create_plan_specific(3, n, FFTW_FORWARD, FFTW_IN_PLACE, nullptr, 2,
                                            nullptr, 3));
  ASSERT_NE(plan, nullptr);
  // The record keeps the flag bit itself, 8, not a 0 or 1.
  EXPECT_EQ(plan->in_place, 8);
  EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_PLACEMENT), DFTI_VAL_INPLACE);
  EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_INPUT_STRIDES, 3), (Strides{0, 60, 12, 2}));
  // The requested ostride of 3 does not appear: these are the unit-stride values 5 * 6 = 30, 6 and
  // 1.
  EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_OUTPUT_STRIDES, 3), (Strides{0, 30, 6, 1}));
  fftwnd_destroy_plan(reinterpret_cast<fftwnd_plan>(plan));
}

// The flag sets mix bit 8 with others: 9 and 8 | 16 | 128 = 152 both give in_place 8, while 1, 16
// and 128 give 0.
TEST(PlanRecord, OnlyTheInPlaceBitCounts) {
  for (int flags : {0, 1, 16, 128, 8, 9, 8 | 16 | 128}) {
    fftw2_plan* plan = record(fftw_create_plan(12, FFTW_FORWARD, flags));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->in_place, flags & 8) << "flags " << flags;
    EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_PLACEMENT),
              (flags & 8) ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE)
        << "flags " << flags;
    fftw_destroy_plan(reinterpret_cast<fftw_plan>(plan));
  }
  // The one-dimensional constructor is the rank-1 multi-dimensional one.
  const int n = 12;
  // Strides 3 and 2 differ so that a constructor swapping input and output would be caught.
  fftw2_plan* one = record(fftw_create_plan_specific(n, FFTW_BACKWARD, 0, nullptr, 3, nullptr, 2));
  fftw2_plan* nd = record(fftwnd_create_plan_specific(1, &n, FFTW_BACKWARD, 0, nullptr, 3, nullptr, 2));
  ASSERT_NE(one, nullptr);
  ASSERT_NE(nd, nullptr);
  EXPECT_EQ(one->rank, nd->rank);
  EXPECT_EQ(one->lengths[0], nd->lengths[0]);
  EXPECT_EQ(one->direction, nd->direction);
  EXPECT_EQ(one->istride, nd->istride);
  EXPECT_EQ(one->ostride, nd->ostride);
  EXPECT_EQ(one->kind, nd->kind);
  EXPECT_EQ(strides_of(one->descriptor, DFTI_CFG_INPUT_STRIDES, 1), (Strides{0, 3}));
  EXPECT_EQ(strides_of(nd->descriptor, DFTI_CFG_OUTPUT_STRIDES, 1), (Strides{0, 2}));
  fftw_destroy_plan(reinterpret_cast<fftw_plan>(one));
  fftwnd_destroy_plan(reinterpret_cast<fftwnd_plan>(nd));
}

// Strides count elements of their own side: reals on the real side, complex values on the other.
// Input and output therefore trade places when dir changes.
struct RealStridesCase {
  std::vector<int> lengths;
  fftw_direction dir;
  int flags;
  Strides input, output;
};

// A last dimension of n reals has n / 2 + 1 complex values. For 4 x 6 that is 4, and in place the
// real rows are padded to 2 * 4 = 8 reals, out of place they stay at 6. For 3 x 5 it is 3 complex
// values and 6 padded reals. For 2 x 3 x 4 the complex strides are 3 * 3 = 9, 3, 1 and the real
// ones 3 * 4 = 12, 4, 1.
TEST(PlanRecord, RealStrides) {
  const RealStridesCase cases[] = {
      {{4, 6}, FFTW_REAL_TO_COMPLEX, FFTW_IN_PLACE, {0, 8, 1}, {0, 4, 1}},
      {{4, 6}, FFTW_REAL_TO_COMPLEX, 0, {0, 6, 1}, {0, 4, 1}},
      {{4, 6}, FFTW_COMPLEX_TO_REAL, 0, {0, 4, 1}, {0, 6, 1}},
      {{4, 6}, FFTW_COMPLEX_TO_REAL, FFTW_IN_PLACE, {0, 4, 1}, {0, 8, 1}},
      {{3, 5}, FFTW_REAL_TO_COMPLEX, FFTW_IN_PLACE, {0, 6, 1}, {0, 3, 1}},
      {{3, 5}, FFTW_COMPLEX_TO_REAL, 0, {0, 3, 1}, {0, 5, 1}},
      {{2, 3, 4}, FFTW_REAL_TO_COMPLEX, 0, {0, 12, 4, 1}, {0, 9, 3, 1}},
      {{1}, FFTW_REAL_TO_COMPLEX, 0, {0, 1}, {0, 1}},
      {{1}, FFTW_COMPLEX_TO_REAL, FFTW_IN_PLACE, {0, 1}, {0, 1}},
  };
  for (const RealStridesCase& c : cases) {
    const int rank = static_cast<int>(c.lengths.size());
    SCOPED_TRACE("rank " + std::to_string(rank) + " last " + std::to_string(c.lengths.back()) +
                 " dir " + std::to_string(c.dir) + " flags " + std::to_string(c.flags));
    fftw2_plan* plan = record(rfftwnd_create_plan(rank, c.lengths.data(), c.dir, c.flags));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->kind, fftw2_real_plan);
    EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_FORWARD_DOMAIN), DFTI_VAL_REAL);
    EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE),
              DFTI_VAL_COMPLEX_COMPLEX);
    EXPECT_EQ(int_value(plan->descriptor, DFTI_CFG_PACKED_FORMAT), DFTI_VAL_CCE_FORMAT);
    EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_INPUT_STRIDES, rank), c.input);
    EXPECT_EQ(strides_of(plan->descriptor, DFTI_CFG_OUTPUT_STRIDES, rank), c.output);
    rfftwnd_destroy_plan(reinterpret_cast<rfftwnd_plan>(plan));
  }
}

TEST(LayoutCache, FillsMatchesAndReuses) {
  fftw_plan handle = fftw_create_plan(64, FFTW_FORWARD, 0);
  fftw2_plan* plan = record(handle);
  ASSERT_NE(plan, nullptr);
  // Sized for the widest call below: two transforms 128 apart end at 128 + 64 = 64 * 3.
  std::vector<fftw_complex> in(64 * 3), out(64 * 3);
  reset_counts();
  // One transform with unit strides is the plan's own layout, so it runs on the plan's descriptor
  // and takes no slot.
  fftw_one(handle, in.data(), out.data());
  EXPECT_EQ(filled_slots(plan), 0);
  EXPECT_EQ(counts.created, 0);

  fftw(handle, 2, in.data(), 1, 64, out.data(), 1, 64);
  EXPECT_EQ(filled_slots(plan), 1);
  EXPECT_EQ(counts.created, 1);
  EXPECT_EQ(counts.committed, 1);
  const nxr_memory_layout& key = plan->slots[0].layout;
  EXPECT_EQ(key.istride, 1);
  EXPECT_EQ(key.idist, 64);
  EXPECT_EQ(key.ostride, 1);
  EXPECT_EQ(key.odist, 64);
  EXPECT_EQ(key.howmany, 2);
  EXPECT_EQ(key.nthreads, 1);
  EXPECT_EQ(long_value(plan->slots[0].descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS), 2);
  EXPECT_EQ(long_value(plan->slots[0].descriptor, DFTI_CFG_INPUT_DISTANCE), 64);

  // The same layout again is a hit: no new slot and no new descriptor.
  fftw(handle, 2, in.data(), 1, 64, out.data(), 1, 64);
  EXPECT_EQ(filled_slots(plan), 1);
  EXPECT_EQ(counts.created, 1);

  // Only idist changes, yet that is enough for a second slot, and the first entry stays.
  fftw(handle, 2, in.data(), 1, 128, out.data(), 1, 64);
  EXPECT_EQ(filled_slots(plan), 2);
  EXPECT_EQ(counts.created, 2);
  EXPECT_EQ(counts.freed, 0);

  // Five filled slots and the plan's own descriptor: six frees.
  fftw(handle, 1, in.data(), 2, 0, out.data(), 1, 0);
  fftw(handle, 1, in.data(), 1, 0, out.data(), 2, 0);
  // Strides equal the plan's own here; the thread count alone makes it a new layout.
  fftw_threads_one(4, handle, in.data(), out.data());
  EXPECT_EQ(filled_slots(plan), 5);
  EXPECT_EQ(plan->slots[4].layout.nthreads, 4);
  EXPECT_EQ(counts.freed, 0);
  fftw_destroy_plan(handle);
  EXPECT_EQ(counts.freed, 6);
}

TEST(LayoutCache, InPlaceCallsIgnoreTheOutputLayout) {
  fftw_plan handle = fftw_create_plan(16, FFTW_BACKWARD, FFTW_IN_PLACE);
  fftw2_plan* plan = record(handle);
  ASSERT_NE(plan, nullptr);
  std::vector<fftw_complex> data(16 * 2);
  fftw_one(handle, data.data(), nullptr);
  fftw(handle, 1, data.data(), 1, 0, nullptr, 5, 0);  // own layout but for the ostride
  EXPECT_EQ(filled_slots(plan), 0);
  fftw(handle, 2, data.data(), 1, 16, nullptr, 1, 16);
  // Differs from the call above only in ostride, odist and output pointer, which do not take part
  // in an in-place lookup. It reuses the slot, whose output distance is still 16, not 40.
  fftw(handle, 2, data.data(), 1, 16, data.data(), 3, 40);
  EXPECT_EQ(filled_slots(plan), 1);
  EXPECT_EQ(long_value(plan->slots[0].descriptor, DFTI_CFG_OUTPUT_DISTANCE), 16);
  EXPECT_EQ(strides_of(plan->slots[0].descriptor, DFTI_CFG_OUTPUT_STRIDES, 1), (Strides{0, 1}));
  fftw_destroy_plan(handle);
}

TEST(LayoutCache, SeventeenthLayoutRunsOnATemporaryDescriptor) {
  fftw_plan handle = fftw_create_plan(8, FFTW_FORWARD, 0);
  fftw2_plan* plan = record(handle);
  ASSERT_NE(plan, nullptr);
  std::vector<fftw_complex> in(8 * 40), out(8 * 2);
  // Input distances 8 to 23 give sixteen distinct layouts, and two transforms keep them all apart
  // from the plan's own layout.
  for (int k = 0; k < fftw2_cache_slots; ++k) fftw(handle, 2, in.data(), 1, 8 + k, out.data(), 1, 8);
  EXPECT_EQ(filled_slots(plan), 16);
  std::vector<nxr_memory_layout_slot> before(plan->slots, plan->slots + fftw2_cache_slots);
  reset_counts();
  // Distance 30 lies outside the cached 8 to 23. With no slot left, each call creates, commits and
  // frees its own descriptor, so repeating the layout costs the same again.
  for (int call = 0; call < 3; ++call) fftw(handle, 2, in.data(), 1, 30, out.data(), 1, 8);
  EXPECT_EQ(counts.created, 3);
  EXPECT_EQ(counts.committed, 3);
  EXPECT_EQ(counts.freed, 3);
  // A full cache evicts nothing. Comparing idist as well as the pointer also catches a slot
  // rewritten around the same descriptor.
  for (int k = 0; k < fftw2_cache_slots; ++k) {
    EXPECT_EQ(plan->slots[k].descriptor, before[k].descriptor);
    EXPECT_EQ(plan->slots[k].layout.idist, before[k].layout.idist);
  }
  // Cached layouts still cost nothing.
  fftw(handle, 2, in.data(), 1, 8 + 15, out.data(), 1, 8);
  EXPECT_EQ(counts.created, 3);
  fftw_destroy_plan(handle);
}

// Distances of a real plan's descriptors, which count each side's own
// elements: in place a distance of idist reals is idist / 2 complex values.
TEST(LayoutCache, RealDistances) {
  const int n = 8;  // in place: 10 reals, 5 complex values per transform
  fftw2_plan* forward = record(rfftwnd_create_plan(1, &n, FFTW_REAL_TO_COMPLEX, FFTW_IN_PLACE));
  fftw2_plan* backward = record(rfftwnd_create_plan(1, &n, FFTW_COMPLEX_TO_REAL, FFTW_IN_PLACE));
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  struct Expectation {
    fftw2_plan* plan;
    nxr_memory_layout layout;
    long input_distance, output_distance;
  };
  // Layout values run istride, idist, ostride, odist, howmany, nthreads. In place the output
  // distance comes from idist, not odist: 10 reals give 10 / 2 = 5 complex values forward, and 5
  // complex values give 10 reals backward. An idist of 1 stays 1 on both sides, where halving
  // would give 0.
  const Expectation expectations[] = {
      {forward, {1, 10, 1, 0, 3, 1}, 10, 5},
      {backward, {1, 5, 1, 0, 3, 1}, 5, 10},
      {forward, {4, 1, 9, 9, 4, 1}, 1, 1},  // interleaved element by element
      {forward, {1, 10, 1, 7, 1, 1}, 0, 0},  // one transform: distances do not matter
  };
  for (const Expectation& e : expectations) {
    SCOPED_TRACE("istride " + std::to_string(e.layout.istride) + " idist " +
                 std::to_string(e.layout.idist) + " howmany " + std::to_string(e.layout.howmany));
    dfti_descriptor* descriptor = nxr_memory_layout_get(e.plan, e.layout);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_NE(descriptor, e.plan->descriptor);
    EXPECT_EQ(long_value(descriptor, DFTI_CFG_INPUT_DISTANCE), e.input_distance);
    EXPECT_EQ(long_value(descriptor, DFTI_CFG_OUTPUT_DISTANCE), e.output_distance);
    EXPECT_EQ(long_value(descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS), e.layout.howmany);
    // Pairs with the get above. A descriptor held in a slot survives it, as the three filled slots
    // counted after the loop show.
    nxr_memory_layout_recycle(e.plan, descriptor);
  }
  EXPECT_EQ(filled_slots(forward), 3);
  rfftwnd_destroy_plan(reinterpret_cast<rfftwnd_plan>(forward));
  rfftwnd_destroy_plan(reinterpret_cast<rfftwnd_plan>(backward));
}

TEST(LayoutCache, RefusedLayoutLeavesNothingBehind) {
  fftw_plan handle = fftw_create_plan(8, FFTW_FORWARD, 0);
  fftw2_plan* plan = record(handle);
  ASSERT_NE(plan, nullptr);
  reset_counts();
  // The thread count of -1 is refused only after a descriptor has been created, so that descriptor
  // must be freed and no slot filled.
  EXPECT_EQ(nxr_memory_layout_get(plan, {1, 0, 1, 0, 1, -1}), nullptr);
  EXPECT_EQ(counts.created, 1);
  EXPECT_EQ(counts.freed, 1);
  EXPECT_EQ(filled_slots(plan), 0);
  fftw_destroy_plan(handle);
}

// The last argument is the plan's in_place value, 0 or 8. When it is set, ostride and odist are
// ignored, while the other four fields must still agree.
TEST(LayoutCache, MatchRule) {
  const nxr_memory_layout base = {1, 10, 2, 20, 3, 1};
  nxr_memory_layout other = base;
  EXPECT_EQ(nxr_memory_layout_match(base, other, 0), 1);
  other.ostride = 5;
  EXPECT_EQ(nxr_memory_layout_match(base, other, 0), 0);
  EXPECT_EQ(nxr_memory_layout_match(base, other, 8), 1);
  other.odist = 7;
  EXPECT_EQ(nxr_memory_layout_match(base, other, 8), 1);
  for (int field = 0; field < 4; ++field) {
    nxr_memory_layout changed = base;
    if (field == 0) changed.istride = 2;
    if (field == 1) changed.idist = 11;
    if (field == 2) changed.howmany = 4;
    if (field == 3) changed.nthreads = 2;
    EXPECT_EQ(nxr_memory_layout_match(base, changed, 8), 0) << "field " << field;
  }
}

// Threads that miss the same new layouts at once: every layout ends in one
// slot, surplus descriptors are freed, and every call computes.
TEST(LayoutCache, ConcurrentExecutionOfOnePlan) {
  fftw_plan handle = fftw_create_plan(32, FFTW_FORWARD, 0);
  fftw2_plan* plan = record(handle);
  ASSERT_NE(plan, nullptr);
  reset_counts();
  // Twelve layouts fit in the sixteen slots, so none has to run on a temporary descriptor for want
  // of room.
  constexpr int thread_count = 4, layouts = 12;
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t)
    threads.emplace_back([handle] {
      // Buffers belong to one thread, leaving the plan as the shared object. The largest input
      // distance is 32 + 11 = 43, so the input ends at 75 of 76 elements.
      std::vector<fftw_complex> in(32 * 2 + layouts), out(32 * 2);
      for (int round = 0; round < 3; ++round)
        for (int k = 0; k < layouts; ++k)
          fftw(handle, 2, in.data(), 1, 32 + k, out.data(), 1, 32);
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(filled_slots(plan), layouts);
  // Two threads adding the same layout would show up here as a matching pair of slots.
  for (int a = 0; a < layouts; ++a)
    for (int b = a + 1; b < layouts; ++b)
      EXPECT_EQ(nxr_memory_layout_match(plan->slots[a].layout, plan->slots[b].layout, 0), 0);
  // A thread that loses the race may create a surplus descriptor, so created alone can exceed 12;
  // the difference leaves just the cached ones.
  EXPECT_EQ(counts.created - counts.freed, layouts);
  fftw_destroy_plan(handle);
}

}  // namespace
