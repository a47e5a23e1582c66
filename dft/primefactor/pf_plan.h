// Plan of the prime-factor engines: the rearranged factor list, per-level
// quantities, direct-table sharing and the index table. Written once over the precision; only the twiddle layouts
// and the kernels differ between the engines.
//
// The group limit is a parameter of the plan rather than a constant of the
// drivers: the drivers read the breadth-first/depth-first split from the
// records' `blocks`, so a plan built with a small limit takes the
// depth-first paths at small lengths.
#ifndef NXR_DFT_PRIMEFACTOR_PF_PLAN_H
#define NXR_DFT_PRIMEFACTOR_PF_PLAN_H

#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

using nxr::primitives::dft_spec;
using nxr::primitives::pf_factor;

// Sub-problems up to this many complex elements run breadth-first: the
// double engine's limit, and the single engine's (its elements are half
// the size).
inline constexpr int32_t default_group_limit = 500;
inline constexpr int32_t single_group_limit = 2000;

// Radices above this take the generic kernels and a direct table.
inline constexpr int32_t largest_fixed_radix = 13;

inline int64_t round64(int64_t bytes) { return (bytes + 63) & ~int64_t{63}; }

inline bool generic_radix(int32_t radix) { return radix > largest_fixed_radix && radix % 2 == 1; }

// Moves every even radix into the leaf and folds a second-level 4 into
// level 0, so that for even lengths every rest is even (no pair of the
// pair-split layout straddles two rows). Only the radices move.
inline void reorder_factors(pf_factor* records, int32_t& last) {
  if (records[1].factor == 4) {
    if (records[0].factor == 6) {
      std::swap(records[0].factor, records[last + 1].factor);
      return;
    }
    records[0].factor *= 4;
    for (int32_t k = 1; k <= last; ++k) records[k].factor = records[k + 1].factor;
    --last;
  }
  const int32_t first = records[0].factor;
  if (first == 2 || first == 4 || first == 6 || first == 8 || first == 16)
    std::swap(records[0].factor, records[last + 1].factor);
}

// Radices the twiddled stages and the leaf have kernels for (fixed, or
// generic with a direct table).
inline bool stage_radix(int32_t m) {
  return m == 2 || m == 3 || m == 4 || m == 5 || m == 7 || m == 11 || m == 13 || generic_radix(m);
}
inline bool leaf_radix(int32_t p) { return stage_radix(p) || p == 6 || p == 8 || p == 16; }

// Whether the drivers can run records 0..L+1 as they stand: every radix has
// a kernel, and when `group` (complex values per block-split group of the
// stage data) divides n, it divides every rest too, since the kernels read
// and write whole groups.
inline bool runs_as_given(const pf_factor* records, int32_t last, int32_t n, int32_t group) {
  int32_t rest = n;
  for (int32_t j = 0; j <= last; ++j) {
    if (!stage_radix(records[j].factor)) return false;
    rest /= records[j].factor;
    if (n % group == 0 && rest % group != 0) return false;
  }
  return leaf_radix(records[last + 1].factor);
}

// Factors n the way the descriptor layer's lists come: a 2 for an odd
// power of two, a 4 for every further factor 4, then the odd primes
// ascending. Left as it is when that gives a single factor.
inline void factor_in_order(pf_factor* records, int32_t& last, int32_t n) {
  int32_t factors[nxr::primitives::pf_factor_capacity];
  int32_t count = 0;
  int32_t odd = n;
  int32_t twos = 0;
  for (; odd % 2 == 0; odd /= 2) ++twos;
  if (twos % 2 == 1) factors[count++] = 2;
  for (int32_t k = 0; k < twos / 2; ++k) factors[count++] = 4;
  for (int32_t p = 3; p <= odd / p; p += 2)
    for (; odd % p == 0; odd /= p) factors[count++] = p;
  if (odd > 1) factors[count++] = odd;
  if (count < 2) return;
  for (int32_t j = 0; j <= last + 1; ++j) records[j].factor = 0;
  for (int32_t j = 0; j < count; ++j) records[j].factor = factors[j];
  last = count - 2;
}

// The factor order of a normal-mode plan. A list the drivers cannot run as
// reordered (two 2s, a 2 over an odd rest of an even length, a radix
// without a kernel) is first refactored into the usual shape, which they
// can: its even radices all end in the leaf.
inline void arrange_factors(pf_factor* records, int32_t& last, int32_t n, int32_t group) {
  reorder_factors(records, last);
  if (runs_as_given(records, last, n, group)) return;
  factor_in_order(records, last, n);
  reorder_factors(records, last);
}

