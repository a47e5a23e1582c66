// The subprocess runner: output, exit status, signals, environment changes,
// time-outs, and child tests of this very program.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "kit/random_data.h"
#include "kit/subprocess.h"

namespace nxr::test {
namespace {

// The missing final newline shows that output comes back byte for byte, with nothing added or
// trimmed.
TEST(Subprocess, CapturesOutputErrorsAndExitCode) {
  const ProcessResult result =
      run_process({"sh", "-c", "echo to-out; echo to-err >&2; printf 'no newline'; exit 3"});
  EXPECT_EQ(result.out, "to-out\nno newline");
  EXPECT_EQ(result.err, "to-err\n");
  EXPECT_TRUE(result.exited());
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.status(), "exit code 3");
}

// Each stream gets 82000 bytes, more than the 65536 a Linux pipe holds by default. Reading one
// stream to its end before the other would leave the shell blocked on the full one.
TEST(Subprocess, LargeOutputOnBothStreamsDoesNotBlock) {
  // More than a pipe holds on each stream, written alternately.
  const ProcessResult result = run_process(
      {"sh", "-c", "i=0; while [ $i -lt 2000 ]; do echo 0123456789012345678901234567890123456789; "
                   "echo abcdefghijabcdefghijabcdefghijabcdefghij >&2; i=$((i+1)); done"},
      {}, 60);
  EXPECT_EQ(result.exit_code, 0);
  // 40 characters and a newline make 41 bytes for each of the 2000 rounds.
  EXPECT_EQ(result.out.size(), 2000u * 41);
  EXPECT_EQ(result.err.size(), 2000u * 41);
}

TEST(Subprocess, ReportsTheSignalThatEndedTheProcess) {
  // $$ is the shell's own process id, so the direct child of run_process dies, not a grandchild
  // whose death the shell would turn into an exit code.
  const ProcessResult result = run_process({"sh", "-c", "kill -SEGV $$"});
  EXPECT_FALSE(result.exited());
  EXPECT_EQ(result.signal, SIGSEGV);
  EXPECT_NE(result.status().find("signal 11"), std::string::npos) << result.status();
}

TEST(Subprocess, SetsAndUnsetsEnvironmentVariables) {
  setenv("NXR_KIT_REMOVED", "present", 1);
  setenv("NXR_KIT_REPLACED", "old", 1);
  // ${NAME-unset} falls back to the word only when the variable does not exist. A variable that
  // was merely emptied would print nothing, so the test tells removal from clearing.
  const ProcessResult result = run_process(
      {"sh", "-c", "echo ${NXR_KIT_ADDED-unset} ${NXR_KIT_REPLACED-unset} ${NXR_KIT_REMOVED-unset}"},
      {.set = {{"NXR_KIT_ADDED", "42"}, {"NXR_KIT_REPLACED", "new"}}, .unset = {"NXR_KIT_REMOVED"}});
  EXPECT_EQ(result.out, "42 new unset\n");
  // The changes above were made in this process, so they are undone for the tests that follow.
  unsetenv("NXR_KIT_REMOVED");
  unsetenv("NXR_KIT_REPLACED");
}

TEST(Subprocess, KillsAProcessThatOverrunsItsTime) {
  // 0.3 seconds become a deadline of 300 ms, far short of the 30 seconds the program would sleep.
  const ProcessResult result = run_process({"sleep", "30"}, {}, 0.3);
  EXPECT_TRUE(result.timed_out);
  EXPECT_FALSE(result.exited());
  EXPECT_EQ(result.status(), "timed out");
}

TEST(Subprocess, MissingProgramExitsWith127) {
  // The fork succeeds and only the exec fails, so the error arrives as the child's exit code and
  // stderr text and not as an exception in the parent.
  const ProcessResult result = run_process({"/nonexistent/program"});
  EXPECT_EQ(result.exit_code, 127);
  EXPECT_NE(result.err.find("exec failed"), std::string::npos);
}

// Child tests: they run only inside a subprocess started by the tests below.
TEST(KitChild, ChildReportsItsEnvironment) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  const char* value = std::getenv("NXR_KIT_CHILD_VALUE");
  // The parent tests search stdout for this line, so its wording and the decimal seed must match
  // theirs. "(none)" stands in for null, which %s must not be given.
  std::printf("child value=%s seed=%llu\n", value ? value : "(none)",
              static_cast<unsigned long long>(base_seed()));
  // A failure here makes the child exit with a nonzero code, which the parent sees through
  // child_passed.
  EXPECT_EQ(std::getenv("NXR_KIT_CHILD_GONE"), nullptr);
}

// The expectation is meant to fail: the parent test requires exit code 1 and the text "planted
// failure".
TEST(KitChild, ChildFailsOnPurpose) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  Random random;
  EXPECT_GT(random.uniform(), 2.0) << "planted failure";
}

TEST(KitChild, ChildCrashes) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  // Ends the process in the middle of the test, so no OK line is printed and the parent finds a
  // signal in place of an exit code.
  std::raise(SIGABRT);
}

TEST(ChildTests, RunInAFreshProcessWithTheirEnvironment) {
  // Set in the parent first, so that the child's check for its absence proves the removal and not
  // just that it never existed.
  setenv("NXR_KIT_CHILD_GONE", "x", 1);
  const ProcessResult result =
      run_child_test("KitChild.ChildReportsItsEnvironment",
                     {.set = {{"NXR_KIT_CHILD_VALUE", "seven"}}, .unset = {"NXR_KIT_CHILD_GONE"}});
  unsetenv("NXR_KIT_CHILD_GONE");
  ASSERT_TRUE(child_passed(result, "KitChild.ChildReportsItsEnvironment"));
  EXPECT_NE(result.out.find("child value=seven seed=" + std::to_string(base_seed())),
            std::string::npos)
      << result.out;
}

TEST(ChildTests, FailureCrashAndMissingTestAreReported) {
  const ProcessResult failed = run_child_test("KitChild.ChildFailsOnPurpose");
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_FALSE(child_passed(failed, "KitChild.ChildFailsOnPurpose"));
  EXPECT_NE(failed.out.find("planted failure"), std::string::npos);
  // The child drew random data, so its failure names the seed to replay it.
  EXPECT_NE(failed.out.find("NXR_TEST_SEED=" + std::to_string(base_seed())), std::string::npos)
      << failed.out;

  const ProcessResult crashed = run_child_test("KitChild.ChildCrashes");
  EXPECT_EQ(crashed.signal, SIGABRT);
  EXPECT_FALSE(child_passed(crashed, "KitChild.ChildCrashes"));

  // A filter that matches nothing exits 0; that must not pass for success.
  const ProcessResult missing = run_child_test("KitChild.NoSuchTest");
  // The verdict is kept in a variable because both its truth value and its message are checked.
  const ::testing::AssertionResult verdict = child_passed(missing, "KitChild.NoSuchTest");
  EXPECT_FALSE(verdict);
  EXPECT_NE(std::string(verdict.message()).find("did not run"), std::string::npos);
}

// 0x2a is 42. run_child_test finds the seed among the given changes and does not add the base
// seed, so the child has to print 42.
TEST(ChildTests, SeedIsReproducedThroughTheEnvironment) {
  const ProcessResult result = run_child_test("KitChild.ChildReportsItsEnvironment",
                                              {.set = {{"NXR_TEST_SEED", "0x2a"}}});
  ASSERT_TRUE(child_passed(result, "KitChild.ChildReportsItsEnvironment"));
  EXPECT_NE(result.out.find("seed=42"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace nxr::test
