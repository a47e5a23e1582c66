// Executable mappings, and the binding of high-bandwidth memory: against the
// real memkind of the machine and against a stand-in whose allocations
// always succeed, with the processor-feature word supplied through the
// library's seam (our processors lack the coprocessor AVX-512 features).
#include <cpuid.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kit/subprocess.h"
#include "service/memory.h"

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

// The children that should bind memkind store this word in nxr_serv_hbw_feature_word_seam before
// their first allocation. ChildWithoutCoprocessorFeatures leaves the seam alone to test the
// opposite outcome.
constexpr uint64_t coprocessor_features = 0x708000001ULL;

// Searches this process's own mappings for the library's file name, so it notices a library opened
// at run time without loading one itself. The match is on a substring, so any version suffix on
// the name is accepted.
bool memkind_mapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libmemkind") != std::string::npos) return true;
  }
  return false;
}

int fake_counter(const char* name) {
  auto* counter = static_cast<int*>(dlsym(RTLD_DEFAULT, name));
  return counter ? *counter : -1;
}

nxr::test::ProcessResult run_with_fake(const char* name,
                                       std::vector<std::pair<std::string, std::string>> set = {}) {
  set.emplace_back("LD_LIBRARY_PATH", NXR_FAKE_MEMKIND_DIR);
  auto run = run_child_test(name, {.set = set});
  EXPECT_TRUE(child_passed(run, name)) << run.out << run.err;
  return run;
}

// ---- Executable memory ------------------------------------------------------

TEST(ExecutableMemory, MappingsAndStatistics) {
  EXPECT_EQ(nxr_serv_jit_alloc(0), nullptr);
  nxr_serv_jit_free(nullptr, 100);
  // The exact growth checked below needs a baseline where the peak equals the bytes currently
  // held, so these calls must come before the mode 2 reading. Mode 0 ends the sequence.
  nxr_serv_peak_mem_usage(1);
  nxr_serv_peak_mem_usage(-1);
  int64_t peak_before = nxr_serv_peak_mem_usage(2);
  int32_t blocks_before = 0, blocks = 0;
  int64_t bytes_before = nxr_serv_mem_stat(&blocks_before);
  void* code = nxr_serv_jit_alloc(1);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(code) % 4096, 0u);
  // One requested byte is accounted as a whole 4096-byte page. The release below passes the
  // requested size 1, not 4096, and must still take the full page off the statistics.
  EXPECT_EQ(nxr_serv_peak_mem_usage(2), peak_before + 4096);
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before + 4096);
  EXPECT_EQ(blocks, blocks_before + 1);
  nxr_serv_jit_free(code, 1);
  EXPECT_EQ(nxr_serv_mem_stat(&blocks), bytes_before);
  EXPECT_EQ(blocks, blocks_before);
  nxr_serv_peak_mem_usage(0);

  // 4097 bytes are one page and one byte, which rounds up to 2 * 4096 = 8192. If the second page
  // were absent, the memset would fault.
  void* pages = nxr_serv_jit_alloc(4097);
  std::memset(pages, 0, 8192) ;  // two whole pages are there
  nxr_serv_jit_free(pages, 4097);
}

TEST(ExecutableMemory, WritableOrExecutable) {
  auto* code = static_cast<unsigned char*>(nxr_serv_jit_alloc(64));
  ASSERT_NE(code, nullptr);
  const unsigned char return_42[] = {0xb8, 0x2a, 0x00, 0x00, 0x00, 0xc3};  // mov eax, 42; ret
  std::memcpy(code, return_42, sizeof return_42);
  ASSERT_EQ(nxr_serv_jit_set_exec(code, 64, 1), 1);
  EXPECT_EQ(reinterpret_cast<int (*)()>(code)(), 42);
  // The death test runs the store in a separate process, so the fault neither ends this test nor
  // changes the code bytes.
  EXPECT_DEATH(code[0] = 0x90, "") << "no longer writable";
  EXPECT_EQ(nxr_serv_jit_set_exec(code, 64, 0), 1);
  // This store is itself the check that write access is back: on a page still read-only it would
  // crash the test.
  code[1] = 0x07;
  EXPECT_EQ(nxr_serv_jit_set_exec(code + 1, 64, 1), 0) << "not page aligned";
  nxr_serv_jit_free(code, 64);
}

