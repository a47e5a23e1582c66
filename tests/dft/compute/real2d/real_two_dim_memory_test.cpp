// The two-dimensional real routines when no work memory can be had: the
// system allocator under the memory manager is replaced before the
// library's allocations by one that refuses on demand, with the thread's
// pool emptied first, so every work buffer fails. Each routine then
// answers 1 before writing any output element and calls no kernel; the
// temporary form has done its rows first; a backward transform whose row
// temporary fails gives its work buffer back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/real2d/plane.h"
#include "dft/compute/real2d/real_fake.h"
#include "service/memory.h"

namespace nxr::test::real2d {
namespace {

using std::int64_t;

using TwoDimFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                     const int64_t*, dfti_descriptor*, void*);
using TemporaryFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                        const int64_t*, void*, dfti_descriptor*, void*);
using RowPhaseFn = void(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, std::int32_t*, void*);

// The allocator hook is read only until the library's first call, so it is
// installed before main and switched by a flag.
void* (*system_malloc)(size_t) = nullptr;
bool granting = true;

void* refusing_malloc(size_t size) { return granting ? system_malloc(size) : nullptr; }

struct HookInstaller {
  HookInstaller() {
    system_malloc = i_malloc;
    i_malloc = refusing_malloc;
  }
} hook_installer;

// In place with an output element stride of 2 the row temporary is a second
// buffer: when only the first can be had (one block waits in the thread's
// pool, the allocator refuses every other), the call answers 1, writes
// nothing, and the first goes back to the pool: repeated calls hold the
// same single block.
TEST(RealTwoDimMemory, RowTemporaryFailureGivesTheWorkBufferBack) {
  Random random(1);
  for_each_build([&](const Build& build) {
    auto* backward = build_symbol<TwoDimFn>("dft", build.tag, "xzzddft2d");
    ASSERT_NE(backward, nullptr);
    const int64_t n0 = 6, n1 = 4;
    FakeChain chain({n0, n1}, FakePrecision::double_precision);
    make_real_chain(chain, true);
    const int64_t is0 = 1, is1 = n0, os0 = 2, os1 = 2 * n0;
    GuardedBuffer<double> data(std::size_t(2 * n0 * n1), {Interior::zero});
    random.fill(data.span());
    const std::vector<double> before(data.begin(), data.end());
    nxr_serv_free_buffers();
    nxr_serv_deallocate(nxr_serv_allocate(4096, 4096));
    std::int32_t count = 0;
    const int64_t held_before = nxr_serv_mem_stat(&count);
    const std::int32_t count_before = count;
    granting = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
      EXPECT_EQ(backward(data.data(), data.data(), &is0, &is1, &os0, &os1, chain.root(), nullptr),
                1);
      EXPECT_TRUE(same_bits(std::vector<double>(data.begin(), data.end()), before));
      EXPECT_EQ(chain.calls(1) + real_calls(chain.node(1)), 0);
    }
    // With the allocator still refusing, the pool alone can serve this.
    void* again = nxr_serv_allocate(4096, 4096);
    EXPECT_NE(again, nullptr) << "the work buffer was not given back";
    if (again) nxr_serv_deallocate(again);
    granting = true;
    EXPECT_GE(count_before, 1);
    EXPECT_EQ(nxr_serv_mem_stat(&count), held_before);
    EXPECT_EQ(count, count_before) << "the work buffer went back to the pool";
  });
}

TEST(RealTwoDimMemory, EveryRoutineAnswersOneAndWritesNothing) {
  // Nothing cached in the pool: every buffer must come from the allocator.
  nxr_serv_free_buffers();
  granting = false;
  Random random;
  for_each_build([&](const Build& build) {
    SCOPED_TRACE(std::string("build ") + std::string(build.tag));
    const int64_t n0 = 6, n1 = 4, half = 4;
    for (const bool single : {false, true}) {
      FakeChain chain({n0, n1},
                      single ? FakePrecision::single_precision : FakePrecision::double_precision);
      make_real_chain(chain, false);
      const int64_t is0 = 1, is1 = n0, os0 = 2, os1 = 2 * half;
      GuardedBuffer<double> input(64, {Interior::zero});
      random.fill(input.span());
      GuardedBuffer<double> output(64);
      for (const char* routine : {single ? "xsccdft2d" : "xdzzdft2d",
                                  single ? "xccsdft2d" : "xzzddft2d"}) {
        SCOPED_TRACE(routine);
        auto* transform = build_symbol<TwoDimFn>("dft", build.tag, routine);
        ASSERT_NE(transform, nullptr);
        EXPECT_EQ(transform(input.data(), output.data(), &is0, &is1, &os0, &os1, chain.root(),
                            nullptr),
                  1);
        EXPECT_EQ(output.count_unwritten(), output.size());
      }
      // Rows first, into the caller's temporary; then the buffer fails.
      auto* temporary_form = build_symbol<TemporaryFn>(
          "dft", build.tag, single ? "xsccdft2d_tmp" : "xdzzdft2d_tmp");
      ASSERT_NE(temporary_form, nullptr);
      chain.node(0)->output_stride = 1;
      chain.node(1)->output_stride = half;
      std::vector<double> rows(std::size_t(2 * n1 * half), -1.0);
      EXPECT_EQ(temporary_form(input.data(), output.data(), &is0, &is1, &os0, &os1, rows.data(),
                               chain.root(), nullptr),
                1);
      EXPECT_EQ(real_calls(chain.root()), n1);
      EXPECT_EQ(chain.calls(1), 0);
      EXPECT_EQ(output.count_unwritten(), output.size());
      fail_real_after(nullptr, 0, 0);
    }
    auto* phase = build_symbol<RowPhaseFn>("dft", build.tag, "sc2_c_dft");
    ASSERT_NE(phase, nullptr);
    FakeChain chain({n0, n1}, FakePrecision::single_precision);
    make_real_chain(chain, true);
    const int64_t stride = 2, distance = 20, count = 2;
    std::vector<float> data(64, 1.0f);
    std::int32_t status = 77;
    phase(data.data(), &stride, &distance, &count, fake_real_forward_s, chain.root(), &status,
          nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(real_calls(chain.root()), 0);
  });
  granting = true;
}

}  // namespace
}  // namespace nxr::test::real2d
