// The worked figures of the batch engine: rule choices, ladders, twiddle tables,
// plan and scratch sizes, the shape of plan trees and the arena positions
// of a split, and the statuses 3 and 7 of every entry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "batch_test_kit.h"

namespace nxr::test::batch {
namespace {

using engine::Batch;

// Builds a threaded description with the last three members zero and lets describe complete it.
// The status check is not fatal, so a refused layout still returns a batch and the test goes on
// with a reported failure.
Batch threaded_batch(bool in_place, int64_t n, int64_t idist, int64_t odist, int64_t istride,
                     int64_t ostride, int64_t howmany, int64_t nparts) {
  Batch batch{in_place, true, n, idist, odist, istride, ostride, howmany, nparts, 0, 0, 0};
  EXPECT_EQ(engine::describe(&batch), 0);
  return batch;
}
// Plan bytes of the top node alone, without the 272 the interface adds. Every nonzero status reads
// as -7 here, whereas figure() negates the status it got.
int64_t top_plan_size(const Batch& batch) {
  int64_t bytes = -1;
  return engine::top_mem(&bytes, batch) == 0 ? bytes : -7;
}
// The same reading for the scratch, so a plan that needs none gives 0 and a refusal gives -7; the
// two cannot be confused.
int64_t top_scratch(const Batch& batch) {
  int64_t bytes = -1;
  return engine::top_compute_mem(&bytes, batch) == 0 ? bytes : -7;
}
// A sizing function's figure, or -7 for status 7.
template <class F>
int64_t figure(F sizing) {
  // Starting at -1 exposes a sizing function that answers 0 without storing anything, because no
  // expected figure in the tables is -1.
  int64_t bytes = -1;
  const Status status = sizing(&bytes);
  // Sizes are not negative, so the negated status can share one integer column with them: -7 in a
  // table means status 7.
  return status == 0 ? bytes : -status;
}

// Bytes an Init of a threaded in-place plan takes from its arena.
int64_t taken_by_init(int64_t n, int64_t distance, int64_t stride, int64_t howmany,
                      int64_t nparts) {
  // Goes through the public entries in the order a caller must use: ask for the size, provide that
  // many bytes, Init into them. A refusal by either entry returns -7, before the arena is read.
  int64_t bytes;
  if (nxrgDFTInvBatchITGetSize_64fc(n, distance, stride, howmany, nparts, &bytes) != 0) return -7;
  GuardedPlanBuffer buffer(static_cast<std::size_t>(bytes));
  nxrgDFTBatchSpec spec = nullptr;
  if (nxrgDFTInvBatchITInit_64fc(&spec, n, distance, stride, howmany, nparts, buffer.data()) != 0)
    return -7;
  // The distance from the arena's start to its current position is what Init has taken. It has to
  // be read while the plan is alive, because releasing nodes moves the position back.
  const int64_t taken = static_cast<int64_t>(buffer.arena_word() - buffer.arena_start());
  nxr_dft_sv3_nxrgDFTInvBatchITFree_64fc(spec);
  return taken;
}

// One row of a figure table. The figure is kept as a callable, so building the table computes
// nothing and each value is worked out beside its own comparison and name.
struct Figure {
  std::string name;
  std::function<int64_t()> actual;
  int64_t expected;
};

// Pins exact values, not bounds. The rows go from single rules up to whole plans, so a failure in
// an early group (base rules, ladder, tables) usually explains later ones that are sums of those
// parts.
TEST(BatchPlanFigures, FiguresOfTheRulesLaddersTablesAndSizes) {
  // Written as -t in the rows, which keeps a refusal visibly apart from a negative size.
  const int64_t t = 7;  // status 7 reads -7 in the table
  const std::vector<Figure> figures = {
      // Base sizes of the codelet nodes.
      {"base rule 2", [] { return engine::base_rule(2); }, 1},
      {"base rule 16", [] { return engine::base_rule(16); }, 15},
      {"base rule 18", [] { return engine::base_rule(18); }, 16},
      {"base rule 64", [] { return engine::base_rule(64); }, 44},
      {"base rule 128", [] { return engine::base_rule(128); }, 45},
      {"base rule 17", [] { return engine::base_rule(17); }, 0},
      {"base rule 46", [] { return engine::base_rule(46); }, 0},
      {"base rule 129", [] { return engine::base_rule(129); }, 0},
      {"base rule 1", [] { return engine::base_rule(1); }, 0},
      {"base rule -5", [] { return engine::base_rule(-5); }, 0},
      // Top rules of the threaded kinds (1, 5, 9) and the whole-batch ones.
      {"BatchIT 16 d1 s2", [] { return engine::threaded_in_place_rule(16, 1, 2, 9, 1); }, 9},
      {"BatchIT 16 s1", [] { return engine::threaded_in_place_rule(16, 1, 1, 9, 1); }, 5},
      {"BatchIT 18 d1 s32", [] { return engine::threaded_in_place_rule(18, 1, 32, 9, 1); }, 1},
      {"BatchIT 18 d1 s-4", [] { return engine::threaded_in_place_rule(18, 1, -4, 9, 1); }, 1},
      {"BatchIT 18 d1 s0", [] { return engine::threaded_in_place_rule(18, 1, 0, 9, 1); }, 1},
      {"BatchIT 18 d1 s33", [] { return engine::threaded_in_place_rule(18, 1, 33, 9, 1); }, 9},
      {"BatchIT 18 d2 s1", [] { return engine::threaded_in_place_rule(18, 2, 1, 9, 1); }, 5},
      {"BatchIT 128 d1 s1", [] { return engine::threaded_in_place_rule(128, 1, 1, 9, 1); }, 1},
      {"BatchIT 17", [] { return engine::threaded_in_place_rule(17, 1, 1, 9, 1); }, 9},
      {"BatchIT 1", [] { return engine::threaded_in_place_rule(1, 1, 1, 9, 1); }, 9},
      {"BatchT 20 d1/2 s1", [] { return engine::threaded_out_of_place_rule(20, 1, 2, 1, 1, 9, 1); },
       5},
      {"BatchT 20 d1 s1/40",
       [] { return engine::threaded_out_of_place_rule(20, 1, 1, 1, 40, 9, 1); }, 9},
      {"BatchI 20 d1 s8", [] { return engine::whole_batch_rule(20, 1, 1, 8, 8); }, 1},
      {"BatchI 16 d1 s8", [] { return engine::whole_batch_rule(16, 1, 1, 8, 8); }, 3},
      {"BatchI 16 s1", [] { return engine::whole_batch_rule(16, 16, 16, 1, 1); }, 2},
      {"BatchI 17", [] { return engine::whole_batch_rule(17, 1, 1, 1, 1); }, 3},
      {"Batch 64 d1 s8/40", [] { return engine::whole_batch_rule(64, 1, 1, 8, 40); }, 3},
      // General nodes: base lengths, the unit-stride shortcuts, the ladder
      // comparison (ties to rule 20), no rule.
      {"in place 64", [] { return engine::in_place_rule(64, 0, 5, 0, 1000); }, 19},
      {"in place 20", [] { return engine::in_place_rule(20, 0, 5, 0, 1000); }, 16},
      {"in place 2", [] { return engine::in_place_rule(2, 0, 5, 0, 1000); }, 1},
      {"in place 18 s2 c1", [] { return engine::in_place_rule(18, 0, 2, 0, 1); }, 20},
      {"in place 18 s2 c5", [] { return engine::in_place_rule(18, 0, 2, 0, 5); }, 21},
      {"in place 18 s1 c4", [] { return engine::in_place_rule(18, 0, 1, 0, 4); }, 20},
      {"in place 18 s1 c5", [] { return engine::in_place_rule(18, 0, 1, 0, 5); }, 21},
      {"in place 48 s2 c7", [] { return engine::in_place_rule(48, 0, 2, 0, 7); }, 20},
      {"in place 48 s2 c8", [] { return engine::in_place_rule(48, 0, 2, 0, 8); }, 21},
      {"in place 40 s1 c6", [] { return engine::in_place_rule(40, 0, 1, 0, 6); }, 20},
      {"in place 40 s1 c7", [] { return engine::in_place_rule(40, 0, 1, 0, 7); }, 21},
      {"in place 42 s1 c100", [] { return engine::in_place_rule(42, 0, 1, 0, 100); }, 20},
      {"in place 42 s-1 c100", [] { return engine::in_place_rule(42, 0, -1, 0, 100); }, 21},
      {"in place 100 s2 c10", [] { return engine::in_place_rule(100, 0, 2, 0, 10); }, 20},
      {"in place 100 s2 c11", [] { return engine::in_place_rule(100, 0, 2, 0, 11); }, 21},
      {"in place 128 s2 c12", [] { return engine::in_place_rule(128, 0, 2, 0, 12); }, 20},
      {"in place 128 s2 c13", [] { return engine::in_place_rule(128, 0, 2, 0, 13); }, 21},
      {"in place 128 s1 c13", [] { return engine::in_place_rule(128, 0, 1, 0, 13); }, 20},
      {"in place 4096 c huge",
       [] { return engine::in_place_rule(4096, 0, 3, 0, int64_t{1} << 62); }, 21},
      {"in place 48 c0", [] { return engine::in_place_rule(48, 0, 2, 0, 0); }, 20},
      {"in place 48 c-3", [] { return engine::in_place_rule(48, 0, 2, 0, -3); }, 20},
      {"in place 17", [] { return engine::in_place_rule(17, 0, 1, 0, 1); }, 0},
      {"in place 41", [] { return engine::in_place_rule(41, 0, 1, 0, 1); }, 0},
      {"in place 289", [] { return engine::in_place_rule(289, 0, 1, 0, 1); }, 0},
      {"in place 1", [] { return engine::in_place_rule(1, 0, 1, 0, 1); }, 0},
      {"in place 0", [] { return engine::in_place_rule(0, 0, 1, 0, 1); }, 0},
      {"in place -8", [] { return engine::in_place_rule(-8, 0, 1, 0, 1); }, 0},
      {"in place 34", [] { return engine::in_place_rule(34, 0, 1, 0, 1); }, 20},
      {"out of place 40 s1/1 c7", [] { return engine::out_of_place_rule(40, 0, 1, 0, 7, 0, 1, 0); },
       20},
      {"out of place 40 s1/3 c7", [] { return engine::out_of_place_rule(40, 0, 1, 0, 7, 0, 3, 0); },
       21},
      {"out of place 40 s1/2 c6", [] { return engine::out_of_place_rule(40, 0, 1, 0, 6, 0, 2, 0); },
       20},
      {"out of place 39 s1/1 c8", [] { return engine::out_of_place_rule(39, 0, 1, 0, 8, 0, 1, 0); },
       20},
      {"out of place 39 s1/1 c9", [] { return engine::out_of_place_rule(39, 0, 1, 0, 9, 0, 1, 0); },
       21},
      {"out of place 4096 s3/1 c64",
       [] { return engine::out_of_place_rule(4096, 0, 3, 0, 64, 0, 1, 0); }, 20},
      {"out of place 4096 s3/1 c100",
       [] { return engine::out_of_place_rule(4096, 0, 3, 0, 100, 0, 1, 0); }, 21},
      {"out of place 48 s1/1 c1000",
       [] { return engine::out_of_place_rule(48, 0, 1, 0, 1000, 0, 1, 0); }, 20},
      // Ladder radices.
      {"ladder 4096", [] { return engine::ladder_radix(4096); }, 64},
      {"ladder 4160", [] { return engine::ladder_radix(4160); }, 64},
      {"ladder 2048", [] { return engine::ladder_radix(2048); }, 32},
      {"ladder 1000", [] { return engine::ladder_radix(1000); }, 25},
      {"ladder 625", [] { return engine::ladder_radix(625); }, 25},
      {"ladder 624", [] { return engine::ladder_radix(624); }, 16},
      {"ladder 600", [] { return engine::ladder_radix(600); }, 20},
      {"ladder 512", [] { return engine::ladder_radix(512); }, 16},
      {"ladder 255", [] { return engine::ladder_radix(255); }, 15},
      {"ladder 221", [] { return engine::ladder_radix(221); }, 13},
      {"ladder 169", [] { return engine::ladder_radix(169); }, 13},
      {"ladder 143", [] { return engine::ladder_radix(143); }, 11},
      {"ladder 100", [] { return engine::ladder_radix(100); }, 10},
      {"ladder 99", [] { return engine::ladder_radix(99); }, 9},
      {"ladder 96", [] { return engine::ladder_radix(96); }, 8},
      {"ladder 48", [] { return engine::ladder_radix(48); }, 6},
      {"ladder 42", [] { return engine::ladder_radix(42); }, 6},
      {"ladder 40", [] { return engine::ladder_radix(40); }, 5},
      {"ladder 36", [] { return engine::ladder_radix(36); }, 6},
      {"ladder 22", [] { return engine::ladder_radix(22); }, 2},
      {"ladder 18", [] { return engine::ladder_radix(18); }, 3},
      {"ladder 289", [] { return engine::ladder_radix(289); }, 0},
      // Twiddle tables and twiddle nodes' plan sizes.
      {"table radix 2 rows 3", [] { return engine::twiddle_table_bytes(1, 3); }, 256},
      {"table radix 4 rows 2", [] { return engine::twiddle_table_bytes(3, 2); }, 256},
      {"table radix 6 rows 2", [] { return engine::twiddle_table_bytes(5, 2); }, 1024},
      {"table radix 25 rows 3", [] { return engine::twiddle_table_bytes(17, 3); }, 4608},
      {"table radix 64 rows 1", [] { return engine::twiddle_table_bytes(19, 1); }, 4096},
      {"table radix 64 rows 64", [] { return engine::twiddle_table_bytes(19, 64); }, 258048},
      {"twiddle mem radix 2 rows 3",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 2, 3); }); }, 768},
      {"twiddle mem radix 6 rows 2",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 6, 2); }); }, 1536},
      {"twiddle mem radix 25 rows 3",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 25, 3); }); }, 5120},
      {"twiddle mem radix 64 rows 64",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 64, 64); }); }, 258560},
      {"twiddle mem radix 17",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 17, 2); }); }, -t},
      {"twiddle mem radix 2 rows 2^60",
       [] {
         // A radix 2 row holds one entry of four doubles, 32 bytes, so 2^60 rows would need 2^65
         // bytes. The size has no 64-bit value and must come back as status 7, not as a wrapped
         // number.
         return figure([](int64_t* b) { return engine::twiddle_mem(b, 2, int64_t{1} << 60); });
       },
       -t},
      // Base-case and general nodes.
      {"base mem 128", [] { return figure([](int64_t* b) { return engine::base_mem(b, 128); }); },
       512},
      {"base mem 17", [] { return figure([](int64_t* b) { return engine::base_mem(b, 17); }); },
       -t},
      {"env5 48 s2 c7 plan",
       [] { return figure([](int64_t* b) { return engine::in_place_mem(b, 48, 48, 2, 1, 7); }); },
       6656},
      {"env5 48 s2 c8 plan",
       [] { return figure([](int64_t* b) { return engine::in_place_mem(b, 48, 48, 2, 1, 8); }); },
       6656},
      {"env5 48 s2 c7 scratch",
       [] {
         // The scratch is 16 bytes for each element of the extent: 48 · 16 = 768, already a
         // multiple of 256. The count of 7 does not enter.
         return figure([](int64_t* b) { return engine::in_place_compute_mem(b, 48, 48, 2, 1, 7); });
       },
       768},
      {"env5 48 s2 c8 scratch",
       [] {
         // With 8 transforms the node changes from rule 20 to rule 21, as the rows for "in place
         // 48 s2" show, yet the scratch stays at 768 because the extent is the same.
         return figure([](int64_t* b) { return engine::in_place_compute_mem(b, 48, 48, 2, 1, 8); });
       },
       768},
      {"env5 18 s1 c4 plan",
       [] { return figure([](int64_t* b) { return engine::in_place_mem(b, 18, 18, 1, 1, 4); }); },
       4608},
      {"env5 18 s1 c4 scratch",
       [] {
         // 18 · 16 = 288 bytes, rounded up to the next multiple of 256, which is 512.
         return figure([](int64_t* b) { return engine::in_place_compute_mem(b, 18, 18, 1, 1, 4); });
       },
       512},
      {"env5 64 scratch",
       [] {
         // 64 has a base codelet (rule 19 above), so the node is not split and needs no scratch
         // copy.
         return figure([](int64_t* b) { return engine::in_place_compute_mem(b, 64, 64, 1, 1, 4); });
       },
       0},
      {"env5 34",
       [] { return figure([](int64_t* b) { return engine::in_place_mem(b, 34, 34, 1, 1, 4); }); },
       -t},
      {"env5 extent 2^60 scratch",
       [] {
         // An extent of 2^60 elements is 2^64 bytes, past the 64-bit range, so the scratch size
         // must be refused although the length 48 itself has a plan.
         return figure([](int64_t* b) {
           return engine::in_place_compute_mem(b, 48, int64_t{1} << 60, 1, 1, 4);
         });
       },
       -t},
      {"env9 48 scratch",
       [] {
         // An out-of-place split has its output to work in, so 48 needs no scratch here, while the
         // in-place node of the same length needs 768 bytes.
         return figure([](int64_t* b) {
           return engine::out_of_place_compute_mem(b, 48, 48, 1, 1, 9, 48, 1, 1);
         });
       },
       0},
      {"env9 stride overflow",
       [] {
         // The sub-problem reads with the input stride times the radix. Even doubling 2^62 leaves
         // the signed 64-bit range, so the node must refuse the layout before that stride is used.
         return figure([](int64_t* b) {
           return engine::out_of_place_mem(b, 48, 48, int64_t{1} << 62, 1, 9, 48, 1, 1);
         });
       },
       -t},
      // Threaded top nodes (without the 272 bytes the interface adds).
      {"env1 64 d1 s64 h64 p1 plan",
       [] { return top_plan_size(threaded_batch(true, 64, 1, 1, 64, 64, 64, 1)); }, 7680},
      {"env1 64 d1 s64 h64 p1 scratch",
       [] { return top_scratch(threaded_batch(true, 64, 1, 1, 64, 64, 64, 1)); }, 0},
      {"env1 20 d1 s4 h10 p4 plan",
       [] { return top_plan_size(threaded_batch(true, 20, 1, 1, 4, 4, 10, 4)); }, 6656},
      {"env1 20 d1 s4 h10 p4 scratch",
       [] { return top_scratch(threaded_batch(true, 20, 1, 1, 4, 4, 10, 4)); }, 0},
      {"env1 18 d1 s1 h8 p2 plan",
       [] { return top_plan_size(threaded_batch(true, 18, 1, 1, 1, 1, 8, 2)); }, 13824},
      {"env1 18 d1 s1 h8 p2 scratch",
       [] { return top_scratch(threaded_batch(true, 18, 1, 1, 1, 1, 8, 2)); }, 512},
      {"env1 100 d1 s1 h1 p1 plan",
       [] { return top_plan_size(threaded_batch(true, 100, 1, 1, 1, 1, 1, 1)); }, 32256},
      {"env1 100 d1 s1 h1 p1 scratch",
       [] { return top_scratch(threaded_batch(true, 100, 1, 1, 1, 1, 1, 1)); }, 1792},
      {"env1 100 Init takes", [] { return taken_by_init(100, 1, 1, 1, 1); }, 30976},
      {"env1 72 d1 s128 h100 p3 plan",
       [] { return top_plan_size(threaded_batch(true, 72, 1, 1, 128, 128, 100, 3)); }, 28160},
      {"env1 72 d1 s128 h100 p3 scratch",
       [] { return top_scratch(threaded_batch(true, 72, 1, 1, 128, 128, 100, 3)); }, 147456},
      {"env1 162 plan less Init",
       [] {
         // The size is an upper estimate of what Init takes. For 162 the gap is 2304 bytes, nine
         // blocks of 256; for 100 the rows above give 32256 − 30976 = 1280, five blocks. A change
         // in either the estimate or the allocations shows here.
         return top_plan_size(threaded_batch(true, 162, 1, 1, 1, 1, 1, 1)) -
                taken_by_init(162, 1, 1, 1, 1);
       },
       2304},
      {"ITGetSize 100",
       [] {
         // The public size is the top node's 32256 bytes, as in the "env1 100" plan row, plus the
         // interface's own 272.
         return figure(
             [](int64_t* b) { return nxrgDFTInvBatchITGetSize_64fc(100, 1, 1, 1, 1, b); });
       },
       32256 + 272},
      {"ITGetThreadSize 100",
       [] {
         // Scratch per the "env1 100" row: 100 elements are 1600 bytes, rounded up to 1792, and
         // the interface adds the same 272 as it does to the plan size.
         return figure([](int64_t* b) {
           return nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(100, 1, 1, 1, 1, b);
         });
       },
       1792 + 272},
      {"ITGetThreadSize 20",
       [] {
         // 20 has a base codelet, so the node's scratch is 0 and the interface's 272 bytes are
         // what remains.
         return figure([](int64_t* b) {
           return nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(20, 1, 4, 10, 4, b);
         });
       },
       272},
      {"TGetThreadSize 100",
       [] {
         // 100 has no base codelet and is split, but this flavour is out of place, so again
         // nothing is added to the 272 bytes.
         return figure([](int64_t* b) {
           return nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_64fc(100, 1, 1, 1, 1, 7, 2, b);
         });
       },
       272},
      // Whole batch: the top's 1024, the children and their list terms,
      // and the scratch the plan's own arena lends.
      {"IGetSize 18 d1 s1 h4",
       [] {
         // 4608 is the "env5 18 s1 c4 plan" figure. The last 512 is scratch for the touched range:
         // 3 + 17 + 1 = 21 elements, 336 bytes, rounded up to 512.
         return figure([](int64_t* b) { return nxrgDFTInvBatchIGetSize_64fc(18, 1, 1, 4, b); });
       },
       272 + 1024 + 512 + 4608 + 1024 + 512},
      {"IGetSize 48 d1 s2 h7",
       [] {
         // 6656 is the "env5 48 s2 c7 plan" figure. The scratch covers 6 + 47 · 2 + 1 = 101
         // elements, 1616 bytes, rounded up to 1792; it follows the strided range, not the 48
         // points of one transform.
         return figure([](int64_t* b) { return nxrgDFTInvBatchIGetSize_64fc(48, 1, 2, 7, b); });
       },
       272 + 1024 + 512 + 6656 + 1024 + 1792},
      {"GetSize 64 d1 s8/40 h3",
       [] {
         // Out of place and with a base length, so this sum has no scratch term, unlike the two
         // in-place sums above.
         return figure(
             [](int64_t* b) { return nxrgDFTInvBatchGetSize_64fc(64, 1, 1, 8, 40, 3, b); });
       },
       272 + 1024 + 1024 + 1024 + 1024},
  };
  // Non-fatal comparisons, so one run reports every figure that moved, each by its name.
  for (const Figure& f : figures) EXPECT_EQ(f.actual(), f.expected) << f.name;
}

