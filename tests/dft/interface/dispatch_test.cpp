// The untagged dispatch stubs: with the processor type forced to a build,
// every stub binds that build's function of its own name; concurrent first
// calls bind the same function; a processor type without a build ends the
// process with message 1213, or, when an exit handler returns, calls no
// target at all. This program carries a private copy of the stubs so that
// their cache slots can be read; the library's own stubs are checked
// through what they create.
#include "common/dispatch.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"
#include "kit/subprocess.h"
#include "service/service.h"

namespace nxr::test::interface {
namespace {

using nxr::dispatch::slot;
using targets = dfti_dispatch_targets;

// The build this run forces, or the one this processor gets.
Build running_build() {
  // A forced build wins over detection. Both branches dereference the lookup result, so without a
  // forced build the detected processor type must have a build of its own.
  if (auto forced = forced_build()) return *forced;
  return *find_build(nxr_serv_cpu_detect());
}

// One row of the stub table. The three members must speak of the same stub: the test runs call,
// then expects the slot read by bound to hold the function named by target.
struct StubCase {
  const char* target;            // name after nxr_dft_<tag>_
  std::function<void()> call;    // calls the private stub once
  std::function<void*()> bound;  // the stub's cache slot
};

// The member pointer picks the slot at compile time, so each instantiation is a plain function
// that fits StubCase::bound. A null result means the stub has not bound yet.
template <auto Member>
void* bound_address() {
  // Reads the slot without calling the stub, so looking at it does not bind it.
  return reinterpret_cast<void*>(slot<Member>::address.load());
}

// Made by the library's creator, not by a private stub, so preparing an argument leaves the
// private creator slots unbound. EXPECT is used because ASSERT cannot return from a function with
// a result.
dfti_descriptor* fresh_descriptor() {
  dfti_descriptor* d = nullptr;
  EXPECT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 16), 0);
  return d;
}

// Runs a creator stub that takes a rank and an array of lengths, here 4 by 6. A failed ASSERT
// leaves only this helper; the caller's loop goes on and checks the slot.
void create_several(int (*stub)(dfti_descriptor**, int, const long*)) {
  const long lengths[] = {4, 6};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(stub(&d, 2, lengths), 0);
  // The descriptor is released through its own destroy pointer, which the creator filled in.
  d->destroy(d);
}

// The counterpart of create_several for creators that take a single length by value.
void create_one(int (*stub)(dfti_descriptor**, long)) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(stub(&d, 12), 0);
  d->destroy(d);
}

// The status is dropped on purpose: every core gets the same one-dimensional descriptor, whatever
// precision, domain or rank its name carries. Only the binding of the slot is under test.
void commit_core(int (*stub)(dfti_descriptor*)) {
  dfti_descriptor* d = fresh_descriptor();
  stub(d);
  DftiFreeDescriptor(&d);
}

// Calls a compute stub with null data on a descriptor that was not committed here. The returned
// status is ignored, since reaching the target is enough to fill the slot.
void driver(int (*stub)(dfti_descriptor*, void*, long, void*)) {
  dfti_descriptor* d = fresh_descriptor();
  stub(d, nullptr, 0, nullptr);
  DftiFreeDescriptor(&d);
}

// As driver, for stubs that take two data pointers.
void driver_views(int (*stub)(dfti_descriptor*, void*, void*, long, void*)) {
  dfti_descriptor* d = fresh_descriptor();
  stub(d, nullptr, nullptr, 0, nullptr);
  DftiFreeDescriptor(&d);
}

// Differs from driver_views only in the const first pointer, which makes it a distinct function
// pointer type and so needs its own helper.
void driver_out(int (*stub)(dfti_descriptor*, const void*, void*, long, void*)) {
  dfti_descriptor* d = fresh_descriptor();
  stub(d, nullptr, nullptr, 0, nullptr);
  DftiFreeDescriptor(&d);
}

