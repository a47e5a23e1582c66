// The bounded fuzzer run of the test suite: every stored corpus input (the
// seeds that reach commit and compute on many layouts, and every input that
// once found a fault), then a fixed number of random and mutated inputs from
// fixed seeds. A failure prints the input in hex and the replay command;
// tools/run-fuzzer runs the same driver for longer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "fuzz/call_driver.h"
#include "fuzz/fuzz_inputs.h"

namespace nxr::fuzz {
namespace {

// The sanitizers' runtimes define these. The checking stage compiles this
// program exactly as the normal build does (so the compiler cache serves it)
// and only links it with a runtime, so the compiler's __SANITIZE_*__ macros
// cannot tell the two apart; the weak references can.
extern "C" __attribute__((weak)) void __asan_init();
extern "C" __attribute__((weak)) void __tsan_init();

// Under a sanitizer the library runs the same inputs several times slower:
// fewer of them keep the run within the same time.
long default_iterations() { return __asan_init != nullptr || __tsan_init != nullptr ? 400 : 3000; }

long environment_number(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text ? std::strtol(text, nullptr, 0) : fallback;
}

std::string report(const std::string& what, const Bytes& input, const Outcome& outcome) {
  std::string text = what + " (" + std::to_string(input.size()) + " bytes: " + to_hex(input) + ")\n";
  for (std::size_t i = 0; i < outcome.faults.size() && i < 8; ++i) text += "  " + outcome.faults[i] + "\n";
  return text;
}

TEST(FuzzCorpus, EveryStoredInputRunsClean) {
  const std::vector<CorpusEntry> corpus = load_corpus(NXR_FUZZ_CORPUS);
  ASSERT_FALSE(corpus.empty()) << "no corpus in " << NXR_FUZZ_CORPUS;
  int commits = 0;
  int computes = 0;
  std::set<std::uint64_t> features;
  for (const CorpusEntry& entry : corpus) {
    const Outcome outcome = run_calls(entry.bytes);
    EXPECT_TRUE(outcome.faults.empty()) << report("corpus input " + entry.name, entry.bytes, outcome);
    commits += outcome.commits_succeeded;
    computes += outcome.computes_succeeded;
    features.insert(outcome.features.begin(), outcome.features.end());
  }
  // The corpus is only worth its seconds while it still reaches commit and
  // compute: a change that makes every commit refuse would hide here.
  EXPECT_GT(commits, static_cast<int>(corpus.size()) / 2);
  EXPECT_GT(computes, static_cast<int>(corpus.size()) / 2);
  std::printf("corpus: %zu inputs, %d commits and %d computes succeeded, %zu features\n", corpus.size(),
              commits, computes, features.size());
}

TEST(FuzzRandom, FixedSeedsRunClean) {
  const std::vector<CorpusEntry> corpus = load_corpus(NXR_FUZZ_CORPUS);
  const long iterations = environment_number("NXR_FUZZ_ITERATIONS", default_iterations());
  const std::uint64_t first_seed = static_cast<std::uint64_t>(environment_number("NXR_FUZZ_SEED", 1));
  int failures = 0;
  for (long i = 0; i < iterations && failures < 5; ++i) {
    const std::uint64_t seed = first_seed + static_cast<std::uint64_t>(i);
    const Bytes input = corpus.empty() || i % 4 == 0
                            ? random_input(seed)
                            : mutate(corpus[seed % corpus.size()].bytes, corpus[(seed / 7) % corpus.size()].bytes, seed);
    const Outcome outcome = run_calls(input);
    if (!outcome.faults.empty()) {
      ++failures;
      ADD_FAILURE() << report("seed " + std::to_string(seed) + " (replay: NXR_FUZZ_SEED=" + std::to_string(seed) +
                                  " NXR_FUZZ_ITERATIONS=1)",
                              input, outcome);
    }
  }
}

}  // namespace
}  // namespace nxr::fuzz
