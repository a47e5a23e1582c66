// The offload framework with simulated cards: the stand-in runtime found
// through LD_LIBRARY_PATH, its cards helper processes running the stand-in
// worker library. Every scenario runs in a child process (the framework's
// state is per process); the parent test chooses the runtime variant, the
// card count and the settings.
#include <gtest/gtest.h>

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <dlfcn.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "child_clock.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "offload/framework.h"

namespace nxr::test {
namespace {

const std::string wex_dir = NXR_WEX_DIR;

// Looks for the text in the lines of /proc/self/maps, so it tells whether a library is loaded at
// this moment; any mapping whose path contains the text counts.
bool mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// The settings of a run with `cards` simulated cards of the given variant.
EnvironmentChanges cards_env(int cards, const std::string& variant = "full",
                             std::vector<std::pair<std::string, std::string>> more = {}) {
  EnvironmentChanges changes;
  const char* old = std::getenv("LD_LIBRARY_PATH");
  changes.set = {{"NXR_VOR_ENABLE", "1"},
                 {"WEX_STANDIN_CARDS", std::to_string(cards)},
                 {"LD_LIBRARY_PATH", wex_dir + "/" + variant + ":" + wex_dir + "/yesk" +
                                         (old ? std::string(":") + old : "")},
                 {"VOR_LD_LIBRARY_PATH", wex_dir + "/card"}};
  for (auto& entry : more) changes.set.push_back(entry);
  // Keeps settings of the calling environment from changing the results. Settings, ReportLines and
  // others erase a name from this list when they set it themselves.
  changes.unset = {"VOR_OFFLOAD_DEVICES", "VOR_OFFLOAD_NODES", "NXR_VOR_WORKDIVISION",
                   "NXR_HOST_WORKDIVISION", "NXR_VOR_MAX_MEMORY", "VOR_OFFLOAD_REPORT",
                   "NXR_VOR_RESOURCE_LIMIT", "NXRROOT"};
  return changes;
}

// For children that should pass. Tests that look at the child's output or exit code call
// run_child_test themselves.
void expect_child(std::string_view name, const EnvironmentChanges& changes, double timeout = 300) {
  const ProcessResult run = run_child_test(name, changes, timeout);
  EXPECT_TRUE(child_passed(run, name));
}

long runtime_calls(const char* name) {
  using counter = long (*)(const char*);
  auto calls = reinterpret_cast<counter>(dlsym(RTLD_DEFAULT, "wex_standin_calls"));
  return calls ? calls(name) : -1;
}

// The variable must be set, since getenv's result goes to atoi as it is.
int env_number(const char* name) { return std::atoi(std::getenv(name)); }

// ---- Card selection, start, tasks, memory --------------------------------------------

TEST(Cards, ChildLayer) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  // Three cards give a count of 4: cards have slots 1 to 3, and slot 0 is not a card.
  EXPECT_EQ(nxr_ueaa_get_device_count(), 4);
  EXPECT_EQ(nxr_ueaa_get_phy_device_count(), 4);
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "layer", 0), 0);
  EXPECT_EQ(nxr_serv_vor_get_status(), 0);
  EXPECT_EQ(nxr_aa_fw_status, 2);
  EXPECT_EQ(nxr_ueaa_initialized, 1);
  // Entering the first section started one worker process for each of the three cards.
  EXPECT_EQ(runtime_calls("WEXProcessCreateFromFile"), 3);
  EXPECT_EQ(nxr_ueaa_init("libnxr_ao_worker.so"), 0);  // already: starts nothing
  EXPECT_EQ(runtime_calls("WEXProcessCreateFromFile"), 3);
  EXPECT_TRUE(mapped("libwex_host"));

  ueaa_device_info info = {};
  EXPECT_EQ(nxr_ueaa_get_device_info(&info, 1), 0);
  EXPECT_EQ(info.kind, 2);
  EXPECT_EQ(info.threads, 60u);
  EXPECT_EQ(info.cores, 15u);
  EXPECT_EQ(info.frequency, 1100e6);
  EXPECT_EQ(nxr_ueaa_get_device_info(&info, 4), -1);
  // Four fewer than the card's 60 threads, which is one core's worth. The sharing tests below
  // count with the same 56.
  EXPECT_EQ(nxr_aa_fw_get_device_num_threads(1), 56);

  // Task limits.
  const std::string name254(254, 'a'), name255(255, 'a');
  std::vector<char> payload(30000, 1);
  std::vector<uint64_t> addresses(127, 0);
  // Each of these calls breaks one limit: 255 characters of name, 30000 bytes of payload, a count
  // without addresses, 127 addresses, then slots 0 and 4. The call to slot 2 further down uses the
  // largest name and payload that pass, 254 and 29999.
  EXPECT_EQ(nxr_ueaa_invoke(name255.c_str(), nullptr, 0, nullptr, 0, 1), -1);
  EXPECT_EQ(nxr_ueaa_invoke("x", payload.data(), 30000, nullptr, 0, 1), -1);
  EXPECT_EQ(nxr_ueaa_invoke("x", nullptr, 0, nullptr, 1, 1), -1);
  EXPECT_EQ(nxr_ueaa_invoke("x", nullptr, 0, addresses.data(), 127, 1), -1);
  EXPECT_EQ(nxr_ueaa_invoke("x", nullptr, 0, nullptr, 0, 0), -1);
  EXPECT_EQ(nxr_ueaa_invoke("x", nullptr, 0, nullptr, 0, 4), -1);
  EXPECT_EQ(nxr_ueaa_sync(4), -1);
  EXPECT_EQ(nxr_ueaa_sync(2), 0);  // idle
  // An unknown card function: handed over, then the wait reports the failure.
  EXPECT_EQ(nxr_ueaa_invoke(name254.c_str(), payload.data(), 29999, nullptr, 0, 2), 0);
  EXPECT_EQ(nxr_ueaa_sync(2), -1);

  // Direct card memory: 2 MiB units from the start of the slot's range.
  uint64_t a = 0, b = 0, c = 7;
  // A single byte takes up a whole unit, so the next allocation starts 2097152 further on.
  EXPECT_EQ(nxr_ueaa_alloc(&a, 1, 1, 1), 0);
  EXPECT_EQ(a, uint64_t(1) << 40);
  EXPECT_EQ(nxr_ueaa_alloc(&b, 8, 100, 1), 0);
  EXPECT_EQ(b, a + 2097152);
  // A second argument of 3 is refused where 1 and 8 pass, and c, which held 7, comes back as 0.
  EXPECT_EQ(nxr_ueaa_alloc(&c, 3, 1, 1), -1);
  EXPECT_EQ(c, 0u);
  // An address that lies in no allocation.
  EXPECT_EQ(nxr_ueaa_invoke("dft_destroy_ao_worker", nullptr, 0, &c, 1, 1), -1);

  // Transfers: contiguous, two-dimensional, out of bounds, counters.
  nxr_ueaa_reset_device_data(1);
  std::vector<unsigned char> host(4096), back(4096);
  // Multiplying by 7 gives a pattern that repeats only after 256 bytes, so data from a wrong
  // offset is noticed.
  for (size_t k = 0; k < host.size(); ++k) host[k] = static_cast<unsigned char>(k * 7);
  EXPECT_EQ(nxr_ueaa_copy_h2d(host.data(), b, 800, 0, 1), 0);
  EXPECT_EQ(nxr_ueaa_copy_d2h(b, back.data(), 800, 0, 1), 0);
  EXPECT_TRUE(std::equal(host.begin(), host.begin() + 800, back.begin()));
  EXPECT_EQ(nxr_ueaa_get_device_data(1, 0), 800u);
  // b has one unit of 2097152 bytes, so 11 bytes starting 10 before its end go one too far. The
  // counter stays at 800: a refused copy is not counted.
  EXPECT_EQ(nxr_ueaa_copy_h2d(host.data(), b + 2097152 - 10, 11, 0, 1), -1);
  EXPECT_EQ(nxr_ueaa_get_device_data(1, 0), 800u);
  // 10 rows of 100 bytes, 300 apart on the host and 128 apart on the card. Only the row bytes
  // count, not the gaps: 800 + 1000 = 1800.
  EXPECT_EQ(nxr_ueaa_write(100, 10, host.data(), 300, b, 128, 1, 1), 0);
  EXPECT_EQ(nxr_ueaa_get_device_data(1, 0), 1800u);
  std::fill(back.begin(), back.end(), 0);
  EXPECT_EQ(nxr_ueaa_read(100, 10, b, 128, back.data(), 300, 1, 1), 0);
  for (int row = 0; row < 10; ++row)
    EXPECT_TRUE(std::equal(host.begin() + 300 * row, host.begin() + 300 * row + 100,
                           back.begin() + 300 * row));
  EXPECT_EQ(nxr_ueaa_get_device_data(1, 1), 1800u);
  // The last row would end past the allocation; pitches that overflow.
  EXPECT_EQ(nxr_ueaa_write(100, 2, host.data(), 100 + 1, b, 2097152 - 99, 1, 1), -1);
  // Three rows at a pitch of UINT64_MAX / 2 would wrap around 64 bits, and a wrapped end could
  // pass for one inside the allocation.
  EXPECT_EQ(nxr_ueaa_copy2d_h2d(host.data(), UINT64_MAX / 2, b, 200, 100, 3, 0, 1), -1);
  // Rows of width 0 leave nothing to move, and that counts as success.
  EXPECT_EQ(nxr_ueaa_write(0, 5, host.data(), 1, b, 1, 1, 1), 0);

  // Registrations.
  std::vector<char> block(1000);
  char* p = block.data() + 300;
  EXPECT_EQ(nxr_ueaa_register(p, 100, 1), 0);
  // p + 50 to p + 150 overlaps the first block only in part and is refused. The next one, p - 10
  // to p + 200, encloses it completely and is accepted.
  EXPECT_EQ(nxr_ueaa_register(p + 50, 100, 1), -1);
  EXPECT_EQ(nxr_ueaa_register(p - 10, 210, 1), 0);
  uint64_t handle = 0, size = 0, offset = 0;
  // p + 20 lies in both blocks. The answer is the inner one, size 100 and offset 20, and not the
  // outer one with 210 and 30.
  EXPECT_EQ(nxr_ueaa_reg_lookup(p + 20, 1, &handle, &size, &offset), 0);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(offset, 20u);
  // From a registered block the card-side copy serves.
  const long copies = runtime_calls("WEXBufferCopy");
  EXPECT_EQ(nxr_ueaa_copy_h2d(p, b, 100, 0, 1), 0);
  EXPECT_EQ(runtime_calls("WEXBufferCopy"), copies + 1);
  // Three calls for two registered blocks all answer 0, so a 0 does not prove that a block was
  // removed.
  EXPECT_EQ(nxr_ueaa_unregister(p + 1, 1), 0);
  EXPECT_EQ(nxr_ueaa_unregister(p, 1), 0);
  EXPECT_EQ(nxr_ueaa_unregister(p - 10, 1), 0);
  EXPECT_EQ(nxr_ueaa_register(p, 100, 4), -1);

  // An address inside the allocation is enough to free it: a + 5 gives back a, and the second free
  // of a fails.
  EXPECT_EQ(nxr_ueaa_free(a + 5, 1), 0);
  EXPECT_EQ(nxr_ueaa_free(a, 1), -1);
  EXPECT_EQ(nxr_ueaa_free(b, 1), 0);
  EXPECT_EQ(nxr_aa_fw_leave(&section), 0);
  // Outside a section the lock is free again.
  EXPECT_EQ(nxr_aa_fw_global_trylock(), 0);
  EXPECT_EQ(nxr_aa_fw_global_unlock(), 0);
  // Finalising stops every card.
  nxr_aa_fw_finalize();
  EXPECT_EQ(nxr_aa_fw_status, 1);
  EXPECT_EQ(runtime_calls("WEXProcessDestroy"), 3);
  EXPECT_EQ(nxr_ueaa_finalize(), -1);
}