// Name, stub and slot are paired by hand in each row, so a new stub needs a row here and a higher
// count in the test that walks the table.
std::vector<StubCase> stub_cases() {
  return {
      {"dfti_verbose",
       [] {
         dfti_descriptor* d = fresh_descriptor();
         nxr_dft_dfti_verbose(d);
         DftiFreeDescriptor(&d);
       },
       bound_address<&targets::dfti_verbose>},
      {"dfti_get_version_string",
       [] {
         char text[198] = {};
         EXPECT_EQ(nxr_dft_dfti_get_version_string(text, sizeof text), 0);
       },
       bound_address<&targets::dfti_get_version_string>},
      {"dfti_create_srmd", [] { create_several(nxr_dft_dfti_create_srmd); },
       bound_address<&targets::dfti_create_srmd>},
      {"dfti_create_scmd", [] { create_several(nxr_dft_dfti_create_scmd); },
       bound_address<&targets::dfti_create_scmd>},
      {"dfti_create_drmd", [] { create_several(nxr_dft_dfti_create_drmd); },
       bound_address<&targets::dfti_create_drmd>},
      {"dfti_create_dcmd", [] { create_several(nxr_dft_dfti_create_dcmd); },
       bound_address<&targets::dfti_create_dcmd>},
      {"dfti_create_sr1d", [] { create_one(nxr_dft_dfti_create_sr1d); },
       bound_address<&targets::dfti_create_sr1d>},
      {"dfti_create_sc1d", [] { create_one(nxr_dft_dfti_create_sc1d); },
       bound_address<&targets::dfti_create_sc1d>},
      {"dfti_create_dr1d", [] { create_one(nxr_dft_dfti_create_dr1d); },
       bound_address<&targets::dfti_create_dr1d>},
      {"dfti_create_dc1d", [] { create_one(nxr_dft_dfti_create_dc1d); },
       bound_address<&targets::dfti_create_dc1d>},
      {"dfti_create_node",
       [] {
         // The node creator takes its lengths by pointer, so a rank of 1 still needs an array; a
         // single local serves as one.
         const long length = 9;
         dfti_descriptor* d = nullptr;
         ASSERT_EQ(nxr_dft_dfti_create_node(&d, 36, 32, 1, &length), 0);
         d->destroy(d);
       },
       bound_address<&targets::dfti_create_node>},
      {"commit_descriptor_core_s_r2c_md",
       [] { commit_core(nxr_dft_commit_descriptor_core_s_r2c_md); },
       bound_address<&targets::commit_descriptor_core_s_r2c_md>},
      {"commit_descriptor_core_s_r2c_1d",
       [] { commit_core(nxr_dft_commit_descriptor_core_s_r2c_1d); },
       bound_address<&targets::commit_descriptor_core_s_r2c_1d>},
      {"commit_descriptor_core_s_c2c_md",
       [] { commit_core(nxr_dft_commit_descriptor_core_s_c2c_md); },
       bound_address<&targets::commit_descriptor_core_s_c2c_md>},
      {"commit_descriptor_core_s_c2c_1d",
       [] { commit_core(nxr_dft_commit_descriptor_core_s_c2c_1d); },
       bound_address<&targets::commit_descriptor_core_s_c2c_1d>},
      {"commit_descriptor_core_d_r2c_md",
       [] { commit_core(nxr_dft_commit_descriptor_core_d_r2c_md); },
       bound_address<&targets::commit_descriptor_core_d_r2c_md>},
      {"commit_descriptor_core_d_r2c_1d",
       [] { commit_core(nxr_dft_commit_descriptor_core_d_r2c_1d); },
       bound_address<&targets::commit_descriptor_core_d_r2c_1d>},
      {"commit_descriptor_core_d_c2c_md",
       [] { commit_core(nxr_dft_commit_descriptor_core_d_c2c_md); },
       bound_address<&targets::commit_descriptor_core_d_c2c_md>},
      {"commit_descriptor_core_d_c2c_1d",
       [] { commit_core(nxr_dft_commit_descriptor_core_d_c2c_1d); },
       bound_address<&targets::commit_descriptor_core_d_c2c_1d>},
      {"xzforward", [] { driver(nxr_dft_xzforward); }, bound_address<&targets::xzforward>},
      {"xzbackward", [] { driver(nxr_dft_xzbackward); }, bound_address<&targets::xzbackward>},
      {"xzdbackward", [] { driver_views(nxr_dft_xzdbackward); }, bound_address<&targets::xzdbackward>},
      {"xcforward", [] { driver(nxr_dft_xcforward); }, bound_address<&targets::xcforward>},
      {"xcbackward", [] { driver(nxr_dft_xcbackward); }, bound_address<&targets::xcbackward>},
      {"xcsbackward", [] { driver_views(nxr_dft_xcsbackward); }, bound_address<&targets::xcsbackward>},
      {"xsforward", [] { driver(nxr_dft_xsforward); }, bound_address<&targets::xsforward>},
      {"xsbackward", [] { driver(nxr_dft_xsbackward); }, bound_address<&targets::xsbackward>},
      {"xscforward", [] { driver_views(nxr_dft_xscforward); }, bound_address<&targets::xscforward>},
      {"xdforward", [] { driver(nxr_dft_xdforward); }, bound_address<&targets::xdforward>},
      {"xdbackward", [] { driver(nxr_dft_xdbackward); }, bound_address<&targets::xdbackward>},
      {"xdzforward", [] { driver_views(nxr_dft_xdzforward); }, bound_address<&targets::xdzforward>},
      {"xzforward_out", [] { driver_out(nxr_dft_xzforward_out); },
       bound_address<&targets::xzforward_out>},
      {"xzbackward_out", [] { driver_out(nxr_dft_xzbackward_out); },
       bound_address<&targets::xzbackward_out>},
      {"xzdbackward_out", [] { driver_out(nxr_dft_xzdbackward_out); },
       bound_address<&targets::xzdbackward_out>},
      {"xcforward_out", [] { driver_out(nxr_dft_xcforward_out); },
       bound_address<&targets::xcforward_out>},
      {"xcbackward_out", [] { driver_out(nxr_dft_xcbackward_out); },
       bound_address<&targets::xcbackward_out>},
      {"xcsbackward_out", [] { driver_out(nxr_dft_xcsbackward_out); },
       bound_address<&targets::xcsbackward_out>},
      {"xsforward_out", [] { driver_out(nxr_dft_xsforward_out); },
       bound_address<&targets::xsforward_out>},
      {"xsbackward_out", [] { driver_out(nxr_dft_xsbackward_out); },
       bound_address<&targets::xsbackward_out>},
      {"xscforward_out", [] { driver_out(nxr_dft_xscforward_out); },
       bound_address<&targets::xscforward_out>},
      {"xdforward_out", [] { driver_out(nxr_dft_xdforward_out); },
       bound_address<&targets::xdforward_out>},
      {"xdbackward_out", [] { driver_out(nxr_dft_xdbackward_out); },
       bound_address<&targets::xdbackward_out>},
      {"xdzforward_out", [] { driver_out(nxr_dft_xdzforward_out); },
       bound_address<&targets::xdzforward_out>},
  };
}

