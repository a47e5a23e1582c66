// The offload framework on a machine without the card runtime: it stays
// off, every section answers -1 with the thread's status saying why, the
// offload backend declines (100 for a configuration it never takes, 101 for
// one it would take with cards) and no outside library is ever mapped. The
// framework's state is per process, so each scenario runs in a child.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "child_clock.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "offload/framework.h"
#include "service/service.h"

namespace nxr::test {
namespace {

// True when the process has mapped a library whose file name holds `part`.
bool mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

bool outside_library_mapped() {
  return mapped("libwex_host") || mapped("libyesk") || mapped("libnxr_ao_worker");
}

const EnvironmentChanges not_requested = {.unset = {"NXR_VOR_ENABLE"}};
const EnvironmentChanges requested = {.set = {{"NXR_VOR_ENABLE", "1"}}};

void expect_child(std::string_view name, const EnvironmentChanges& changes) {
  const ProcessResult run = run_child_test(name, changes);
  EXPECT_TRUE(child_passed(run, name));
}

// ---- Sections and initialisation ----------------------------------------------

TEST(OffloadOff, ChildNotRequested) {
  // In an ordinary run of the whole test program this process is no child, so the body is skipped;
  // the parent test below starts it by its full name.
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  EXPECT_EQ(nxr_serv_vor_get_status(), 1);
  EXPECT_EQ(nxr_aa_fw_is_disabled(), 1);
  EXPECT_EQ(nxr_aa_fw_status_ok(), 1);
  // Both modes are refused alike. The status moves from 1 to 3 at the first refused section and is
  // still 3 after the second.
  for (int blocking : {0, 1}) {
    aa_fw_context section;
    EXPECT_EQ(nxr_aa_fw_enter(&section, "DftiComputeForward", blocking), -1);
    EXPECT_EQ(section.active, 0);
    EXPECT_EQ(nxr_serv_vor_get_status(), 3);
  }
  EXPECT_EQ(nxr_aa_fw_init_nt(), -1);
  EXPECT_EQ(nxr_aa_fw_status, 0);
  // Nothing but NXR_VOR_ENABLE is read while offload is not requested.
  EXPECT_EQ(nxr_aa_fw_offload_report_level(), 0);
  EXPECT_FALSE(outside_library_mapped());
}

TEST(OffloadOff, NotRequested) {
  // ChildReportLevel reads 2 from the same report setting once offload is requested, so the 0 seen
  // by this child shows that the variable was not consulted.
  expect_child("OffloadOff.ChildNotRequested",
               {.set = {{"VOR_OFFLOAD_REPORT", "2"}}, .unset = {"NXR_VOR_ENABLE"}});
}

TEST(OffloadOff, ChildRequestedWithoutRuntime) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  EXPECT_EQ(nxr_aa_fw_is_disabled(), 0);
  aa_fw_context section;
  EXPECT_EQ(nxr_aa_fw_enter(&section, "DftiComputeForward", 0), -1);
  // 2 differs from the 3 of the child without a request, so a caller can tell a failed start from
  // offload that was not asked for.
  EXPECT_EQ(nxr_serv_vor_get_status(), 2);
  EXPECT_EQ(nxr_aa_fw_status, 4);
  EXPECT_EQ(nxr_aa_fw_status_ok(), 0);
  // The failure is permanent and nothing is retried.
  EXPECT_EQ(nxr_aa_fw_enter(&section, "nxr_malloc", 1), -1);
  // Flag 1 changes how a refusal is reported: a refused section left 2 before and leaves -2 now.
  // The status is cleared in between, so the -2 must come from the enter call that follows.
  EXPECT_EQ(nxr_serv_vor_set_flags(1), 0);
  EXPECT_EQ(nxr_serv_vor_clear_status(), 0);
  EXPECT_EQ(nxr_aa_fw_enter(&section, "DftiComputeForward", 0), -1);
  EXPECT_EQ(nxr_serv_vor_get_status(), -2);
  // Only the host is there.
  EXPECT_EQ(nxr_ueaa_get_device_count(), 1);
  EXPECT_EQ(nxr_ueaa_get_phy_device_count(), 1);
  int32_t used = -1;
  EXPECT_EQ(nxr_ueaa_get_phy_device_mask(0, &used), 0);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(nxr_ueaa_get_phy_device_mask(1, &used), -1);
  EXPECT_EQ(nxr_be_init(), -1);
  EXPECT_EQ(nxr_be_init(), -1);
  EXPECT_FALSE(outside_library_mapped());
}

TEST(OffloadOff, RequestedWithoutRuntime) {
  expect_child("OffloadOff.ChildRequestedWithoutRuntime", requested);
}

TEST(OffloadOff, ChildFallbackDisabled) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  nxr_aa_fw_enter(&section, "DftiComputeForward", 0);
  ADD_FAILURE() << "the process should have ended";
}

