// The untagged entries of the matrix copy: the dispatch stubs and the
// threading-layer entries reach the two-stride routine of the build chosen
// for this processor; a processor type without a build ends the process
// with message 1213, or, when an exit handler returns, writes nothing. And
// the bulk byte copy of every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "kit/subprocess.h"
#include "out_of_place_check.h"
#include "service/service.h"

namespace nxr::test::trans {
namespace {

std::string_view running_build() {
  if (auto forced = forced_build()) return forced->tag;
  return find_build(nxr_serv_cpu_detect())->tag;
}

template <class T>
void check_stubs(two_stride_fn<T>* stub, two_stride_fn<T>* threading_layer) {
  Random random;
  SCOPED_TRACE(random.describe());
  const bool fused = build_fuses(running_build());
  for (two_stride_fn<T>* entry : {stub, threading_layer})
    for (char trans : {'N', 'T', 'R', 'C'})
      check_two_stride<T>(entry, {'R', trans, 40, 50, 0, 0, 1, 2}, make<T>(0.5, -3), fused,
                          random);
}

TEST(Dispatch, StubsAndThreadingLayerReachTheChosenBuild) {
  const auto build = find_build(running_build());
  if (!can_run(*build)) GTEST_SKIP() << cannot_run_reason(*build);
  check_stubs<float>(nxr_trans_nxr_somatcopy2_seq, nxr_trans_nxr_somatcopy2_par);
  check_stubs<double>(nxr_trans_nxr_domatcopy2_seq, nxr_trans_nxr_domatcopy2_par);
  check_stubs<nxr_complex_float>(nxr_trans_nxr_comatcopy2_seq, nxr_trans_nxr_comatcopy2_par);
  check_stubs<nxr_complex_double>(nxr_trans_nxr_zomatcopy2_seq, nxr_trans_nxr_zomatcopy2_par);
}

TEST(Unsupported, ChildCallsAStub) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  double a[4] = {1, 2, 3, 4}, b[4] = {};
  nxr_trans_nxr_domatcopy2_seq('R', 'T', 2, 2, 1.0, a, 2, 1, b, 2, 1);
  ADD_FAILURE() << "the process went on after an unsupported processor type";
}

std::atomic<int> exit_calls{0};
std::atomic<int> exit_code{-1};
void returning_exit_handler(int code) {
  ++exit_calls;
  exit_code = code;
}

TEST(Unsupported, ChildExitHandlerReturns) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  nxr_serv_set_exit_handler(returning_exit_handler);
  float a[4] = {1, 2, 3, 4}, b[4] = {};
  nxr_complex_double za[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}}, zb[4] = {};
  nxr_trans_nxr_somatcopy2_seq('R', 'T', 2, 2, 1.0f, a, 2, 1, b, 2, 1);
  nxr_trans_nxr_zomatcopy2_par('R', 'N', 2, 2, {1, 0}, za, 2, 1, zb, 2, 1);
  // No build was chosen, so the next call asks again.
  nxr_trans_nxr_somatcopy2_seq('R', 'T', 2, 2, 1.0f, a, 2, 1, b, 2, 1);
  for (float value : b) EXPECT_EQ(value, 0.0f);
  for (const nxr_complex_double& value : zb) EXPECT_TRUE(value.real == 0 && value.imag == 0);
  EXPECT_EQ(exit_calls.load(), 3);
  EXPECT_EQ(exit_code.load(), 1);
}

TEST(Unsupported, ProcessorTypeOneEndsTheProcess) {
  EXPECT_TRUE(ended_without_a_build(
      run_child_test("Unsupported.ChildCallsAStub", processor_without_a_build)));
}

TEST(Unsupported, ReturningExitHandlerMeansNoTargetIsCalled) {
  const auto run = run_child_test("Unsupported.ChildExitHandlerReturns", processor_without_a_build);
  EXPECT_TRUE(child_passed(run, "Unsupported.ChildExitHandlerReturns"));
}

using unrollcopy_fn = void(void*, std::uint64_t, const void*, std::uint64_t);

// Every chunk size and tail of each build's chunking, at odd addresses;
// nothing is copied past count, and refused calls copy nothing.
TEST(BulkCopy, EveryCountAndTheRefusedCalls) {
  for_each_build_copy<unrollcopy_fn>("nxr_unrollcopy", [](std::string_view, unrollcopy_fn* copy) {
    std::vector<unsigned char> source(5000), target(5000);
    for (std::size_t k = 0; k < source.size(); ++k) source[k] = static_cast<unsigned char>(k * 7 + 3);
    for (std::uint64_t count = 0; count <= 4200; count += (count < 700 ? 1 : 61)) {
      for (std::size_t shift : {0, 3}) {
        std::fill(target.begin(), target.end(), 0xEE);
        copy(target.data() + shift, count, source.data() + 1, count);
        for (std::size_t k = 0; k < target.size(); ++k) {
          const bool inside = k >= shift && k < shift + count;
          const unsigned char want = inside ? source[1 + k - shift] : 0xEE;
          if (target[k] != want) {
            ADD_FAILURE() << "count " << count << " shift " << shift << ": byte " << k;
            return;
          }
        }
      }
    }
    std::fill(target.begin(), target.end(), 0xEE);
    copy(target.data(), 10, source.data(), 11);  // more than the room
    copy(nullptr, 10, source.data(), 10);
    copy(target.data(), 10, nullptr, 10);
    copy(target.data(), 0, source.data(), 0);
    for (unsigned char byte : target) ASSERT_EQ(byte, 0xEE);
  });
}

}  // namespace
}  // namespace nxr::test::trans
