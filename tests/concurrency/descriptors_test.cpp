// Many threads at once, each creating, committing, computing and freeing its
// own descriptors, and many threads computing through one shared committed
// descriptor: every result equals, bit for bit, the result of the same case
// run by one thread, which itself matches the oracle. The threads run before
// anything else in the process touches the library, so their first calls
// also race on the unbound dispatch stubs and the one-time settings.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "team.h"
#include "transform_cases.h"

namespace nxr::test::concurrency {
namespace {

constexpr int members = 12;
constexpr int rounds = 3;

// FNV-1a over a run's results: enough to tell two runs apart without
// keeping every thread's arrays.
std::uint64_t fingerprint(const CaseResult& result) {
  std::uint64_t hash = 14695981039346656037ull;
  auto mix = [&hash](const std::vector<unsigned char>& bytes) {
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    hash = (hash ^ bytes.size()) * 1099511628211ull;
  };
  mix(result.forward);
  mix(result.backward);
  mix(std::vector<unsigned char>(result.failure.begin(), result.failure.end()));
  return hash;
}

bool skip_unrunnable_build() {
  const auto build = forced_build();
  return build && !can_run(*build);
}

std::string build_name() {
  const auto build = forced_build();
  return build ? std::string(build->tag) : std::string("detected");
}

// Declared first: GoogleTest runs the tests of a file in order, so these
// threads make the process's first calls into the library.
TEST(ManyThreads, OwnDescriptorsGiveTheOneThreadResults) {
  if (skip_unrunnable_build()) GTEST_SKIP() << cannot_run_reason(*forced_build());
  const auto& cases = transform_cases();
  std::vector<std::vector<unsigned char>> inputs;
  for (std::size_t i = 0; i < cases.size(); ++i) inputs.push_back(make_input(cases[i], i));

  // fingerprints[member][round][case]
  std::vector<std::vector<std::vector<std::uint64_t>>> fingerprints(
      members, std::vector<std::vector<std::uint64_t>>(rounds,
                                                       std::vector<std::uint64_t>(cases.size())));
  run_team(members, [&](int member) {
    for (int round = 0; round < rounds; ++round)
      for (std::size_t k = 0; k < cases.size(); ++k) {
        // Each member walks the table from its own place, so that different
        // cases (and kinds of stub) meet.
        const std::size_t i = (k + std::size_t(member * 5 + round)) % cases.size();
        fingerprints[member][round][i] = fingerprint(run_case(cases[i], inputs[i]));
      }
  });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name + ", build " + build_name());
    EXPECT_EQ(make_input(cases[i], i), inputs[i]) << "an input was written to";
    const CaseResult reference = run_case(cases[i], inputs[i]);
    ASSERT_TRUE(matches_oracle(cases[i], inputs[i], reference));
    const std::uint64_t want = fingerprint(reference);
    int differing = 0;
    for (int member = 0; member < members; ++member)
      for (int round = 0; round < rounds; ++round)
        if (fingerprints[member][round][i] != want && differing++ == 0)
          ADD_FAILURE() << "thread " << member << " round " << round
                        << " differs from the one-thread run";
    EXPECT_EQ(differing, 0) << "runs that differ, of " << members * rounds;
  }
}

// One committed descriptor, many threads computing through it at once on
// their own arrays, as a program sharing a plan between workers does.
TEST(ManyThreads, SharedCommittedDescriptorGivesTheOneThreadResults) {
  if (skip_unrunnable_build()) GTEST_SKIP() << cannot_run_reason(*forced_build());
  const auto& cases = transform_cases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const TransformCase& c = cases[i];
    SCOPED_TRACE(c.name + ", build " + build_name());
    std::string failure;
    dfti_descriptor* handle = committed_forward(c, members, failure);
    ASSERT_NE(handle, nullptr) << failure;
    // Each member transforms its own input.
    std::vector<std::vector<unsigned char>> inputs, wants;
    for (int member = 0; member < members; ++member) {
      inputs.push_back(make_input(c, 1000 + i * members + member));
      wants.push_back(forward_through(handle, c, inputs.back(), failure));
      ASSERT_EQ(failure, "");
    }
    std::mutex report_lock;
    std::vector<std::string> reports;
    run_team(members, [&](int member) {
      for (int round = 0; round < rounds; ++round) {
        std::string call_failure;
        const auto got = forward_through(handle, c, inputs[member], call_failure);
        if (got != wants[member] || !call_failure.empty()) {
          std::lock_guard hold(report_lock);
          reports.push_back("thread " + std::to_string(member) + " round " +
                            std::to_string(round) + ": " +
                            (call_failure.empty() ? "result differs" : call_failure));
        }
      }
    });
    for (const auto& report : reports) ADD_FAILURE() << report;
    EXPECT_EQ(DftiFreeDescriptor(&handle), 0);
  }
}

}  // namespace
}  // namespace nxr::test::concurrency
