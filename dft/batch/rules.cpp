// Rule choice of every node kind: which codelet, which split, which radix.
// The plans and the sizing functions both ask here, so a buffer is sized by
// the same decisions that later fill it.
#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch {
namespace {

// The lengths with a straight-line codelet, in rule order.
constexpr int64_t base_sizes[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                  18, 20, 21, 22, 24, 25, 26, 27, 28, 30, 32, 33, 35, 36, 39,
                                  40, 42, 44, 45, 48, 49, 50, 52, 54, 55, 56, 60, 63, 64, 128};
static_assert(sizeof base_sizes / sizeof base_sizes[0] == 45);

// The radices of the twiddle nodes, also the general nodes' base lengths,
// in rule order.
constexpr int64_t radices[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64};

// The radices in the order a split tries them.
constexpr int64_t ladder[] = {64, 32, 25, 20, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

// The first base size a codelet over adjacent transforms serves.
constexpr int64_t first_adjacent_size = 18;
constexpr int64_t widest_adjacent_stride = 32;

bool adjacent_layout(int64_t n, int64_t idist, int64_t odist, int64_t istride, int64_t ostride) {
  return base_rule(n) != 0 && n >= first_adjacent_size && idist == 1 && odist == 1 &&
         istride <= widest_adjacent_stride && ostride <= widest_adjacent_stride;
}
bool contiguous_layout(int64_t n, int64_t istride, int64_t ostride) {
  return base_rule(n) != 0 && istride == 1 && ostride == 1;
}

}  // namespace

int64_t base_rule(int64_t n) {
  for (int64_t rule = 1; rule <= 45; ++rule)
    if (base_sizes[rule - 1] == n) return rule;
  return 0;
}

int64_t radix_rule(int64_t radix) {
  for (int64_t rule = 1; rule <= 19; ++rule)
    if (radices[rule - 1] == radix) return rule;
  return 0;
}

int64_t base_size_of_rule(int64_t rule) {
  return rule >= 1 && rule <= 45 ? base_sizes[rule - 1] : 0;
}
int64_t radix_of_rule(int64_t rule) { return rule >= 1 && rule <= 19 ? radices[rule - 1] : 0; }

int64_t ladder_radix(int64_t n) {
  for (int64_t radix : ladder)
    if (radix * radix <= n && n % radix == 0) return radix;
  return 0;
}

int64_t general_rule(int64_t n, bool shortcut, int64_t count) {
  if (const int64_t rule = radix_rule(n)) return rule;
  if (n < 2) return 0;
  const int64_t radix = ladder_radix(n);
  // No ladder radix means no prime factor up to 13: the smallest prime
  // factor of a composite length is at most its square root.
  if (radix == 0) return 0;
  if (shortcut) return 20;
  // One transform at a time makes 2·count child calls, one pass per stage
  // n/r + r; the fewer wins, a tie going to the former.
  return static_cast<__int128>(n / radix + radix) >= 2 * static_cast<__int128>(count) ? 20 : 21;
}

int64_t in_place_rule(int64_t n, int64_t, int64_t stride, int64_t, int64_t count) {
  return general_rule(n, stride == 1 && n > 40, count);
}

int64_t out_of_place_rule(int64_t n, int64_t, int64_t in_stride, int64_t, int64_t count, int64_t,
                          int64_t out_stride, int64_t) {
  return general_rule(n, in_stride == 1 && out_stride == 1 && n >= 40, count);
}

int64_t twiddle_copies(int64_t radix) {
  const bool two = radix == 6 || radix == 9 || radix == 13 || radix == 15 || radix == 25 ||
                   radix == 32 || radix == 64;
  return two ? 2 : 1;
}

int64_t twiddle_table_bytes(int64_t rule, int64_t rows) {
  const int64_t radix = radix_of_rule(rule);
  return twiddle_copies(radix) * round_up(rows * 32 * (radix - 1), block);
}

int64_t threaded_in_place_rule(int64_t n, int64_t distance, int64_t stride, int64_t, int64_t) {
  if (adjacent_layout(n, distance, distance, stride, stride)) return 1;
  if (contiguous_layout(n, stride, stride)) return 5;
  return 9;
}

int64_t threaded_out_of_place_rule(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                                   int64_t ostride, int64_t, int64_t) {
  if (adjacent_layout(n, idist, odist, istride, ostride)) return 1;
  if (contiguous_layout(n, istride, ostride)) return 5;
  return 9;
}

int64_t whole_batch_rule(int64_t n, int64_t idist, int64_t odist, int64_t istride,
                         int64_t ostride) {
  if (adjacent_layout(n, idist, odist, istride, ostride)) return 1;
  if (contiguous_layout(n, istride, ostride)) return 2;
  return 3;
}

}  // namespace NXR_BUILD_NS::batch
