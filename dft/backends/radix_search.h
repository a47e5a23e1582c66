// The split of a column-batch length n into one to three codelet radices,
// n = f1 x f2 x f3: an untwiddled first pass of radix f1 (a first-pass
// codelet radix) and up to two twiddled passes of radices f2 and f3 (twiddle
// codelet radices). Shared by the column-batch backends of both precisions
// and by the depth passes of the three-dimensional backends.
//
// A pure function of n over the static tables below: nothing is allocated,
// nothing is read from a descriptor. A length with no split is declined by
// the caller.
//
// The tables live in the build's namespace, so every build has its own copy
// and no code is shared between builds; the avx512_vor build holds two more
// rows (4096 and 8192), which the search would find alike.
#ifndef NXR_DFT_BACKENDS_RADIX_SEARCH_H
#define NXR_DFT_BACKENDS_RADIX_SEARCH_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS::radix_search {

struct factorization_entry {
  int32_t n;
  int32_t count;  // passes, 1 to 3
  int32_t f1;     // first (untwiddled) pass
  int32_t f2;     // second pass, 1 when count is 1
  int32_t f3;     // third pass, 1 when count is below 3
};

// The first-pass radices, in the order the search tries them: exactly the
// radices of the first-pass codelet tables.
inline constexpr int32_t prime[] = {64, 32, 25, 18, 16, 15, 14, 13, 12, 11, 10, 8, 7, 6};
// The twiddled-pass radices, in search order: exactly the radices of the
// twiddle codelet tables.
inline constexpr int32_t fact[] = {32, 25, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4};

// Fixed splits, which win over whatever the search below would choose
// (72 is 12 x 6 here, 8 x 9 by the search). Unsorted, each n once, ended
// by a row of zeros.
inline constexpr factorization_entry factorization_db[] = {
    {8, 1, 8, 1, 1},          {16, 1, 16, 1, 1},        {32, 1, 32, 1, 1},
    {64, 1, 64, 1, 1},        {128, 2, 8, 16, 1},       {256, 2, 16, 16, 1},
    {512, 2, 32, 16, 1},      {1024, 2, 32, 32, 1},     {2048, 2, 64, 32, 1},
#if NXR_BUILD_CODE == 6
    {4096, 3, 16, 16, 16},    {8192, 3, 32, 16, 16},
#endif
    {25, 1, 25, 1, 1},        {36, 2, 6, 6, 1},         {40, 2, 8, 5, 1},
    {48, 2, 8, 6, 1},         {49, 2, 7, 7, 1},         {50, 2, 10, 5, 1},
    {54, 2, 6, 9, 1},         {60, 2, 10, 6, 1},        {63, 2, 7, 9, 1},
    {70, 2, 10, 7, 1},        {72, 2, 12, 6, 1},        {75, 2, 15, 5, 1},
    {80, 2, 10, 8, 1},        {88, 2, 8, 11, 1},        {84, 2, 14, 6, 1},
    {96, 2, 12, 8, 1},        {100, 2, 10, 10, 1},      {105, 2, 7, 15, 1},
    {108, 2, 12, 9, 1},       {112, 2, 14, 8, 1},       {120, 2, 8, 15, 1},
    {140, 2, 14, 10, 1},      {144, 2, 12, 12, 1},      {150, 2, 15, 10, 1},
    {160, 2, 16, 10, 1},      {162, 2, 18, 9, 1},       {180, 2, 12, 15, 1},
    {192, 2, 16, 12, 1},      {196, 2, 14, 14, 1},      {200, 2, 25, 8, 1},
    {210, 2, 14, 15, 1},      {240, 2, 16, 15, 1},      {250, 2, 25, 10, 1},
    {252, 2, 18, 14, 1},      {270, 2, 15, 18, 1},      {280, 3, 8, 7, 5},
    {360, 3, 8, 9, 5},        {375, 2, 25, 15, 1},      {441, 3, 7, 9, 7},
    {500, 3, 10, 10, 5},      {504, 3, 12, 7, 6},       {520, 3, 10, 13, 4},
    {528, 3, 11, 8, 6},       {540, 3, 10, 9, 6},       {546, 3, 7, 13, 6},
    {550, 3, 10, 11, 5},      {560, 3, 7, 10, 8},       {572, 3, 11, 13, 4},
    {576, 2, 32, 18, 1},      {588, 3, 7, 14, 6},       {594, 3, 11, 9, 6},
    {600, 3, 10, 10, 6},      {616, 3, 7, 11, 8},       {624, 3, 13, 8, 6},
    {630, 3, 15, 7, 6},       {640, 2, 64, 10, 1},      {648, 3, 12, 9, 6},
    {650, 3, 10, 13, 5},      {660, 3, 10, 11, 6},      {672, 3, 7, 12, 8},
    {676, 3, 13, 13, 4},      {686, 3, 7, 7, 14},       {700, 3, 10, 14, 5},
    {702, 3, 13, 9, 6},       {704, 2, 64, 11, 1},      {720, 3, 8, 15, 6},
    {726, 3, 11, 11, 6},      {728, 3, 7, 13, 8},       {750, 3, 10, 15, 5},
    {756, 3, 14, 9, 6},       {768, 2, 64, 12, 1},      {770, 3, 11, 14, 5},
    {780, 3, 10, 13, 6},      {784, 3, 7, 14, 8},       {792, 3, 11, 12, 6},
    {800, 2, 25, 32, 1},      {810, 3, 15, 9, 6},       {832, 2, 64, 13, 1},
    {840, 3, 10, 14, 6},      {858, 3, 11, 13, 6},      {864, 3, 12, 12, 6},
    {880, 3, 10, 11, 8},      {882, 3, 7, 14, 9},       {896, 2, 64, 14, 1},
    {900, 3, 15, 12, 5},      {910, 3, 14, 13, 5},      {924, 3, 11, 14, 6},
    {936, 3, 13, 12, 6},      {960, 2, 64, 15, 1},      {968, 3, 11, 11, 8},
    {972, 3, 18, 9, 6},       {980, 3, 10, 7, 14},      {990, 3, 11, 15, 6},
    {1000, 3, 10, 10, 10},    {1008, 3, 14, 9, 8},      {1014, 3, 13, 13, 6},
    {1040, 3, 10, 13, 8},     {1050, 3, 15, 10, 7},     {1056, 3, 12, 11, 8},
    {1078, 3, 7, 11, 14},     {1080, 3, 15, 9, 8},      {1092, 3, 14, 13, 6},
    {1100, 3, 10, 10, 11},    {1250, 3, 10, 25, 5},     {1440, 3, 15, 12, 8},
    {1458, 3, 18, 9, 9},      {1600, 2, 64, 25, 1},     {1792, 3, 8, 16, 14},
    {1960, 3, 14, 14, 10},    {2000, 3, 8, 10, 25},     {2025, 3, 15, 15, 9},
    {2400, 3, 15, 16, 10},    {2500, 3, 10, 10, 25},    {2560, 3, 8, 32, 10},
    {2880, 3, 16, 12, 15},    {2916, 3, 18, 18, 9},     {3125, 3, 25, 25, 5},
    {3200, 3, 16, 25, 8},     {4000, 3, 10, 25, 16},    {4050, 3, 15, 18, 15},
    {5000, 3, 25, 8, 25},     {5760, 3, 12, 32, 15},    {6000, 3, 25, 15, 16},
    {6250, 3, 25, 25, 10},    {6400, 3, 25, 32, 8},     {7500, 3, 25, 25, 12},
    {8000, 3, 25, 32, 10},    {8100, 3, 18, 25, 18},    {0, 0, 0, 0, 0},
};

