// Fatal paths with their exact messages, the memory and error hooks, plan
// construction refusals and the entries this library does not carry out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "helpers.h"
#include "rfftw.h"

namespace {

using fftw2_test::die_line;
using fftw2_test::exactly;

// Expects `statement` to end the process with status 1 and exactly the
// die line of `message` on standard error.
#define EXPECT_DIES_WITH(statement, message) \
  EXPECT_EXIT(statement, ::testing::ExitedWithCode(1), exactly(die_line(message)))

// Shared by the half-complex tests and the hook test. The text is matched in full, so any change
// to the library's wording must be repeated here.
const char* const half_complex_message =
    "rfftw() is not implemented because Corvane(R) NXR DFTI doesn't support half-complex data "
    "layout";

// Hooks are process-wide: every test that installs one restores them.
class Hooks : public ::testing::Test {
 protected:
  // Runs even after a failed ASSERT has left the test early, so a hook can't leak into later
  // tests. Null selects the default behaviour again.
  void TearDown() override {
    fftw_malloc_hook = nullptr;
    fftw_free_hook = nullptr;
    fftw_die_hook = nullptr;
  }
};

TEST(FftwMalloc, ZeroBytesWithoutHookIsFatal) {
  // The same request returns null without dying once a malloc hook is installed, as
  // RefusingMallocHookGivesNullPlansSilently shows.
  EXPECT_DIES_WITH(fftw_malloc(0), "fftw_malloc() failed");
}

TEST(FftwMalloc, BlocksAreAlignedAndFreeTakesNull) {
  void* block = fftw_malloc(100);
  ASSERT_NE(block, nullptr);
  // 100 isn't a multiple of 64, so the check concerns the block's address, whatever size was asked
  // for.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u);
  fftw_free(block);
  fftw_free(nullptr);
}

// Each death statement runs in a child process, so the plans stay usable here and one test can go
// through many fatal calls.
TEST(ComplexExecution, FatalPaths) {
  std::vector<fftw_complex> data(16);
  fftw_plan out_of_place = fftw_create_plan(16, FFTW_FORWARD, 0);
  ASSERT_NE(out_of_place, nullptr);
  // A plan made without FFTW_IN_PLACE needs both arrays. A missing one is reported as a failed
  // computation, whichever side it is on.
  EXPECT_DIES_WITH(fftw_one(out_of_place, data.data(), nullptr),
                   "DftiCompute returned error in fftwnd_threads()");
  EXPECT_DIES_WITH(fftw_one(out_of_place, nullptr, data.data()),
                   "DftiCompute returned error in fftwnd_threads()");
  // A thread count the descriptor interface refuses: no descriptor for the call.
  EXPECT_DIES_WITH(fftw_threads_one(-1, out_of_place, data.data(), data.data()),
                   "Cannot commit plan in fftwnd_threads()");
  // A null plan has its own message, distinct from the one for a failed computation.
  EXPECT_DIES_WITH(fftw_one(nullptr, data.data(), data.data()),
                   "fftwnd_threads() called with a NULL plan");
  // The cast below compiles for any plan, so the library has to tell real from complex plans at
  // run time by the record itself.
  rfftwnd_plan real = rfftw2d_create_plan(4, 4, FFTW_REAL_TO_COMPLEX, 0);
  ASSERT_NE(real, nullptr);
  EXPECT_DIES_WITH(fftwnd_one(reinterpret_cast<fftwnd_plan>(real), data.data(), data.data()),
                   "fftwnd_threads() called with a real plan; use the rfftwnd functions");
  rfftwnd_destroy_plan(real);
  fftw_destroy_plan(out_of_place);
}

TEST(RealExecution, FatalPaths) {
  // Larger than needed: a 4x6 real transform has 24 reals and 4 * (6 / 2 + 1) = 16 complex values.
  // The buffers therefore play no part in the failures below.
  std::vector<fftw_complex> spectrum(64);
  std::vector<double> reals(128);
  rfftwnd_plan forward = rfftw2d_create_plan(4, 6, FFTW_REAL_TO_COMPLEX, 0);
  rfftwnd_plan backward = rfftw2d_create_plan(4, 6, FFTW_COMPLEX_TO_REAL, 0);
  fftwnd_plan complex_plan = fftw2d_create_plan(4, 6, FFTW_FORWARD, 0);
  ASSERT_NE(forward, nullptr);
  ASSERT_NE(backward, nullptr);
  ASSERT_NE(complex_plan, nullptr);
  // Lets a complex plan reach the real entries, to show that they check the kind of plan as well
  // as its direction.
  const auto as_real = [](fftwnd_plan plan) { return reinterpret_cast<rfftwnd_plan>(plan); };

  EXPECT_DIES_WITH(rfftwnd_one_real_to_complex(forward, reals.data(), nullptr),
                   "DftiComputeForward returned error in rfftwnd_threads_real_to_complex()");
  EXPECT_DIES_WITH(rfftwnd_one_complex_to_real(backward, spectrum.data(), nullptr),
                   "DftiComputeBackward returned error in rfftwnd_threads_complex_to_real()");
  EXPECT_DIES_WITH(
      rfftwnd_threads_one_real_to_complex(-2, forward, reals.data(), spectrum.data()),
      "Cannot commit plan in rfftwnd_threads_real_to_complex()");
  EXPECT_DIES_WITH(
      rfftwnd_threads_one_complex_to_real(-2, backward, spectrum.data(), reals.data()),
      "Cannot commit plan in rfftwnd_threads_complex_to_real()");

  // One message covers two mistakes: a real plan of the opposite direction and a complex plan.
  const char* const to_complex_wrong =
      "rfftwnd_threads_real_to_complex() needs a real plan created real-to-complex";
  const char* const to_real_wrong =
      "rfftwnd_threads_complex_to_real() needs a real plan created complex-to-real";
  EXPECT_DIES_WITH(rfftwnd_one_real_to_complex(backward, reals.data(), spectrum.data()),
                   to_complex_wrong);
  EXPECT_DIES_WITH(rfftwnd_one_real_to_complex(as_real(complex_plan), reals.data(),
                                               spectrum.data()),
                   to_complex_wrong);
  EXPECT_DIES_WITH(rfftwnd_one_complex_to_real(forward, spectrum.data(), reals.data()),
                   to_real_wrong);
  EXPECT_DIES_WITH(rfftwnd_one_complex_to_real(as_real(complex_plan), spectrum.data(),
                                               reals.data()),
                   to_real_wrong);
  EXPECT_DIES_WITH(rfftwnd_one_real_to_complex(nullptr, reals.data(), spectrum.data()),
                   "rfftwnd_threads_real_to_complex() called with a NULL plan");
  EXPECT_DIES_WITH(rfftwnd_one_complex_to_real(nullptr, spectrum.data(), reals.data()),
                   "rfftwnd_threads_complex_to_real() called with a NULL plan");
  rfftwnd_destroy_plan(forward);
  rfftwnd_destroy_plan(backward);
  fftwnd_destroy_plan(complex_plan);
}

TEST(HalfComplex, NotSupported) {
  // Refusal at creation is quiet, while the execution entries below are fatal. That is why those
  // calls can only be given a null plan.
  EXPECT_EQ(rfftw_create_plan(16, FFTW_REAL_TO_COMPLEX, 0), nullptr);
  EXPECT_EQ(rfftw_create_plan_specific(16, FFTW_COMPLEX_TO_REAL, FFTW_IN_PLACE, nullptr, 1,
                                       nullptr, 1),
            nullptr);
  rfftw_destroy_plan(nullptr);
  // Room for the two sequences of 16 reals that the batched call describes.
  std::vector<double> data(32);
  EXPECT_DIES_WITH(rfftw_one(nullptr, data.data(), data.data()), half_complex_message);
  EXPECT_DIES_WITH(rfftw(nullptr, 2, data.data(), 1, 16, data.data(), 1, 16),
                   half_complex_message);
  EXPECT_DIES_WITH(rfftw_threads(4, nullptr, 1, data.data(), 1, 0, data.data(), 1, 0),
                   half_complex_message);
  EXPECT_DIES_WITH(rfftw_threads_one(4, nullptr, data.data(), data.data()),
                   half_complex_message);
  // This entry reports its own text instead of the shared half-complex message.
  EXPECT_DIES_WITH(rfftw_executor_simple(16, data.data(), data.data(), nullptr, 1, 1),
                   "rfftw_executor_simple() unimplemented");
}

// Returns normally, so fftw_die goes on to write its own line and exit with status 1.
void announcing_die_hook(const char* message) { std::fprintf(stderr, "hook saw: %s\n", message); }

TEST_F(Hooks, DieHookRunsBeforeTheMessage) {
  // The hook is set inside the statement and so only in the child process. The pattern covers all
  // of standard error, which fixes the order: first the hook's line, then the die line.
  EXPECT_EXIT(
      {
        fftw_die_hook = announcing_die_hook;
        fftw_die("custom failure");
      },
      ::testing::ExitedWithCode(1),
      exactly("hook saw: custom failure\n" + die_line("custom failure")));
  // Library failures pass through the hook too.
  EXPECT_EXIT(
      {
        fftw_die_hook = announcing_die_hook;
        rfftw_one(nullptr, nullptr, nullptr);
      },
      ::testing::ExitedWithCode(1),
      exactly(std::string("hook saw: ") + half_complex_message + "\n" +
              die_line(half_complex_message)));
}

// Simulates exhausted memory for every request, whatever its size.
void* refusing_malloc(size_t) { return nullptr; }

TEST_F(Hooks, RefusingMallocHookGivesNullPlansSilently) {
  fftw_malloc_hook = refusing_malloc;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  // With a hook installed, its null is handed back to the caller instead of ending the process,
  // even for zero bytes.
  EXPECT_EQ(fftw_malloc(64), nullptr);
  EXPECT_EQ(fftw_malloc(0), nullptr);
  // Each constructor has to pass the refusal on as a null plan, without printing or dying.
  EXPECT_EQ(fftw_create_plan(16, FFTW_FORWARD, 0), nullptr);
  EXPECT_EQ(fftw3d_create_plan(2, 3, 4, FFTW_BACKWARD, FFTW_IN_PLACE), nullptr);
  EXPECT_EQ(rfftw2d_create_plan(4, 6, FFTW_REAL_TO_COMPLEX, 0), nullptr);
  // Reading the captured text also ends the capture, so both streams must be read before the test
  // returns.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Allocations go through the hooks: the record comes first, then the
// lengths block; a refused lengths block still leaves a record that is
// destroyed through the free hook (which also receives the NULL lengths).
struct HookLog {
  // Counts down with each request, so the default of 0 refuses everything.
  int allocations_allowed = 0;
  // Holds only granted blocks; refused requests leave no entry.
  std::vector<void*> allocated;
  std::vector<void*> freed;
};
// Global because the hooks are plain functions without a context argument. It keeps its contents
// between tests, so each user resets it first.
HookLog hook_log;

void* limited_malloc(size_t size) {
  // Tests the old value and then lowers it. With an allowance of 1 the first request sees 1 and is
  // granted, the second sees 0 and is refused.
  if (hook_log.allocations_allowed-- <= 0) return nullptr;
  void* block = std::malloc(size);
  hook_log.allocated.push_back(block);
  return block;
}

void logging_free(void* block) {
  // Null is logged as well, so the list shows every call of the hook in order; std::free ignores
  // null.
  hook_log.freed.push_back(block);
  std::free(block);
}

TEST_F(Hooks, FailedLengthsBlockDestroysTheRecordThroughTheFreeHook) {
  hook_log = {};
  // Enough for the record but not for the lengths block that follows it.
  hook_log.allocations_allowed = 1;
  fftw_malloc_hook = limited_malloc;
  fftw_free_hook = logging_free;
  EXPECT_EQ(fftw2d_create_plan(4, 4, FFTW_FORWARD, 0), nullptr);
  ASSERT_EQ(hook_log.allocated.size(), 1u);
  // Stops here on a wrong count, since the next lines index both entries.
  ASSERT_EQ(hook_log.freed.size(), 2u);
  // The lengths pointer is stored in the record, so it has to be released before the record
  // itself.
  EXPECT_EQ(hook_log.freed[0], nullptr);
  EXPECT_EQ(hook_log.freed[1], hook_log.allocated[0]);
}

TEST_F(Hooks, PlanMemoryComesFromTheHooks) {
  hook_log = {};
  // Far more than a plan needs, so no request is refused and the log shows the true number.
  hook_log.allocations_allowed = 100;
  fftw_malloc_hook = limited_malloc;
  fftw_free_hook = logging_free;
  fftwnd_plan plan = fftw2d_create_plan(4, 4, FFTW_FORWARD, 0);
  ASSERT_NE(plan, nullptr);
  // One block for the record and one for the lengths.
  EXPECT_EQ(hook_log.allocated.size(), 2u);
  std::vector<fftw_complex> in(16), out(16);
  fftwnd_one(plan, in.data(), out.data());
  fftwnd_destroy_plan(plan);
  // Still two after a transform has run, so whatever the execution sets up isn't released through
  // the free hook.
  EXPECT_EQ(hook_log.freed.size(), 2u);
  // A NULL lengths pointer allocates nothing.
  hook_log = {};
  hook_log.allocations_allowed = 100;
  // The null pointer must be noticed before the record is requested, otherwise the log would show
  // an allocation.
  EXPECT_EQ(fftwnd_create_plan(2, nullptr, FFTW_FORWARD, 0), nullptr);
  EXPECT_TRUE(hook_log.allocated.empty());
}

// Shapes the constructors refuse answer NULL without ending the process.
TEST(PlanCreation, RefusedShapesGiveNull) {
  // Eight valid entries, so rank 8 is refused for the rank alone and not for a bad length.
  const int lengths[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  for (int rank : {-1, 0, 8}) {
    EXPECT_EQ(fftwnd_create_plan(rank, lengths, FFTW_FORWARD, 0), nullptr) << "rank " << rank;
    EXPECT_EQ(rfftwnd_create_plan(rank, lengths, FFTW_REAL_TO_COMPLEX, 0), nullptr)
        << "rank " << rank;
  }
  // The highest accepted rank, which pins the limit between 7 and 8.
  fftwnd_plan seven = fftwnd_create_plan(7, lengths, FFTW_FORWARD, 0);
  EXPECT_NE(seven, nullptr);
  fftwnd_destroy_plan(seven);
  EXPECT_EQ(fftwnd_create_plan(2, nullptr, FFTW_FORWARD, 0), nullptr);
  // FFTW 2 defines FFTW_REAL_TO_COMPLEX as FFTW_FORWARD, so this is an ordinary real-to-complex
  // request with no lengths.
  EXPECT_EQ(rfftwnd_create_plan(2, nullptr, FFTW_FORWARD, 0), nullptr);
  // Zero and negative lengths are refused in any position: here the only one, then the last, the
  // middle and the first.
  EXPECT_EQ(fftw_create_plan(0, FFTW_FORWARD, 0), nullptr);
  EXPECT_EQ(fftw_create_plan(-4, FFTW_FORWARD, 0), nullptr);
  EXPECT_EQ(fftw2d_create_plan(4, 0, FFTW_FORWARD, 0), nullptr);
  EXPECT_EQ(fftw3d_create_plan(4, -3, 2, FFTW_FORWARD, 0), nullptr);
  EXPECT_EQ(rfftw2d_create_plan(-2, 4, FFTW_REAL_TO_COMPLEX, 0), nullptr);
  // Every destroy function takes null, so callers can pass on the result of a refused creation.
  fftw_destroy_plan(nullptr);
  fftwnd_destroy_plan(nullptr);
  rfftwnd_destroy_plan(nullptr);
  rfftw_destroy_plan(nullptr);
}

TEST(InertEntries, FixedResultsAndNoOutput) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // Created after the capture starts, so the planning flags are shown to print nothing either.
  fftw_plan plan = fftw_create_plan(8, FFTW_FORWARD, FFTW_MEASURE | FFTW_USE_WISDOM);
  ASSERT_NE(plan, nullptr);
  EXPECT_EQ(fftw_export_wisdom_to_string(), nullptr);
  EXPECT_EQ(fftw_import_wisdom_from_string("(saved plans)"), FFTW_FAILURE);
  EXPECT_EQ(fftw_import_wisdom_from_string(nullptr), FFTW_FAILURE);
  EXPECT_EQ(fftw_import_wisdom_from_file(stdin), FFTW_FAILURE);
  EXPECT_EQ(fftw_import_wisdom(nullptr, nullptr), FFTW_FAILURE);
  // With a null callback, any attempt to emit a character would crash.
  fftw_export_wisdom(nullptr, nullptr);
  // Standard output is captured, so anything written to it would show up in the final comparison.
  fftw_export_wisdom_to_file(stdout);
  fftw_forget_wisdom();
  fftw_print_plan(plan);
  fftw_fprint_plan(stderr, plan);
  fftwnd_print_plan(reinterpret_cast<fftwnd_plan>(plan));
  fftwnd_fprint_plan(stdout, reinterpret_cast<fftwnd_plan>(plan));
  // No half-complex plan can be created, so null is the only argument a caller could have for
  // these.
  rfftw_print_plan(nullptr);
  rfftw_fprint_plan(stdout, nullptr);
  rfftwnd_print_plan(nullptr);
  rfftwnd_fprint_plan(stdout, nullptr);
  fftw_check_memory_leaks();
  fftw_print_max_memory_usage();
  EXPECT_EQ(fftw_threads_init(), 0);
  // fftw_real is double here, hence 8 bytes.
  EXPECT_EQ(fftw_sizeof_fftw_real(), 8);
  fftw_destroy_plan(plan);
  // Pushes out text still held in the stdio buffers, which could otherwise be missed by the
  // comparisons below.
  std::fflush(stdout);
  std::fflush(stderr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
