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
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/prime_factor.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

using nxr::primitives::align_64;
using spec32 = dft_spec<float>;

// Complex values per quad of the stage data and the quad groupings.
constexpr int32_t quad = 4;

// Roots of one level: W(e) = base[e stride bstep] = e^(-2 pi i e stride/N).
struct roots32 {
  const float* base;
  int64_t step;
  float re(int64_t e) const { return base[2 * e * step]; }
  float im(int64_t e) const { return base[2 * e * step + 1]; }
};

// Butterfly k's entries j = first .. m-1 (row k of `row` slots), each
// interleaved; the table of butterfly k starts at complex slot k * row.
void fill_rows32(int32_t m, int64_t butterflies, int32_t first, roots32 roots,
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

void fill_twiddles32(const pf_factor& record, roots32 roots, bool real_data, float* table) {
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
  if (!out_of_order) reorder_factors(spec.factors, spec.last_factor_index);
  derive_levels(spec.factors, spec.last_factor_index, n, out_of_order, single_group_limit);
  const int32_t g = generic_scratch(spec.factors, spec.last_factor_index, out_of_order, quad);
  spec.work_bytes = static_cast<int32_t>(work_bytes(n, g, out_of_order, 8));
}

// Tables from the memory after the spec and scratch from the caller's
// initialisation buffer, each piece on the next 64-byte boundary.
class carved32 {
 public:
  carved32(const float* base, int32_t base_length, uint8_t** tables, uint8_t** init)
      : base_(base), base_length_(base_length), tables_(tables), init_(init) {}
  void* direct(int32_t radix) {
    uint8_t* start = align_64(*tables_);
    *tables_ = NXR_DFT(ownsInitTabDftDir_32f)(radix, base_, base_length_, start);
    return start;
  }
  void* table(int64_t bytes) { return take(*tables_, bytes); }
  void* scratch(int64_t bytes) { return take(*init_, bytes); }
  void release_scratch(void*) {}

 private:
  static void* take(uint8_t*& cursor, int64_t bytes) {
    uint8_t* start = align_64(cursor);
    cursor = start + bytes;
    return start;
  }
  const float* base_;
  int32_t base_length_;
  uint8_t** tables_;
  uint8_t** init_;
};

// Every piece a block of its own; byte counts beyond the allocator's int32
// are refused as a failed allocation.
class allocated32 {
 public:
  allocated32(const float* base, int32_t base_length) : base_(base), base_length_(base_length) {}
  void* direct(int32_t radix) { return NXR_DFT(ownsCreateTabDftDir_32f)(radix, base_, base_length_); }
  void* table(int64_t bytes) { return allocate(bytes); }
  void* scratch(int64_t bytes) { return allocate(bytes); }
  void release_scratch(void* block) { NXR_DFT(kvqsFree)(block); }

 private:
  static void* allocate(int64_t bytes) {
    if (bytes > INT32_MAX) return nullptr;
    return NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(bytes));
  }
  const float* base_;
  int32_t base_length_;
};