// Room for every candidate a length can produce: at most one twiddled
// radix per first radix in two passes (14), at most 28 three-pass splits
// (n = 1920).
inline constexpr int max_candidates = 50;

// The split of n, or false when n has none. Table rows first, then a
// single pass, then every two-pass split, and only without one every
// three-pass split; among candidates the smallest f1^2 + f2^2 + f3^2 wins
// (the most balanced passes), the earliest generated on ties. n is
// compared at its full width, so no length beyond 32 bits aliases a row.
constexpr bool search(int64_t n, factorization_entry& result) {
  for (const factorization_entry* row = factorization_db; row->n != 0; ++row) {
    if (int64_t(row->n) == n) {
      result = *row;
      return true;
    }
  }
  for (const int32_t p : prime) {
    if (int64_t(p) == n) {
      result = {p, 1, p, 1, 1};
      return true;
    }
  }
  factorization_entry candidates[max_candidates] = {};
  int found = 0;
  for (const int32_t p : prime)
    for (const int32_t f : fact)
      if (int64_t(p) * f == n && found < max_candidates) candidates[found++] = {int32_t(n), 2, p, f, 1};
  if (found == 0) {
    for (const int32_t p : prime)
      for (const int32_t f2 : fact)
        for (const int32_t f3 : fact)
          if (int64_t(p) * f3 * f2 == n && found < max_candidates)
            candidates[found++] = {int32_t(n), 3, p, f2, f3};
  }
  if (found == 0) return false;
  // Every score lies below 64^2 + 32^2 + 32^2 = 6144, the starting bound.
  int best = 0;
  int32_t best_score = 6144;
  for (int i = 0; i < found; ++i) {
    const factorization_entry& c = candidates[i];
    const int32_t score = c.f1 * c.f1 + c.f2 * c.f2 + c.f3 * c.f3;
    if (score < best_score) {
      best_score = score;
      best = i;
    }
  }
  result = candidates[best];
  return true;
}

// The row of a codelet table (radix, forward member, backward member; a
// radix of 0 ends it) that serves `radix`, or nullptr.
template <class Row>
const Row* find_codelets(const Row* table, int64_t radix) {
  for (; table->radix != 0; ++table)
    if (table->radix == radix) return table;
  return nullptr;
}

}  // namespace NXR_BUILD_NS::radix_search

#endif