TEST(Cards, Layer) { expect_child("Cards.ChildLayer", cards_env(3)); }

TEST(Cards, ChildSelection) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  EXPECT_EQ(nxr_ueaa_get_device_count(), env_number("EXPECT_SLOTS"));
  // The number of cards plus slot 0, but at most 33: 3 cards give 4, and 40 cards give 33 instead
  // of 41.
  EXPECT_EQ(nxr_ueaa_get_phy_device_count(), env_number("WEX_STANDIN_CARDS") + 1 > 33
                                                 ? 33
                                                 : env_number("WEX_STANDIN_CARDS") + 1);
  // The parent counts cards from 0 and the mask counts slots from 1; -1 would skip this check.
  const int first_card = env_number("EXPECT_FIRST_CARD");
  if (first_card >= 0) {
    int32_t used = 0;
    ASSERT_EQ(nxr_ueaa_get_phy_device_mask(first_card + 1, &used), 0);
    EXPECT_EQ(used, 1);
  }
}

TEST(Cards, Selection) {
  // The list names cards from 0. "1" leaves that card and slot 0, so 2 slots, and "1,1,7" comes to
  // the same: the repeated card and the one that does not exist add nothing. "0,x" gives all 4
  // slots, as with no list, and not the 2 that card 0 alone would give. Of 40 cards 32 are used,
  // the last being card 31.
  const struct {
    int cards;
    const char* list;
    int slots;
    int first_card;
  } cases[] = {{3, "", 4, 0},  {3, "1", 2, 1},    {3, "1,1,7", 2, 1},
               {3, "0,x", 4, 0}, {4, "2,0", 3, 2}, {40, "", 33, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("cards ") + std::to_string(c.cards) + " list '" + c.list + "'");
    EnvironmentChanges changes =
        cards_env(c.cards, "full",
                  {{"EXPECT_SLOTS", std::to_string(c.slots)},
                   {"EXPECT_FIRST_CARD", std::to_string(c.first_card)}});
    if (c.list[0] != '\0') changes.set.push_back({"VOR_OFFLOAD_DEVICES", c.list});
    std::erase(changes.unset, "VOR_OFFLOAD_DEVICES");
    expect_child("Cards.ChildSelection", changes);
  }
}

TEST(Cards, ChildNodes) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  // With nodes named the count is 0 and not 1, so even slot 0 is gone. The node list has been
  // passed on under its WEX_ name, next to an empty device list.
  EXPECT_EQ(nxr_ueaa_get_device_count(), 0);
  EXPECT_STREQ(std::getenv("WEX_OFFLOAD_NODES"), "n1");
  EXPECT_STREQ(std::getenv("WEX_OFFLOAD_DEVICES"), "");
}

TEST(Cards, NodesLeaveNoSlot) {
  expect_child("Cards.ChildNodes", cards_env(2, "full", {{"VOR_OFFLOAD_NODES", "n1"}}));
}

// ---- Settings with cards -------------------------------------------------------------