// Each entry's 3 (null pointers) and 7 (lengths without a plan, nparts
// below 1), and nothing stored then.
TEST(BatchPlanFigures, EveryEntryAnswersThreeAndSeven) {
  // The threaded flavours also have a thread size entry and an nparts argument; the checks below
  // add those cases for them alone.
  const Flavour flavours[] = {Flavour::batch, Flavour::batch_i, Flavour::batch_t,
                              Flavour::batch_it};
  // Real memory for the Init calls, so that a refusal can be put down to the layout or the null
  // handle and not to the buffer.
  std::vector<unsigned char> buffer(1 << 20);
  for (Flavour flavour : flavours) {
    // A layout that plans in every flavour: 20 has a base codelet and nparts is 2. The null
    // pointer is then the one reason for status 3.
    const Layout good{20, 1, 1, 4, 4, 10, 2};
    const std::string name = describe(flavour, good);
    int64_t bytes = 0;
    EXPECT_EQ(get_size(flavour, good, nullptr), 3) << name;
    if (threaded(flavour)) {
      EXPECT_EQ(get_thread_size(flavour, good, nullptr), 3) << name;
    }
    // The handle starts as a recognisable non-null address. Any store by a refusing entry, even of
    // null, would change it.
    nxrgDFTBatchSpec spec = &bytes;
    EXPECT_EQ(init(flavour, nullptr, good, buffer.data()), 3) << name;
    EXPECT_EQ(init(flavour, &spec, good, nullptr), 3) << name;
    EXPECT_EQ(spec, &bytes) << name << ": handle untouched";
    EXPECT_EQ(init_alloc(flavour, nullptr, good), 3) << name;
    // Releasing a null plan is answered with 3, not taken as a successful no-op.
    EXPECT_EQ(free_plan(flavour, nullptr), 3) << name;

    // Layouts whose pointers are valid, so that the answer has to be 7 and not 3.
    std::vector<Layout> refused;
    // 17 and 41 are primes without a radix. 34 is the subtler one: the in-place rule for it is 20,
    // as radix 2 divides it, but the remaining 17 has no plan, so the refusal has to come up from
    // the sub-problem.
    for (int64_t n : {0, 1, 17, 34, 41, -20}) refused.push_back({n, 1, 1, 4, 4, 10, 2});
    // A step whose magnitude has no 64-bit value.
    refused.push_back({20, std::numeric_limits<int64_t>::min(), 1, 4, 4, 10, 2});
    // nparts has a meaning for the threaded flavours alone; giving 0 or -3 to the others would not
    // be a refusal to expect.
    if (threaded(flavour)) {
      refused.push_back({20, 1, 1, 4, 4, 10, 0});
      refused.push_back({20, 1, 1, 4, 4, 10, -3});
    }
    for (const Layout& layout : refused) {
      const std::string what = describe(flavour, layout);
      // Reset for each layout, so a value stored for an earlier one cannot hide or fake a store
      // here.
      bytes = -99;
      EXPECT_EQ(get_size(flavour, layout, &bytes), 7) << what;
      EXPECT_EQ(bytes, -99) << what << ": nothing stored";
      if (threaded(flavour)) {
        EXPECT_EQ(get_thread_size(flavour, layout, &bytes), 7) << what;
        EXPECT_EQ(bytes, -99) << what << ": nothing stored";
      }
      // The marker is set again because the handle is handed to two entries below, and both have
      // to leave it as it is.
      spec = &bytes;
      EXPECT_EQ(init(flavour, &spec, layout, buffer.data()), 7) << what;
      EXPECT_EQ(spec, &bytes) << what << ": handle untouched";
      // The allocating entry must refuse by the same rules and must not leave a handle to anything
      // it allocated on the way.
      EXPECT_EQ(init_alloc(flavour, &spec, layout), 7) << what;
      EXPECT_EQ(spec, &bytes) << what << ": handle untouched";
    }
  }
}

