// Plan builders of the single-precision prime-factor engine: the sizes
// query, the builder that carves its tables from the caller's memory and
// the one that allocates each table, over the plan code both engines share.
// What is the single engine's own: the group limit, the scratch and work
// sizes of 8-byte elements, and the twiddle groupings.
//
// Twiddle groupings, w(k, j) the twiddle of butterfly k and input j:
// - a generic radix (odd, above 13) keeps all m entries j = 0 .. m-1: quads
//   of butterflies (4 real parts, then 4 imaginary parts, per j) when 4
//   divides the rest, rows of butterflies otherwise;
// - a radix up to 13 keeps j = 1 .. m-1: quads when 4 divides the rest,
//   pairs of butterflies (w(k, j), w(k + 1, j) per j) otherwise, the pairs
//   starting at butterfly 0 for a rest of 2 mod 4 and at butterfly 1 for an
//   odd rest (butterfly 0's m-1 slots first, never read), or rows of
//   butterflies for an odd rest of a real-data plan.
// Quads go with the quad-split stage data of lengths that 4 divides.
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

using spec32 = dft_spec<float>;

// Complex values per quad of the stage data and the quad groupings.
constexpr int32_t quad = 4;

// Butterfly k's entries j = first .. m-1 (row k of `row` slots), each
// interleaved; the table of butterfly k starts at complex slot k * row.
void fill_rows32(int32_t m, int64_t butterflies, int32_t first, level_roots<float> roots,
                 const int32_t* columns, float* table) {
  const int64_t row = m - first;
  for (int64_t k = 0; k < butterflies; ++k) {
    const int64_t column = columns != nullptr ? columns[k] : k;
    for (int64_t j = first; j < m; ++j) {
      float* slot = table + 2 * (k * row + j - first);
      slot[0] = roots.re(column * j);
      slot[1] = roots.im(column * j);
    }
  }
}

void fill_twiddles32(const pf_factor& record, level_roots<float> roots, bool real_data, float* table) {
  const int32_t m = record.factor;
  const int32_t r = record.rest;
  const bool generic = generic_radix(m);
  const int32_t first = generic ? 0 : 1;
  const int64_t per = m - first;
  if (r % quad == 0) {
    for (int64_t c = 0; c < r / quad; ++c)
      for (int64_t j = first; j < m; ++j) {
        float* block = table + 2 * quad * (c * per + j - first);
        for (int64_t l = 0; l < quad; ++l) {
          block[l] = roots.re((quad * c + l) * j);
          block[quad + l] = roots.im((quad * c + l) * j);
        }
      }
    return;
  }
  if (generic || (r % 2 == 1 && real_data)) {
    fill_rows32(m, r, first, roots, nullptr, table);
    return;
  }
  // Pairs of butterflies from `start`; an odd rest leaves butterfly 0's
  // slots in front of them.
  const int64_t start = r % 2;
  float* pairs = table + 2 * start * per;
  for (int64_t q = 0; 2 * q + start < r; ++q)
    for (int64_t j = 1; j < m; ++j)
      for (int64_t l = 0; l < 2; ++l) {
        float* slot = pairs + 2 * (2 * per * q + 2 * (j - 1) + l);
        slot[0] = roots.re((2 * q + start + l) * j);
        slot[1] = roots.im((2 * q + start + l) * j);
      }
}

// Reorders (normal mode), derives the levels and writes the work size.
void prepare32(spec32& spec, int32_t n) {
  const bool out_of_order = spec.out_of_order_large != 0;
  if (!out_of_order) arrange_factors(spec.factors, spec.last_factor_index, n, quad);
  derive_levels(spec.factors, spec.last_factor_index, n, out_of_order, single_group_limit);
  const int32_t g = generic_scratch(spec.factors, spec.last_factor_index, out_of_order, quad);
  spec.work_bytes = static_cast<int32_t>(work_bytes(n, g, out_of_order, 8));
}

struct single_engine {
  using real = float;
  static void prepare(spec32& spec, int32_t n) { prepare32(spec, n); }
  static void fill_twiddles(const spec32& spec, const pf_factor& record, level_roots<float> roots,
                            float* table) {
    fill_twiddles32(record, roots, spec.real_prime_factor != 0, table);
  }
  // Out of order every level keeps rows of butterflies.
  static void fill_out_of_order(const pf_factor& record, level_roots<float> roots,
                                const int32_t* columns, float* table) {
    const int32_t m = record.factor;
    fill_rows32(m, record.rest, generic_radix(m) ? 0 : 1, roots, columns, table);
  }
  static int32_t size_direct(int32_t radix) { return NXR_DFT(ownsGetSizeTabDftDir_32f)(radix); }
  static uint8_t* init_direct(int32_t radix, const float* base, int32_t length, uint8_t* start) {
    return NXR_DFT(ownsInitTabDftDir_32f)(radix, base, length, start);
  }
  static void* create_direct(int32_t radix, const float* base, int32_t length) {
    return NXR_DFT(ownsCreateTabDftDir_32f)(radix, base, length);
  }
};

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

int NXR_DFT(ownsGetSizeDftPrimeFact_32f_32f)(void* spec_memory, int32_t n, int32_t,
                                             int32_t* table_bytes, int32_t* init_bytes) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::plan_sizes<pf::single_engine>(*static_cast<pf::spec32*>(spec_memory), n, table_bytes,
                                    init_bytes);
  return 0;
}

void NXR_DFT(ownsInitDftPrimeFact_32f_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::carved_memory<pf::single_engine> memory(base, base_length, spec_cursor, init_cursor);
  pf::build_plan<pf::single_engine>(*static_cast<pf::spec32*>(spec), n, base, base_length, memory);
}

int NXR_DFT(ownsInitAllocDftPrimeFact_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::allocated_memory<pf::single_engine> memory(base, base_length);
  return pf::build_plan<pf::single_engine>(*static_cast<pf::spec32*>(spec), n, base, base_length,
                                           memory);
}

}  // extern "C"