TEST(Cards, ChildSettings) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  nxr_aa_fw_process_env();
  const std::string expected = std::getenv("EXPECT_FACTORS");
  std::string got;
  // This count leaves out slot 0, unlike nxr_ueaa_get_device_count, so the loop needs <= to reach
  // the last card: 2 cards give three factors.
  for (int slot = 0; slot <= nxr_aa_fw_get_device_count(); ++slot) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.2f", slot ? " " : "", nxr_aa_fw_get_workdivision(slot));
    got += text;
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(nxr_aa_fw_get_max_memory(1), std::atoll(std::getenv("EXPECT_MEMORY")));
  // Slots left at -1 do not enter the sum: the factors -1.00 -1.00 0.30 add up to 0.3.
  EXPECT_NEAR(nxr_aa_offload_factors_sum, std::strtod(std::getenv("EXPECT_SUM"), nullptr), 1e-15);
}

TEST(Cards, Settings) {
  // A factor given for all cards is divided among them: 0.5 over 2 cards is 0.25 each, 0.9 over 3
  // is 0.30. A card whose own setting cannot be read stays at -1 and does not fall back to its
  // part of the common one, and a factor of 2 is cut to 1. Slot 0 stays at -1 even when a host
  // factor is set.
  const struct {
    int cards;
    std::vector<std::pair<std::string, std::string>> set;
    const char* factors;
    const char* sum;
    // Limits come back in KiB: "2G" is 2 * 1024 * 1024 = 2097152 and "1k" is 1. A number without a
    // unit counts as MiB, so "512" is 512 * 1024 = 524288. 0, or a unit without a number, gives
    // -1, the same as no setting.
    const char* memory;
  } cases[] = {
      {2, {}, "-1.00 -1.00 -1.00", "0", "-1"},
      {2, {{"NXR_HOST_WORKDIVISION", "0.2"}, {"NXR_VOR_WORKDIVISION", "0.5"}},
       "-1.00 0.25 0.25", "0.5", "-1"},
      {3, {{"NXR_HOST_WORKDIVISION", "0"}, {"NXR_VOR_WORKDIVISION", "0.9"}},
       "-1.00 0.30 0.30 0.30", "0.9", "-1"},
      {2, {{"NXR_VOR_0_WORKDIVISION", "word"}, {"NXR_VOR_WORKDIVISION", "0.6"}},
       "-1.00 -1.00 0.30", "0.3", "-1"},
      {1, {{"NXR_VOR_WORKDIVISION", "2"}}, "-1.00 1.00", "1", "-1"},
      {1, {{"NXR_VOR_MAX_MEMORY", "2G"}}, "-1.00 -1.00", "0", "2097152"},
      {1, {{"NXR_VOR_MAX_MEMORY", "512"}}, "-1.00 -1.00", "0", "524288"},
      {1, {{"NXR_VOR_MAX_MEMORY", "1k"}}, "-1.00 -1.00", "0", "1"},
      {1, {{"NXR_VOR_MAX_MEMORY", "2GB"}}, "-1.00 -1.00", "0", "2097152"},
      {1, {{"NXR_VOR_0_MAX_MEMORY", "4T"}}, "-1.00 -1.00", "0", "4294967296"},
      {1, {{"NXR_VOR_MAX_MEMORY", "0"}}, "-1.00 -1.00", "0", "-1"},
      {1, {{"NXR_VOR_MAX_MEMORY", "G"}}, "-1.00 -1.00", "0", "-1"},
  };
  for (const auto& c : cases) {
    std::string name = std::to_string(c.cards) + " cards";
    for (const auto& [key, value] : c.set) name += " " + key + "=" + value;
    SCOPED_TRACE(name);
    auto more = c.set;
    more.push_back({"EXPECT_FACTORS", c.factors});
    more.push_back({"EXPECT_SUM", c.sum});
    more.push_back({"EXPECT_MEMORY", c.memory});
    EnvironmentChanges changes = cards_env(c.cards, "full", more);
    for (const auto& [key, value] : c.set) std::erase(changes.unset, key);
    expect_child("Cards.ChildSettings", changes);
  }
}

TEST(Cards, ChildWorkdivisionStore) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  // Fixed factors that would pass 1.0 are cut.
  nxr_aa_fw_set_workdivision(0, 0.7);
  EXPECT_EQ(nxr_aa_fw_get_workdivision(0), 0.7);
  nxr_aa_fw_set_workdivision(1, 0.5);
  // Slot 0 already has 0.7, so of the 0.5 asked for only 0.3 still fits under 1.0.
  EXPECT_NEAR(nxr_aa_fw_get_workdivision(1), 0.3, 1e-15);
  EXPECT_NEAR(nxr_aa_offload_factors_sum, 1.0, 1e-15);
  // Two cards and slot 0 make three slots; two are fixed now, which leaves one automatic.
  EXPECT_EQ(nxr_aa_num_auto_devs, 1);
}

TEST(Cards, WorkdivisionStore) { expect_child("Cards.ChildWorkdivisionStore", cards_env(2)); }

// ---- Start failures -----------------------------------------------------------------

TEST(Cards, ChildThreadingRefused) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  EXPECT_EQ(nxr_aa_fw_enter(&section, "refused", 0), -1);
  EXPECT_EQ(nxr_aa_fw_status, 4);
  EXPECT_EQ(nxr_serv_vor_get_status(), 2);
  EXPECT_EQ(nxr_ueaa_finalize(), -1);  // shut down again
  // Only slot 2 refuses, but the start fails as a whole, and the helper of the other card is
  // destroyed as well.
  EXPECT_EQ(runtime_calls("WEXProcessDestroy"), 2);
}

TEST(Cards, ThreadingRefused) {
  expect_child("Cards.ChildThreadingRefused",
               cards_env(2, "full", {{"WEX_STANDIN_REFUSE_THREADING_SLOT", "2"}}));
}

TEST(Cards, ChildWorkerMissing) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  EXPECT_EQ(nxr_aa_fw_enter(&section, "missing", 1), -1);
  EXPECT_EQ(nxr_aa_fw_status, 4);
  // 0 and not -1: the runtime itself was loaded, but without a worker library no process was even
  // tried.
  EXPECT_EQ(runtime_calls("WEXProcessCreateFromFile"), 0);
}

TEST(Cards, WorkerMissing) {
  EnvironmentChanges changes = cards_env(1);
  // cards_env sets this path, so it has to come out of the set list; it is also unset, in case the
  // calling environment has one.
  std::erase_if(changes.set, [](const auto& entry) { return entry.first == "VOR_LD_LIBRARY_PATH"; });
  changes.unset.push_back("VOR_LD_LIBRARY_PATH");
  expect_child("Cards.ChildWorkerMissing", changes);
}

TEST(Cards, ChildNoCardFallbackOff) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  // Not expected to return: with no card and the host fallback switched off, the framework ends
  // the process from inside this call.
  nxr_aa_fw_enter(&section, "DftiComputeForward", 0);
  ADD_FAILURE() << "the process should have ended";
}

TEST(Cards, NoCardFallbackOff) {
  const ProcessResult run = run_child_test(
      "Cards.ChildNoCardFallbackOff", cards_env(0, "full", {{"NXR_VOR_DISABLE_HOST_FALLBACK", "1"}}));
  // A child whose test simply fails exits with 1 too, so it is the message below that proves the
  // intended exit.
  EXPECT_EQ(run.exit_code, 1) << run.status();
  EXPECT_NE(run.out.find("AO library failed to initialize!\n"), std::string::npos) << run.out;
}