// The children a top node holds, per flavour and rule.
TEST(BatchPlanFigures, TopNodesHoldAChildForEveryCase) {
  // What one slot of the top node should hold. The table of operations tells the kind of child;
  // count applies to the general children and step to the base ones, and the field that does not
  // apply is written as 0.
  struct Expect {
    const void* ops;
    int64_t count;  // general children
    int64_t extent;
    int64_t step;  // base children: in_step
  };
  // A layout reads n, idist, odist, istride, ostride, howmany, nparts.
  struct Case {
    Flavour flavour;
    Layout layout;
    std::vector<Expect> slots;  // slot-field order
  };
  // A node's kind is recognised by the address of its operations table, so these must be the same
  // objects the plans bind. Entries 0 and 1 of a kind are distinct tables, and mixing them up in a
  // slot fails the test.
  const void* env20 = &Inverse::adjacent;
  const void* env21 = &Inverse::contiguous;
  const void* env5 = &Inverse::in_place[0];
  const void* env15 = &Inverse::in_place[1];
  const void* env9 = &Inverse::out_of_place[0];
  const void* env19 = &Inverse::out_of_place[1];
  // The general children show how howmany is shared out: each part gets the whole quotient and the
  // last also the remainder. 10 over 4 gives 2 and 4, 7 over 2 gives 3 and 4, 3 over 4 gives 0 and
  // 3, and one part gives 3 twice. The extent is the larger of the touched range and n · stride:
  // 800 for 20 points 40 apart, though 10 transforms touch 770.
  const std::vector<Case> cases = {
      // Transforms that reach past one stride: the extent is the touched
      // range, 9 + 19·4 + 1, not n·stride.
      {Flavour::batch_it,
       {20, 1, 1, 4, 4, 10, 4},
       {{env20, 0, 86, 4}, {env20, 0, 86, 4}, {env5, 2, 86, 0}, {env5, 4, 86, 0}}},
      {Flavour::batch_it,
       {16, 16, 16, 1, 1, 7, 2},
       {{env21, 0, 112, 16}, {env21, 0, 112, 16}, {env5, 3, 112, 0}, {env5, 4, 112, 0}}},
      {Flavour::batch_it,
       {20, 1, 1, 40, 40, 10, 4},
       {{env15, 2, 800, 0}, {env15, 4, 800, 0}, {env5, 2, 800, 0}, {env5, 4, 800, 0}}},
      {Flavour::batch_it,
       {20, 1, 1, 40, 40, 3, 4},
       {{env15, 0, 800, 0}, {env15, 3, 800, 0}, {env5, 0, 800, 0}, {env5, 3, 800, 0}}},
      {Flavour::batch_it,
       {20, 1, 1, 40, 40, 3, 1},
       {{env15, 3, 800, 0}, {env15, 3, 800, 0}, {env5, 3, 800, 0}, {env5, 3, 800, 0}}},
      {Flavour::batch_i, {128, 1, 1, 8, 8, 5, 1}, {{env5, 5, 1024, 0}, {env20, 0, 1024, 8}}},
      {Flavour::batch, {64, 1, 1, 8, 40, 3, 1}, {{env9, 3, 512, 0}, {env19, 3, 512, 0}}},
      {Flavour::batch_t,
       {20, 1, 2, 1, 1, 9, 2},
       {{env21, 0, 28, 1}, {env21, 0, 28, 1}, {env9, 4, 28, 0}, {env9, 5, 28, 0}}},
  };
  for (const Case& c : cases) {
    const std::string name = describe(c.flavour, c.layout);
    nxrgDFTBatchSpec spec = nullptr;
    // Fatal, because the slots are read through the handle next and a failed Init leaves it null.
    ASSERT_EQ(init_alloc(c.flavour, &spec, c.layout), 0) << name;
    const std::vector<const void*> children = slot_children(spec);
    // Also fatal: the loop indexes the expected slots by the child's position.
    ASSERT_EQ(children.size(), c.slots.size()) << name;
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Expect& e = c.slots[i];
      const std::string where = name + ", slot " + std::to_string(i);
      ASSERT_NE(children[i], nullptr) << where;
      // The operations pointer is the first member of every node kind, so it can be read before
      // the node's type is known. It then decides which struct the cast below may use.
      const auto* ops = *static_cast<const void* const*>(children[i]);
      EXPECT_EQ(ops, e.ops) << where;
      // The branch follows the table actually found, not the expected one, so a wrong kind is
      // reported above and its fields are still read through a matching struct.
      if (ops == env20 || ops == env21) {
        const auto* node = static_cast<const engine::BaseNode*>(children[i]);
        EXPECT_EQ(node->n, c.layout.n) << where;
        EXPECT_EQ(node->rule, engine::base_rule(c.layout.n)) << where;
        EXPECT_EQ(node->in_extent, e.extent) << where;
        // An adjacent child steps by the stride of the layout (4 or 8 in the cases), a contiguous
        // one by the distance between transforms (16, or 1 for the out-of-place case).
        EXPECT_EQ(node->in_step, e.step) << where;
      } else if (ops == env5 || ops == env15) {
        const auto* node = static_cast<const engine::InPlaceNode*>(children[i]);
        EXPECT_EQ(node->count, e.count) << where;
        // Children of one top share the extent even when their counts differ, because it describes
        // the whole batch and not their part of it.
        EXPECT_EQ(node->extent, e.extent) << where;
        EXPECT_EQ(node->stride, c.layout.istride) << where;
        EXPECT_EQ(node->dist, c.layout.idist) << where;
      } else {
        const auto* node = static_cast<const engine::OutOfPlaceNode*>(children[i]);
        EXPECT_EQ(node->count, e.count) << where;
        EXPECT_EQ(node->in_extent, e.extent) << where;
        EXPECT_EQ(node->in_stride, c.layout.istride) << where;
        EXPECT_EQ(node->out_stride, c.layout.ostride) << where;
      }
    }
    EXPECT_EQ(free_plan(c.flavour, spec), 0) << name;
  }
  // The output extent of the out-of-place flavours comes from its own side.
  nxrgDFTBatchSpec spec = nullptr;
  // Input and output strides differ here, so an extent taken from the wrong side cannot pass: 64 ·
  // 8 = 512 for the input and 64 · 40 = 2560 for the output.
  ASSERT_EQ(nxrgDFTInvBatchInitAlloc_64fc(&spec, 64, 1, 1, 8, 40, 3), 0);
  const auto* aligned = static_cast<const engine::OutOfPlaceNode*>(slot_children(spec)[1]);
  EXPECT_EQ(aligned->in_extent, 512);
  EXPECT_EQ(aligned->out_extent, 2560);
  EXPECT_EQ(nxrgDFTInvBatchFree_64fc(spec), 0);
}

