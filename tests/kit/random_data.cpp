#include "kit/random_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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
  engine_.seed(seed_);
  SeedReporter::instance().note_use();
}

std::string Random::describe() const {
  return "random data: NXR_TEST_SEED=" + std::to_string(base_seed()) + " (stream " +
         std::to_string(stream_) + " of " + (test_name_.empty() ? "no test" : test_name_) + ")";
}

double Random::uniform() {
  return static_cast<double>(engine_() >> 11) * 0x1.0p-52 - 1.0;
}

std::uint64_t Random::below(std::uint64_t bound) {
  if (bound == 0) return 0;
  // Rejection keeps the draw unbiased.
  const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  std::uint64_t value;
  do value = engine_(); while (value >= limit);
  return value % bound;
}

}  // namespace nxr::test