template <class Memory>
int build32(spec32& spec, int32_t n, const float* base, int32_t base_length, Memory& memory) {
  prepare32(spec, n);
  const bool out_of_order = spec.out_of_order_large != 0;
  const int32_t last = spec.last_factor_index;
  pf_factor* records = spec.factors;
  const direct_tables owners = plan_direct_tables(records, last);
  const int64_t bstep = base_length / n;

  // Every table is taken and recorded in carving order before any twiddle
  // is written: out of order the twiddles are filled from the leaf up.
  for (int32_t j = 0; j <= last; ++j) {
    const int32_t leaf = last + 1;
    for (int32_t k : {j, j == last ? leaf : -1}) {
      if (k < 0 || owners.owner[k] < 0) continue;
      if (owners.owner[k] == k) {
        records[k].direct_table = memory.direct(records[k].factor);
        if (records[k].direct_table == nullptr) return nxr::primitives::kvq_no_memory;
      } else {
        records[k].direct_table = records[owners.owner[k]].direct_table;
      }
    }
    records[j].twiddles = memory.table(8 * int64_t{records[j].factor} * records[j].rest);
    if (records[j].twiddles == nullptr) return nxr::primitives::kvq_no_memory;
  }

  if (!out_of_order) {
    for (int32_t j = 0; j <= last; ++j)
      fill_twiddles32(records[j], roots32{base, int64_t{records[j].stride} * bstep},
                      spec.real_prime_factor != 0, static_cast<float*>(records[j].twiddles));
    auto index = static_cast<int32_t*>(memory.table(4 * int64_t{records[last].blocks}));
    if (index == nullptr) return nxr::primitives::kvq_no_memory;
    spec.index_table = index;
    build_index_table(records, last, index);
    return nxr::primitives::kvq_ok;
  }

  // Out of order every level keeps rows of butterflies numbered through
  // the digit reversal. The first scratch array sits in index_table while
  // it is in use, so that a failure of the second leaves it to the
  // caller's release.
  auto columns = static_cast<int32_t*>(memory.scratch(4 * int64_t{n}));
  if (columns == nullptr) return nxr::primitives::kvq_no_memory;
  spec.index_table = columns;
  auto previous = static_cast<int32_t*>(memory.scratch(4 * int64_t{n}));
  if (previous == nullptr) return nxr::primitives::kvq_no_memory;
  for (int32_t l = 0; l < records[last + 1].factor; ++l) columns[l] = l;
  for (int32_t j = last; j >= 0; --j) {
    if (j < last) {
      for (int32_t l = 0; l < records[j + 1].rest; ++l) previous[l] = columns[l];
      next_column_map(previous, records[j + 1].rest, records[j + 1].factor, columns);
    }
    const int32_t m = records[j].factor;
    fill_rows32(m, records[j].rest, generic_radix(m) ? 0 : 1,
                roots32{base, int64_t{records[j].stride} * bstep}, columns,
                static_cast<float*>(records[j].twiddles));
  }
  memory.release_scratch(previous);
  memory.release_scratch(columns);
  spec.index_table = nullptr;
  return nxr::primitives::kvq_ok;
}

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

extern "C" {

int NXR_DFT(ownsGetSizeDftPrimeFact_32f_32f)(void* spec_memory, int32_t n, int32_t,
                                             int32_t* table_bytes, int32_t* init_bytes) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  *table_bytes = 0;
  *init_bytes = 0;
  auto& spec = *static_cast<pf::spec32*>(spec_memory);
  pf::prepare32(spec, n);
  const bool out_of_order = spec.out_of_order_large != 0;
  const int32_t last = spec.last_factor_index;
  const pf::pf_factor* records = spec.factors;
  const pf::direct_tables owners = pf::plan_direct_tables(records, last);
  int64_t bytes = 0;
  for (int32_t j = 0; j <= last; ++j)
    bytes += pf::round64(8 * int64_t{records[j].factor} * records[j].rest);
  for (int32_t j = 0; j <= last + 1; ++j)
    if (owners.owner[j] == j)
      bytes += pf::round64(NXR_DFT(ownsGetSizeTabDftDir_32f)(records[j].factor));
  if (!out_of_order) bytes += pf::round64(4 * int64_t{records[last].blocks});
  *table_bytes = static_cast<int32_t>(bytes);
  *init_bytes = out_of_order ? static_cast<int32_t>(2 * pf::round64(4 * int64_t{n})) : 0;
  return 0;
}

void NXR_DFT(ownsInitDftPrimeFact_32f_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::carved32 memory(base, base_length, spec_cursor, init_cursor);
  pf::build32(*static_cast<pf::spec32*>(spec), n, base, base_length, memory);
}

int NXR_DFT(ownsInitAllocDftPrimeFact_32f)(void* spec, int32_t n, const float* base,
                                           int32_t base_length) {
  namespace pf = NXR_BUILD_NS::prime_factor;
  pf::allocated32 memory(base, base_length);
  return pf::build32(*static_cast<pf::spec32*>(spec), n, base, base_length, memory);
}

}  // extern "C"
