// Method choice of the any-length DFT spec, either precision: small
// kernels, a power-of-two child spec, a prime-factor plan, the direct
// kernel or the chirp convolution, in that order of preference.
#include "dft/primitives/dft_plan.h"

namespace NXR_BUILD_NS {
namespace dft_plan {

using namespace nxr::primitives;

bool factorise(const limits& bound, int32_t n, bool merge, int32_t leaf_limit, plan& result) {
  int32_t* record = result.factors;
  int32_t e = n;
  int j = 0;
  while (e % 4 == 0) {
    record[j++] = 4;
    e /= 4;
  }
  if (e % 2 == 0) {
    // A single 2 leads the list; the 4 it displaces joins the end of the 4s.
    record[j] = 4;
    record[0] = 2;
    ++j;
    e /= 2;
  }
  for (int32_t k = 3; e >= k * k;) {
    if (e % k == 0) {
      record[j] = k;
      e /= k;
      if (merge && k == 3 && record[0] == 2 && (bound.always_merge || record[1] != 4))
        record[0] = 6;  // the next record overwrites the merged 3
      else
        ++j;
    } else {
      k += 2;
      if (k > bound.direct) return false;
    }
  }
  if (j == 0 || e > leaf_limit) return false;
  record[j] = e;
  result.last_index = j - 1;
  // A leaf 3 behind a leading 2 joins it: the record before the 3 becomes
  // the leaf.
  if (merge && bound.always_merge && e == 3 && record[0] == 2) {
    record[0] = 6;
    result.last_index = j - 2;
  }
  return true;
}

namespace {

// The wide rule's preset plans: length, then the factors, leaf last (0
// ends a short list). The double table differs in five rows.
struct preset_row {
  int32_t n;
  int32_t factors[4];
};
constexpr preset_row presets[] = {
    {24, {3, 8}},         {27, {3, 9}},        {28, {4, 7}},         {30, {5, 6}},
    {36, {6, 6}},         {40, {5, 8}},        {42, {7, 6}},         {48, {6, 8}},
    {50, {10, 5}},        {54, {9, 6}},        {56, {7, 8}},         {60, {10, 6}},
    {63, {7, 9}},         {66, {6, 11}},       {70, {10, 7}},        {72, {9, 8}},
    {80, {5, 16}},        {84, {14, 6}},       {88, {11, 8}},        {90, {10, 9}},
    {96, {6, 16}},        {98, {7, 14}},       {100, {4, 5, 5}},     {105, {15, 7}},
    {108, {9, 12}},       {112, {7, 16}},      {120, {15, 8}},       {126, {14, 9}},
    {138, {6, 23}},       {140, {10, 14}},     {144, {6, 3, 8}},     {160, {10, 16}},
    {162, {6, 3, 9}},     {168, {14, 12}},     {174, {6, 29}},       {176, {11, 16}},
    {180, {15, 12}},      {192, {12, 16}},     {208, {13, 16}},      {210, {15, 14}},
    {216, {3, 9, 8}},     {224, {14, 16}},     {240, {15, 16}},      {250, {5, 10, 5}},
    {252, {4, 9, 7}},     {255, {15, 17}},     {288, {6, 3, 16}},    {320, {5, 4, 16}},
    {336, {7, 3, 16}},    {360, {5, 9, 8}},    {384, {6, 8, 8}},     {400, {5, 5, 16}},
    {432, {6, 9, 8}},     {440, {11, 5, 8}},   {448, {7, 8, 8}},     {456, {3, 8, 19}},
    {480, {6, 10, 8}},    {500, {5, 5, 4, 5}}, {504, {7, 9, 8}},     {640, {8, 5, 16}},
    {656, {16, 41}},      {720, {15, 3, 16}},  {864, {6, 9, 16}},    {960, {15, 8, 8}},
    {1000, {5, 5, 5, 8}}, {1248, {12, 13, 8}}, {1280, {16, 5, 16}},  {1458, {2, 9, 9, 9}},
    {1728, {12, 9, 16}},  {1920, {8, 15, 16}}, {1960, {5, 7, 7, 8}}, {2916, {6, 6, 9, 9}},
    {4116, {7, 7, 12, 7}},
};
constexpr preset_row double_presets[] = {
    {144, {9, 16}}, {250, {10, 5, 5}}, {288, {3, 6, 16}}, {320, {4, 5, 16}}, {480, {6, 5, 16}},
};

bool is_power_of_two(int32_t n) { return (n & (n - 1)) == 0; }

// Direct kernel or convolution for a length the prime-factor engine does
// not take (or cannot yet).
int fall_back(const limits& bound, int32_t n, plan& result) {
  if (n <= bound.direct) {
    result.route = method::direct;
    return kvq_ok;
  }
  if (n <= bound.convolution) {
    result.route = method::convolution;
    return kvq_ok;
  }
  return kvq_size_error;
}

// `presettable`: the kind consults the preset plans for this length.
int choose_for(const limits& bound, int32_t n, bool out_of_order, bool presettable,
               bool odd_real, plan& result) {
  result.length = n;
  const bool large = out_of_order && n >= bound.out_of_order_large;
  result.out_of_order_large = large;
  if (bound.wide) {
    const int count = !large && presettable
                          ? preset(n, bound.real_kind == dft_kind_real_64f, result.factors)
                          : 0;
    if (count > 0) {
      result.last_index = count - 2;
      result.factored = true;
    } else {
      result.factored = factorise(bound, n, false, bound.odd_leaf, result);
    }
  } else {
    const bool even_leaf = bound.even_wide_leaf ? n % 2 == 0 : n % 4 == 0;
    const int32_t leaf_limit = !large && even_leaf ? 150 : bound.odd_leaf;
    result.factored = factorise(bound, n, !large, leaf_limit, result);
  }
  if (result.factored && bound.prime_factor) {
    result.route = method::prime_factor;
    return kvq_ok;
  }
  if (odd_real && n <= bound.real_direct) {
    result.route = method::direct;
    return kvq_ok;
  }
  return fall_back(bound, n, result);
}

}  // namespace

int make(const limits& bound, int32_t n, int32_t kind, plan& result) {
  result = plan{};
  result.length = n;
  if (n <= small_limit) {
    result.route = method::small;
    return kvq_ok;
  }
  if (is_power_of_two(n)) {
    result.route = method::power_of_two;
    while ((int32_t{1} << result.order) < n) ++result.order;
    return kvq_ok;
  }
  if (n > bound.length) return kvq_size_error;
  if (kind == bound.real_kind && n % 2 == 0) {
    result.even_real = true;
    const int32_t half = n / 2;
    if (half <= small_limit) {
      result.length = half;
      result.route = method::small;
      return kvq_ok;
    }
    return choose_for(bound, half, false, half % 2 == 0, false, result);
  }
  const bool split = kind == dft_kind_split_32f || kind == dft_kind_split_64f;
  const bool real = kind == bound.real_kind;
  return choose_for(bound, n, kind == bound.out_of_order_kind, !split && !real, real, result);
}

int preset(int32_t n, bool double_precision, int32_t* factors) {
  const int32_t* row = nullptr;
  if (double_precision)
    for (const preset_row& p : double_presets)
      if (p.n == n) row = p.factors;
  if (row == nullptr)
    for (const preset_row& p : presets)
      if (p.n == n) row = p.factors;
  if (row == nullptr) return 0;
  int count = 0;
  while (count < 4 && row[count] != 0) {
    factors[count] = row[count];
    ++count;
  }
  return count;
}

}  // namespace dft_plan
}  // namespace NXR_BUILD_NS
