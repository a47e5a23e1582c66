// nxr_fuzz: the descriptor-interface fuzzer for long runs (tools/run-fuzzer).
//   nxr_fuzz [--seconds N] [--seed S] [--corpus DIR] [--grow DIR] [--faults DIR] [FILE...]
//   nxr_fuzz --corpus DIR --select OUT [--limit N]
// With files it replays them and stops. With --select it copies to OUT at
// most N inputs of the corpus that together reach the most call signatures,
// preferring inputs whose computes succeed (a small seed corpus). Otherwise it runs random inputs and
// mutations of the corpus until the time is up; an input that reaches a
// call signature not seen before joins the in-memory corpus (and is written
// to the --grow folder), an input that finds a fault is written to the
// --faults folder. The input being run is always in <faults>/current.bin, so
// that a crash leaves it behind. Exit status 1 when any fault was found.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fuzz/call_driver.h"
#include "fuzz/fuzz_inputs.h"

using namespace nxr::fuzz;

namespace {

void print_faults(const std::string& what, const Outcome& outcome) {
  std::printf("FAULT %s\n", what.c_str());
  for (std::size_t i = 0; i < outcome.faults.size() && i < 8; ++i) std::printf("  %s\n", outcome.faults[i].c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 60;
  std::uint64_t seed = 1;
  std::string corpus_folder = NXR_FUZZ_CORPUS;
  std::string grow_folder;
  std::string fault_folder = ".";
  std::vector<std::string> replay;
  std::string select_folder;
  std::size_t limit = 100;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (argument == "--seconds") seconds = std::atof(value().c_str());
    else if (argument == "--seed") seed = std::strtoull(value().c_str(), nullptr, 0);
    else if (argument == "--corpus") corpus_folder = value();
    else if (argument == "--grow") grow_folder = value();
    else if (argument == "--faults") fault_folder = value();
    else if (argument == "--select") select_folder = value();
    else if (argument == "--limit") limit = std::strtoull(value().c_str(), nullptr, 0);
    else replay.push_back(argument);
  }

  if (!replay.empty()) {
    int faults = 0;
    for (const std::string& path : replay) {
      const Outcome outcome = run_calls(read_file(path));
      if (!outcome.faults.empty()) {
        ++faults;
        print_faults(path, outcome);
      }
      std::printf("%s: %d calls, %d commits, %d computes succeeded\n", path.c_str(), outcome.calls,
                  outcome.commits_succeeded, outcome.computes_succeeded);
    }
    return faults ? 1 : 0;
  }

  if (!select_folder.empty()) {
    std::filesystem::create_directories(select_folder);
    std::vector<CorpusEntry> entries = load_corpus(corpus_folder);
    std::vector<Outcome> outcomes;
    for (const CorpusEntry& entry : entries) outcomes.push_back(run_calls(entry.bytes));
    std::set<std::uint64_t> covered;
    std::vector<bool> taken(entries.size(), false);
    for (std::size_t round = 0; round < limit; ++round) {
      std::size_t best = entries.size();
      long best_score = 0;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (taken[i] || !outcomes[i].faults.empty()) continue;
        long score = 0;
        for (std::uint64_t feature : outcomes[i].features) score += covered.count(feature) ? 0 : 4;
        if (score == 0) continue;
        score += 3 * std::min(outcomes[i].computes_succeeded, 4) - static_cast<long>(entries[i].bytes.size() / 64);
        if (best == entries.size() || score > best_score) best = i, best_score = score;
      }
      if (best == entries.size()) break;
      taken[best] = true;
      covered.insert(outcomes[best].features.begin(), outcomes[best].features.end());
      write_file(select_folder + "/seed-" + input_name(entries[best].bytes), entries[best].bytes);
    }
    std::printf("selected inputs reach %zu features\n", covered.size());
    return 0;
  }

  std::filesystem::create_directories(fault_folder);
  if (!grow_folder.empty()) std::filesystem::create_directories(grow_folder);
  std::vector<Bytes> corpus;
  for (CorpusEntry& entry : load_corpus(corpus_folder)) corpus.push_back(std::move(entry.bytes));
  std::set<std::uint64_t> features;
  for (const Bytes& input : corpus) {
    const Outcome outcome = run_calls(input);
    features.insert(outcome.features.begin(), outcome.features.end());
  }
  std::printf("corpus: %zu inputs, %zu features; seed %llu, %.0f seconds\n", corpus.size(), features.size(),
              static_cast<unsigned long long>(seed), seconds);

  const auto start = std::chrono::steady_clock::now();
  const std::string current = fault_folder + "/current.bin";
  long runs = 0;
  long fault_count = 0;
  long commits = 0;
  long computes = 0;
  for (std::uint64_t i = 0;; ++i) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
    const std::uint64_t input_seed = seed + i;
    const Bytes input = corpus.empty() || i % 4 == 0
                            ? random_input(input_seed)
                            : mutate(corpus[input_seed % corpus.size()], corpus[(input_seed / 7) % corpus.size()],
                                     input_seed);
    write_file(current, input);
    const Outcome outcome = run_calls(input);
    ++runs;
    commits += outcome.commits_succeeded;
    computes += outcome.computes_succeeded;
    if (!outcome.faults.empty()) {
      ++fault_count;
      const std::string path = fault_folder + "/fault-" + input_name(input) + ".bin";
      write_file(path, input);
      print_faults(path, outcome);
    }
    bool fresh = false;
    for (std::uint64_t feature : outcome.features) fresh |= features.insert(feature).second;
    if (fresh && outcome.faults.empty()) {
      corpus.push_back(input);
      if (!grow_folder.empty()) write_file(grow_folder + "/" + input_name(input), input);
    }
  }
  std::filesystem::remove(current);
  std::printf("%ld inputs run (%ld commits and %ld computes succeeded), %zu features, corpus %zu, %ld faults\n",
              runs, commits, computes, features.size(), corpus.size(), fault_count);
  return fault_count ? 1 : 0;
}
