// The run time under the engine: arena steps, owner lists and child-slot
// arrays as the release order relies on them, and the twiddle and modular
// power functions against their defining formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "batch_test_kit.h"

namespace nxr::test::batch {
namespace {

TEST(BatchRuntime, ArenaTakesAndGivesBackByByteCount) {
  Arena arena(4096);
  void* first = nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256);
  EXPECT_EQ(reinterpret_cast<uint64_t>(first), arena.start());
  EXPECT_EQ(reinterpret_cast<uint64_t>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 0)),
            arena.start() + 256);
  EXPECT_EQ(arena.position(), arena.start() + 256);
  // The pointer handed back is not looked at.
  nxr_dft_sv3_nxrgArenaFree(arena.word(), nullptr, 256);
  EXPECT_EQ(arena.position(), arena.start());
}

TEST(BatchRuntime, OwnerListFillsItsHeadThenAppendsRecords) {
  Arena arena(4096);
  auto* head = static_cast<nxrgEnvList*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
  nxr_dft_sv3_nxrgEnvList___init__(head, arena.word(), 256);
  // Nodes the list releases: two base-case nodes with their own heads.
  void* nodes[2];
  for (void*& node : nodes)
    node = engine::base_init(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256), &Inverse::adjacent,
                             arena.word(), 20, 80, 4, 80, 4);
  const uint64_t before = arena.position();
  nxr_dft_sv3_nxrgEnvList_add(head, nodes[0]);
  EXPECT_EQ(arena.position(), before) << "the first node fills the head";
  nxr_dft_sv3_nxrgEnvList_add(head, nodes[1]);
  EXPECT_EQ(arena.position(), before + 256);
  ASSERT_NE(head->next, nullptr);
  EXPECT_EQ(head->env, nodes[0]);
  EXPECT_EQ(head->next->env, nodes[1]);
  EXPECT_EQ(nxr_dft_sv3_nxrgEnvList_add_mem(3, 256), 768);
  EXPECT_EQ(nxr_dft_sv3_nxrgEnvList_add_mem(1, 16), 32);

  // Children first (their heads and blocks), then the records after the
  // head, then the head's own block: the word is back where it started.
  nxr_dft_sv3_nxrgEnvList_freeChildren(head);
  nxr_dft_sv3_nxrgEnvList___del__(head);
  nxr_dft_sv3_nxrgArenaFree(arena.word(), head, 256);
  EXPECT_EQ(arena.position(), arena.start());

  nxr_dft_sv3_nxrgEnvList_freeChildren(nullptr);
  auto* lone = nxr_dft_sv3_nxrgEnvList___init__(
      static_cast<nxrgEnvList*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256)), arena.word(), 256);
  const uint64_t alone = arena.position();
  nxr_dft_sv3_nxrgEnvList___del__(lone);
  EXPECT_EQ(arena.position(), alone) << "a head without successors gives nothing back";
}

TEST(BatchRuntime, ChildSlotArraySizesOnceUntilReleased) {
  Arena arena(4096);
  nxrgChList slots;
  nxr_dft_sv3_nxrgChList___init__(&slots, arena.word(), 256);
  EXPECT_EQ(slots.count, 0);
  ASSERT_EQ(nxr_dft_sv3_nxrgChList_setSize(&slots, 3), 0);
  EXPECT_EQ(arena.position(), arena.start() + 256);
  void** first = slots.slots;
  EXPECT_EQ(nxr_dft_sv3_nxrgChList_setSize(&slots, 33), 7);
  EXPECT_EQ(slots.slots, first);
  EXPECT_EQ(slots.count, 3);
  EXPECT_EQ(arena.position(), arena.start() + 256);
  nxr_dft_sv3_nxrgChList___del__(&slots);
  EXPECT_EQ(slots.count, 0);
  EXPECT_EQ(arena.position(), arena.start());
  ASSERT_EQ(nxr_dft_sv3_nxrgChList_setSize(&slots, 33), 0);
  EXPECT_EQ(arena.position(), arena.start() + 512);
  nxr_dft_sv3_nxrgChList___del__(&slots);
  nxr_dft_sv3_nxrgChList___del__(&slots);
  EXPECT_EQ(arena.position(), arena.start());
  EXPECT_EQ(nxr_dft_sv3_nxrgChList_add_mem(1, 256), 256);
  EXPECT_EQ(nxr_dft_sv3_nxrgChList_add_mem(33, 256), 512);
}