TEST(Cards, ChildDefectiveRuntime) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  // Called twice, because the answer to a runtime that was turned down must not change on a second
  // try.
  EXPECT_EQ(nxr_be_init(), -1);
  EXPECT_EQ(nxr_be_init(), -1);
  EXPECT_EQ(nxr_ueaa_get_device_count(), 1);
  aa_fw_context section;
  EXPECT_EQ(nxr_aa_fw_enter(&section, "defective", 0), -1);
  // The library was turned down and must not stay loaded.
  EXPECT_FALSE(mapped("libwex_host"));
}

TEST(Cards, DefectiveRuntime) {
  // The first variant lacks one needed entry point; the second has them all, but under a version
  // the framework does not ask for.
  for (const char* variant : {"without_handle", "other_version"}) {
    SCOPED_TRACE(variant);
    expect_child("Cards.ChildDefectiveRuntime", cards_env(2, variant));
  }
}

// ---- Sections: report, nesting, busy ----------------------------------------------------

TEST(Sections, ChildReport) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "report_test", 0), 0);
  // Work on both cards, so that each reports a positive time.
  for (int slot = 1; slot <= 2; ++slot) {
    device_threading_params record = {};
    nxr_aa_fw_get_device_tp(&record, slot);
    ASSERT_EQ(nxr_ueaa_invoke("configure_device_threading_worker", &record, 1028, nullptr, 0, slot), 0);
    ASSERT_EQ(nxr_ueaa_sync(slot), 0);
  }
  // Card 2 receives 1000 bytes and sends back 24, while card 1 moves none; the level 2 report has
  // to keep the two apart.
  uint64_t address = 0;
  ASSERT_EQ(nxr_ueaa_alloc(&address, 1, 4096, 2), 0);
  std::vector<char> bytes(1000, 3);
  ASSERT_EQ(nxr_ueaa_copy_h2d(bytes.data(), address, 1000, 0, 2), 0);
  ASSERT_EQ(nxr_ueaa_copy_d2h(address, bytes.data(), 24, 0, 2), 0);
  nxr_ueaa_free(address, 2);
  EXPECT_EQ(nxr_aa_fw_leave(&section), 0);
  EXPECT_GT(section.elapsed_seconds, 0.0);
  // A section in which no card worked leaves no report.
  ASSERT_EQ(nxr_aa_fw_enter(&section, "idle_section", 0), 0);
  EXPECT_EQ(nxr_aa_fw_leave(&section), 0);
}

TEST(Sections, ReportLines) {
  // Level 1 reports only the times, level 2 adds the bytes moved in each direction.
  for (const char* level : {"1", "2"}) {
    SCOPED_TRACE(std::string("level ") + level);
    EnvironmentChanges changes = cards_env(2, "full", {{"VOR_OFFLOAD_REPORT", level}});
    std::erase(changes.unset, "VOR_OFFLOAD_REPORT");
    const ProcessResult run = run_child_test("Sections.ChildReport", changes);
    ASSERT_TRUE(child_passed(run, "Sections.ChildReport"));
    // Times differ from run to run, so only their form is fixed: digits, a point and six decimals.
    const std::string time = R"(\d+\.\d{6} seconds\n)";
    std::string pattern = R"(\[NXR\] \[VOR --\]   \[AO Function\] report_test\n)"
                          R"(\[NXR\] \[VOR --\]   \[AO report_test Workdivision\] -1\.00 -1\.00 -1\.00\n)";
    // The report numbers cards from 00, so slot 1 appears as 00 and slot 2, the one that moved
    // data, as 01.
    for (const char* card : {"00", "01"}) {
      pattern += std::string(R"(\[NXR\] \[VOR )") + card + R"(\] \[AO report_test CPU Time\] )" + time;
      pattern += std::string(R"(\[NXR\] \[VOR )") + card + R"(\] \[AO report_test VOR Time\] )" + time;
      if (level[0] == '2') {
        const std::string sent = card[1] == '0' ? "0" : "1000";
        const std::string back = card[1] == '0' ? "0" : "24";
        pattern += std::string(R"(\[NXR\] \[VOR )") + card +
                   R"(\] \[AO report_test CPU->VOR Data\] )" + sent + " bytes\n";
        pattern += std::string(R"(\[NXR\] \[VOR )") + card +
                   R"(\] \[AO report_test VOR->CPU Data\] )" + back + " bytes\n";
      }
    }
    std::smatch match;
    // Cut off before the test framework's own summary, so that only what came before it is
    // searched. If the mark is not found, the whole output is used.
    const std::string report = run.out.substr(0, run.out.find("[  PASSED"));
    const size_t start = report.find("[NXR]");
    ASSERT_NE(start, std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(report, match, std::regex(pattern))) << report;
    EXPECT_EQ(report.find("idle_section"), std::string::npos) << report;
  }
}

// A thread inside a section that allocates (the memory manager registers
// new blocks with the cards) must not wait for itself.
TEST(Sections, ChildAllocationInside) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "outer", 0), 0);
  // Registering the block with the cards would need the lock that this thread holds through its
  // section, so waiting for it here would never end.
  void* block = NXR_malloc(1 << 20, 64);
  ASSERT_NE(block, nullptr);
  NXR_free(block);
  EXPECT_EQ(nxr_aa_fw_leave(&section), 0);
  // Outside a section the block is registered with both cards.
  block = NXR_malloc(1 << 20, 64);
  uint64_t handle, size, offset;
  aa_fw_context check;
  ASSERT_EQ(nxr_aa_fw_enter(&check, "check", 1), 0);
  EXPECT_EQ(nxr_ueaa_reg_lookup(block, 1, &handle, &size, &offset), 0);
  EXPECT_EQ(nxr_ueaa_reg_lookup(block, 2, &handle, &size, &offset), 0);
  nxr_aa_fw_leave(&check);
  NXR_free(block);
}

TEST(Sections, AllocationInsideReturns) {
  // A limit of 60 and not the usual 300, because the failure this test looks for is a hang.
  expect_child("Sections.ChildAllocationInside",
               cards_env(2, "full", {{"NXR_VOR_REGISTER_MEMORY", "1"}}), 60);
}

TEST(Sections, ChildBusy) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "holder", 0), 0);
  int answer = 0;
  // Another thread has to try, since this one holds the section. It gets EBUSY at once and does
  // not wait; the join comes before answer is read, so a plain int is enough.
  std::thread([&] {
    aa_fw_context other;
    answer = nxr_aa_fw_enter(&other, "other", 0);
  }).join();
  EXPECT_EQ(answer, EBUSY);
  EXPECT_EQ(nxr_aa_fw_leave(&section), 0);
  // 127 characters are kept, 128 leave the name empty.
  const std::string name127(127, 'n'), name128(128, 'n');
  ASSERT_EQ(nxr_aa_fw_enter(&section, name127.c_str(), 0), 0);
  EXPECT_EQ(std::string(section.function_name), name127);
  nxr_aa_fw_leave(&section);
  ASSERT_EQ(nxr_aa_fw_enter(&section, name128.c_str(), 0), 0);
  EXPECT_EQ(section.function_name[0], '\0');
  nxr_aa_fw_leave(&section);
  // Every card without work: no section.
  nxr_aa_fw_set_workdivision(1, 0.0);
  nxr_aa_fw_set_workdivision(2, 0.0);
  // Cleared first, so that the status read below comes from the refused enter and not from an
  // earlier call.
  nxr_serv_vor_clear_status();
  EXPECT_EQ(nxr_aa_fw_enter(&section, "no work", 0), -1);
  EXPECT_EQ(nxr_serv_vor_get_status(), 2);
}

TEST(Sections, Busy) { expect_child("Sections.ChildBusy", cards_env(2)); }