// A split out-of-place node's blocks in their fixed order, the
// children it lists, their layouts, and a release that gives back all.
TEST(BatchPlanFigures, SplitNodeTakesItsBlocksInOrder) {
  // One split of 128 into radix 8 and length 16, with what each of the two rules should hand to
  // the twiddle node and to the sub-problem.
  struct Case {
    int64_t count, rule, col_step, step, sub_in_dist, sub_count, sub_out_dist;
    const void* twiddle_ops;
  };
  // The count picks the rule, 13 giving 21 and 12 giving 20. Rule 21 runs over the transforms, so
  // the twiddle step is out_dist 129 and the sub-problem keeps distance 300 and count 13. Rule 20
  // stays inside one transform: the step is out_stride 1, and the sub-problem does 8 transforms,
  // the input stride 2 apart, written 16 apart.
  const Case cases[] = {{13, 21, 16, 129, 300, 13, 129, &Inverse::twiddle21[1]},
                        {12, 20, 16, 1, 2, 8, 16, &Inverse::twiddle20[1]}};
  for (const Case& c : cases) {
    const std::string name =
        "env19 n=128 in_stride=2 in_dist=300 count=" + std::to_string(c.count) +
        " out_stride=1 out_dist=129";
    Arena arena(1 << 16);
    // Positions below are offsets from this start. They assume that each small block takes 256
    // bytes, so any added, dropped or reordered allocation shifts the later ones.
    const uint64_t a = arena.start();
    // The node's own block is taken by the caller, not by init, and so the caller has to give it
    // back at the end.
    auto* node = engine::out_of_place_init(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256),
                                           &Inverse::out_of_place[1], arena.word(), 128, 5000, 2,
                                           300, c.count, 5000, 1, 129);
    // The node and the three blocks init takes for it, two slots and the head of the child list,
    // make 4 · 256 bytes.
    EXPECT_EQ(arena.position(), a + 1024) << name;
    // Planning comes before precomputing: it chooses the rule and the radix on which the blocks
    // and the table depend.
    ASSERT_EQ(node->ops->plan(node), 0) << name;
    EXPECT_EQ(node->rule, c.rule) << name;
    EXPECT_EQ(c.rule == 20 ? node->radix20 : node->radix21, 8) << name;
    ASSERT_EQ(node->ops->precomp(node), 0) << name;
    // Rule 7 is radix 8, with 16 rows. One copy holds 16 · 7 entries of 32 bytes, 3584 bytes, a
    // multiple of 256 already. Every block taken after the table is offset by this size.
    const int64_t table = engine::twiddle_table_bytes(7, 16);
    EXPECT_EQ(reinterpret_cast<uint64_t>(node->twiddle_slot->slots), a + 1024) << name;
    const auto* twiddle = static_cast<const engine::TwiddleNode*>(node->twiddle_slot->slots[0]);
    EXPECT_EQ(reinterpret_cast<uint64_t>(twiddle), a + 1280) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(twiddle->lambda), a + 1536) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(twiddle->list), a + 1792) << name;
    // The second list record comes after the twiddle node's own blocks but before its table, so
    // the table is filled last, when the node is already listed.
    EXPECT_EQ(reinterpret_cast<uint64_t>(node->children->next), a + 2048) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(twiddle->table), a + 2304) << name;
    EXPECT_EQ(twiddle->ops, c.twiddle_ops) << name;
    EXPECT_EQ(twiddle->rule, 7) << name;
    EXPECT_EQ(twiddle->col_step, c.col_step) << name;
    EXPECT_EQ(twiddle->step, c.step) << name;
    EXPECT_EQ(twiddle->rows, 16) << name;
    EXPECT_EQ(twiddle->extent, 5000) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(node->sub_slot->slots), a + 2304 + table) << name;
    // The sub-problem is a node of the same kind, and its own two slots and list head follow it in
    // the same order as the outer node's.
    const auto* sub = static_cast<const engine::OutOfPlaceNode*>(node->sub_slot->slots[0]);
    EXPECT_EQ(reinterpret_cast<uint64_t>(sub), a + 2560 + table) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(sub->twiddle_slot), a + 2816 + table) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(sub->sub_slot), a + 3072 + table) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(sub->children), a + 3328 + table) << name;
    EXPECT_EQ(reinterpret_cast<uint64_t>(node->children->next->next), a + 3584 + table) << name;
    EXPECT_EQ(sub->ops, &Inverse::out_of_place[1]) << name;
    EXPECT_EQ(sub->n, 16) << name;
    EXPECT_EQ(sub->rule, 15) << name;
    // The sub-problem reads every eighth input point: radix 8 times the input stride 2 gives 16
    // under both rules.
    EXPECT_EQ(sub->in_stride, 16) << name;
    EXPECT_EQ(sub->in_dist, c.sub_in_dist) << name;
    EXPECT_EQ(sub->count, c.sub_count) << name;
    EXPECT_EQ(sub->out_stride, 1) << name;
    EXPECT_EQ(sub->out_dist, c.sub_out_dist) << name;
    // Lambda, twiddle child, sub-problem, in that order.
    EXPECT_EQ(node->children->env, twiddle->lambda) << name;
    EXPECT_EQ(node->children->next->env, twiddle) << name;
    EXPECT_EQ(node->children->next->next->env, sub) << name;
    // Init takes the plan size less one list record (the lambda filled the
    // head).
    int64_t size = 0;
    // Sized with the same layout as the init call above; another extent or distance would compare
    // two different plans.
    ASSERT_EQ(engine::out_of_place_mem(&size, 128, 5000, 2, 300, c.count, 5000, 1, 129), 0);
    EXPECT_EQ(static_cast<int64_t>(arena.position() - a), size - 256) << name;
    // The node's destructor returns its slots, children and lists but not the node itself, which
    // is freed after it. The reverse order would read a released node.
    node->ops->del(node);
    nxr_dft_sv3_nxrgArenaFree(arena.word(), node, 256);
    EXPECT_EQ(arena.position(), a) << name;
  }
}