TEST(OffloadOff, FallbackDisabledEndsTheProcess) {
  const ProcessResult run =
      run_child_test("OffloadOff.ChildFallbackDisabled",
                     {.set = {{"NXR_VOR_ENABLE", "1"}, {"NXR_VOR_DISABLE_HOST_FALLBACK", "1"}}});
  EXPECT_TRUE(run.exited()) << run.status();
  EXPECT_EQ(run.exit_code, 1);
  // A gtest program commonly exits with 1 for a failed test as well, so the exit code would also
  // match a child that came back from the call. The message tells the two apart.
  EXPECT_NE(run.out.find("AO library failed to initialize!\n"), std::string::npos) << run.out;
}

TEST(OffloadOff, ChildEnableSpellings) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  aa_fw_context section;
  nxr_aa_fw_enter(&section, "DftiComputeForward", 0);
  // The parent sets this variable. The read has to stay behind the is_child check, because getenv
  // returns null where the variable is missing and indexing that would crash.
  const bool expect_requested = std::getenv("EXPECT_REQUESTED")[0] == '1';
  // 4 means that initialisation was tried and failed for want of a runtime, 0 that no failure was
  // recorded because offload was not requested.
  EXPECT_EQ(nxr_aa_fw_status, expect_requested ? 4 : 0);
}

TEST(OffloadOff, EnableSpellings) {
  // Hexadecimal 0x1 counts as a request just like 1, while a trailing blank spoils the value: "1 "
  // is treated like 0 or a word and leaves offload off.
  const struct {
    const char* value;
    bool requested;
  } cases[] = {{"1", true}, {"0x1", true}, {"1 ", false}, {"yes", false}, {"0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    expect_child("OffloadOff.ChildEnableSpellings",
                 {.set = {{"NXR_VOR_ENABLE", c.value}, {"EXPECT_REQUESTED", c.requested ? "1" : "0"}}});
  }
}

// ---- Status and flags ---------------------------------------------------------

TEST(OffloadStatus, ChildPerThread) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  EXPECT_EQ(nxr_serv_vor_get_status(), 1);
  EXPECT_EQ(nxr_serv_vor_set_status(3), 1);
  EXPECT_EQ(nxr_serv_vor_set_status(0), 3);
  int other = -1;
  std::thread([&] { other = nxr_serv_vor_get_status(); }).join();
  EXPECT_EQ(other, 0);
  // Clearing differs from storing 0: the next read gives 1, the value from before the first set.
  EXPECT_EQ(nxr_serv_vor_clear_status(), 0);
  EXPECT_EQ(nxr_serv_vor_get_status(), 1);
  EXPECT_EQ(nxr_serv_vor_set_flags(2), -1);
  EXPECT_EQ(nxr_serv_vor_get_flags(), 0);
  EXPECT_EQ(nxr_serv_vor_set_flags(1), 0);
  EXPECT_EQ(nxr_serv_vor_get_flags(), 1);
  // The core cleanup deletes the key: every thread reads 1 again.
  nxr_serv_vor_set_status(0);
  // The status was set to 0 just before, so the 1 read next must come from the cleanup. Storing
  // works again afterwards, and the first set returns 1 as it did at the start.
  nxr_serv_core_cleanup();
  EXPECT_EQ(nxr_serv_vor_get_status(), 1);
  EXPECT_EQ(nxr_serv_vor_set_status(2), 1);
  EXPECT_EQ(nxr_serv_vor_get_status(), 2);
}