TEST(BatchRuntime, ModularPowerReducesStepByStepWithTruncatingRemainders) {
  struct Case {
    int64_t a, b, k, m, expected;
  };
  constexpr int64_t big = int64_t{1} << 40;
  const Case cases[] = {
      {2, 2, 10, 11, 2},
      {5, 3, 0, 4, 1},
      {-3, 2, 1, 5, -1},
      {7, 3, -2, 4, 3},  // k <= 0 answers a rem m
      {-7, 3, 0, 4, -3},
      {1, -2, 3, 5, -3},  // 1, -2, 4, -8: remainders 1, -2, 4, -3
      {1, -2, 2, 5, 4},
      // r·b beyond 64 bits: 2^80 mod (2^61 - 1) = 2^19.
      {big, big, 1, (int64_t{1} << 61) - 1, int64_t{1} << 19},
      {std::numeric_limits<int64_t>::min(), 3, 1, 10, -4},
      {9, 9, 3, std::numeric_limits<int64_t>::min(), 6561},
      // A count no step-by-step loop would finish: 2·2^(2^62) mod 7.
      {2, 2, int64_t{1} << 62, 7, 4},
      {3, 0, 5, 7, 0},
      {12, 5, 3, 0, 0},  // no modulus: 0 rather than a trap
      {12, 5, 3, -1, 0},
      {12, 5, 3, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nxr_dft_sv3_nxrgPowMod_64fc(c.a, c.b, c.k, c.m), c.expected)
        << "PowMod(" << c.a << ", " << c.b << ", " << c.k << ", " << c.m << ")";
    EXPECT_EQ(nxr_dft_sv3_nxrgPowMod_32fc(c.a, c.b, c.k, c.m), c.expected);
  }
  // Against the defining steps where they are short.
  for (int64_t a = -9; a <= 9; ++a)
    for (int64_t b = -5; b <= 5; ++b)
      for (int64_t m : {-7, -3, 2, 5, 11})
        for (int64_t k = 0; k <= 6; ++k) {
          int64_t r = a % m;
          for (int64_t step = 0; step < k; ++step) r = r * b % m;
          ASSERT_EQ(nxr_dft_sv3_nxrgPowMod_64fc(a, b, k, m), r)
              << "PowMod(" << a << ", " << b << ", " << k << ", " << m << ")";
        }
}

TEST(BatchRuntime, TwiddleFunctionsFormTheirAnglesAsDefined) {
  const double pi = 3.141592653589793;
  for (double x : {0.0, 0.25, 1.0 / 3.0, -0.7, 1.5}) {
    EXPECT_EQ(nxr_dft_sv3_nxrgCosPi_64fc(x), std::cos(x * pi));
    EXPECT_EQ(nxr_dft_sv3_nxrgSinPi_64fc(x), std::sin(x * pi));
    const nxrgComplex64 w = nxr_dft_sv3_nxrgOmegaPi_64fc(x);
    EXPECT_EQ(w.re, std::cos(x * pi));
    EXPECT_EQ(w.im, std::sin(x * pi));
    // Single precision rounds the double product x·π, then takes the
    // single-precision functions.
    const auto xf = static_cast<float>(x);
    const auto angle = static_cast<float>(static_cast<double>(xf) * pi);
    EXPECT_EQ(nxr_dft_sv3_nxrgCosPi_32fc(xf), std::cos(angle));
    EXPECT_EQ(nxr_dft_sv3_nxrgSinPi_32fc(xf), std::sin(angle));
    const nxrgComplex32 wf = nxr_dft_sv3_nxrgOmegaPi_32fc(xf);
    EXPECT_EQ(wf.re, std::cos(angle));
    EXPECT_EQ(wf.im, std::sin(angle));
  }
  const nxrgComplex64 quarter = nxr_dft_sv3_nxrgOmega_64fc(4, 1);
  EXPECT_NEAR(quarter.re, 0.0, 1e-16);
  EXPECT_EQ(quarter.im, 1.0);
  const nxrgComplex64 one = nxr_dft_sv3_nxrgOmega_64fc(8, 0);
  EXPECT_EQ(one.re, 1.0);
  EXPECT_EQ(one.im, 0.0);
  // k·2π first, then the division by N.
  const nxrgComplex64 w = nxr_dft_sv3_nxrgOmega_64fc(7, 3);
  EXPECT_EQ(w.re, std::cos(3 * 6.283185307179586 / 7));
  EXPECT_EQ(w.im, std::sin(3 * 6.283185307179586 / 7));
  const nxrgComplex32 wf = nxr_dft_sv3_nxrgOmega_32fc(7, 3);
  const auto angle = static_cast<float>(3 * 6.283185307179586 / 7);
  EXPECT_EQ(wf.re, std::cos(angle));
  EXPECT_EQ(wf.im, std::sin(angle));
}

}  // namespace
}  // namespace nxr::test::batch
