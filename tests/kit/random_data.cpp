#include "kit/random_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>

namespace nxr::test {

namespace {

std::uint64_t mix(std::uint64_t value) {  // splitmix64 finaliser
  value += 0x9E3779B97F4A7C15ull;
  value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
  value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
  return value ^ (value >> 31);
}

std::uint64_t hash_text(std::string_view text) {  // FNV-1a
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001B3ull;
  return hash;
}

std::string current_test_name() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) return "";
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Tells, once per failing test, the seed that replays its random data.
class SeedReporter : public ::testing::EmptyTestEventListener {
 public:
  static SeedReporter& instance();
  void note_use() { used_in_test_ = true; }
  void OnTestStart(const ::testing::TestInfo&) override {
    used_in_test_ = false;
    reported_ = false;
  }
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || !used_in_test_ || reported_) return;
    reported_ = true;
    std::printf("[  SEED    ] this test drew random data; replay it with NXR_TEST_SEED=%llu\n",
                static_cast<unsigned long long>(base_seed()));
    std::fflush(stdout);
  }

 private:
  bool used_in_test_ = false;
  bool reported_ = false;
};

SeedReporter& SeedReporter::instance() {
  // Owned by GoogleTest's listener list once appended.
  static SeedReporter* reporter = [] {
    auto* made = new SeedReporter;
    ::testing::UnitTest::GetInstance()->listeners().Append(made);
    return made;
  }();
  return *reporter;
}

// Register at load time so that failures are reported even for a test whose
// first Random is made after its first failure.
const bool seed_reporter_registered = (SeedReporter::instance(), true);

}  // namespace

std::uint64_t base_seed() {
  static const std::uint64_t seed = [] {
    if (const char* text = std::getenv("NXR_TEST_SEED"); text && *text)
      return static_cast<std::uint64_t>(std::strtoull(text, nullptr, 0));
    std::random_device device;
    return (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }();
  return seed;
}

Random::Random(std::uint64_t stream)
    : stream_(stream), test_name_(current_test_name()) {
  (void)seed_reporter_registered;
  seed_ = mix(base_seed() ^ mix(hash_text(test_name_) ^ mix(stream)));
  // The state from a splitmix64 sequence, which is never all zero.
  std::uint64_t walk = seed_;
  for (std::uint64_t& word : state_) {
    walk += 0x9E3779B97F4A7C15ull;
    word = mix(walk);
  }
  SeedReporter::instance().note_use();
}

std::string Random::describe() const {
  return "random data: NXR_TEST_SEED=" + std::to_string(base_seed()) + " (stream " +
         std::to_string(stream_) + " of " + (test_name_.empty() ? "no test" : test_name_) + ")";
}

std::uint64_t Random::next() {
  const auto rotate = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
  const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
  const std::uint64_t shifted = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= shifted;
  state_[3] = rotate(state_[3], 45);
  return result;
}

double Random::uniform() {
  // 52 random bits as the fraction of a double in [2, 4), less 3: one
  // subtraction (exact) and no integer conversion, which emulated
  // processors run in software.
  const std::uint64_t bits = 0x4000000000000000ull | (next() >> 12);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value - 3.0;
}

std::uint64_t Random::below(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Lemire's multiply-and-shift: the high word of draw * bound, with the
  // few low words below 2^64 mod bound rejected so that the draw stays
  // unbiased; the division is only taken in that rare case.
  unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
  if (static_cast<std::uint64_t>(product) < bound) {
    const std::uint64_t threshold = (0 - bound) % bound;
    while (static_cast<std::uint64_t>(product) < threshold)
      product = static_cast<unsigned __int128>(next()) * bound;
  }
  return static_cast<std::uint64_t>(product >> 64);
}

}  // namespace nxr::test