// ---- Core sharing between processes ---------------------------------------------------

std::string key_file() {
  // Runs once, at the first call, so all tests of this process share one path, and the process id
  // keeps parallel runs apart. The file is really written because ftok needs one that exists.
  static const std::string path = [] {
    std::string name = testing::TempDir() + "nxr_sharing_key_" + std::to_string(getpid());
    std::ofstream(name) << "key\n";
    return name;
  }();
  return path;
}

// Removes the segment and the semaphore under the key made from the key file and the user id; the
// framework has to build the same key for this to find them. Without a create flag shmget and
// semget only look, so missing objects are skipped. System V objects outlive their processes, and
// without this a table left by one test would reach the next.
void remove_sharing_objects() {
  const key_t key = ftok(key_file().c_str(), int(getuid()));
  const int segment = shmget(key, 0, 0);
  if (segment != -1) shmctl(segment, IPC_RMID, nullptr);
  const int semaphore = semget(key, 1, 0);
  if (semaphore != -1) semctl(semaphore, 0, IPC_RMID);
}

// Holds a section until the file named by RELEASE_FILE exists, after
// writing its first reserved slot and count to READY_FILE.
TEST(Sharing, ChildHolder) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  // Has to come before the enter, which reserves the slots in the table found through this file.
  nxr_aa_fw_prv_set_sharing_key_path(std::getenv("KEY_FILE"));
  aa_fw_context section;
  const int entered = nxr_aa_fw_enter(&section, "holder", 0);
  affinity_params mine = {};
  nxr_ueaa_prv_get_phy_affinity_params(1, &mine);
  int first = -1;
  // Finds the lowest slot this process holds; first stays -1 when it holds none.
  for (int s = 0; s < 1024 && first < 0; ++s)
    if (mine.slot_mine[s]) first = s;
  {
    // Written under another name and then renamed, so the parent finds either no file or a
    // complete one, never the first half of a line.
    std::ofstream ready(std::string(std::getenv("READY_FILE")) + ".tmp");
    ready << entered << " " << first << " " << mine.mine_count << " " << mine.slot_count << "\n"
          << getpid() << "\n";
  }
  std::rename((std::string(std::getenv("READY_FILE")) + ".tmp").c_str(), std::getenv("READY_FILE"));
  // Only a holder that got its section waits for the release file; one that was refused ends by
  // itself.
  while (entered == 0 && access(std::getenv("RELEASE_FILE"), F_OK) != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (entered == 0) nxr_aa_fw_leave(&section);
}

// The runner thread writes result, so result may be read only after the join. A started holder
// must be joined before it goes out of scope, because destroying a std::thread that is still
// joinable ends the process.
struct holder {
  std::string ready, release;
  std::thread runner;
  ProcessResult result;
};

// Looks every 10 ms, 6000 times, so for about a minute, and returns the first line. The word
// "timeout" then makes the caller's comparison fail.
std::string wait_for(const std::string& file) {
  for (int k = 0; k < 6000; ++k) {
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line)) return line;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "timeout";
}

// The process id is on the second line, so the first is read and dropped. The file has to be there
// already: call this after wait_for.
pid_t holder_pid(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  return pid_t(std::stoi(line));
}

// Returns while the child is still starting; wait_for(h.ready) tells when it has its slots or was
// refused. The thread keeps a reference to h, so h must stay in place until the join. The index is
// part of the file names, so holders that are alive together need different ones.
void start_holder(holder& h, int index, const char* limit) {
  h.ready = testing::TempDir() + "nxr_holder_ready_" + std::to_string(getpid()) + "_" +
            std::to_string(index);
  h.release = h.ready + "_release";
  // A file left by an earlier run would be taken for this child's answer, or would release it at
  // once.
  std::remove(h.ready.c_str());
  std::remove(h.release.c_str());
  EnvironmentChanges changes = cards_env(1, "full",
                                         {{"WEX_STANDIN_THREADS", "60"},
                                          {"NXR_VOR_RESOURCE_LIMIT", limit},
                                          {"KEY_FILE", key_file()},
                                          {"READY_FILE", h.ready},
                                          {"RELEASE_FILE", h.release}});
  std::erase(changes.unset, "NXR_VOR_RESOURCE_LIMIT");
  h.runner = std::thread([&h, changes] { h.result = run_child_test("Sharing.ChildHolder", changes); });
}

// Writing the release file ends the child's wait. A child that was refused did not wait, but it is
// joined, checked and tidied up in the same way.
void finish_holder(holder& h) {
  std::ofstream(h.release) << "go\n";
  h.runner.join();
  EXPECT_TRUE(child_passed(h.result, "Sharing.ChildHolder"));
  std::remove(h.ready.c_str());
  std::remove(h.release.c_str());
}

TEST(Sharing, ThreeProcessesOnOneCard) {
  remove_sharing_objects();
  holder a, b, c, d;
  start_holder(a, 0, "0.5");
  // The line holds the result of the enter, the first slot held, the number held and the number
  // the card offers. Half of 56 is 28: a gets slots 0 to 27, b gets 28 to 55, and c finds nothing
  // left and is refused with -1. Waiting for each line before the next start fixes this order.
  EXPECT_EQ(wait_for(a.ready), "0 0 28 56");
  start_holder(b, 1, "0.5");
  EXPECT_EQ(wait_for(b.ready), "0 28 28 56");
  start_holder(c, 2, "0.5");
  EXPECT_EQ(wait_for(c.ready), "-1 -1 0 56");
  finish_holder(c);
  finish_holder(a);
  // The first one's slots are free again.
  start_holder(d, 3, "0.5");
  EXPECT_EQ(wait_for(d.ready), "0 0 28 56");
  finish_holder(d);
  finish_holder(b);
  remove_sharing_objects();
}

TEST(Sharing, KilledHolderFreesItsSlots) {
  remove_sharing_objects();
  holder a, b, c;
  start_holder(a, 10, "0.5");
  EXPECT_EQ(wait_for(a.ready), "0 0 28 56");
  start_holder(b, 11, "0.5");
  EXPECT_EQ(wait_for(b.ready), "0 28 28 56");
  // End the first holder without its leave: its slots stay taken until the
  // next process locks the table and finds it gone.
  kill(holder_pid(a.ready), SIGKILL);
  // Joined here and not through finish_holder, which would expect the killed child to have passed.
  a.runner.join();
  EXPECT_NE(a.result.signal, 0);
  start_holder(c, 12, "0.5");
  EXPECT_EQ(wait_for(c.ready), "0 0 28 56");
  finish_holder(c);
  finish_holder(b);
  remove_sharing_objects();
}

TEST(Sharing, NoLimitNoObjects) {
  remove_sharing_objects();
  holder a;
  start_holder(a, 20, "0");
  // A limit of 0 switches the sharing off: the section opens, but no slot is held and the table
  // offers none. The two lookups below check that no shared object was made either.
  EXPECT_EQ(wait_for(a.ready), "0 -1 0 0");
  const key_t key = ftok(key_file().c_str(), int(getuid()));
  EXPECT_EQ(shmget(key, 0, 0), -1);
  EXPECT_EQ(semget(key, 1, 0), -1);
  finish_holder(a);
}

// ---- The offload FFT backend ------------------------------------------------------------

struct big_case {
  int precision;
  bool column;
};

