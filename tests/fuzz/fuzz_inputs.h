// Inputs for the descriptor-interface fuzzer: the stored corpus, random
// byte strings and mutations of corpus entries, all drawn from explicit
// seeds so that every run can be replayed, and hex text for reports.
#ifndef NXR_TESTS_FUZZ_FUZZ_INPUTS_H
#define NXR_TESTS_FUZZ_FUZZ_INPUTS_H

#include <cstdint>
#include <string>
#include <vector>

namespace nxr::fuzz {

using Bytes = std::vector<std::uint8_t>;

struct CorpusEntry {
  std::string name;
  Bytes bytes;
};

// Every regular file of a folder, in name order.
std::vector<CorpusEntry> load_corpus(const std::string& folder);
Bytes read_file(const std::string& path);
void write_file(const std::string& path, const Bytes& bytes);

// 16 to 400 random bytes.
Bytes random_input(std::uint64_t seed);
// A few random edits of `base` (byte changes, insertions, deletions,
// repeats of a run, a splice from `other`).
Bytes mutate(const Bytes& base, const Bytes& other, std::uint64_t seed);

std::string to_hex(const Bytes& bytes);
// A short stable name for an input (FNV-1a of its bytes).
std::string input_name(const Bytes& bytes);

}  // namespace nxr::fuzz

#endif
