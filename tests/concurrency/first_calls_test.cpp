// First calls from many threads at once, each in a fresh child process so
// that nothing is bound or read yet: the dispatch stubs of every kind
// (descriptor creation, commit, the compute drivers of every data kind, the
// version text, the verbose line, the matrix copy), and the service layer's
// once-only settings (processor type, reproducibility branch, verbose mode,
// memory-manager settings, environment, machine queries). Every thread must
// see the same answers, and the answers must be those of the environment.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "service/machine.h"
#include "service/memory.h"
#include "service/service.h"
#include "team.h"
#include "trans/trans.h"
#include "transform_cases.h"

namespace nxr::test::concurrency {
namespace {

constexpr int members = 16;

// One thread's view: every answer it got, in a fixed order.
using Answers = std::vector<std::string>;

std::string bytes_text(const std::vector<unsigned char>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The matrix copy stubs: a 5x7 transpose through each element type's
// two-stride stub, answered as the bytes of B. Scaling by one is exact, so
// the expected B is the plain transpose.
template <class T>
std::string transpose_through(void (*stub)(char, char, uint64_t, uint64_t, T, const T*, uint64_t,
                                           uint64_t, T*, uint64_t, uint64_t),
                              T one, T (*element)(int)) {
  constexpr int rows = 5, cols = 7;
  std::array<T, rows * cols> a, b{}, want;
  for (int i = 0; i < rows * cols; ++i) a[i] = element(i);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) want[c * rows + r] = a[r * cols + c];
  stub('R', 'T', rows, cols, one, a.data(), cols, 1, b.data(), rows, 1);
  if (std::memcmp(b.data(), want.data(), sizeof b) != 0) return "wrong transpose";
  return std::string(reinterpret_cast<const char*>(b.data()), sizeof b);
}

float float_element(int i) { return float(i) + 0.25f; }
double double_element(int i) { return double(i) - 0.5; }
nxr_complex_float complex_float_element(int i) { return {float(i), -float(i)}; }
nxr_complex_double complex_double_element(int i) { return {double(i) / 4, double(i) * 3}; }

std::string version_through_descriptor_interface() {
  char text[256] = {};
  const long status = DftiGetValue(nullptr, DFTI_CFG_VERSION, text);
  return std::to_string(status) + ":" + text;
}

// Everything one thread calls first, in an order that depends on the
// member, so that different stubs bind at the same moment.
Answers first_calls_of(int member, const std::vector<std::vector<unsigned char>>& inputs) {
  const auto& cases = transform_cases();
  const std::size_t items = cases.size() + 5;
  Answers answers(items);
  for (std::size_t k = 0; k < items; ++k) {
    const std::size_t item = (k + std::size_t(member) * 3) % items;
    std::string& answer = answers[item];
    switch (item) {
      case 0:
        answer = version_through_descriptor_interface();
        break;
      case 1:
        answer = transpose_through<float>(nxr_trans_nxr_somatcopy2_seq, 1.0f, float_element);
        break;
      case 2:
        answer = transpose_through<double>(nxr_trans_nxr_domatcopy2_seq, 1.0, double_element);
        break;
      case 3:
        answer = transpose_through<nxr_complex_float>(nxr_trans_nxr_comatcopy2_seq, {1.0f, 0.0f},
                                                      complex_float_element);
        break;
      case 4:
        answer = transpose_through<nxr_complex_double>(nxr_trans_nxr_zomatcopy2_seq, {1.0, 0.0},
                                                       complex_double_element);
        break;
      default: {
        const std::size_t i = item - 5;
        const CaseResult result = run_case(cases[i], inputs[i]);
        answer = result.failure + bytes_text(result.forward) + bytes_text(result.backward);
      }
    }
  }
  return answers;
}

TEST(FirstCalls, ChildEveryKindOfStubAtOnce) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  const auto& cases = transform_cases();
  std::vector<std::vector<unsigned char>> inputs;
  for (std::size_t i = 0; i < cases.size(); ++i) inputs.push_back(make_input(cases[i], i));
  std::vector<Answers> answers(members);
  run_team(members, [&](int member) { answers[member] = first_calls_of(member, inputs); });

  for (std::size_t item = 0; item < answers[0].size(); ++item) {
    for (int member = 1; member < members; ++member)
      EXPECT_TRUE(answers[member][item] == answers[0][item])
          << "item " << item << ": thread " << member << " differs from thread 0";
  }
  EXPECT_EQ(answers[0][0].substr(0, 2), "0:");
  for (std::size_t item = 1; item <= 4; ++item) EXPECT_NE(answers[0][item], "wrong transpose");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CaseResult reference = run_case(cases[i], inputs[i]);
    EXPECT_TRUE(matches_oracle(cases[i], inputs[i], reference));
    EXPECT_TRUE(answers[0][i + 5] == reference.failure + bytes_text(reference.forward) +
                                         bytes_text(reference.backward))
        << cases[i].name << ": the racing threads' result differs from a later call's";
  }
}

