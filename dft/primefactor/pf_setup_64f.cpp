// Plan builders of the double-precision prime-factor engine, over the steps
// both engines share (pf_build.h): what is the double engine's own is the
// group limit, the work size of 16-byte elements and the twiddle layout.
//
// Twiddles are laid out in one form per radix and rest parity in every
// build: columns of m - 1 roots (m - 1 < 13) or m roots (generic m) for an
// odd rest, and column pairs with their real and imaginary parts apart for
// an even rest, matching the pair-split stage data. The real and split
// outermost kernels read the odd-rest form too, so no build may pair the
// columns of a radix-3 or radix-5 level differently.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_build.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using spec64 = dft_spec<double>;

// Normal mode: columns for an odd rest, column pairs for an even one; a
// generic radix keeps the t = 0 entry (1) that its kernels read.
void fill_twiddles(const pf_factor& record, level_roots<double> roots, double* table) {
  const int32_t m = record.factor;
  const int32_t r = record.rest;
  const int32_t first = generic_radix(m) ? 0 : 1;
  const int64_t per_column = m - first;
  if (r % 2 == 1) {
    for (int64_t l = 0; l < r; ++l)
      for (int64_t t = first; t < m; ++t) {
        double* slot = table + 2 * (l * per_column + t - first);
        slot[0] = roots.re(l * t);
        slot[1] = roots.im(l * t);
      }
    return;
  }
  for (int64_t q = 0; q < r / 2; ++q)
    for (int64_t t = first; t < m; ++t) {
      double* group = table + 4 * (q * per_column + t - first);
      group[0] = roots.re(2 * q * t);
      group[1] = roots.re((2 * q + 1) * t);
      group[2] = roots.im(2 * q * t);
      group[3] = roots.im((2 * q + 1) * t);
    }
}

// Out-of-order mode: columns only, numbered through the digit reversal.
void fill_twiddles_out_of_order(const pf_factor& record, level_roots<double> roots, const int32_t* columns,
                                double* table) {
  const int32_t m = record.factor;
  const int32_t first = generic_radix(m) ? 0 : 1;
  const int64_t per_column = m - first;
  for (int64_t l = 0; l < record.rest; ++l)
    for (int64_t t = first; t < m; ++t) {
      double* slot = table + 2 * (l * per_column + t - first);
      slot[0] = roots.re(int64_t{columns[l]} * t);
      slot[1] = roots.im(int64_t{columns[l]} * t);
    }
}

// Reorders (normal mode), derives the levels and writes the work size.
void prepare(spec64& spec, int32_t n) {
  const bool out_of_order = spec.out_of_order_large != 0;
  // Pairs of doubles are the block-split group of even lengths.
  if (!out_of_order) arrange_factors(spec.factors, spec.last_factor_index, n, 2);
  derive_levels(spec.factors, spec.last_factor_index, n, out_of_order, default_group_limit);
  const int32_t g = generic_scratch(spec.factors, spec.last_factor_index, out_of_order);
  spec.work_bytes = static_cast<int32_t>(work_bytes(n, g, out_of_order));
}

struct double_engine {
  using real = double;
  static void prepare(spec64& spec, int32_t n) { prime_factor::prepare(spec, n); }
  static void fill_twiddles(const spec64&, const pf_factor& record, level_roots<double> roots,
                            double* table) {
    prime_factor::fill_twiddles(record, roots, table);
  }
  static void fill_out_of_order(const pf_factor& record, level_roots<double> roots,
                                const int32_t* columns, double* table) {
    fill_twiddles_out_of_order(record, roots, columns, table);
  }
  static int32_t size_direct(int32_t radix) { return NXR_DFT(ownsGetSizeTabDftDir_64f)(radix); }
  static uint8_t* init_direct(int32_t radix, const double* base, int32_t length, uint8_t* start) {
    return NXR_DFT(ownsInitTabDftDir_64f)(radix, base, length, start);
  }
  static void* create_direct(int32_t radix, const double* base, int32_t length) {
    return NXR_DFT(ownsCreateTabDftDir_64f)(radix, base, length);
  }
};

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownsGetSizeDftPrimeFact_64f_64f)(void* spec_memory, int32_t n, int32_t,
                                             int32_t* table_bytes, int32_t* init_bytes) {
  plan_sizes<double_engine>(*static_cast<spec64*>(spec_memory), n, table_bytes, init_bytes);
  return 0;
}

void NXR_DFT(ownsInitDftPrimeFact_64f_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  carved_memory<double_engine> memory(base, base_length, spec_cursor, init_cursor);
  build_plan<double_engine>(*static_cast<spec64*>(spec), n, base, base_length, memory);
}

int NXR_DFT(ownsInitAllocDftPrimeFact_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length) {
  allocated_memory<double_engine> memory(base, base_length);
  return build_plan<double_engine>(*static_cast<spec64*>(spec), n, base, base_length, memory);
}

}  // extern "C"