TEST(OffloadStatus, PerThread) { expect_child("OffloadStatus.ChildPerThread", not_requested); }

// ---- Settings read while requested ---------------------------------------------

TEST(OffloadSettings, ChildResourceLimit) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  const double preset = std::strtod(std::getenv("PRESET_LIMIT"), nullptr);
  if (preset > 0.0) {
    EXPECT_EQ(nxr_serv_vor_set_resource_limit(preset), 0);
  }
  // A preset has to be stored before this call, which picks up the environment's settings even
  // though it cannot succeed without a runtime.
  nxr_aa_fw_init_nt();
  double limit = -5;
  EXPECT_EQ(nxr_serv_vor_get_resource_limit(&limit), 0);
  EXPECT_EQ(limit, std::strtod(std::getenv("EXPECT_LIMIT"), nullptr));
  EXPECT_EQ(nxr_serv_vor_get_resource_limit(nullptr), -1);
  // 1.5 is refused, and the limit stored earlier must survive the refused call, hence the second
  // read.
  EXPECT_EQ(nxr_serv_vor_set_resource_limit(1.5), -1);
  EXPECT_EQ(nxr_serv_vor_get_resource_limit(&limit), 0);
  EXPECT_EQ(limit, std::strtod(std::getenv("EXPECT_LIMIT"), nullptr));
}

TEST(OffloadSettings, ResourceLimit) {
  // A value may name a variable that holds a process count, and the limit is then one share:
  // NXR_MPI_PPN with 4 gives 1/4 = 0.25. The value 1.5 is not taken and leaves 0, and a preset of
  // 0.75 wins over 0.5 from the environment.
  const struct {
    const char* value;
    const char* per_node;
    const char* preset;
    const char* expected;
  } cases[] = {{"0.5", "", "0", "0.5"},
               {"NXR_MPI_PPN", "4", "0", "0.25"},
               {"NXR_MPI_PPN", "", "0", "0"},
               {"1.5", "", "0", "0"},
               {"0.5", "", "0.75", "0.75"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " per node " + c.per_node + " preset " + c.preset);
    // An MPI launcher around the test run can define per-node counts, as Open MPI does with
    // OMPI_COMM_WORLD_LOCAL_SIZE. Removing them keeps such a count from reaching the child and
    // changing the expected share.
    EnvironmentChanges changes = {.set = {{"NXR_VOR_ENABLE", "1"},
                                          {"NXR_VOR_RESOURCE_LIMIT", c.value},
                                          {"PRESET_LIMIT", c.preset},
                                          {"EXPECT_LIMIT", c.expected}},
                                  .unset = {"KX_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE",
                                            "KX_MPI_PIN_MAPPING", "OMPI_COMM_WORLD_LOCAL_SIZE",
                                            "MPI_LOCALNRANKS"}};
    if (c.per_node[0] != '\0')
      changes.set.push_back({"NXR_MPI_PPN", c.per_node});
    else
      changes.unset.push_back("NXR_MPI_PPN");
    expect_child("OffloadSettings.ChildResourceLimit", changes);
  }
}

TEST(OffloadSettings, ChildReportLevel) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  nxr_aa_fw_init_nt();
  EXPECT_EQ(nxr_aa_fw_offload_report_level(), 2);
  EXPECT_EQ(nxr_ueaa_device_time_enabled(), 1);
  // The switch returns its previous state and hides the level without forgetting it: off gives 0,
  // and back on gives 2 again, even after level 3 was refused.
  EXPECT_EQ(nxr_aa_fw_set_offload_report_enabled(0), 1);
  EXPECT_EQ(nxr_aa_fw_offload_report_level(), 0);
  EXPECT_EQ(nxr_aa_fw_set_offload_report_enabled(1), 0);
  EXPECT_EQ(nxr_aa_fw_set_offload_report(3), -1);
  EXPECT_EQ(nxr_aa_fw_offload_report_level(), 2);
  EXPECT_EQ(nxr_aa_fw_set_offload_report(0), 0);
  EXPECT_EQ(nxr_ueaa_device_time_enabled(), 0);
}