// Needs a process in which no private stub has been called yet. The racing test further down
// leaves dfti_create_sc1d bound, so it has to come after this one.
TEST(Dispatch, EveryStubBindsTheForcedBuildsFunction) {
  const Build build = running_build();
  if (!can_run(build)) GTEST_SKIP() << cannot_run_reason(build);
  const auto cases = stub_cases();
  // Catches a row lost from or added to the table without this number being changed as well.
  EXPECT_EQ(cases.size(), 43u);
  for (const StubCase& c : cases) {
    SCOPED_TRACE(c.target);
    // Shows that the address read after the call was put there by that call and not by an earlier
    // one.
    EXPECT_EQ(c.bound(), nullptr) << "bound before its first call";
    c.call();
    void* bound = c.bound();
    ASSERT_NE(bound, nullptr);
    // Identical bodies of one build may share an address, so the check is
    // the address of the expected name and the build of the name found.
    EXPECT_EQ(bound, find_build_symbol("dft", build.tag, c.target));
    Dl_info info{};
    // dladdr returns 0 when no loaded object contains the address, and leaves dli_sname null when
    // no symbol matches it; both are ruled out before the name is used.
    ASSERT_NE(dladdr(bound, &info), 0);
    ASSERT_NE(info.dli_sname, nullptr);
    const std::string name = info.dli_sname;
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // test: a name with the prefix gives 0, any other gives npos.
    EXPECT_EQ(name.rfind("nxr_dft_" + std::string(build.tag) + "_", 0), 0u) << name;
    // Bound for good: a second call keeps the address.
    c.call();
    EXPECT_EQ(c.bound(), bound);
  }
}

// The library's own creator stubs: a descriptor they make carries the
// tables of the forced build, as one the build's creator makes directly.
TEST(Dispatch, LibraryCreatorsMakeTheForcedBuildsDescriptors) {
  const Build build = running_build();
  if (!can_run(build)) GTEST_SKIP() << cannot_run_reason(build);
  // Fetched by its tagged name, this creator bypasses the stubs and gives a reference that does
  // not depend on dispatch.
  auto* direct = build_symbol<int(dfti_descriptor**, long)>("dft", build.tag, "dfti_create_dc1d");
  ASSERT_NE(direct, nullptr);
  dfti_descriptor* reference = nullptr;
  ASSERT_EQ(direct(&reference, 8), 0);
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  // The pointers themselves are compared, not the contents: both descriptors must refer to the
  // same tables, which two different builds would not share.
  EXPECT_EQ(d->methods, reference->methods);
  EXPECT_EQ(d->threading, reference->threading);
  EXPECT_EQ(d->backend_list, reference->backend_list);
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(d->destroy), &info), 0);
  // The destroy function must lie in a loaded object whose path contains libnxrcore, which shows
  // that the code comes from the library and not from this program's private copy.
  EXPECT_NE(std::string(info.dli_fname).find("libnxrcore"), std::string::npos);
  reference->destroy(reference);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

