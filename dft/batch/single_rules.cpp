// Rules, the radix ladder and the twiddle layout description of the
// single-precision batch engine. The layout is data: which exponents each
// 32-byte pair of a table row holds, per radix, and the order of a
// two-block table's blocks per direction and twiddle kind. The planner
// writes tables from it and the computes find a row's factors through it,
// so the two cannot drift apart.
#include <array>

#include "dft/batch/single_model.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

constexpr int E = empty_slot;
using Pair = std::array<int, 2>;

constexpr Pair r2[] = {{0, 1}};
constexpr Pair r3[] = {{1, 2}};
constexpr Pair r4[] = {{0, 1}, {2, 3}};
constexpr Pair r5[] = {{1, 2}, {4, 3}};
constexpr Pair r6[] = {{0, 2}, {3, 5}, {4, E}, {1, E}};
constexpr Pair r7[] = {{1, 2}, {6, 5}, {4, E}, {3, E}};
constexpr Pair r8[] = {{0, 1}, {4, 5}, {2, 3}, {6, 7}};
constexpr Pair r9a[] = {{0, 1}, {2, E}};
constexpr Pair r9b[] = {{3, 4}, {6, 7}, {5, E}, {8, E}};
constexpr Pair r10[] = {{0, 2}, {5, 7}, {4, 6}, {9, 1}, {8, E}, {3, E}};
constexpr Pair r11[] = {{1, 4}, {10, 7}, {5, 9}, {6, 2}, {3, E}, {8, E}};
constexpr Pair r12a[] = {{0, 1}, {6, 7}};
constexpr Pair r12b[] = {{4, 5}, {8, 9}, {10, 11}, {2, 3}};
constexpr Pair r13a[] = {{3, 6}, {9, 5}, {10, 7}, {4, 8}};
constexpr Pair r13b[] = {{1, 2}, {12, 11}};
constexpr Pair r14[] = {{0, 2}, {7, 9}, {4, 6}, {11, 13}, {8, 10}, {1, 3}, {12, E}, {5, E}};
constexpr Pair r15a[] = {{5, 8}, {10, 13}, {11, 14}, {1, 4}, {2, E}, {7, E}};
constexpr Pair r15b[] = {{0, 3}, {6, 9}, {12, E}};
constexpr Pair r16[] = {{0, 1}, {8, 9}, {4, 5}, {12, 13}, {2, 3}, {10, 11}, {6, 7}, {14, 15}};
constexpr Pair r20a[] = {{4, 9}, {16, 1}, {8, 13}, {12, 17}, {14, 19}, {6, 11}, {18, 3}, {2, 7}};
constexpr Pair r20b[] = {{0, 5}, {10, 15}};
constexpr Pair r25a[] = {{5, 6},   {20, 21}, {10, 11}, {15, 16}, {7, 8},  {22, 23},
                         {12, 13}, {17, 18}, {9, E},   {24, E},  {14, E}, {19, E}};
constexpr Pair r25b[] = {{0, 1}, {2, 3}, {4, E}};

// Radices 32, 64 and 128: 64-byte groups g of the pairs [b, b + 1] and
// [b + m/2, b + m/2 + 1], b twice the digit reversal of g.
template <int M>
constexpr std::array<Pair, M / 2> power_of_two_row() {
  std::array<Pair, M / 2> row{};
  for (int g = 0; g < M / 4; ++g) {
    int b = 0;
    const int j = g & 1;
    if (M == 32) b = 2 * (g >> 1) + 8 * j;
    if (M == 64) b = 2 * (g >> 3) + 4 * ((g >> 1) & 3) + 16 * j;
    if (M == 128) b = 2 * (g >> 3) + 8 * ((g >> 1) & 3) + 32 * j;
    row[2 * g] = {b, b + 1};
    row[2 * g + 1] = {b + M / 2, b + M / 2 + 1};
  }
  return row;
}
constexpr auto r32 = power_of_two_row<32>();
constexpr auto r64 = power_of_two_row<64>();
constexpr auto r128 = power_of_two_row<128>();

template <std::size_t N>
constexpr PairList list(const Pair (&pairs)[N]) {
  return {static_cast<int>(N), pairs};
}
template <std::size_t N>
constexpr PairList list(const std::array<Pair, N>& pairs) {
  return {static_cast<int>(N), pairs.data()};
}

// The pairs of a radix's row: one block, or the two blocks A and B of a
// two-block radix, whose order in memory the direction and kind choose.
struct Description {
  int64_t radix;
  PairList a, b;  // b.pairs 0 for one block
  // The inverse rows of radices 2 and 4 are built from a zero vector: +0
  // sines in their exponent-0 halves.
  bool positive_zero_sine_inverse;
};
constexpr PairList none{0, nullptr};
const Description descriptions[] = {
    {2, list(r2), none, true},           {3, list(r3), none, false},
    {4, list(r4), none, true},           {5, list(r5), none, false},
    {6, list(r6), none, false},          {7, list(r7), none, false},
    {8, list(r8), none, false},          {9, list(r9a), list(r9b), false},
    {10, list(r10), none, false},        {11, list(r11), none, false},
    {12, list(r12a), list(r12b), false}, {13, list(r13a), list(r13b), false},
    {14, list(r14), none, false},        {15, list(r15a), list(r15b), false},
    {16, list(r16), none, false},        {20, list(r20a), list(r20b), false},
    {25, list(r25a), list(r25b), false}, {32, list(r32), none, false},
    {64, list(r64), none, false},        {128, list(r128), none, false},
};