// The in-place split's children and steps.
TEST(BatchPlanFigures, InPlaceSplitHandsItsLayoutDown) {
  // The layout given to an in-place node, the rule and radix expected from it, and the steps it
  // should pass to its two children.
  struct Case {
    int64_t n, extent, stride, dist, count, rule, radix, col_step, step, rows;
    int64_t sub_n, sub_in_stride, sub_in_dist, sub_count, sub_out_stride, sub_out_dist;
  };
  // The last two cases differ in the count alone: 3 transforms against radix 10 give rule 20, 100
  // give rule 21. Worked for n = 100, stride 7: ten rows remain, so points of a twiddle row are 10
  // · 7 = 70 apart. Under rule 20 the step is the stride 7 and the sub-problem runs 10 transforms;
  // under rule 21 the step is the distance 1 and it runs the 100 of the batch.
  const Case cases[] = {{1000, 5000, 1, 1000, 5, 20, 25, 40, 1, 40, 40, 25, 1, 25, 1, 40},
                        {100, 700, 7, 1, 3, 20, 10, 70, 7, 10, 10, 70, 7, 10, 7, 70},
                        {100, 700, 7, 1, 100, 21, 10, 70, 1, 10, 10, 70, 1, 100, 7, 1}};
  for (const Case& c : cases) {
    const std::string name = "env5 n=" + std::to_string(c.n) + " count=" + std::to_string(c.count);
    Arena arena(1 << 18);
    auto* node =
        engine::in_place_init(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256), &Inverse::in_place[0],
                              arena.word(), c.n, c.extent, c.stride, c.dist, c.count);
    ASSERT_EQ(engine::plan_and_precomp(node), 0) << name;
    EXPECT_EQ(node->rule, c.rule) << name;
    const auto* twiddle =
        static_cast<const engine::CopyingTwiddleNode*>(node->twiddle_slot->slots[0]);
    // An in-place split uses the copying kind of pass, since the twiddle step also moves the
    // result from the scratch copy back into the data.
    EXPECT_EQ(twiddle->ops, c.rule == 20 ? &Inverse::copying20[0] : &Inverse::copying21[0]);
    EXPECT_EQ(twiddle->radix, c.radix) << name;
    EXPECT_EQ(twiddle->rule, engine::radix_rule(c.radix)) << name;
    EXPECT_EQ(twiddle->col_step, c.col_step) << name;
    // The scratch copy has the same placement as the data, so both sides of the copying pass must
    // use equal steps; the next checks pin this for the row step as well.
    EXPECT_EQ(twiddle->out_col_step, c.col_step) << name;
    EXPECT_EQ(twiddle->step, c.step) << name;
    EXPECT_EQ(twiddle->out_step, c.step) << name;
    EXPECT_EQ(twiddle->rows, c.rows) << name;
    EXPECT_EQ(twiddle->extent, c.extent) << name;
    EXPECT_EQ(twiddle->lambda->radix, c.radix) << name;
    // The lambda needs the full length n, not the row count, because the angles are fractions of
    // the whole transform.
    EXPECT_EQ(twiddle->lambda->length, c.n) << name;
    const auto* sub = static_cast<const engine::OutOfPlaceNode*>(node->sub_slot->slots[0]);
    // The sub-problem is out of place although its parent is not: it writes to the scratch copy,
    // which leaves the data readable while it runs.
    EXPECT_EQ(sub->ops, &Inverse::out_of_place[0]) << name;
    EXPECT_EQ(sub->n, c.sub_n) << name;
    EXPECT_EQ(sub->in_stride, c.sub_in_stride) << name;
    EXPECT_EQ(sub->in_dist, c.sub_in_dist) << name;
    EXPECT_EQ(sub->count, c.sub_count) << name;
    EXPECT_EQ(sub->out_stride, c.sub_out_stride) << name;
    EXPECT_EQ(sub->out_dist, c.sub_out_dist) << name;
    // Both extents are the parent's, because the scratch copy mirrors the full range of the data
    // and not just the points of one sub-transform.
    EXPECT_EQ(sub->in_extent, c.extent) << name;
    EXPECT_EQ(sub->out_extent, c.extent) << name;
    node->ops->del(node);
    nxr_dft_sv3_nxrgArenaFree(arena.word(), node, 256);
    EXPECT_EQ(arena.position(), arena.start()) << name;
  }
}