// rest, stride and blocks of records 0..L. In normal mode a group starts at
// the first level whose sub-problem fits the limit; in out-of-order mode the
// blocks are counted from the leaf up.
inline void derive_levels(pf_factor* records, int32_t last, int32_t n, bool out_of_order,
                          int32_t group_limit) {
  int32_t stride = 1;
  int32_t rest = n;
  for (int32_t j = 0; j <= last; ++j) {
    records[j].stride = stride;
    rest /= records[j].factor;
    records[j].rest = rest;
    stride *= records[j].factor;
  }
  if (!out_of_order) {
    int32_t blocks = 1;
    for (int32_t j = 0; j <= last; ++j) {
      records[j].blocks = blocks;
      const int64_t size = int64_t{records[j].factor} * records[j].rest;
      blocks = size <= group_limit ? blocks * records[j].factor : 1;
    }
    return;
  }
  int32_t outer = 1;
  int64_t size = n / records[last + 1].factor;
  for (int32_t j = last; j >= 0; --j) {
    records[j].blocks = outer;
    if (size <= group_limit || j == 1) outer *= records[j].factor;
    size /= records[j].factor;
  }
}

// Which record's direct table each record 0..L+1 uses: itself (a new
// table), an earlier record (shared), or none (-1). A level reuses the last
// table made for a level when the radix is the same; the leaf compares with
// that table too but never becomes the one later levels compare with.
struct direct_tables {
  int32_t owner[nxr::primitives::pf_factor_capacity];
};
inline direct_tables plan_direct_tables(const pf_factor* records, int32_t last) {
  direct_tables result{};
  int32_t held = -1;  // record of the last level table made
  for (int32_t j = 0; j <= last + 1; ++j) result.owner[j] = -1;
  for (int32_t j = 0; j <= last; ++j) {
    const int32_t radix = records[j].factor;
    if (generic_radix(radix)) {
      if (held >= 0 && records[held].factor == radix) {
        result.owner[j] = held;
      } else {
        result.owner[j] = j;
        held = j;
      }
    }
  }
  const int32_t leaf = records[last + 1].factor;
  if (generic_radix(leaf))
    result.owner[last + 1] = held >= 0 && records[held].factor == leaf ? held : last + 1;
  return result;
}

// The largest generic radix, or `width` times a generic level radix whose
// rest `width` divides (its stage works on block-split column groups: pairs
// of doubles, quads of floats) in normal mode; 0 when no stage is generic.
// Sizes the generic kernels' scratch behind the stage buffer.
inline int32_t generic_scratch(const pf_factor* records, int32_t last, bool out_of_order,
                               int32_t width = 2) {
  int32_t g = 0;
  for (int32_t j = 0; j <= last + 1; ++j) {
    const int32_t radix = records[j].factor;
    if (!generic_radix(radix)) continue;
    if (radix > g) g = radix;
    if (j <= last && !out_of_order && records[j].rest % width == 0 && width * radix > g)
      g = width * radix;
  }
  return g;
}

// Work bytes a transform of length n needs: the stage buffer and the
// generic scratch in normal mode, the scratch alone out of order, of
// complex elements of element_bytes each.
inline int64_t work_bytes(int32_t n, int32_t g, bool out_of_order, int32_t element_bytes = 16) {
  if (out_of_order) return g > 0 ? element_bytes * int64_t{g} + 128 : 0;
  return element_bytes * (int64_t{n} + g) + 128;
}

// The input offset of every leaf block of a group: block b, read as mixed
// radix digits most significant first, gets the digit reversal of b scaled
// by the group level's stride. index has room for blocks_L entries.
inline void build_index_table(const pf_factor* records, int32_t last, int32_t* index) {
  const int32_t count = records[last].blocks;
  index[0] = 0;
  int32_t filled = 1;
  for (int32_t j = last - 1; j >= 0; --j) {
    const int32_t radix = records[j].factor;
    if (filled < count) {
      // Spread from the back so that no entry is overwritten before it is read.
      for (int32_t t = radix - 1; t >= 0; --t)
        for (int32_t k = filled - 1; k >= 0; --k) index[t * filled + k] = index[k] * radix + t;
      filled *= radix;
    } else {
      for (int32_t k = 0; k < filled; ++k) index[k] *= radix;
    }
  }
}

// The digit-reversal map of level j's columns from level j + 1's:
// rho_(j)(i m_(j+1) + t) = rho_(j+1)(i) + t r_(j+1).
inline void next_column_map(const int32_t* inner, int32_t inner_columns, int32_t radix,
                            int32_t* outer) {
  for (int32_t i = 0; i < inner_columns; ++i)
    for (int32_t t = 0; t < radix; ++t) outer[i * radix + t] = inner[i] + t * inner_columns;
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