TEST(OffloadSettings, ReportLevel) {
  expect_child("OffloadSettings.ChildReportLevel",
               {.set = {{"NXR_VOR_ENABLE", "1"}, {"VOR_OFFLOAD_REPORT", "2"}}});
}

// ---- Device accounting and address lists (no card needed) ------------------------

TEST(DeviceAccounting, TimeMarksAndCounters) {
  nxr_ueaa_set_device_time_enabled(0);
  nxr_ueaa_reset_device_time(3);
  EXPECT_EQ(nxr_ueaa_prv_retrieve_device_time_state(3), 0);
  EXPECT_EQ(nxr_ueaa_set_device_time_enabled(1), 0);
  // The query itself moves the state on: the first one after timing is enabled gives 2, the next
  // gives 1.
  EXPECT_EQ(nxr_ueaa_prv_retrieve_device_time_state(3), 2);
  EXPECT_EQ(nxr_ueaa_prv_retrieve_device_time_state(3), 1);
  nxr_ueaa_set_device_time_enabled(0);
  nxr_ueaa_reset_device_data(3);
  // Posts to one device add up, 1000 + 24 = 1024. The 7 posted with a last argument of 2 and the 7
  // for device 33 are dropped, and both read back as 0.
  nxr_ueaa_prv_post_device_data(1000, 3, 0);
  nxr_ueaa_prv_post_device_data(24, 3, 0);
  nxr_ueaa_prv_post_device_data(7, 3, 2);
  nxr_ueaa_prv_post_device_data(7, 33, 0);
  EXPECT_EQ(nxr_ueaa_get_device_data(3, 0), 1024u);
  EXPECT_EQ(nxr_ueaa_get_device_data(3, 1), 0u);
  EXPECT_EQ(nxr_ueaa_get_device_data(3, 2), 0u);
  EXPECT_EQ(nxr_ueaa_get_device_data(33, 0), 0u);
}

TEST(DeviceAddresses, FirstFitAndMerge) {
  constexpr int slot = 5;
  constexpr uint64_t first = uint64_t(1) << 40;
  ueaa_device_buffer record = {};
  // One byte still takes up 4096, which is why the next range starts at a + 4096.
  const uint64_t a = nxr_ueaa_virt_allocate(slot, 1, &record);
  EXPECT_EQ(a, first);
  const uint64_t b = nxr_ueaa_virt_allocate(slot, 4096, &record);
  EXPECT_EQ(b, a + 4096);
  ueaa_device_buffer* found = nullptr;
  EXPECT_EQ(nxr_ueaa_virt_lookup(slot, b + 100, &found), b);
  EXPECT_EQ(found, &record);
  // Freeing accepts an address inside the range, so a + 17 releases all of the range at a and
  // leaves a hole of 4096 bytes.
  nxr_ueaa_virt_free(slot, a + 17);
  EXPECT_EQ(nxr_ueaa_virt_lookup(slot, a, &found), 0u);
  // First fit skips the 4 KiB hole.
  const uint64_t c = nxr_ueaa_virt_allocate(slot, 8192, &record);
  EXPECT_EQ(c, b + 4096);
  EXPECT_EQ(nxr_ueaa_virt_allocate(slot, 0, &record), 0u);
  nxr_ueaa_virt_free(slot, b);
  nxr_ueaa_virt_free(slot, c + 8191);
  // Everything merged back into one range.
  EXPECT_EQ(nxr_ueaa_virt_allocate(slot, uint64_t(1) << 40, &record), first);
  // The range just taken spans 2^40 bytes and fills the slot, so not even 4096 more fit.
  EXPECT_EQ(nxr_ueaa_virt_allocate(slot, 4096, &record), 0u);
  nxr_ueaa_virt_free(slot, first);
  // A null record is accepted. This range is freed again like the large one before it, so the slot
  // ends up empty for whatever runs later in this process.
  EXPECT_EQ(nxr_ueaa_virt_allocate(slot, 33, nullptr), 0u + first);
  nxr_ueaa_virt_free(slot, first);
  EXPECT_EQ(nxr_ueaa_virt_allocate(40, 4096, &record), 0u);
}