// ---- High-bandwidth memory ------------------------------------------------

TEST(HighBandwidthMemory, ChildRealMemkind) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_hbw_feature_word_seam = coprocessor_features;
  void* p = nxr_serv_malloc(100, 64);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(memkind_mapped());
  // -1 stands for no limit, as opposed to 0, which is an exhausted or zero budget.
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), -1);
  // The limit is given in MiB: 256 * 1048576 = 268435456 bytes. A later call also returns 1
  // although it changes nothing, so the return value doesn't tell whether the new limit took
  // effect.
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 256), 1);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), 268435456);
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 512), 1);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), 268435456) << "the first setting wins";
  EXPECT_EQ(nxr_serv_set_memory_limit(2, 512), 0);
  // Where the machine has no high-bandwidth nodes memkind refuses and the C
  // library serves; where it has them the budget pays for the block.
  const uint64_t size = 1 << 20;
  auto* block = static_cast<unsigned char*>(nxr_serv_malloc(size, 64));
  ASSERT_NE(block, nullptr);
  std::memset(block, 3, size);
  int64_t charged = 268435456 - nxr_serv_check_fast_memory_size();
  // A charged block costs more than its size: 64 for the alignment, 24 for the block header and 32
  // more, here 1048576 + 120 = 1048696 bytes.
  EXPECT_TRUE(charged == 0 || charged == static_cast<int64_t>(size + 64 + 24 + 32)) << charged;
  nxr_serv_free(block);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), 268435456);
  // Released only after the last budget check. This block was taken while there was no limit, and
  // if it came from high-bandwidth memory its release would lift the budget above 256 MiB.
  nxr_serv_free(p);
}

TEST(HighBandwidthMemory, RealMemkindBindsAndFallsBack) {
  auto run = run_child_test("HighBandwidthMemory.ChildRealMemkind");
  EXPECT_TRUE(child_passed(run, "HighBandwidthMemory.ChildRealMemkind")) << run.out << run.err;
}

// Runs with a budget of 1 MiB from the environment, so the base is at most 1048576 and less by
// whatever the thread book keeps.
TEST(HighBandwidthMemory, ChildBudget) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_hbw_feature_word_seam = coprocessor_features;
  // The first call also makes this thread's place in the thread book, from
  // the same memory; count from there.
  nxr_serv_free(nxr_serv_malloc(8, 64));
  const int64_t base = nxr_serv_check_fast_memory_size();
  const int made = fake_counter("fake_memkind_allocations");
  ASSERT_GT(base, 0);
  ASSERT_LE(base, 1 << 20);
  void* p = nxr_serv_malloc(1000, 64);
  ASSERT_NE(p, nullptr);
  const int64_t cost = 1000 + 64 + 24 + 32;
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), made + 1);
  EXPECT_EQ(fake_counter("fake_memkind_last_page_code"), 2);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base - cost);
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 256), 1);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base - cost) << "the variable's budget stays";
  // Beyond the remaining budget: the C library, and the budget unchanged.
  void* large = nxr_serv_malloc(1 << 20, 64);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), made + 1);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base - cost);
  // Pool buffers come from the same allocator.
  void* buffer = nxr_serv_allocate(2000, 64);
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), made + 2);
  // A pooled buffer carries no 24-byte block header, so it costs 2000 + 64 + 32 = 2096 bytes.
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base - cost - (2000 + 64 + 32));
  nxr_serv_deallocate(buffer);
  // Deallocating only puts the buffer back in the pool, where it stays charged; the pool has to be
  // emptied before the budget can return to the base.
  nxr_serv_thread_free_buffers();
  nxr_serv_free(p);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base) << "released blocks are credited";
  int releases = fake_counter("fake_memkind_releases");
  nxr_serv_free(large);
  EXPECT_EQ(fake_counter("fake_memkind_releases"), releases) << "the C library's block";
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), base);
}

