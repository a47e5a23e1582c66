// Plan builders of the 512-bit builds' prime-factor engines, both
// precisions: the factor list is taken in the order the DFT record holds it
// (presets and the wide rule choose it), sub-problems up to 2000 elements
// run breadth-first in both precisions, and the twiddles are laid out for
// the kernels that handle a whole 512-bit vector of butterflies at once.
//
// Twiddle layouts, t(k, j) the twiddle of butterfly k and input j:
// - complex plans, radices 2 to 16: groups of `lanes` butterflies (8
//   single, 4 double), j = 1 .. m-1 (wide_reference.h); the table covers
//   whole groups and the slots past the last butterfly hold zeros;
// - real-data plans: radices 3 and 5 grouped as the complex plans, the
//   other radices up to 16 rows, t(k, j) at (m-1) k + j-1;
// - radices above 16: full rows, t(k, j) at m k + j, j = 0 .. m-1;
// - out of order: the rows and full rows of the other builds, butterflies
//   numbered through the digit reversal.
// The direct table of a radix above 13 holds its m roots, then the m x m
// matrix of roots, whose angles are formed from j k mod m so that large
// products lose nothing.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primefactor/pf_build.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primefactor/wide_engine.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {
namespace {

template <class Real>
constexpr int32_t lanes = 64 / (2 * static_cast<int32_t>(sizeof(Real)));

// The real-data stages of radices 3 and 5 read whole vectors of bins from
// the same groups as the complex stages; the other real radices read rows.
template <class Real>
bool grouped(const dft_spec<Real>& spec, int32_t m) {
  if (spec.real_prime_factor != 0) return m == 3 || m == 5;
  return m <= largest_fixed_radix_wide;
}

template <class Real>
void fill_rows(int32_t m, int64_t butterflies, int32_t first, level_roots<Real> roots,
               const int32_t* columns, Real* table) {
  const int64_t row = m - first;
  for (int64_t k = 0; k < butterflies; ++k) {
    const int64_t column = columns != nullptr ? columns[k] : k;
    for (int64_t j = first; j < m; ++j) {
      Real* slot = table + 2 * (k * row + j - first);
      slot[0] = roots.re(column * j);
      slot[1] = roots.im(column * j);
    }
  }
}

template <class Real>
int64_t direct_entries(int32_t m) {
  return int64_t{m} * (m + 1);
}

template <class Real>
Real* build_direct(int32_t m, const Real* base, int32_t base_length, Real* table) {
  const int64_t step = base_length / m;
  for (int64_t k = 0; k < m; ++k) {
    table[2 * k] = base[2 * k * step];
    table[2 * k + 1] = base[2 * k * step + 1];
  }
  Real* matrix = table + 2 * int64_t{m};
  const double two_pi = 6.283185307179586;
  for (int64_t j = 0; j < m; ++j)
    for (int64_t k = 0; k < m; ++k) {
      const double angle = static_cast<double>((j * k) % m) * two_pi / m;
      matrix[2 * (j * m + k)] = static_cast<Real>(std::cos(angle));
      matrix[2 * (j * m + k) + 1] = static_cast<Real>(-std::sin(angle));
    }
  return table + 2 * direct_entries<Real>(m);
}

template <class Real>
struct engine {
  using real = Real;
  static constexpr int32_t L = lanes<Real>;

  static void prepare(dft_spec<Real>& spec, int32_t n) {
    const bool out_of_order = spec.out_of_order_large != 0;
    derive_levels(spec.factors, spec.last_factor_index, n, out_of_order, wide_group_limit);
    int32_t g = 0;
    for (int32_t j = 0; j <= spec.last_factor_index + 1; ++j)
      if (generic_radix(spec.factors[j].factor) && spec.factors[j].factor > g)
        g = spec.factors[j].factor;
    spec.work_bytes = static_cast<int32_t>(work_bytes(n, g, out_of_order, 2 * sizeof(Real)));
  }

  static int64_t twiddle_slots(const dft_spec<Real>& spec, const pf_factor& record) {
    const int32_t m = record.factor;
    if (spec.out_of_order_large == 0 && grouped(spec, m))
      return int64_t{L} * m * ((int64_t{record.rest} + L - 1) / L);
    return int64_t{m} * record.rest;
  }

