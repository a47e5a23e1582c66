// Registration of blocks with offload devices. This program defines the
// offload framework's entry points itself; they take the place of the
// library's own (symbol interposition), pretending two offload cards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "kit/subprocess.h"
#include "offload/offload.h"
#include "service/memory.h"

namespace {

// Guards only the registration table inside the fake entry points. The tests read the table
// without it, which works because they allocate from a single thread.
std::mutex table_lock;
std::map<std::pair<void*, int>, uint64_t> registered;  // (start, device) -> size
// Only successful entries are counted, but every leave is. Equal counts therefore mean that each
// entered section was left and that a failed entry was not followed by a leave.
int sections_entered = 0;
int sections_left = 0;
bool devices_available = true;

}  // namespace

extern "C" {

// Name and signature must match the real entry point, or the library would not bind to this
// definition.
int nxr_aa_fw_enter(aa_fw_context*, const char* function, int blocking) {
  EXPECT_EQ(blocking, 1);
  EXPECT_TRUE(std::strcmp(function, "nxr_malloc") == 0 || std::strcmp(function, "nxr_free") == 0);
  if (!devices_available) return -1;
  ++sections_entered;
  return 0;
}

int nxr_aa_fw_leave(aa_fw_context*) {
  ++sections_left;
  return 0;
}

// Three devices including the host as number 0, which leaves cards 1 and 2 to register with.
int nxr_ueaa_get_device_count(void) { return 3; }

int nxr_ueaa_register(void* start, uint64_t size, int device) {
  std::lock_guard<std::mutex> hold(table_lock);
  registered[{start, device}] = size;
  return 0;
}

// Removing an unknown entry also succeeds, so a wrong address or device shows up only when a test
// inspects the table.
int nxr_ueaa_unregister(void* start, int device) {
  std::lock_guard<std::mutex> hold(table_lock);
  registered.erase({start, device});
  return 0;
}

}  // extern "C"

namespace {

using nxr::test::child_passed;
using nxr::test::is_child;
using nxr::test::run_child_test;

const serv_block_header& header_of(void* pointer) {
  return *reinterpret_cast<serv_block_header*>(static_cast<char*>(pointer) - 24);
}

bool fail_reallocation = false;
// The flag is consulted on each call, so a test can make resizing fail after the hook itself has
// been installed.
void* failing_realloc(void* p, size_t size) { return fail_reallocation ? nullptr : std::realloc(p, size); }

TEST(OffloadRegistration, ChildRegistered) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  i_realloc = failing_realloc;
  void* p = nxr_serv_malloc(1000, 64);
  EXPECT_EQ(header_of(p).registered, 1);
  EXPECT_EQ(registered.size(), 2u) << "cards 1 and 2, not the host";
  // The payload pointer and the requested 1000 bytes are registered, not the whole block of 1088.
  EXPECT_EQ((registered[{p, 1}]), 1000u);
  EXPECT_EQ((registered[{p, 2}]), 1000u);
  // Absence is tested with count because indexing the map would insert an empty entry and spoil
  // later size checks.
  EXPECT_EQ(registered.count({p, 0}), 0u);
  EXPECT_EQ(sections_entered, sections_left);

  // A failed reallocation leaves the block registered as it was.
  fail_reallocation = true;
  EXPECT_EQ(nxr_serv_realloc(p, 1 << 20), nullptr);
  EXPECT_EQ(header_of(p).registered, 1);
  EXPECT_EQ(registered.count({p, 1}), 1u);
  EXPECT_EQ(registered.count({p, 2}), 1u);
  fail_reallocation = false;
  void* q = nxr_serv_realloc(p, 1 << 20);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(header_of(q).registered, 1);
  EXPECT_EQ((registered[{q, 1}]), 1u << 20);
  // The block may have grown in place. Then p and q are the same key and its entry is the current
  // one, so the old entry has to be gone only after a move.
  if (q != p) {
    EXPECT_EQ(registered.count({p, 1}), 0u);
  }
  nxr_serv_free(q);
  EXPECT_TRUE(registered.empty());

  // Switched off by call: later blocks are not registered.
  EXPECT_EQ(nxr_serv_vor_register_memory(0), 0);
  void* plain = nxr_serv_malloc(100, 64);
  EXPECT_EQ(header_of(plain).registered, 0);
  EXPECT_TRUE(registered.empty());
  nxr_serv_free(plain);
  // No device reachable: the block counts as not registered.
  EXPECT_EQ(nxr_serv_vor_register_memory(5), 1);
  devices_available = false;
  void* unreachable = nxr_serv_malloc(100, 64);
  // The failed entry moved neither counter, so the balance below also shows that no leave was
  // issued for it.
  EXPECT_EQ(header_of(unreachable).registered, 0);
  nxr_serv_free(unreachable);
  EXPECT_EQ(sections_entered, sections_left);
}

TEST(OffloadRegistration, ChildNotRegistered) {
  if (!is_child()) GTEST_SKIP() << nxr::test::child_skip_reason;
  void* p = nxr_serv_malloc(1000, 64);
  EXPECT_EQ(header_of(p).registered, 0);
  EXPECT_TRUE(registered.empty());
  EXPECT_EQ(sections_entered, 0);
  nxr_serv_free(p);
  // The call overrides what the environment decided, and it applies from the next block on. It
  // returns the new state as 0 or 1, so 5 in the test above also yields 1.
  EXPECT_EQ(nxr_serv_vor_register_memory(1), 1);
  void* q = nxr_serv_malloc(10, 64);
  EXPECT_EQ(header_of(q).registered, 1);
  EXPECT_EQ(registered.size(), 2u);
  nxr_serv_free(q);
  EXPECT_TRUE(registered.empty());
}

TEST(OffloadRegistration, FromEnvironmentAndByCall) {
  auto on = run_child_test("OffloadRegistration.ChildRegistered",
                           {.set = {{"NXR_VOR_REGISTER_MEMORY", "1"}}});
  EXPECT_TRUE(child_passed(on, "OffloadRegistration.ChildRegistered")) << on.out << on.err;
  // Apart from the oversized value, these fail to enable registration because they are zero or not
  // a number.
  for (const char* off : {"0", "abc", "1234567"}) {  // the last one does not fit
    auto run = run_child_test("OffloadRegistration.ChildNotRegistered",
                              {.set = {{"NXR_VOR_REGISTER_MEMORY", off}}});
    EXPECT_TRUE(child_passed(run, "OffloadRegistration.ChildNotRegistered")) << off << run.out;
  }
  auto unset = run_child_test("OffloadRegistration.ChildNotRegistered",
                              {.unset = {"NXR_VOR_REGISTER_MEMORY"}});
  EXPECT_TRUE(child_passed(unset, "OffloadRegistration.ChildNotRegistered")) << unset.out;
}

}  // namespace