// Eight threads make the first call together, and the round is repeated 50 times because a single
// race may happen to run in sequence.
TEST(Dispatch, RacingFirstCallsBindTheSameFunction) {
  const Build build = running_build();
  if (!can_run(build)) GTEST_SKIP() << cannot_run_reason(build);
  void* expected = find_build_symbol("dft", build.tag, "dfti_create_sc1d");
  constexpr int threads = 8;
  for (int round = 0; round < 50; ++round) {
    // Emptying the slot makes the next call a first call again. No thread of the previous round is
    // left at this point, because each round joins its team.
    slot<&targets::dfti_create_sc1d>::address.store(nullptr);
    std::barrier start(threads);
    std::atomic<int> failures{0};
    // Each thread writes only its own element, so no lock is needed; the joins order those writes
    // before the reads below.
    std::vector<const dfti_methods*> methods(threads);
    std::vector<std::thread> team;
    for (int t = 0; t < threads; ++t)
      team.emplace_back([&, t] {
        // Holds each thread until all eight have arrived, so that thread start-up time does not
        // spread the calls out.
        start.arrive_and_wait();
        dfti_descriptor* d = nullptr;
        if (nxr_dft_dfti_create_sc1d(&d, 32) != 0) {
          // Failures are counted here and asserted on the main thread after the joins. The early
          // return leaves this thread's element null.
          ++failures;
          return;
        }
        // Must be read before destroy. Only the pointer value is compared later, so it may outlive
        // the descriptor.
        methods[t] = d->methods;
        d->destroy(d);
      });
    for (auto& thread : team) thread.join();
    // Checked first, because a failed call would leave a null entry and confuse the comparison of
    // tables below.
    ASSERT_EQ(failures.load(), 0);
    EXPECT_EQ(bound_address<&targets::dfti_create_sc1d>(), expected);
    for (const dfti_methods* m : methods) EXPECT_EQ(m, methods[0]);
  }
}

// Meant only for the child process started by ProcessorTypeOneEndsTheProcess. The creator call
// should not return, so reaching the line after it is the failure.
TEST(Unsupported, ChildCallsAStub) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  dfti_descriptor* d = nullptr;
  DftiCreateDescriptor_d_1d(&d, 32, 8);
  ADD_FAILURE() << "the process went on after an unsupported processor type";
}

std::atomic<int> exit_calls{0};
// Starts at -1 so that the expected code 1 can only come from a call of the handler.
std::atomic<int> exit_code{-1};
// Returns instead of ending the process, which forces the stubs to take the path that has to give
// the caller an answer.
void returning_exit_handler(int code) {
  ++exit_calls;
  exit_code = code;
}

TEST(Unsupported, ChildExitHandlerReturns) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  // Must be installed before the first stub call, or that call would end the child.
  nxr_serv_set_exit_handler(returning_exit_handler);
  dfti_descriptor* d = nullptr;
  // With no target to call, the stub itself answers 7, and the caller's pointer stays null as it
  // was set.
  EXPECT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 7);
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(exit_code.load(), 1);
  char version[198];
  EXPECT_EQ(DftiGetValue(nullptr, DFTI_CFG_VERSION, version), 7);
  // The private stubs answer the same, and a void stub simply returns.
  EXPECT_EQ(nxr_dft_xzforward(nullptr, nullptr, 0, nullptr), 7);
  EXPECT_EQ(nxr_dft_commit_descriptor_core_d_c2c_1d(nullptr), 7);
  nxr_dft_dfti_verbose(nullptr);
  // A failed lookup leaves the slot empty, so each further call searches again and reports again.
  EXPECT_EQ(bound_address<&targets::xzforward>(), nullptr);
  // One report per call: the creator, DftiGetValue, xzforward, the commit core and dfti_verbose
  // make five. A cached failure would give a lower number.
  EXPECT_EQ(exit_calls.load(), 5);
}

TEST(Unsupported, ProcessorTypeOneEndsTheProcess) {
  // The child test runs in a separate process, because the expected outcome is the end of the
  // process that calls the stub.
  EXPECT_TRUE(ended_without_a_build(
      run_child_test("Unsupported.ChildCallsAStub", processor_without_a_build)));
}

TEST(Unsupported, ReturningExitHandlerMeansNoTargetIsCalled) {
  const auto run = run_child_test("Unsupported.ChildExitHandlerReturns", processor_without_a_build);
  // The assertions are made inside the child; the parent only checks that this named test passed
  // there.
  EXPECT_TRUE(child_passed(run, "Unsupported.ChildExitHandlerReturns"));
}

}  // namespace
}  // namespace nxr::test::interface