// Twiddle tables: pairs (cos, cos), (−sin, sin) of 2π·row·k/N per row, a
// second equal copy for the two-copy radices, and the destructor giving
// back exactly what the precomp took. Rule-20 kinds read the row as the
// lambda's first index, rule-21 kinds as its second.
TEST(BatchPlanFigures, TwiddleTablesHoldTheirPairs) {
  // A twiddle node built by hand from a radix and a length; the row count follows as length /
  // radix, so the length must be a multiple of the radix.
  struct Case {
    int64_t radix, length;
    bool rule21;
  };
  const Case cases[] = {{4, 8, false},    {4, 8, true},   {6, 12, false},  {6, 12, true},
                        {2, 6, false},    {64, 64, true}, {25, 75, false}, {13, 169, true},
                        {12, 132, false}, {14, 126, true}};
  for (const Case& c : cases) {
    const std::string name = "twiddle radix " + std::to_string(c.radix) +
                             " N=" + std::to_string(c.length) +
                             (c.rule21 ? " rule 21" : " rule 20");
    Arena arena(1 << 18);
    // The lambda and the node are taken before the starting position is noted, so what is measured
    // later is the table alone.
    auto* lambda = static_cast<engine::Lambda*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    *lambda = {&Inverse::lambda_out_of_place[c.rule21 ? 1 : 0], arena.word(), c.radix, c.length};
    auto* node = static_cast<engine::TwiddleNode*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    *node = engine::TwiddleNode{};
    // The kind decides in which order the lambda is given row and leg. The lambda chosen above
    // must be the matching one, or the angles would be read with the two swapped.
    node->ops = c.rule21 ? &Inverse::twiddle21[0] : &Inverse::twiddle20[0];
    node->arena = arena.word();
    node->radix = c.radix;
    node->rows = c.length / c.radix;
    node->lambda = lambda;
    const uint64_t before = arena.position();
    // Planning sets the node's rule from its radix, and the table size below is computed from that
    // rule.
    ASSERT_EQ(node->ops->plan(node), 0) << name;
    ASSERT_EQ(node->ops->precomp(node), 0) << name;
    const int64_t bytes = engine::twiddle_table_bytes(node->rule, node->rows);
    EXPECT_EQ(static_cast<int64_t>(arena.position() - before), bytes) << name;
    const int64_t copies = engine::twiddle_copies(c.radix);
    // Length of one copy in doubles, its padding included. For radix 6 with 2 rows the table is
    // 1024 bytes in two copies, so a copy is 64 doubles although its 10 entries fill 40.
    const int64_t copy = bytes / copies / 8;
    for (int64_t k = 0; k < copies; ++k)
      for (int64_t row = 0; row < node->rows; ++row)
        for (int64_t j = 1; j < c.radix; ++j) {
          // A row has r − 1 entries of four doubles, since leg 0 needs no factor; hence j starts
          // at 1 and is shifted down. Row 1, leg 2 of radix 4 lies at 12 + 4 = 16 doubles into its
          // copy.
          const double* pair = node->table + k * copy + row * 4 * (c.radix - 1) + 4 * (j - 1);
          // A reference independent of the library's own functions: the integer product row · j is
          // formed first and the rest is done in long double.
          const long double angle = 2.0L * 3.14159265358979323846264338327950288L *
                                    static_cast<long double>(row * j) /
                                    static_cast<long double>(c.length);
          const auto expected_cos = static_cast<double>(std::cos(angle));
          const auto expected_sin = static_cast<double>(std::sin(angle));
          const std::string where = name + ", copy " + std::to_string(k) + ", row " +
                                    std::to_string(row) + ", j " + std::to_string(j);
          // The tolerance allows for the rounding of the argument in double; the exact form is
          // pinned separately by the equality checks that follow.
          EXPECT_NEAR(pair[0], expected_cos, 4e-15) << where;
          // The angle over π as the table states it: the row's share times
          // 2j, then divided by r; radix 6 takes leg 3's share unchanged.
          const double share = static_cast<double>(row) / static_cast<double>(c.length / c.radix);
          // Bit equality depends on this order of operations. For leg 3 of radix 6 the factor 2 ·
          // 3 / 6 is exactly 1, but multiplying by 6 and dividing by 6 may round, so the share has
          // to be passed on as it is.
          const double turn = c.radix == 6 && j == 3 ? share
                                                     : share * static_cast<double>(2 * j) /
                                                           static_cast<double>(c.radix);
          EXPECT_EQ(pair[0], nxr_dft_sv3_nxrgCosPi_64fc(turn)) << where;
          EXPECT_EQ(pair[3], nxr_dft_sv3_nxrgSinPi_64fc(turn)) << where;
          EXPECT_EQ(pair[1], pair[0]) << where;
          EXPECT_NEAR(pair[3], expected_sin, 4e-15) << where;
          // Equality treats −0.0 and 0.0 as the same, so this check cannot see the sign of a zero;
          // row 0 is tested with signbit for that reason.
          EXPECT_EQ(pair[2], -pair[3]) << where;
          if (k == 1) {
            // Compares the 32 bytes of an entry with the same entry in the first copy, which also
            // catches a differing sign of zero.
            EXPECT_EQ(std::memcmp(pair, pair - copy, 32), 0) << where;
          }
          if (row == 0) {
            // Row 0 is exactly 1: (1, 1), (−0.0, 0.0).
            EXPECT_EQ(pair[0], 1.0) << where;
            // The sine of angle 0 is +0.0, so its negated partner is −0.0.
            EXPECT_TRUE(std::signbit(pair[2]) && pair[2] == 0.0) << where;
            EXPECT_TRUE(!std::signbit(pair[3]) && pair[3] == 0.0) << where;
          }
        }
    // The node was zero-initialised and has no list, so its destructor has the table alone to
    // return; lambda and node stay below the noted position.
    node->ops->del(node);
    EXPECT_EQ(arena.position(), before) << name << ": the table given back";
  }
  // Radices outside the table: no rule, no table, only the list head back.
  for (int64_t radix : {1, 17, 128}) {
    // Here the node is a local variable, so the arena holds nothing but the list head taken below.
    Arena arena(4096);
    engine::TwiddleNode node{};
    node.ops = &Inverse::twiddle20[0];
    node.arena = arena.word();
    node.radix = radix;
    node.rows = 2;
    // The list head is supplied by hand to show that a node whose planning was refused still
    // releases the list it holds.
    node.list = nxr_dft_sv3_nxrgEnvList___init__(
        static_cast<nxrgEnvList*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256)), arena.word(),
        256);
    EXPECT_EQ(node.ops->plan(&node), 7) << "radix " << radix;
    EXPECT_EQ(node.rule, 0);
    // Precomputing after a refused plan must refuse as well and leave the position where it was,
    // as the next check shows.
    EXPECT_EQ(node.ops->precomp(&node), 7) << "radix " << radix;
    EXPECT_EQ(arena.position(), arena.start() + 256);
    node.ops->del(&node);
    EXPECT_EQ(arena.position(), arena.start());
  }
}