TEST(HighBandwidthMemory, ChildUnlimitedThenSet) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_hbw_feature_word_seam = coprocessor_features;
  nxr_serv_free(nxr_serv_malloc(8, 64));
  const int made = fake_counter("fake_memkind_allocations");
  void* p = nxr_serv_malloc(1000, 64);
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), made + 1);
  EXPECT_EQ(fake_counter("fake_memkind_last_page_code"), 1) << "2 MiB pages refused, 4 KiB taken";
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), -1);
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 1), 1);
  nxr_serv_free(p);
  // The credit isn't capped at the limit: 1048576 + 1000 + 64 + 24 + 32 = 1049696 bytes.
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), (1 << 20) + 1120)
      << "a block taken while unlimited is credited once a budget exists";
}

TEST(HighBandwidthMemory, ChildZeroBudget) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_hbw_feature_word_seam = coprocessor_features;
  nxr_serv_free(nxr_serv_malloc(1000, 64));
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), 0);
  // The call reports success because memkind is bound, but the zero from the environment was there
  // first and stays in force.
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 100), 1);
  EXPECT_EQ(nxr_serv_check_fast_memory_size(), 0);
}

TEST(HighBandwidthMemory, BudgetWithStandIn) {
  run_with_fake("HighBandwidthMemory.ChildBudget", {{"NXR_FAST_MEMORY_LIMIT", "1"}});
  run_with_fake("HighBandwidthMemory.ChildUnlimitedThenSet", {{"FAKE_MEMKIND_NO_LARGE_PAGES", "1"}});
  run_with_fake("HighBandwidthMemory.ChildZeroBudget", {{"NXR_FAST_MEMORY_LIMIT", "0"}});
}

TEST(HighBandwidthMemory, ChildOldMemkind) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_hbw_feature_word_seam = coprocessor_features;
  nxr_serv_free(nxr_serv_malloc(1000, 64));
  // The second round gives a repeated version check the chance to print its message again; the
  // parent test looks for a second copy.
  nxr_serv_free(nxr_serv_malloc(1000, 64));
  EXPECT_EQ(fake_counter("fake_memkind_allocations"), 0);
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 100), 0) << "not bound";
}

TEST(HighBandwidthMemory, TooOldMemkindIsRefusedWithOneMessage) {
  const std::string message = "Minimal supported version of the memkind library is 1.1.0\n";
  // 1000999 is the number just below 1001000, which encodes 1.1.0, so this run and the last one in
  // this test sit on either side of the limit.
  auto verbose = run_with_fake("HighBandwidthMemory.ChildOldMemkind",
                               {{"FAKE_MEMKIND_VERSION", "1000999"}, {"NXR_VERBOSE", "1"}});
  size_t first = verbose.out.find(message);
  ASSERT_NE(first, std::string::npos) << verbose.out;
  EXPECT_EQ(verbose.out.find(message, first + 1), std::string::npos) << "printed once";
  auto quiet = run_with_fake("HighBandwidthMemory.ChildOldMemkind",
                             {{"FAKE_MEMKIND_VERSION", "1000999"}, {"NXR_VERBOSE", "0"}});
  EXPECT_EQ(quiet.out.find(message), std::string::npos);
  // The oldest accepted version binds.
  run_with_fake("HighBandwidthMemory.ChildBudget",
                {{"FAKE_MEMKIND_VERSION", "1001000"}, {"NXR_FAST_MEMORY_LIMIT", "1"}});
}

TEST(HighBandwidthMemory, ChildWithoutCoprocessorFeatures) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  nxr_serv_free(nxr_serv_malloc(1000, 64));
  EXPECT_FALSE(memkind_mapped()) << "never opened on this processor";
  EXPECT_EQ(nxr_serv_set_memory_limit(1, 100), 0);
}

TEST(HighBandwidthMemory, NotBoundOnOrdinaryProcessors) {
  unsigned a, b, c, d;
  __cpuid_count(7, 0, a, b, c, d);
  // The test gives way only when both feature bits are set; with just one of them the library must
  // still refuse to bind.
  if ((b & (1u << 26)) && (b & (1u << 27))) GTEST_SKIP() << "this processor has the features";
  run_with_fake("HighBandwidthMemory.ChildWithoutCoprocessorFeatures");
}

}  // namespace