// Whole-vector relative error of the batch against FFTW 3, accumulated
// over blocks of transforms gathered densely, so that the long-double
// reference never needs the whole batch at once and FFTW plans once per
// block, not once per transform.
template <class T>
long double batch_error(const std::vector<std::complex<T>>& input,
                        const std::vector<std::complex<T>>& output, size_t n, size_t count,
                        bool column, int sign) {
  constexpr size_t block = 64;
  long double difference = 0, reference = 0;
  std::vector<std::complex<T>> gathered(block * n);
  for (size_t first = 0; first < count; first += block) {
    // The last block may be shorter than 64 transforms when count is no multiple of it.
    const size_t transforms = std::min(block, count - first);
    // Gives the place of element k of transform t. In the column layout the elements of one
    // transform lie count apart: with 16384 transforms, element 2 of transform 5 is at 2 * 16384 +
    // 5 = 32773.
    const auto at = [&](size_t t, size_t k) { return column ? k * count + t : t * n + k; };
    for (size_t j = 0; j < transforms; ++j)
      for (size_t k = 0; k < n; ++k) gathered[j * n + k] = input[at(first + j, k)];
    const auto want = fftwl_dft(gathered.data(), dense_layout({n}, transforms), sign);
    for (size_t j = 0; j < transforms; ++j)
      for (size_t k = 0; k < n; ++k) {
        const std::complex<T> got = output[at(first + j, k)];
        const std::complex<long double> g(got.real(), got.imag());
        difference += std::norm(g - want[j * n + k]);
        reference += std::norm(want[j * n + k]);
      }
  }
  // The squares are summed over the whole batch before the one division, so the result weighs an
  // error against the batch and not against a single transform.
  return std::sqrt(difference / reference);
}

// Relative L2 distance of two results of the same batch.
template <class T>
long double relative_distance(const std::vector<std::complex<T>>& got,
                              const std::vector<std::complex<T>>& want) {
  // Goes by the length of got, so want must be at least as long; check_routes asserts both lengths
  // before it calls this.
  long double difference = 0, reference = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const std::complex<long double> g(got[i].real(), got[i].imag());
    const std::complex<long double> w(want[i].real(), want[i].imag());
    difference += std::norm(g - w);
    reference += std::norm(w);
  }
  return std::sqrt(difference / reference);
}

// Contiguous: 1024 transforms of 16384 points. Column layout: the stride
// must be at least the length, so 16384 transforms of 1024 points side by
// side. Returns the transformed batch (the input is taken by value: each
// route transforms its own copy).
template <class T>
std::vector<std::complex<T>> run_big(bool column, int team, std::vector<std::complex<T>> data) {
  // Both layouts come to 16777216 points, 128 MiB in single precision and 256 MiB in double.
  const size_t n = column ? 1024 : 16384, count = column ? 16384 : 1024;
  dfti_descriptor* d = nullptr;
  // The one-dimensional kinds are the ones whose lists hold the backend.
  EXPECT_EQ(sizeof(T) == 4 ? DftiCreateDescriptor_s_1d(&d, DFTI_VAL_COMPLEX, long(n))
                           : DftiCreateDescriptor_d_1d(&d, DFTI_VAL_COMPLEX, long(n)),
            0);
  if (d == nullptr) return {};
  EXPECT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(count)), 0);
  if (column) {
    // Stride count with distance 1 puts element k of transform t at k * count + t, the same rule
    // batch_error uses to gather its columns.
    const long strides[2] = {0, long(count)};
    EXPECT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, strides), 0);
    EXPECT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, 1L), 0);
  } else {
    EXPECT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, long(n)), 0);
  }
  if (team > 1) use_team_hooks(d, team);
  // Read just before the commit, so the difference below counts the commit's own runs and nothing
  // from the start of the cards.
  const long runs = runtime_calls("WEXPipelineRunFunction");
  EXPECT_EQ(DftiCommitDescriptor(d), 0);
  // One remote plan per card.
  const int cards = nxr_ueaa_get_device_count() - 1;
  EXPECT_EQ(runtime_calls("WEXPipelineRunFunction") - runs, cards);
  // The active backend's address must be that of the exported record for this precision, which
  // proves that the offload backend took the descriptor. A host backend would give right numbers
  // too.
  const char* record = sizeof(T) == 4 ? "nxr_dft_avx_aofft_sc1d" : "nxr_dft_avx_aofft_dc1d";
  EXPECT_EQ(static_cast<const void*>(d->active_backend), dlsym(RTLD_DEFAULT, record));
  EXPECT_EQ(DftiComputeForward(d, data.data()), 0);
  const long before_destroy = runtime_calls("WEXPipelineRunFunction");
  DftiFreeDescriptor(&d);
  // The remote plans are released at detach.
  EXPECT_EQ(runtime_calls("WEXPipelineRunFunction") - before_destroy, cards);
  return data;
}

// The one-thread route against FFTW 3; the threaded route (team = cards + 1)
// against the one-thread result, which puts it within twice the bound of
// the exact transform without a second long-double reference of the batch.
template <class T>
void check_routes(bool column, int cards) {
  // These sizes must be the same as in run_big, which works them out again from column.
  const size_t n = column ? 1024 : 16384, count = column ? 16384 : 1024;
  std::vector<std::complex<T>> input(n * count);
  Random random(7);
  random.fill(std::span<std::complex<T>>(input));
  const std::vector<std::complex<T>> alone = run_big<T>(column, 1, input);
  ASSERT_EQ(alone.size(), input.size());
  EXPECT_LE(batch_error(input, alone, n, count, column, -1), error_bound<T>(n))
      << (column ? "column" : "contiguous") << " team 1";
  const std::vector<std::complex<T>> teamed = run_big<T>(column, cards + 1, input);
  ASSERT_EQ(teamed.size(), input.size());
  EXPECT_LE(relative_distance(teamed, alone), error_bound<T>(n))
      << (column ? "column" : "contiguous") << " team " << cards + 1;
}

TEST(Backend, ChildRoutes) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  const bool column = env_number("COLUMN") == 1;
  const int cards = env_number("WEX_STANDIN_CARDS");
  // Freed oracle blocks stay with the process: the reference pages through
  // hundreds of megabytes, and fresh pages cost more than the transforms.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Start the cards first, so that the commits below count only their own
  // runs.
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "start", 0), 0);
  nxr_aa_fw_leave(&section);
  if (env_number("PRECISION") == DFTI_VAL_SINGLE)
    check_routes<float>(column, cards);
  else
    check_routes<double>(column, cards);
  // Shows that the team hooks really ran threads; matching results alone would not prove it.
  EXPECT_GT(threaded_team_calls(), 0u);
}

TEST(Backend, HostAndCardRoutesAgreeWithFftw) {
  const struct {
    int precision;
    bool column;
    int cards;
    const char* fraction;  // column chunks need a larger card share
  } cases[] = {{DFTI_VAL_SINGLE, false, 2, ""},
               {DFTI_VAL_DOUBLE, false, 1, ""},
               {DFTI_VAL_SINGLE, true, 1, ""},
               {DFTI_VAL_DOUBLE, true, 3, "0.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.precision == DFTI_VAL_SINGLE ? "single" : "double") +
                 (c.column ? " column" : " contiguous") + " cards " + std::to_string(c.cards));
    EnvironmentChanges changes = cards_env(
        c.cards, "full",
        {{"PRECISION", std::to_string(c.precision)}, {"COLUMN", c.column ? "1" : "0"}});
    if (c.fraction[0] != '\0') {
      changes.set.push_back({"NXR_VOR_WORKDIVISION", c.fraction});
      std::erase(changes.unset, "NXR_VOR_WORKDIVISION");
    }
    // Twice the usual limit, since the long-double reference covers 16777216 points.
    expect_child("Backend.ChildRoutes", changes, 600);
  }
}