TEST(BatchPlanFigures, BaseCaseNodesPlanOnlyBaseSizes) {
  // Mixes lengths with a codelet, primes and other sizes between them, the first ones past 128,
  // and lengths without a transform.
  for (int64_t n : {2, 16, 18, 64, 128, 17, 19, 23, 46, 65, 127, 129, 256, 0, 1, -4}) {
    // Both kinds of node use this one arena in turn, so the position check at the end of each
    // round is also the starting condition of the next.
    Arena arena(4096);
    for (const engine::EnvVtable* ops : {&Inverse::adjacent, &Inverse::contiguous}) {
      auto* node = engine::base_init(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256), ops,
                                     arena.word(), n, 10, 1, 10, 1);
      // The rule is still unset before planning, so there is no codelet to bind and the call must
      // answer 7 even for a length that has one.
      EXPECT_EQ(node->ops->precomp(node), 7) << "n=" << n << ": not planned yet";
      const Status expected = engine::has_base_case(n) ? 0 : 7;
      EXPECT_EQ(node->ops->plan(node), expected) << "n=" << n;
      // For a refused length both sides are 0, so a rule left behind by a failed plan would be
      // noticed.
      EXPECT_EQ(node->rule, engine::base_rule(n)) << "n=" << n;
      EXPECT_EQ(node->ops->precomp(node), expected) << "n=" << n;
      // The destructor has to work after a refused plan too; the loop runs it for those lengths as
      // well.
      node->ops->del(node);
      nxr_dft_sv3_nxrgArenaFree(arena.word(), node, 256);
      EXPECT_EQ(arena.position(), arena.start()) << "n=" << n;
    }
  }
  // A failed allocation can be passed straight in: a null block gives null back and nothing is
  // written through it.
  EXPECT_EQ(engine::base_init(nullptr, &Inverse::adjacent, nullptr, 2, 0, 0, 0, 0), nullptr);
}

// The forward interface: the same model with the other direction, so the
// same figures; a forward plan's nodes are of the forward kinds.
TEST(BatchPlanFigures, ForwardFiguresAndStatuses) {
  // The public size of a forward plan, with a refusal as the negated status, as in figure().
  const auto size = [](Flavour flavour, Layout layout) {
    int64_t bytes = -1;
    const Status status = get_size(flavour, layout, &bytes, forward);
    return status == 0 ? bytes : -status;
  };
  const auto thread_size = [](Flavour flavour, Layout layout) {
    int64_t bytes = -1;
    const Status status = get_thread_size(flavour, layout, &bytes, forward);
    return status == 0 ? bytes : -status;
  };
  // Leaves out the 272 bytes of the interface. The same distance and stride serve both sides, as
  // the in-place layout requires, and no direction is given because the description has none.
  const auto plan_only = [](Layout l) {
    return top_plan_size(
        threaded_batch(true, l.n, l.idist, l.idist, l.istride, l.istride, l.howmany, l.nparts));
  };
  // Builds the description for any flavour, so it can also ask for the scratch of the whole-batch
  // kinds, which have no thread size entry. For those nparts is fixed to 1, whatever the layout
  // says.
  const auto scratch_of = [](Flavour flavour, Layout l) {
    Batch batch{in_place(flavour),
                threaded(flavour),
                l.n,
                l.idist,
                l.odist,
                l.istride,
                l.ostride,
                l.howmany,
                threaded(flavour) ? l.nparts : 1,
                0,
                0,
                0};
    EXPECT_EQ(engine::describe(&batch), 0);
    return top_scratch(batch);
  };
  const Flavour IT = Flavour::batch_it, T = Flavour::batch_t, I = Flavour::batch_i,
                B = Flavour::batch;
  const std::vector<Figure> figures = {
      {"ITGetThreadSize 128 d1 s16 h16 p1",
       [&] {
         // The touched range is 15 + 127 · 16 + 1 = 2048 elements, 32768 bytes, plus the
         // interface's 272.
         return thread_size(IT, {128, 1, 1, 16, 16, 16, 1});
       },
       33040},
      {"env1 128 d1 s16 h16 p1 plan",
       [&] {
         return plan_only({128, 1, 1, 16, 16, 16, 1});
       },
       19968},
      {"env1 128 d1 s16 h16 p3 plan",
       [&] {
         // Three parts give the same plan size as one in this layout.
         return plan_only({128, 1, 1, 16, 16, 16, 3});
       },
       19968},
      {"ITGetThreadSize 128 p3",
       [&] {
         // The scratch is likewise independent of nparts here: it is the full range for each
         // thread, not a third of it.
         return thread_size(IT, {128, 1, 1, 16, 16, 16, 3});
       },
       33040},
      {"ITGetThreadSize 64 d1 s64 h64",
       [&] {
         // A base length works on the data directly, so the interface's 272 bytes remain.
         return thread_size(IT, {64, 1, 1, 64, 64, 64, 1});
       },
       272},
      // 4096 transforms one element apart with points 256 apart reach
      // 4095 + 255·256 + 1 = 69376 elements, not n·stride = 65536: the
      // scratch copy holds the touched range (1048848 would be the
      // latter's figure, and the split would write past its block).
      {"ITGetThreadSize 256 d1 s256 h4096",
       [&] {
         return thread_size(IT, {256, 1, 1, 256, 256, 4096, 1});
       },
       16 * 69376 + 272},
      {"ITGetThreadSize 256 d1 s4096 h4096",
       [&] {
         // With points 4096 apart the transforms exactly fill the gaps: 4095 + 255 · 4096 + 1 =
         // 1048576 = 256 · 4096. Touched range and n · stride agree here, unlike in the row above.
         return thread_size(IT, {256, 1, 1, 4096, 4096, 4096, 1});
       },
       16 * 1048576 + 272},
      {"ITGetSize 64 d1 s4 h10 p3",
       [&] {
         return size(IT, {64, 1, 1, 4, 4, 10, 3});
       },
       6928},
      {"ITGetSize 64 d64 s1 h10 p3",
       [&] {
         // Adjacent points instead of adjacent transforms lead to another top rule but to the same
         // size.
         return size(IT, {64, 64, 64, 1, 1, 10, 3});
       },
       6928},
      {"ITGetSize 64 d64 s2 h10 p3",
       [&] {
         // With stride 2 and distance 64 neither the points nor the transforms are adjacent, and
         // the plan is 1024 bytes larger than in the two rows above.
         return size(IT, {64, 64, 64, 2, 2, 10, 3});
       },
       7952},
      {"IGetSize 64 d1 s4 h10",
       [&] {
         return size(I, {64, 1, 1, 4, 4, 10, 1});
       },
       3856},
      {"IGetSize 64 d64 s2 h10",
       [&] {
         return size(I, {64, 64, 64, 2, 2, 10, 1});
       },
       4368},
      {"IGetSize 100 d1 s2 h4",
       [&] {
         // This public size also contains the scratch, as the whole-batch plans lend it from their
         // own arena; the next row gives that part.
         return size(I, {100, 1, 1, 2, 2, 4, 1});
       },
       19984},
      {"BatchI 100 d1 s2 h4 scratch",
       [&] {
         // 3 + 99 · 2 + 1 = 202 elements are touched, 3232 bytes, rounded up to 3328. Taking n ·
         // stride = 200 would happen to round to the same figure.
         return scratch_of(I, {100, 1, 1, 2, 2, 4, 1});
       },
       3328},
      {"GetSize 64 d1/1 s4/8 h10",
       [&] {
         return size(B, {64, 1, 1, 4, 8, 10, 1});
       },
       3856},
      {"TGetSize 64 d1/1 s4/8 h10 p3",
       [&] {
         return size(T, {64, 1, 1, 4, 8, 10, 3});
       },
       6928},
      {"TGetThreadSize 100",
       [&] {
         return thread_size(T, {100, 1, 1, 1, 1, 7, 2});
       },
       272},
      // The twiddle nodes' bytes: a table and two granules.
      {"twiddle mem radix 64 rows 64",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 64, 64); }); }, 258560},
      {"twiddle mem radix 6 rows 7",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 6, 7); }); }, 3072},
      {"table radix 6 rows 7", [] { return engine::twiddle_table_bytes(5, 7); }, 2560},
      {"twiddle mem radix 2 rows 20",
       [] { return figure([](int64_t* b) { return engine::twiddle_mem(b, 2, 20); }); }, 1280},
  };
  // The twiddle rows just above can be checked by hand: radix 6 with 7 rows is 7 · 5 · 32 = 1120
  // bytes, rounded to 1280, twice for the two copies, 2560; two blocks of 256 more give 3072.
  for (const Figure& f : figures) EXPECT_EQ(f.actual(), f.expected) << f.name << " (forward)";

  // Lengths with a factor beyond 13 answer 7 in every flavour; products of
  // the ladder's radices plan.
  const Flavour flavours[] = {B, I, T, IT};
  for (Flavour flavour : flavours) {
    // 82 = 2 · 41, 361 = 19 · 19 and 17408 = 1024 · 17 hold a prime above 13 behind factors that
    // do or do not split, so the refusal must not depend on how deep in the tree the prime is met.
    for (int64_t n : {0, 1, 17, 34, 82, 361, 17408})
      EXPECT_EQ(size(flavour, {n, 1, 1, 1, 1, 4, 2}), -7) << name_of(flavour) << " forward n=" << n;
    // Powers of 13, 11, 7, 5 and 3, and 30030 = 2 · 3 · 5 · 7 · 11 · 13, which uses each prime
    // once. They give trees with nested splits for the check of kinds below.
    for (int64_t n : {169, 1331, 2401, 15625, 19683, 30030}) {
      const Layout layout{n, 1, 1, 1, 1, 4, 2};
      const std::string name = describe(flavour, layout, forward);
      EXPECT_GT(size(flavour, layout), 0) << name;
      nxrgDFTBatchSpec spec = nullptr;
      ASSERT_EQ(init_alloc(flavour, &spec, layout, forward), 0) << name;
      // Visits the nodes of the finished plan, since a single node bound to the wrong direction
      // deep in the tree would not show in the sizes.
      for (const TreeNode& node : tree_of(spec)) {
        bool of_forward = false;
        for (int t = 0; t < 2; ++t)
          for (const engine::EnvVtable* kind :
               {&Forward::in_place[t], &Forward::out_of_place[t], &Forward::twiddle20[t],
                &Forward::twiddle21[t], &Forward::copying20[t], &Forward::copying21[t]})
            of_forward = of_forward || node.ops == kind;
        // The lambdas have an operations table of another type, so their addresses are compared as
        // plain pointers. A new kind of node has to be added to these comparisons, or it would be
        // reported as an inverse one.
        of_forward = of_forward || node.ops == &Forward::adjacent ||
                     node.ops == &Forward::contiguous ||
                     reinterpret_cast<const void*>(node.ops) ==
                         static_cast<const void*>(&Forward::lambda_in_place[0]) ||
                     reinterpret_cast<const void*>(node.ops) ==
                         static_cast<const void*>(&Forward::lambda_in_place[1]) ||
                     reinterpret_cast<const void*>(node.ops) ==
                         static_cast<const void*>(&Forward::lambda_out_of_place[0]) ||
                     reinterpret_cast<const void*>(node.ops) ==
                         static_cast<const void*>(&Forward::lambda_out_of_place[1]);
        EXPECT_TRUE(of_forward) << name << ": a node of an inverse kind";
      }
      EXPECT_EQ(free_plan(flavour, spec, forward), 0) << name;
    }
  }
  // Statuses 3 of the forward entries.
  int64_t bytes = 0;
  std::vector<unsigned char> buffer(1 << 16);
  // The marker is set once for the whole loop, since no call below may store a handle; the check
  // after the calls covers them together.
  nxrgDFTBatchSpec spec = &bytes;
  const Layout good{20, 1, 1, 4, 4, 10, 2};
  for (Flavour flavour : flavours) {
    const std::string name = describe(flavour, good, forward);
    EXPECT_EQ(get_size(flavour, good, nullptr, forward), 3) << name;
    if (threaded(flavour)) {
      EXPECT_EQ(get_thread_size(flavour, good, nullptr, forward), 3) << name;
    }
    EXPECT_EQ(init(flavour, nullptr, good, buffer.data(), forward), 3) << name;
    EXPECT_EQ(init(flavour, &spec, good, nullptr, forward), 3) << name;
    EXPECT_EQ(init_alloc(flavour, nullptr, good, forward), 3) << name;
    EXPECT_EQ(free_plan(flavour, nullptr, forward), 3) << name;
    EXPECT_EQ(spec, &bytes) << name << ": handle untouched";
    if (threaded(flavour)) {
      // The length 20 is plannable, so the -7 can come from nparts alone.
      EXPECT_EQ(size(flavour, {20, 1, 1, 4, 4, 10, 0}), -7) << name << " nparts 0";
      EXPECT_EQ(thread_size(flavour, {20, 1, 1, 4, 4, 10, -2}), -7) << name << " nparts -2";
    }
  }
}