  static void fill_twiddles(const dft_spec<Real>& spec, const pf_factor& record,
                            level_roots<Real> roots, Real* table) {
    const int32_t m = record.factor;
    const int32_t r = record.rest;
    if (m > largest_fixed_radix_wide) {
      fill_rows(m, r, 0, roots, nullptr, table);
      return;
    }
    if (!grouped(spec, m)) {
      fill_rows(m, r, generic_radix(m) ? 0 : 1, roots, nullptr, table);
      return;
    }
    std::memset(table, 0, 2 * sizeof(Real) * twiddle_slots(spec, record));
    for (int64_t k = 0; k < r; ++k)
      for (int32_t j = 1; j < m; ++j) {
        Real* slot = table + 2 * (L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L);
        slot[0] = roots.re(k * j);
        slot[1] = roots.im(k * j);
      }
  }

  static void fill_out_of_order(const pf_factor& record, level_roots<Real> roots,
                                const int32_t* columns, Real* table) {
    const int32_t m = record.factor;
    fill_rows(m, record.rest, generic_radix(m) ? 0 : 1, roots, columns, table);
  }

  static int32_t size_direct(int32_t radix) {
    return static_cast<int32_t>(round64(2 * int64_t{sizeof(Real)} * direct_entries<Real>(radix)));
  }
  static uint8_t* init_direct(int32_t radix, const Real* base, int32_t length, uint8_t* start) {
    return reinterpret_cast<uint8_t*>(
        build_direct(radix, base, length, reinterpret_cast<Real*>(start)));
  }
  static void* create_direct(int32_t radix, const Real* base, int32_t length) {
    const int64_t bytes = 2 * int64_t{sizeof(Real)} * direct_entries<Real>(radix);
    if (bytes > INT32_MAX) return nullptr;
    auto table = static_cast<Real*>(NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(bytes)));
    if (table != nullptr) build_direct(radix, base, length, table);
    return table;
  }
};

template <class Real>
int sizes(void* spec, int32_t n, int32_t* table_bytes, int32_t* init_bytes) {
  plan_sizes<engine<Real>>(*static_cast<dft_spec<Real>*>(spec), n, table_bytes, init_bytes);
  return 0;
}

template <class Real>
void init(void* spec, int32_t n, const Real* base, int32_t base_length, uint8_t** tables,
          uint8_t** scratch) {
  carved_memory<engine<Real>> memory(base, base_length, tables, scratch);
  build_plan<engine<Real>>(*static_cast<dft_spec<Real>*>(spec), n, base, base_length, memory);
}

template <class Real>
int init_allocated(void* spec, int32_t n, const Real* base, int32_t base_length) {
  allocated_memory<engine<Real>> memory(base, base_length);
  return build_plan<engine<Real>>(*static_cast<dft_spec<Real>*>(spec), n, base, base_length,
                                  memory);
}

}  // namespace
}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

namespace wide_pf = NXR_BUILD_NS::prime_factor::wide;

extern "C" {

int NXR_DFT(ownsGetSizeDftPrimeFact_32f_32f)(void* spec, int32_t n, int32_t, int32_t* table_bytes,
                                             int32_t* init_bytes) {
  return wide_pf::sizes<float>(spec, n, table_bytes, init_bytes);
}
int NXR_DFT(ownsGetSizeDftPrimeFact_64f_64f)(void* spec, int32_t n, int32_t, int32_t* table_bytes,
                                             int32_t* init_bytes) {
  return wide_pf::sizes<double>(spec, n, table_bytes, init_bytes);
}
void NXR_DFT(ownsInitDftPrimeFact_32f_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  wide_pf::init<float>(spec, n, base, base_length, spec_cursor, init_cursor);
}
void NXR_DFT(ownsInitDftPrimeFact_64f_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  wide_pf::init<double>(spec, n, base, base_length, spec_cursor, init_cursor);
}
int NXR_DFT(ownsInitAllocDftPrimeFact_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length) {
  return wide_pf::init_allocated<float>(spec, n, base, base_length);
}
int NXR_DFT(ownsInitAllocDftPrimeFact_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length) {
  return wide_pf::init_allocated<double>(spec, n, base, base_length);
}

}  // extern "C"