TEST(Backend, ChildAcceptance) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  Configuration c;
  c.precision = DFTI_VAL_SINGLE;
  // 16761 * 1001 = 16777761 points are just over 2 to the 24th, 16777216, and are accepted. One
  // point less per transform gives 16776760, which is declined with 100. The third case has far
  // more points, 65536 * 1000, but only 1000 transforms, and is declined as well.
  c.lengths = {16761};
  c.transforms = 1001;
  c.in_place = true;
  // -100 marks a commit that gave no result at all, apart from the backend's own answers. The
  // commit is gone when the lambda returns, so only its status comes out.
  const auto status_of = [](const Configuration& config, const char* record) {
    std::optional<RecordCommit> commit = commit_through(config, record);
    return commit.has_value() ? commit->status() : -100;
  };
  EXPECT_EQ(status_of(c, "aofft_sc1d"), 0);
  c.lengths = {16760};
  EXPECT_EQ(status_of(c, "aofft_sc1d"), 100);
  c.lengths = {65536};
  c.transforms = 1000;
  EXPECT_EQ(status_of(c, "aofft_sc1d"), 100);
  Configuration column;
  column.precision = DFTI_VAL_DOUBLE;
  column.lengths = {1024};
  column.transforms = 8192;
  column.in_place = true;
  column.input_strides = {8192};
  column.output_strides = {8192};
  column.input_distance = column.output_distance = 1;
  std::optional<RecordCommit> commit = commit_through(column, "aofft_dc1d");
  ASSERT_TRUE(commit.has_value());
  EXPECT_EQ(commit->status(), 0);
  // A compute while another thread holds a section: -1, data unchanged.
  {
    dfti_descriptor* d = commit->descriptor();
    std::vector<std::complex<double>> data(1024 * 8192, {1.0, 2.0});
    // Keeps the two threads in step: 1 once the holder is inside its section, 2 once the compute
    // has been tried. The compute therefore falls inside the other thread's section.
    std::atomic<int> stage{0};
    std::thread holder([&] {
      aa_fw_context section;
      if (nxr_aa_fw_enter(&section, "holder", 1) == 0) {
        stage = 1;
        while (stage != 2) std::this_thread::yield();
        nxr_aa_fw_leave(&section);
      }
    });
    while (stage != 1) std::this_thread::yield();
    // Goes through the descriptor's own function pointer, so the -1 seen here is what that
    // function returned.
    EXPECT_EQ(d->compute_forward(d, data.data(), nullptr, nullptr, nullptr), -1);
    stage = 2;
    holder.join();
    EXPECT_EQ(data[12345], std::complex<double>(1.0, 2.0));
  }
}

TEST(Backend, Acceptance) {
  EnvironmentChanges changes = cards_env(2, "full", {{"NXR_VOR_WORKDIVISION", "1"}});
  std::erase(changes.unset, "NXR_VOR_WORKDIVISION");
  expect_child("Backend.ChildAcceptance", changes);
}

TEST(Backend, ChildDefective) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  Configuration c;
  c.precision = DFTI_VAL_SINGLE;
  c.lengths = {16761};
  c.transforms = 1001;
  c.in_place = true;
  std::optional<RecordCommit> commit = commit_through(c, "aofft_sc1d");
  ASSERT_TRUE(commit.has_value());
  // ChildAcceptance gets 0 for the same configuration, so the 101 comes from the runtime and not
  // from the size, which would give 100.
  EXPECT_EQ(commit->status(), 101);
  EXPECT_FALSE(mapped("libwex_host"));
  EXPECT_FALSE(mapped("libnxr_ao_worker"));
}

TEST(Backend, DefectiveRuntimeDeclines) {
  for (const char* variant : {"without_handle", "other_version", "missing"}) {
    SCOPED_TRACE(variant);
    expect_child("Backend.ChildDefective", cards_env(2, variant));
  }
}

}  // namespace
}  // namespace nxr::test

namespace nxr::test {
namespace {

// ---- Reservation on several cards, whole-card reservation library ----------------------

TEST(Sharing, ChildSplit) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  nxr_aa_fw_prv_set_sharing_key_path(std::getenv("KEY_FILE"));
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "split", 0), 0);
  std::string got;
  const int cards = env_number("WEX_STANDIN_CARDS");
  for (int card = 1; card <= cards; ++card) {
    affinity_params mine = {};
    nxr_ueaa_prv_get_phy_affinity_params(card, &mine);
    got += std::to_string(mine.mine_count) + (card < cards ? " " : "");
  }
  EXPECT_EQ(got, std::getenv("EXPECT_MINE"));
  // A card that got nothing takes no part; its factor is saved.
  for (int card = 1; card <= cards; ++card) {
    affinity_params mine = {};
    nxr_ueaa_prv_get_phy_affinity_params(card, &mine);
    EXPECT_EQ(nxr_aa_fw_get_workdivision(card) == 0.0, mine.mine_count == 0) << card;
    // -1.0 is saved for each card, also for those that got slots, since none had a fixed factor
    // before the section.
    EXPECT_EQ(nxr_aa_offload_factors_save[card - 1], -1.0);
  }
  nxr_aa_fw_leave(&section);
  // The next section gets the saved factors back before it counts cards.
  ASSERT_EQ(nxr_aa_fw_enter(&section, "again", 0), 0);
  nxr_aa_fw_leave(&section);
}

TEST(Sharing, SplitOverCards) {
  // The limit applies to all cards together, and they are filled in order. Cards of 240 threads
  // offer 236 each, 472 for two; a quarter is 118, which whole cores of 4 cut to 116, and the
  // first card holds them all. Cards of 64 threads offer 60 each, 240 for four; half is 120, which
  // fills two cards and leaves two empty.
  const struct {
    int cards;
    const char* threads;
    const char* limit;
    const char* mine;
  } cases[] = {{2, "240", "0.25", "116 0"}, {4, "64", "0.5", "60 60 0 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cards) + " cards of " + c.threads + " threads, limit " + c.limit);
    remove_sharing_objects();
    EnvironmentChanges changes = cards_env(c.cards, "full",
                                           {{"WEX_STANDIN_THREADS", c.threads},
                                            {"NXR_VOR_RESOURCE_LIMIT", c.limit},
                                            {"KEY_FILE", key_file()},
                                            {"EXPECT_MINE", c.mine}});
    std::erase(changes.unset, "NXR_VOR_RESOURCE_LIMIT");
    expect_child("Sharing.ChildSplit", changes);
    remove_sharing_objects();
  }
}

TEST(Sections, ChildWholeCardReservation) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  using counter = long (*)(int);
  aa_fw_context section;
  ASSERT_EQ(nxr_aa_fw_enter(&section, "reserved", 0), 0);
  auto calls = reinterpret_cast<counter>(dlsym(RTLD_DEFAULT, "yesk_standin_calls"));
  ASSERT_NE(calls, nullptr);
  // One call covers both cards; the section's count of 2 below shows that neither was left out.
  EXPECT_EQ(calls(3), 1);  // TryReserve
  EXPECT_EQ(section.yesk_count, 2);
  EXPECT_EQ(section.yesk_busy_sets[1].busy_kind, 2);
  nxr_aa_fw_leave(&section);
  EXPECT_EQ(calls(1), 1);  // Release
}

TEST(Sections, WholeCardReservation) {
  expect_child("Sections.ChildWholeCardReservation",
               cards_env(2, "full", {{"VOR_OFFLOAD_ENABLE_YESK", "1"}}));
}

