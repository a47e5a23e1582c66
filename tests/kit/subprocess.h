// Running programs, and this test program itself, in a child process with a
// changed environment. The library reads every setting once per process, so
// a test of a setting runs a "child test" in a fresh process:
//
//   TEST(Settings, ChildVerboseLine) {            // does the work
//     if (!nxr::test::is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
//     ... use the library, EXPECT_... as usual ...
//   }
//   TEST(Settings, VerboseLineFromEnvironment) {   // runs it
//     const auto run = nxr::test::run_child_test("Settings.ChildVerboseLine",
//                                                {.set = {{"NXR_VERBOSE", "1"}}});
//     ASSERT_TRUE(nxr::test::child_passed(run, "Settings.ChildVerboseLine"));
//     EXPECT_NE(run.out.find("..."), std::string::npos);
//   }
//
// A child test runs only when NXR_TEST_CHILD names it, so in a normal run it
// is reported as skipped. Children inherit the base random seed.
#ifndef NXR_TESTS_KIT_SUBPROCESS_H
#define NXR_TESTS_KIT_SUBPROCESS_H

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nxr::test {

struct EnvironmentChanges {
  std::vector<std::pair<std::string, std::string>> set = {};
  std::vector<std::string> unset = {};
};

struct ProcessResult {
  std::string out;     // everything written to stdout
  std::string err;     // everything written to stderr
  int exit_code = -1;  // the exit status when the process exited
  int signal = 0;      // the signal that ended it, 0 when it exited
  bool timed_out = false;
  bool exited() const { return signal == 0 && !timed_out && exit_code >= 0; }
  // "exit code 2" / "killed by signal 11 (Segmentation fault)" / "timed out"
  std::string status() const;
};

// Runs argv (argv[0] searched in PATH when it has no '/') with the current
// environment changed as given; stdin is /dev/null. After the timeout the
// process is killed and timed_out is set.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const EnvironmentChanges& changes = {}, double timeout_seconds = 120);

// Path of the running program.
std::string current_executable();

// Runs one test of this program ("Suite.Name") in a child process with
// NXR_TEST_CHILD=<name>, the base seed and the given changes. GoogleTest's
// own output, filter and sharding variables are not passed on.
ProcessResult run_child_test(std::string_view test_name, const EnvironmentChanges& changes = {},
                             double timeout_seconds = 120);

// True inside a child run of the current test.
bool is_child();
inline constexpr const char* child_skip_reason =
    "child test: runs only in a subprocess started by its parent test";

// Success when the child exited with 0 after running and passing the named
// test; otherwise the message carries its status, stdout and stderr.
::testing::AssertionResult child_passed(const ProcessResult& result, std::string_view test_name);

// Processor type 1, which no build serves: the first call through a
// dispatch stub prints message 1213 and exits with 1.
inline const EnvironmentChanges processor_without_a_build = {.set = {{"NXR_DEBUG_CPU_TYPE", "1"}}};

// Success when the process ended as a dispatch stub ends it on processor
// type 1: message 1213 on stdout and exit code 1.
::testing::AssertionResult ended_without_a_build(const ProcessResult& result);

}  // namespace nxr::test

#endif