const Description* description_of(int64_t radix) {
  for (const Description& d : descriptions)
    if (d.radix == radix) return &d;
  return nullptr;
}

// Whether block B comes first, by direction and computed twiddle kind.
bool b_first(Direction direction, Kind kind, int64_t radix) {
  const bool in = kind == Kind::twiddle_in;
  if (direction == Direction::inverse) {
    if (radix == 9 || radix == 13 || radix == 15 || radix == 20) return !in;
    return false;
  }
  if (radix == 9) return in;
  if (radix == 20) return true;
  if (radix == 25) return !in;
  return false;
}

bool add(int64_t a, int64_t b, int64_t* out) { return !__builtin_add_overflow(a, b, out); }
bool multiply(int64_t a, int64_t b, int64_t* out) { return !__builtin_mul_overflow(a, b, out); }
bool blocks_of(int64_t bytes, int64_t* out) {
  if (bytes < 0) bytes = 0;
  if (!add(bytes, block - 1, out)) return false;
  *out &= -block;
  return true;
}

constexpr int64_t ladder[] = {128, 64, 32, 25, 20, 16, 15, 14, 13, 12,
                              11,  10, 9,  8,  7,  6,  5,  4,  3,  2};

}  // namespace

int64_t base_rule(int64_t n) {
  if (n >= 2 && n <= 16) return n - 1;
  switch (n) {
    case 20: return 16;
    case 25: return 17;
    case 32: return 18;
    case 64: return 19;
    case 128: return 20;
    default: return 0;
  }
}

int64_t size_of_rule(int64_t rule) {
  static constexpr int64_t sizes[] = {20, 25, 32, 64, 128};
  if (rule >= 1 && rule <= 15) return rule + 1;
  if (rule >= 16 && rule <= 20) return sizes[rule - 16];
  return 0;
}

int64_t split_radix(int64_t n) {
  bool passes = false;
  for (const int64_t p : {2, 3, 5, 7, 11, 13}) {
    if (n <= p) break;
    if (n % p == 0) {
      passes = true;
      break;
    }
  }
  if (!passes) return 0;
  for (const int64_t r : ladder)
    if (r * r <= n && n % r == 0) return r;
  return 0;
}

Status table_bytes_a(int64_t* bytes, int64_t radix, int64_t rows) {
  const Description* d = description_of(radix);
  if (d == nullptr) return unsupported;
  int64_t total = 0;
  for (const PairList* part : {&d->a, &d->b}) {
    if (part->pairs == 0) continue;
    int64_t raw, rounded;
    if (!multiply(32 * part->pairs, rows, &raw) || !blocks_of(raw, &rounded) ||
        !add(total, rounded, &total))
      return unsupported;
  }
  *bytes = total;
  return success;
}

Status table_bytes_b(int64_t* bytes, int64_t radix, int64_t rows) {
  if (base_rule(radix) == 0) return unsupported;
  int64_t raw, rounded;
  if (!multiply(32 * (radix - 1), rows, &raw) || !blocks_of(raw, &rounded)) return unsupported;
  const bool doubled = radix == 6 || radix == 9 || radix == 11 || radix == 13 || radix == 14 ||
                       radix == 15 || radix == 20 || radix == 25;
  if (doubled && !add(rounded, rounded, &rounded)) return unsupported;
  *bytes = rounded;
  return success;
}

template <Direction D>
RowLayout row_layout(Kind kind, int64_t radix) {
  const Description* d = description_of(radix);
  RowLayout layout{};
  if (d == nullptr) return layout;
  layout.positive_zero_sine = D == Direction::inverse && d->positive_zero_sine_inverse;
  if (d->b.pairs == 0) {
    layout.blocks = 1;
    layout.block[0] = d->a;
    return layout;
  }
  layout.blocks = 2;
  const bool swap = b_first(D, kind, radix);
  layout.block[0] = swap ? d->b : d->a;
  layout.block[1] = swap ? d->a : d->b;
  return layout;
}
template RowLayout row_layout<Direction::inverse>(Kind, int64_t);
template RowLayout row_layout<Direction::forward>(Kind, int64_t);

int64_t block_offset(const RowLayout& layout, int block_index, int64_t rows) {
  int64_t offset = 0;
  for (int b = 0; b < block_index; ++b)
    offset += round_up(32 * layout.block[b].pairs * (rows < 0 ? 0 : rows), block);
  return offset;
}

}  // namespace NXR_BUILD_NS::batch::single
