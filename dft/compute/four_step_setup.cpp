// Commit-time half of the four-step decomposition: the choice of the two
// factors, the quarter-square twiddle table, the two inner descriptors and
// the shared work matrix, attached to the node as its four_step record, and
// the release of that record.
#include <cmath>
#include <cstdint>

#include "dft/compute/four_step_family.h"
#include "dft/interface/build_interface.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::four_step {
namespace {

constexpr int32_t record_alignment = 64;
// The shared matrix sits on a 2 MiB boundary so that it can be backed by
// huge pages and never straddles more of them than needed.
constexpr int32_t buffer_alignment = 2097152;
constexpr int status_no_split = 102;

// ceil(sqrt(x)), corrected upwards from the double estimate.
int64_t ceiling_sqrt(int64_t x) {
  uint64_t i = uint64_t(std::sqrt(double(x)));
  uint64_t square = i * i;
  while (i < 4294967295u && square < uint64_t(x)) {
    square += 2 * i + 1;
    ++i;
  }
  return int64_t(i);
}

// Smaller factor of a balanced two-way split of n; 1 when n is prime.
int64_t best_factor(int64_t n) {
  const int64_t limit = ceiling_sqrt(n);
  int64_t factors[64];
  int count = 0;
  int64_t rest = n;
  auto divide_out = [&](int64_t p) {
    while (rest % p == 0 && count < 64) {
      factors[count++] = p;
      rest /= p;
    }
  };
  divide_out(2);
  divide_out(3);
  for (int64_t p = 5; p <= ceiling_sqrt(rest); p += 6) {
    divide_out(p);
    divide_out(p + 2);
  }
  if (rest > 1 && count < 64) factors[count++] = rest;

  // Largest factors first, each to the smaller side while it stays within
  // the square root.
  int64_t a = 1, b = 1;
  for (int i = count - 1; i >= 0; --i) {
    if (b >= a && a * factors[i] <= limit)
      a *= factors[i];
    else
      b *= factors[i];
  }
  return a < b ? a : b;
}

// Entry front + k holds w(k) = exp(-i pi k^2 / (2N)); the angle is reduced
// exactly (k^2 mod 4N) before the trigonometric call, so every entry is
// as accurate as sin and cos themselves. The front mirrors w(1..front).
template <class Real>
void* make_twiddle_table(int64_t n1, int64_t n2) {
  using element = typename family<Real>::element;
  constexpr int64_t front = family<Real>::table_front;
  const int64_t count = n1 + n2 + front;
  auto* table = static_cast<element*>(
      nxr_serv_malloc(uint64_t(count) * sizeof(element), record_alignment));
  if (!table) return nullptr;
  const int64_t n = n1 * n2;
  const int64_t modulus = 4 * n;
  const double theta = 6.283185307179586 / (4.0 * double(n));
  for (int64_t k = 0; k < n1 + n2; ++k) {
    const int64_t r = (k * k) % modulus;
    table[front + k] = element(Real(std::cos(theta * double(r))), Real(-std::sin(theta * double(r))));
  }
  for (int64_t k = 1; k <= front; ++k) table[front - k] = table[front + k];
  return table;
}

void destroy_inner(dfti_descriptor* inner) {
  if (inner && inner->destroy) inner->destroy(inner);
}

// Frees the record and everything it holds; a shared inner descriptor goes
// once.
void release_record(data_1d_via_2d* record) {
  destroy_inner(record->inner1);
  if (record->inner2 != record->inner1) destroy_inner(record->inner2);
  if (record->twiddles) nxr_serv_free(record->twiddles);
  if (record->buffer) nxr_serv_free(record->buffer);
  nxr_serv_free(record);
}

void free_data_1d_via_2d(dfti_descriptor* node) {
  auto* record = static_cast<data_1d_via_2d*>(node->four_step);
  if (!record) return;
  release_record(record);
  node->four_step = nullptr;
}

// An inner descriptor of one length: one transform, in place, one thread,
// marked as inner so that no backend takes it for a four-step split of its
// own. Its kernels are called directly, so commit must have bound them.
template <class Real>
int make_inner(dfti_descriptor** inner, int64_t length) {
  const int status = family<Real>::create_inner(inner, long(length));
  if (status != 0) {
    *inner = nullptr;
    return status;
  }
  dfti_descriptor* d = *inner;
  d->thread_limit = 1;
  d->path_flags |= dfti_path_four_inner;
  if (const int committed = d->methods->commit(d); committed != 0) return committed;
  if (!family<Real>::kernel(d, true) || !family<Real>::kernel(d, false))
    return DFTI_STATUS_INTERNAL_ERROR;
  return 0;
}

template <class Real>
int setup(dfti_descriptor* node) {
  using element = typename family<Real>::element;
  // A record left from an earlier setup of the same node goes first.
  if (node->four_step && node->four_step_release) node->four_step_release(node);
  node->four_step = nullptr;
  node->four_step_release = nullptr;
  const int64_t n = node->length;
  int64_t factor;
  if (n == int64_t{1} << node->log2_length) {
    factor = int64_t{1} << (node->log2_length / 2);
  } else {
    factor = best_factor(n);
    if (factor == 1) return status_no_split;
  }
  const int64_t other = int64_t(uint64_t(n) / uint64_t(factor));

  auto* record =
      static_cast<data_1d_via_2d*>(nxr_serv_malloc(sizeof(data_1d_via_2d), record_alignment));
  if (!record) return DFTI_STATUS_OUT_OF_MEMORY;
  *record = data_1d_via_2d{};
  record->n1 = factor < other ? factor : other;
  record->n2 = factor < other ? other : factor;
  record->ld1 = row_pitch<Real>(record->n1);
  record->ld2 = row_pitch<Real>(record->n2);
  record->mode = node->workspace == DFTI_VAL_AVOID ? 1 : 0;
  // The avoid-workspace variants never touch the shared matrix; when it
  // cannot be had the kernels fall back to private ones.
  if (record->mode == 0)
    record->buffer = nxr_serv_malloc(
        uint64_t(record->n1) * uint64_t(record->ld2) * sizeof(element), buffer_alignment);

  int status = DFTI_STATUS_OUT_OF_MEMORY;
  record->twiddles = make_twiddle_table<Real>(record->n1, record->n2);
  if (record->twiddles) status = make_inner<Real>(&record->inner1, record->n1);
  if (status == 0) {
    if (record->n1 == record->n2)
      record->inner2 = record->inner1;
    else
      status = make_inner<Real>(&record->inner2, record->n2);
  }
  // A failed setup only gives back its own partial record: the commit that
  // called it goes on with the ordinary kernels of the node.
  if (status != 0) {
    release_record(record);
    return status;
  }
  node->four_step = record;
  node->four_step_release = free_data_1d_via_2d;
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::four_step

extern "C" {

int NXR_DFT(xz_init_data_1d_via_2d)(dfti_descriptor* node, dfti_descriptor*) {
  return NXR_BUILD_NS::four_step::setup<double>(node);
}

int NXR_DFT(xc_init_data_1d_via_2d)(dfti_descriptor* node, dfti_descriptor*) {
  return NXR_BUILD_NS::four_step::setup<float>(node);
}

}  // extern "C"
