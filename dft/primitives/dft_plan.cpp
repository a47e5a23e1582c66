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

int choose_for(const limits& bound, int32_t n, bool out_of_order, plan& result) {
  result.length = n;
  const bool large = out_of_order && n >= bound.out_of_order_large;
  result.out_of_order_large = large;
  const bool wide = bound.even_wide_leaf ? n % 2 == 0 : n % 4 == 0;
  const int32_t leaf_limit = !large && wide ? 150 : bound.odd_leaf;
  result.factored = factorise(bound, n, !large, leaf_limit, result);
  if (result.factored && bound.prime_factor) {
    result.route = method::prime_factor;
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
    return choose_for(bound, half, false, result);
  }
  return choose_for(bound, n, kind == bound.out_of_order_kind, result);
}

}  // namespace dft_plan
}  // namespace NXR_BUILD_NS