// Forward twiddle tables: the angle −2π·row·k/N as (row share · (−2k)) / r
// for every leg, radix 6 included, so row 0 holds {1, 1}, {+0, −0}.
TEST(BatchPlanFigures, ForwardTwiddleTablesNegateTheAngle) {
  // Same meaning as in the inverse table test: the length is the full N and the rows are N / r.
  struct Case {
    int64_t radix, length;
    bool rule21;
  };
  const Case cases[] = {{4, 12, false},  {6, 12, true},  {6, 42, false},  {12, 132, false},
                        {13, 169, true}, {64, 64, true}, {25, 75, false}, {2, 40, true}};
  for (const Case& c : cases) {
    const std::string name = "forward twiddle radix " + std::to_string(c.radix) +
                             " N=" + std::to_string(c.length) +
                             (c.rule21 ? " rule 21" : " rule 20");
    Arena arena(1 << 18);
    auto* lambda = static_cast<engine::Lambda*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    *lambda = {&Forward::lambda_in_place[c.rule21 ? 1 : 0], arena.word(), c.radix, c.length};
    auto* node =
        static_cast<engine::CopyingTwiddleNode*>(nxr_dft_sv3_nxrgArenaMalloc(arena.word(), 256));
    *node = engine::CopyingTwiddleNode{};
    // This test uses copying nodes with the in-place lambdas, where the inverse one uses in-place
    // nodes with the out-of-place lambdas, so between them both lambda sets and both kinds of node
    // fill tables.
    node->ops = c.rule21 ? &Forward::copying21[1] : &Forward::copying20[0];
    node->arena = arena.word();
    node->radix = c.radix;
    node->rows = c.length / c.radix;
    node->lambda = lambda;
    ASSERT_EQ(engine::plan_and_precomp(node), 0) << name;
    const int64_t bytes = engine::twiddle_table_bytes(node->rule, node->rows);
    const int64_t copies = engine::twiddle_copies(c.radix);
    const int64_t copy = bytes / copies / 8;
    for (int64_t k = 0; k < copies; ++k)
      for (int64_t row = 0; row < node->rows; ++row)
        for (int64_t j = 1; j < c.radix; ++j) {
          const double* pair = node->table + k * copy + row * 4 * (c.radix - 1) + 4 * (j - 1);
          const std::string where = name + ", copy " + std::to_string(k) + ", row " +
                                    std::to_string(row) + ", j " + std::to_string(j);
          const double share = static_cast<double>(row) / static_cast<double>(c.length / c.radix);
          // The minus sign sits in the factor, not in front of the result. That matters for row 0:
          // a share of 0 times −2j is −0.0, and the sign carries through the division into the
          // sine.
          const double x = share * static_cast<double>(-2 * j) / static_cast<double>(c.radix);
          EXPECT_EQ(pair[0], nxr_dft_sv3_nxrgCosPi_64fc(x)) << where;
          EXPECT_EQ(pair[1], pair[0]) << where;
          EXPECT_EQ(pair[2], -nxr_dft_sv3_nxrgSinPi_64fc(x)) << where;
          EXPECT_EQ(pair[3], nxr_dft_sv3_nxrgSinPi_64fc(x)) << where;
          const long double angle = -2.0L * 3.14159265358979323846264338327950288L *
                                    static_cast<long double>(row * j) /
                                    static_cast<long double>(c.length);
          EXPECT_NEAR(pair[0], static_cast<double>(std::cos(angle)), 4e-15) << where;
          EXPECT_NEAR(pair[3], static_cast<double>(std::sin(angle)), 4e-15) << where;
          if (row == 0) {
            EXPECT_EQ(pair[0], 1.0) << where;
            // The signs of zero are the reverse of the inverse table's: the sine of −0.0 is −0.0
            // and its negation +0.0.
            EXPECT_TRUE(!std::signbit(pair[2]) && pair[2] == 0.0) << where;
            EXPECT_TRUE(std::signbit(pair[3]) && pair[3] == 0.0) << where;
          }
        }
    if (c.radix == 4 && c.length == 12) {
      // Row 1, k = 2: x = −1/3.
      const double* pair = node->table + 4 * 3 + 4;
      // The share 1/3 times −4, divided by 4, is the double nearest −1/3, slightly smaller in
      // magnitude, so its cosine comes out just above one half. The literals pin the exact
      // doubles.
      EXPECT_EQ(pair[0], 0.5000000000000001) << name;
      EXPECT_EQ(pair[2], 0.8660254037844386) << name;
      EXPECT_EQ(pair[3], -0.8660254037844386) << name;
    }
    // Plan and precomp ran in one call, so the position before the table is worked back from the
    // present one. This holds as long as the table is all the node took from the arena.
    const uint64_t before = arena.position() - static_cast<uint64_t>(bytes);
    node->ops->del(node);
    EXPECT_EQ(arena.position(), before) << name << ": the table given back";
  }
}

}  // namespace
}  // namespace nxr::test::batch