// ---- Chunk geometry of the offload backend --------------------------------------------

// The plan block's 64-bit fields as the backend lays them out.
struct plan_view {
  // Borrowed from the descriptor's backend_block, so a view is valid only as long as the commit it
  // came from. The word numbers below must follow the backend's layout; if that moves, the tests
  // would read other fields without any error from the compiler.
  const int64_t* words;
  int64_t chunk() const { return words[14]; }
  int64_t card_stride() const { return words[15]; }
  int64_t card_distance() const { return words[16]; }
  int64_t card_buffer() const { return words[17]; }
  int64_t row_size() const { return words[18 + 33]; }
  int64_t rows() const { return words[19 + 33]; }
  int64_t host_pitch() const { return words[21 + 33]; }
  int64_t card_pitch() const { return words[22 + 33]; }
  dfti_descriptor* batch() const { return reinterpret_cast<dfti_descriptor*>(words[23 + 33]); }
  dfti_descriptor* single() const { return reinterpret_cast<dfti_descriptor*>(words[24 + 33]); }
};

TEST(Backend, ChildChunkGeometry) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  Configuration c;
  c.precision = env_number("PRECISION");
  c.lengths = {1024};
  c.transforms = 20000;
  c.in_place = true;
  if (env_number("COLUMN") == 1) {
    c.input_strides = c.output_strides = {20000};
    c.input_distance = c.output_distance = 1;
  } else {
    c.input_distance = c.output_distance = 1024;
  }
  std::optional<RecordCommit> commit =
      commit_through(c, c.precision == DFTI_VAL_SINGLE ? "aofft_sc1d" : "aofft_dc1d");
  ASSERT_TRUE(commit.has_value());
  ASSERT_EQ(commit->status(), 0);
  const plan_view plan{static_cast<const int64_t*>(commit->descriptor()->backend_block)};
  // Joined into one string in the order of the parent's table, so a mismatch shows all eight
  // numbers at once.
  const std::string got = std::to_string(plan.chunk()) + " " + std::to_string(plan.card_stride()) +
                          " " + std::to_string(plan.card_distance()) + " " +
                          std::to_string(plan.row_size()) + " " + std::to_string(plan.rows()) +
                          " " + std::to_string(plan.host_pitch()) + " " +
                          std::to_string(plan.card_pitch()) + " " +
                          std::to_string(plan.card_buffer());
  EXPECT_EQ(got, std::getenv("EXPECT_GEOMETRY"));
}

TEST(Backend, ChunkGeometry) {
  const struct {
    int precision;
    bool column;
    int cards;
    // In the single column case a row holds 1280 transforms of 8 bytes, 10240, and there are 1024
    // rows. The host pitch is 20000 * 8 = 160000, the card pitch 1288 * 8 = 10304 and the buffer
    // 1024 * 10304 = 10551296. The contiguous case is one row of 1000 * 1024 * 8 = 8192000 bytes.
    const char* geometry;  // chunk, card stride, distance, row size, rows, pitches, buffer
  } cases[] = {
      {DFTI_VAL_SINGLE, false, 2, "1000 1 1024 8192000 1 8192000 8192000 8192000"},
      {DFTI_VAL_SINGLE, true, 1, "1280 1288 1 10240 1024 160000 10304 10551296"},
      {DFTI_VAL_DOUBLE, true, 1, "1408 1412 1 22528 1024 320000 22592 23134208"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.geometry);
    expect_child("Backend.ChildChunkGeometry",
                 cards_env(c.cards, "full",
                           {{"PRECISION", std::to_string(c.precision)},
                            {"COLUMN", c.column ? "1" : "0"},
                            {"EXPECT_GEOMETRY", c.geometry}}));
  }
}

// The host part's call pattern: whole groups through the batch
// sub-descriptor, the rest one by one, each call a group (or one transform)
// further on. The sub-descriptors' computes are swapped for counters, so
// nothing is transformed and the buffer is never touched.
struct host_calls {
  // Static, because the compute pointers are plain functions that can carry no state of their own.
  // Each precision runs in its own child, so the counts start at 0.
  static inline long batch = 0, single = 0;
  static inline std::vector<char*> batch_inputs, single_inputs;
  static int count_batch(dfti_descriptor*, void* in, void*, void*, void*) {
    ++batch;
    batch_inputs.push_back(static_cast<char*>(in));
    return 0;
  }
  static int count_single(dfti_descriptor*, void* in, void*, void*, void*) {
    ++single;
    single_inputs.push_back(static_cast<char*>(in));
    return 0;
  }
};

TEST(Backend, ChildHostCalls) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  Configuration c;
  c.precision = env_number("PRECISION");
  const bool single_precision = c.precision == DFTI_VAL_SINGLE;
  // The smallest power-of-two length whose 1003 transforms pass the
  // backend's element threshold.
  const std::size_t n = single_precision ? 32768 : 16384;
  // In single precision 16384 * 1003 = 16433152 would stay below 16777216, so the length is 32768.
  // In double 8192 * 1003 = 8216576 would stay below the 8388608 points that ChildAcceptance gets
  // accepted, so it is 16384.
  c.lengths = {n};
  c.transforms = 1003;
  c.in_place = true;
  c.input_distance = c.output_distance = n;
  std::optional<RecordCommit> commit =
      commit_through(c, single_precision ? "aofft_sc1d" : "aofft_dc1d");
  ASSERT_TRUE(commit.has_value());
  ASSERT_EQ(commit->status(), 0);
  dfti_descriptor* d = commit->descriptor();
  // With one thread the calls come one after another, so their order can be checked and the
  // counters need no lock.
  ASSERT_EQ(d->thread_count, 1);
  const plan_view plan{static_cast<const int64_t*>(d->backend_block)};
  ASSERT_NE(plan.batch(), nullptr);
  ASSERT_NE(plan.single(), nullptr);
  // The commit makes the two sub-descriptors, so the swap has to follow it and come before the
  // compute.
  plan.batch()->compute_forward = host_calls::count_batch;
  plan.single()->compute_forward = host_calls::count_single;
  const std::size_t element = single_precision ? 8 : 16;
  // Reserved, never written: the counters do not transform.
  char* data = static_cast<char*>(std::malloc(n * c.transforms * element));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(DftiComputeForward(d, data), 0);
  const long group = single_precision ? 8 : 4;
  // 1003 = 125 * 8 + 3 in single precision and 250 * 4 + 3 in double, so 3 transforms are left
  // over either way.
  EXPECT_EQ(host_calls::batch, single_precision ? 125 : 250);
  EXPECT_EQ(host_calls::single, 3);
  for (std::size_t k = 0; k < host_calls::batch_inputs.size(); ++k)
    EXPECT_EQ(host_calls::batch_inputs[k], data + k * group * n * element) << "batch call " << k;
  // The single calls go on where the groups end: in single precision the first of them is
  // transform 125 * 8 = 1000.
  for (std::size_t k = 0; k < host_calls::single_inputs.size(); ++k)
    EXPECT_EQ(host_calls::single_inputs[k],
              data + (host_calls::batch * group + long(k)) * n * element)
        << "single call " << k;
  std::free(data);
}

TEST(Backend, HostCallsOfOneThread) {
  for (const int precision : {DFTI_VAL_SINGLE, DFTI_VAL_DOUBLE}) {
    SCOPED_TRACE(precision == DFTI_VAL_SINGLE ? "single" : "double");
    expect_child("Backend.ChildHostCalls",
                 cards_env(1, "full", {{"PRECISION", std::to_string(precision)}}));
  }
}

}  // namespace
}  // namespace nxr::test
