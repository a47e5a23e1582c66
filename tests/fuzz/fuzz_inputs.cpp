/*
 * Supplies the byte strings the fuzzer runs and moves them between memory and disk. Generated
 * inputs depend only on a seed and the entries passed in, so the same seed over the same corpus
 * gives the same bytes again. Callers pick entries by index, hand them to the mutator and name the
 * files they write by a hash of the content.
 */
#include "fuzz/fuzz_inputs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace nxr::fuzz {

Bytes read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<CorpusEntry> load_corpus(const std::string& folder) {
  std::vector<CorpusEntry> entries;
  std::error_code error;
  // With an error code passed, a missing folder gives an empty list here instead of an exception.
  for (const auto& item : std::filesystem::directory_iterator(folder, error))
    if (item.is_regular_file()) entries.push_back({item.path().filename().string(), read_file(item.path().string())});
  // Directory order is unspecified and callers choose entries by seed modulo corpus size, so a
  // replay depends on this sort.
  std::sort(entries.begin(), entries.end(), [](const CorpusEntry& a, const CorpusEntry& b) { return a.name < b.name; });
  return entries;
}

Bytes random_input(std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  // Raw engine draws with a modulus give the same numbers on every standard library, which the
  // standard distributions do not promise.
  Bytes bytes(16 + engine() % 385);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(engine());
  return bytes;
}

Bytes mutate(const Bytes& base, const Bytes& other, std::uint64_t seed) {
  std::mt19937_64 engine(seed);
  Bytes bytes = base;
  const int edits = 1 + static_cast<int>(engine() % 4);
  for (int edit = 0; edit < edits; ++edit) {
    const std::size_t size = bytes.size();
    // Taken anew for each edit, since the previous one may have changed the length. An empty
    // string gives 0, where insertion still works.
    const std::size_t at = size ? engine() % size : 0;
    switch (engine() % 6) {
      case 0: if (size) bytes[at] = static_cast<std::uint8_t>(engine()); break;
      case 1: if (size) bytes[at] ^= static_cast<std::uint8_t>(1u << (engine() % 8)); break;
      case 2: {
        const std::size_t count = 1 + engine() % 8;
        for (std::size_t i = 0; i < count; ++i)
          bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(engine()));
        break;
      }
      case 3: {
        // Clipped at the end of the string: with 20 bytes, position 15 and a draw of 10, five
        // bytes go.
        const std::size_t count = std::min<std::size_t>(size - at, 1 + engine() % 16);
        bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        break;
      }
      case 4: {
        // Repeat a run: the same call sequence again on the changed state.
        const std::size_t count = std::min<std::size_t>(size - at, 1 + engine() % 32);
        // The copy is required: a vector may not insert a range of its own elements into itself.
        const Bytes run(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + count));
        bytes.insert(bytes.end(), run.begin(), run.end());
        break;
      }
      default: {
        // An empty string would make the modulus below divide by zero.
        if (other.empty()) break;
        const std::size_t from = engine() % other.size();
        const std::size_t count = std::min<std::size_t>(other.size() - from, 1 + engine() % 64);
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + count));
        break;
      }
    }
  }
  // Mutants can join the corpus and be mutated again, so without a cap they could keep growing.
  if (bytes.size() > 2048) bytes.resize(2048);
  return bytes;
}

std::string to_hex(const Bytes& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

std::string input_name(const Bytes& bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
  // Sixteen hex digits and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace nxr::fuzz