TEST(DeviceAddresses, PoolOfOneMiB) {
  constexpr int slot = 6;
  const uint64_t base = (uint64_t(1) << 40) + (uint64_t(64) << 20);
  EXPECT_EQ(nxr_ueaa_buff_allocate(slot, 4096), 0u);  // no pool yet
  EXPECT_EQ(nxr_ueaa_buff_is_dirty(slot), 0);
  nxr_ueaa_buff_init(slot, base, 1 << 20);
  // A pool of 2^20 bytes holds 256 blocks of 4096, handed out in ascending order; after that even
  // one byte is refused.
  for (int k = 0; k < 256; ++k) ASSERT_EQ(nxr_ueaa_buff_allocate(slot, 4096), base + 4096u * k);
  EXPECT_EQ(nxr_ueaa_buff_allocate(slot, 1), 0u);
  EXPECT_EQ(nxr_ueaa_buff_is_dirty(slot), 1);
  // With the pool full, block 7 is the single free place, so the request for 100 bytes must land
  // exactly there.
  nxr_ueaa_buff_free(slot, base + 4096 * 7);
  EXPECT_EQ(nxr_ueaa_buff_allocate(slot, 100), base + 4096 * 7);
}

TEST(DeviceAddresses, NothingWithoutTheLayer) {
  uint64_t address = 77;
  EXPECT_EQ(nxr_ueaa_alloc(&address, 8, 1, 1), -1);
  EXPECT_EQ(address, 77u);
  char block[64];
  EXPECT_EQ(nxr_ueaa_register(block, sizeof block, 1), -1);
  EXPECT_EQ(nxr_ueaa_unregister(block, 1), 0);
  EXPECT_EQ(nxr_ueaa_invoke("dft_init_ao_worker", nullptr, 0, nullptr, 0, 1), -1);
  EXPECT_EQ(nxr_ueaa_sync(1), -1);
  EXPECT_EQ(nxr_ueaa_copy_h2d(block, 0, 0, 0, 1), 0);  // nothing to move
  EXPECT_EQ(nxr_ueaa_copy_h2d(block, uint64_t(1) << 40, 8, 0, 1), -1);
}

// ---- The offload backend declines ----------------------------------------------------

Configuration batch(int precision, std::size_t n, std::size_t transforms) {
  Configuration c;
  c.precision = precision;
  c.lengths = {n};
  c.transforms = transforms;
  c.in_place = true;
  return c;
}

const char* record_of(int precision) {
  return precision == DFTI_VAL_SINGLE ? "aofft_sc1d" : "aofft_dc1d";
}

struct Acceptance {
  std::string name;
  Configuration c;
  bool qualifies;
};

std::vector<Acceptance> acceptance_cases() {
  constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;
  // The limits sit at 2^24 elements in single and 2^23 in double: 1001 x 16761 = 16777761 is just
  // over 16777216, 1001 x 16760 = 16776760 just under. 1000 x 65536 is far larger and still does
  // not qualify, so 1000 transforms are too few whatever the size.
  std::vector<Acceptance> all = {
      {"1001 x 16761 single", batch(s, 16761, 1001), true},
      {"1001 x 16760 single", batch(s, 16760, 1001), false},
      {"1000 x 65536 single", batch(s, 65536, 1000), false},
      {"1001 x 8381 double", batch(d, 8381, 1001), true},
      {"1001 x 8380 double", batch(d, 8380, 1001), false},
  };
  // This variant and the next start from the accepted 1001 x 16761 case and change one aspect of
  // it, so the refusal can be put down to that aspect.
  Configuration out_of_place = batch(s, 16761, 1001);
  out_of_place.in_place = false;
  all.push_back({"out of place", out_of_place, false});
  Configuration short_distance = batch(s, 16761, 1001);
  short_distance.input_distance = 16760;
  short_distance.output_distance = 16760;
  all.push_back({"distance below n", short_distance, false});
  // Column layout: transforms side by side, element k of all of them in
  // one row; the stride must be at least the length.
  Configuration column = batch(s, 1024, 16384);
  // 1024 x 16384 is exactly 2^24, so this case also shows that the size limit is inclusive.
  column.input_strides = {16384};
  column.output_strides = {16384};
  column.input_distance = column.output_distance = 1;
  all.push_back({"column layout", column, true});
  Configuration narrow = batch(s, 16384, 1024);
  // The total is again 2^24, now with 1024 transforms, so neither limit rules the case out; the
  // stride of 1024 below the length 16384 does.
  narrow.input_strides = {1024};
  narrow.output_strides = {1024};
  narrow.input_distance = narrow.output_distance = 1;
  all.push_back({"column stride below n", narrow, false});
  Configuration two_dimensional = batch(s, 4096, 1001);
  two_dimensional.lengths = {64, 4096};
  all.push_back({"two-dimensional", two_dimensional, false});
  return all;
}