void expect_stubs_child(const EnvironmentChanges& changes) {
  const auto run = run_child_test("FirstCalls.ChildEveryKindOfStubAtOnce", changes, 300);
  EXPECT_TRUE(child_passed(run, "FirstCalls.ChildEveryKindOfStubAtOnce"));
}

TEST(FirstCalls, StubsBindOnceUnderRacingThreads) {
  expect_stubs_child({.unset = {"NXR_DEBUG_CPU_TYPE"}});
}

// Forced builds, and verbose mode, so that the verbose stub is bound by the
// commits; the lines go to the child's standard output.
TEST(FirstCalls, StubsBindOnceUnderRacingThreadsInForcedBuilds) {
  for (const char* tag : {"def", "sv3", "avx2"}) {
    const auto build = find_build(tag);
    if (!can_run(*build)) continue;
    SCOPED_TRACE(tag);
    expect_stubs_child({.set = {{"NXR_DEBUG_CPU_TYPE", std::to_string(build->code)},
                                {"NXR_VERBOSE", "1"}}});
  }
}

// Every once-only answer of the service layer, asked for the first time.
Answers settings_seen() {
  Answers answers;
  auto add = [&answers](auto value) { answers.push_back(std::to_string(value)); };
  add(nxr_serv_cpu_detect());
  add(nxr_serv_get_cpu_type(0));
  add(nxr_serv_cbwr_get(1));
  add(__atomic_load_n(nxr_serv_verbose_mode(), __ATOMIC_ACQUIRE));
  add(nxr_serv_get_fast_mm_status());
  add(nxr_serv_check_fast_memory_size());
  add(nxr_serv_get_max_threads());
  add(nxr_serv_get_dynamic());
  add(nxr_serv_get_nlogicalcores());
  add(nxr_serv_get_ht());
  int64_t caches[5] = {};
  nxr_serv_cache_info(caches);
  for (int64_t size : caches) add(size);
  add(nxr_serv_get_cache_size(0));
  char text[256] = {};
  add(nxr_serv_getenv("NXR_CONCURRENCY_PROBE", text, sizeof text));
  answers.push_back(text);
  // A fixed-length field, blank-padded and never terminated: its bytes are
  // the answer, not a C string.
  nxr_serv_get_version_string(text, sizeof text);
  answers.emplace_back(text, sizeof text);
  // The pools read the settings too: a buffer must be usable either way.
  void* buffer = nxr_serv_allocate(1000, 64);
  add(buffer != nullptr);
  nxr_serv_deallocate(buffer);
  return answers;
}

int environment_number(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value ? std::atoi(value) : otherwise;
}

TEST(OnceOnlySettings, ChildManyThreadsAskAtOnce) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  std::vector<Answers> answers(members);
  run_team(members, [&answers](int member) { answers[member] = settings_seen(); });
  const Answers names = {"cpu type", "cpu type (cached)", "reproducibility branch",
                         "verbose mode", "fast memory status", "fast memory limit",
                         "max threads", "dynamic", "logical cores", "hyper-threading",
                         "cache 0", "cache 1", "cache 2", "cache 3", "cache 4", "cache size",
                         "getenv length", "getenv text", "version", "pooled buffer"};
  ASSERT_EQ(answers[0].size(), names.size());
  for (int member = 1; member < members; ++member)
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_EQ(answers[member][i], answers[0][i]) << names[i] << ", thread " << member;
  const Answers& seen = answers[0];
  if (const char* forced = std::getenv("NXR_DEBUG_CPU_TYPE")) {
    EXPECT_EQ(seen[0], forced);
  }
  const char* branch = std::getenv("NXR_CBWR");
  if (branch && std::strcmp(branch, "COMPATIBLE") == 0) {
    EXPECT_EQ(seen[2], "3");
  }
  EXPECT_EQ(seen[3], std::to_string(environment_number("NXR_VERBOSE", 0)));
  EXPECT_EQ(seen[4], std::getenv("NXR_DISABLE_FAST_MM") ? "1" : "0");
  EXPECT_EQ(seen[17], "concurrency probe value");
  EXPECT_EQ(seen[19], "1");
}

TEST(OnceOnlySettings, EveryThreadSeesTheEnvironmentsAnswer) {
  const std::vector<EnvironmentChanges> environments = {
      {.set = {{"NXR_DEBUG_CPU_TYPE", "3"},
               {"NXR_VERBOSE", "1"},
               {"NXR_DISABLE_FAST_MM", "1"},
               {"NXR_FAST_MEMORY_LIMIT", "64"},
               {"NXR_CONCURRENCY_PROBE", "concurrency probe value"}}},
      {.set = {{"NXR_CBWR", "COMPATIBLE"}, {"NXR_CONCURRENCY_PROBE", "concurrency probe value"}},
       .unset = {"NXR_DEBUG_CPU_TYPE", "NXR_VERBOSE", "NXR_DISABLE_FAST_MM"}},
  };
  for (const auto& changes : environments) {
    const auto run = run_child_test("OnceOnlySettings.ChildManyThreadsAskAtOnce", changes);
    EXPECT_TRUE(child_passed(run, "OnceOnlySettings.ChildManyThreadsAskAtOnce"));
  }
}

}  // namespace
}  // namespace nxr::test::concurrency
