// Test-side tables and references of the prime-factor stage kernels,
// written here from the layouts the engines' setup builds (never taken from
// the library), so that a kernel and its tables cannot share a mistake.
//
//   records and index table  factor_records, index_table
//   direct tables            direct_table<Real>(p)
//   stage twiddle tables     stage_twiddles<Real>(p, m), every grouping of
//                            both precisions, generic radices and radices
//                            up to 13 (radix 2 included)
//   stage data layouts       block_split<Real>(length), write_run, read_run
//   long-double references   reference_first_stage, reference_twiddled_stage
//
// Tables live in guarded buffers (64-byte aligned, NaN guards on both
// sides), and slots no kernel reads hold NaN: a kernel that reads past a
// table or into a never-read slot turns its results into NaN.
#ifndef NXR_TESTS_DFT_PRIMEFACTOR_KIT_PF_KIT_H
#define NXR_TESTS_DFT_PRIMEFACTOR_KIT_PF_KIT_H

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "kit/guarded_buffer.h"
#include "kit/layout.h"

namespace nxr::test::pf {

// Width W of the block-split layout: 4 floats or 2 doubles per group.
template <class Real>
inline constexpr int group_width = sizeof(Real) == 4 ? 4 : 2;

// ---- Records and index table --------------------------------------------

// dft_pf_factor as the kernels read it.
struct FactorRecord {
  std::int32_t factor;  // m_i, the radix of level i's twiddled stage
  std::int32_t rest;    // N / (m_0 ... m_i); record L: the leaf radix
  std::int32_t stride;  // m_0 ... m_(i-1), the input step between level-i sub-problems
  std::int32_t blocks;  // level-i sub-transforms of one breadth-first group
  const void* direct_table = nullptr;
  const void* twiddles = nullptr;
};
static_assert(sizeof(FactorRecord) == 32);

// Records 0 .. L of N = radices[0] * ... * radices[L] * radices[L + 1], the
// level radices outermost first and the leaf last (at least two radices).
// Every level is taken breadth-first: blocks = stride. Table pointers null.
std::vector<FactorRecord> factor_records(std::span<const int> radices);

// The input index table: entry b is the element offset of first-stage block
// b's first input (block b occupies stage-buffer elements from b m_L q).
std::vector<std::int32_t> index_table(std::span<const int> radices);

// ---- Tables ---------------------------------------------------------------

template <class Real>
using Table = std::unique_ptr<GuardedBuffer<Real>>;

// Direct table of radix p: p roots cos(2 pi q/p) - i sin(2 pi q/p), then the
// 2p integers 2 (v mod p).
template <class Real>
Table<Real> direct_table(int p);

// Whether p takes the generic-radix groupings (odd and above 13).
bool generic_radix(int p);

enum class Grouping {
  generic_columns,  // generic p, W not dividing m: m columns of p values (j = 0 .. p-1)
  generic_groups,   // generic p, W dividing m: m/W groups of p blocks of 2W reals
  small_groups,     // p <= 13, W dividing m: m/W groups of p-1 blocks (j = 1 .. p-1)
  small_columns,    // p <= 13, double, m odd: column c's p-1 values from c (p-1)
  small_pairs,      // p <= 13, single, m odd (column 0's p-1 values first, then
                    // column pairs from 1) or m = 2 mod 4 (pairs from 0): per
                    // pair, for j = 1 .. p-1, w(j, c) and w(j, c+1)
};
template <class Real>
Grouping grouping(int p, int m);
const char* grouping_name(Grouping grouping);

// What the slots no kernel reads hold: NaN, or their values.
enum class Unread { nan, value };

// Stage twiddle table of a level of radix p and rest m in the grouping that
// precision, p and m select; w(j, c) = cos t - i sin t, t = 2 pi j c/(p m).
// Never-read slots: the j = 0 entries everywhere, and column 0 of the
// groupings that store it apart (generic_columns, small_columns, the first
// values of small_pairs with m odd). Column 0 inside a group or pair holds 1.
template <class Real>
Table<Real> stage_twiddles(int p, int m, Unread unread = Unread::nan);
// The same in a grouping chosen by the caller, for kernels that accept
// radices outside the engine's rule (a generic kernel called with p <= 13):
// generic_columns or generic_groups store p entries per column, the others
// p - 1. The grouping must suit m (a group grouping needs W dividing m).
template <class Real>
Table<Real> stage_twiddles(int p, int m, Grouping grouping, Unread unread = Unread::nan);
// The generic grouping for rest m.
template <class Real>
Grouping generic_grouping(int m) {
  return m % group_width<Real> == 0 ? Grouping::generic_groups : Grouping::generic_columns;
}

// w(j, c) of a stage of radix p and rest m, exactly (forward value).
LongComplex stage_twiddle(std::int64_t j, std::int64_t c, int p, int m);

// ---- Stage data layouts -----------------------------------------------------

// Whether the engine keeps a run of sub-transforms of this length
// block-split (W divides it) rather than interleaved.
template <class Real>
bool block_split(std::int64_t length) {
  return length % group_width<Real> == 0;
}
// Scalar positions of element e's real and imaginary parts; width 1 is the
// interleaved layout, width W the block-split one.
inline std::int64_t real_position(std::int64_t e, int width) {
  return 2 * width * (e / width) + e % width;
}
inline std::int64_t imag_position(std::int64_t e, int width) {
  return real_position(e, width) + width;
}
// Stores values (rounded to Real) into buffer in the given width's layout;
// reads them back.
template <class Real>
void write_run(Real* buffer, std::span<const std::complex<Real>> values, int width);
template <class Real>
std::vector<std::complex<Real>> read_run(const Real* buffer, std::size_t count, int width);

// ---- References -----------------------------------------------------------

// First stage in long double: transform t < count of length p reads
// element((t + j count) stride); the result holds transform t at t p.
std::vector<LongComplex> reference_first_stage(
    const std::function<LongComplex(std::int64_t)>& element, std::int64_t stride, int p, int count,
    int sign);

// Twiddled stage of one block in long double: x holds p m values in natural
// order; y[k m + c] = sum_j x[j m + c] w(j, c)^s e^(sign 2 pi i j k/p), with
// s = 1 forward (sign -1) and the conjugate inverse (sign +1).
std::vector<LongComplex> reference_twiddled_stage(std::span<const LongComplex> x, int p, int m,
                                                  int sign);

// Scratch bytes a generic kernel of radix p needs: first stage and
// interleaved twiddled stage (16 or 32 bytes per pair), block-split
// twiddled stage (64 bytes per pair).
template <class Real>
std::size_t scratch_bytes(int p, bool block_split_stage);

// Gives back the blocks of a plan the engine allocated, each once: a direct
// table shared by consecutive records is freed once.
template <class Engine, class Spec>
void release_plan(const Engine& engine, Spec& spec) {
  const void* freed = nullptr;
  for (int j = 0; j <= spec.last_factor_index + 1; ++j) {
    auto& record = spec.factors[j];
    engine.free_block(record.twiddles);
    record.twiddles = nullptr;
    if (record.direct_table != nullptr && record.direct_table != freed) {
      engine.free_block(record.direct_table);
      freed = record.direct_table;
    }
    record.direct_table = nullptr;
  }
  engine.free_block(spec.index_table);
  spec.index_table = nullptr;
}

// ---- Factor lists the builders fold --------------------------------------

// A factor list as handed to an engine's builder, and what it exercises.
struct ListCase {
  std::vector<int> given;
  const char* shape;
};

// Lists outside the descriptor layer's shapes. Radix 2 over radix 2, 2 over
// 4 and 4 over 2 run as given where the stage data's pairs fit every rest;
// a 2 over an odd rest of an even length, and radices no kernel takes (8,
// 9, 6 at a level, a leaf of 10), are refactored. Both engines take them.
inline const std::vector<ListCase> folded_lists = {
    {{2, 2, 3}, "12: radix 2 over a leaf of 2"},
    {{3, 2, 2}, "12: radix 2 over a leaf of 2, as reordered"},
    {{2, 2, 5}, "20: radix 2 over a leaf of 2 under radix 5"},
    {{2, 2, 2, 3}, "24: two radix-2 levels over a leaf of 2"},
    {{2, 2, 3, 5}, "60: radix 3 over radix 2 over a leaf of 2"},
    {{2, 4, 3}, "24: 2 over 4, folded into a leaf of 8"},
    {{4, 2, 3}, "24: radix 2 over a leaf of 4"},
    {{3, 2, 5}, "30: radix 2 over an odd rest"},
    {{3, 4, 2}, "24: 3 over 4 over 2, a level of 12"},
    {{3, 8, 5}, "120: a level of 8"},
    {{9, 5}, "45: a level of 9"},
    {{3, 6, 5}, "90: a level of 6"},
    {{5, 3, 10}, "150: a leaf of 10"},
};

// cases followed by folded_lists.
inline std::vector<ListCase> with_folded_lists(std::vector<ListCase> cases) {
  cases.insert(cases.end(), folded_lists.begin(), folded_lists.end());
  return cases;
}

}  // namespace nxr::test::pf

#endif