// Without offload asked for, a configuration the backend takes with cards
// gets 101 and one it never takes 100; neither makes anything.
TEST(OffloadBackend, DeclinesWithoutOffload) {
  for (const Acceptance& a : acceptance_cases()) {
    SCOPED_TRACE(a.name);
    std::optional<RecordCommit> commit = commit_through(a.c, record_of(a.c.precision));
    ASSERT_TRUE(commit.has_value());
    // A commit can finish without this record being asked. That is accepted for a case the backend
    // does not take, but a qualifying one has to reach the record and get its 101.
    if (!commit->reached_record()) {
      EXPECT_FALSE(a.qualifies) << "status " << commit->status();
      continue;
    }
    EXPECT_EQ(commit->status(), a.qualifies ? 101 : 100);
  }
  EXPECT_FALSE(outside_library_mapped());
}

// Asked for but without a runtime: the same answers, and the walk goes on
// to the plain avx backends, whose result is checked against FFTW 3.
TEST(OffloadBackend, ChildRequestedWithoutRuntime) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  calibrate_timer_near_the_second_turn();
  for (const Acceptance& a : acceptance_cases()) {
    SCOPED_TRACE(a.name);
    std::optional<RecordCommit> commit = commit_through(a.c, record_of(a.c.precision));
    ASSERT_TRUE(commit.has_value());
    if (commit->reached_record()) {
      EXPECT_EQ(commit->status(), a.qualifies ? 101 : 100);
    }
  }
  const std::size_t n = 16761, count = 1001;
  std::vector<std::complex<float>> data(n * count);
  Random random(1);
  random.fill(std::span<std::complex<float>>(data));
  const std::vector<std::complex<float>> input = data;
  dfti_descriptor* descriptor = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_s_1d(&descriptor, DFTI_VAL_COMPLEX, long(n)), 0);
  ASSERT_EQ(DftiSetValue(descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(count)), 0);
  ASSERT_EQ(DftiSetValue(descriptor, DFTI_CFG_INPUT_DISTANCE, long(n)), 0);
  ASSERT_EQ(DftiCommitDescriptor(descriptor), 0);
  ASSERT_EQ(DftiComputeForward(descriptor, data.data()), 0);
  DftiFreeDescriptor(&descriptor);
  // Transforms 0, 500 and 1000 of the batch are compared, each against its own stretch of the
  // saved input. The last one shows that the batch was walked to its end at distance n.
  for (std::size_t t : {std::size_t(0), count / 2, count - 1}) {
    std::vector<std::complex<float>> one(input.begin() + t * n, input.begin() + (t + 1) * n);
    const auto want = fftwl_dft(one, {n}, -1);
    const std::vector<std::complex<float>> got(data.begin() + t * n, data.begin() + (t + 1) * n);
    EXPECT_TRUE(within_bound<float>("transform " + std::to_string(t), got, want, n));
  }
  EXPECT_FALSE(outside_library_mapped());
}

TEST(OffloadBackend, RequestedWithoutRuntime) {
  expect_child("OffloadBackend.ChildRequestedWithoutRuntime", requested);
}

}  // namespace
}  // namespace nxr::test
