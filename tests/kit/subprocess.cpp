/*
 * Starts a program with an edited copy of the environment, collects its two output streams through
 * pipes and reports how it ended. run_child_test builds on that: it has run_process start the
 * running executable again with a filter for one test and a variable that names it, and is_child
 * reads that variable back in the new process. child_passed and ended_without_a_build then judge
 * the collected result by exit code and printed text together. Order matters in run_process:
 * strings are built before fork, the parent drops its write ends before it reads, and the child is
 * reaped last.
 */
#include "kit/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "kit/random_data.h"

extern char** environ;

namespace nxr::test {

namespace {

// Filters the inherited entries first and appends the set pairs afterwards, so the old value of a
// replaced name is gone. With A=1 and B=2 inherited, set {A=9} and unset {B}, the result is just
// A=9. A name in both lists ends up set, because unset only drops inherited entries.
std::vector<std::string> changed_environment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  auto overridden = [&](std::string_view entry) {
    // For an entry without '=', find returns npos and the whole entry counts as the name.
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const auto& [key, value] : changes.set)
      if (key == name) return true;
    for (const std::string& key : changes.unset)
      if (key == name) return true;
    return false;
  };
  for (char** entry = environ; *entry; ++entry)
    if (!overridden(*entry)) entries.emplace_back(*entry);
  for (const auto& [key, value] : changes.set) entries.push_back(key + "=" + value);
  return entries;
}

// The pointers lead into texts, which must outlive the result and stay unchanged. The closing null
// is the end marker exec needs for both argument and environment lists.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

}  // namespace

std::string ProcessResult::status() const {
  // Checked first because a timed-out result has signal 0 and exit_code -1, which would read as
  // "exit code -1" below.
  if (timed_out) return "timed out";
  if (signal) return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
  return "exit code " + std::to_string(exit_code);
}

ProcessResult run_process(const std::vector<std::string>& argv, const EnvironmentChanges& changes,
                          double timeout_seconds) {
  if (argv.empty()) throw std::invalid_argument("run_process: empty command line");
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> arguments = argv;
  std::vector<std::string> environment = changed_environment(changes);
  std::vector<char*> argument_pointers = pointers(arguments);
  std::vector<char*> environment_pointers = pointers(environment);
  const bool search_path = argv[0].find('/') == std::string::npos;

  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps these descriptors out of the started program. The copies made by dup2 do
  // not inherit the flag, so its stdout and stderr survive the exec.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("run_process: pipe: ") + std::strerror(errno));
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("run_process: fork: ") + std::strerror(errno));
  if (child == 0) {
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input >= 0) dup2(null_input, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    if (search_path)
      execvpe(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
    else
      execve(argument_pointers[0], argument_pointers.data(), environment_pointers.data());
    // Reached only when exec failed, since a successful exec does not return.
    const char message[] = "run_process: exec failed\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    // _exit skips exit handlers and stdio flushing, which would print output the parent had
    // buffered before the fork a second time.
    _exit(127);
  }
  // A pipe reports end of file only when no write end is open. With these copies left open, the
  // loop below would run until the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(timeout_seconds * 1000));
  pollfd watched[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_pipes = 2;
  char chunk[65536];
  // Both pipes are watched in one loop, so a child that fills one of them is not stuck while the
  // parent waits on the other.
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The cast truncates, so less than a millisecond left already counts as expired.
    if (left.count() <= 0) {
      result.timed_out = true;
      kill(child, SIGKILL);
      break;
    }
    // Waits at most a second before the deadline is looked at again, which also keeps the value
    // within int: 120000 ms left gives 1000, 250 left gives 250.
    const int ready = poll(watched, 2, static_cast<int>(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A pipe whose writer is gone may report only POLLHUP. It still has to be read, because the
      // read of 0 bytes is what retires it.
      if (watched[i].fd < 0 || !(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = read(watched[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(watched[i].fd);
        // poll skips negative descriptors, so the other pipe keeps its index and its sink.
        watched[i].fd = -1;
        --open_pipes;
      }
    }
  }
  // Descriptors are still open here only when the loop ended early, by timeout or a failed poll.
  for (pollfd& entry : watched)
    if (entry.fd >= 0) close(entry.fd);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  // The SIGKILL sent at the deadline is not recorded as a signal; timed_out stands for it.
  if (WIFSIGNALED(status) && !result.timed_out) result.signal = WTERMSIG(status);
  return result;
}

std::string current_executable() {
  char path[4096];
  // readlink writes no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "/proc/self/exe";
  return std::string(path, static_cast<std::size_t>(length));
}

ProcessResult run_child_test(std::string_view test_name, const EnvironmentChanges& changes,
                             double timeout_seconds) {
  EnvironmentChanges child = changes;
  // GoogleTest's own settings of the parent would write over its result
  // file, filter the child out or shard it away.
  for (const char* name : {"GTEST_OUTPUT", "GTEST_FILTER", "GTEST_SHARD_INDEX",
                           "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "XML_OUTPUT_FILE"})
    child.unset.emplace_back(name);
  child.set.emplace_back("NXR_TEST_CHILD", std::string(test_name));
  bool seed_given = false;
  // A seed chosen by the caller wins; otherwise the child gets the parent's, so both work from the
  // same one.
  for (const auto& [key, value] : changes.set) seed_given |= key == "NXR_TEST_SEED";
  if (!seed_given) child.set.emplace_back("NXR_TEST_SEED", std::to_string(base_seed()));
  return run_process({current_executable(), "--gtest_filter=" + std::string(test_name),
                      "--gtest_color=no"},
                     child, timeout_seconds);
}

bool is_child() {
  const char* named = std::getenv("NXR_TEST_CHILD");
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!named || !info) return false;
  return std::string(info->test_suite_name()) + "." + info->name() == named;
}

::testing::AssertionResult child_passed(const ProcessResult& result, std::string_view test_name) {
  // These are GoogleTest's uncolored result lines, which is why run_child_test passes
  // --gtest_color=no.
  const std::string ok_line = "[       OK ] " + std::string(test_name);
  const bool ran = result.out.find(ok_line) != std::string::npos;
  const bool skipped = result.out.find("[  SKIPPED ] " + std::string(test_name)) != std::string::npos;
  if (result.exited() && result.exit_code == 0 && ran && !skipped)
    return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "child test " << test_name << ": " << result.status();
  if (result.exited() && result.exit_code == 0 && !ran) failure << ", but the test did not run";
  if (skipped) failure << ", but the test skipped itself";
  failure << "\n--- child stdout ---\n" << result.out << "--- child stderr ---\n" << result.err;
  return failure;
}

::testing::AssertionResult ended_without_a_build(const ProcessResult& result) {
  const bool message =
      result.out.find("Corvane NXR ERROR: CPU 1 is not supported.\n") != std::string::npos;
  // Exit code 1 is not enough, because a GoogleTest program with a failed test ends with it too.
  if (result.exited() && result.exit_code == 1 && message) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << result.status() << (message ? "" : ", without message 1213") << "\n--- stdout ---\n"
         << result.out << "--- stderr ---\n"
         << result.err;
}

}  // namespace nxr::test
