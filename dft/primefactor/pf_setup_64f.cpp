// Plan builders of the double-precision prime-factor engine: the sizes
// query, the builder that carves its tables from the caller's memory and
// the one that allocates each table. Both builders run the same steps over
// a memory source, so that the carving order the sizes query counts and the
// allocation order whose failures the caller cleans up are one sequence.
//
// Twiddles are laid out in one form per radix and rest parity in every
// build: columns of m - 1 roots (m - 1 < 13) or m roots (generic m) for an
// odd rest, and column pairs with their real and imaginary parts apart for
// an even rest, matching the pair-split stage data. The real and split
// outermost kernels read the odd-rest form too, so no build may pair the
// columns of a radix-3 or radix-5 level differently.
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
using spec64 = dft_spec<double>;

// Roots of one level: W(e) = base[e stride bstep] = e^(-2 pi i e stride/N).
struct level_roots {
  const double* base;
  int64_t step;
  double re(int64_t e) const { return base[2 * e * step]; }
  double im(int64_t e) const { return base[2 * e * step + 1]; }
};

// Normal mode: columns for an odd rest, column pairs for an even one; a
// generic radix keeps the t = 0 entry (1) that its kernels read.
void fill_twiddles(const pf_factor& record, level_roots roots, double* table) {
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
void fill_twiddles_out_of_order(const pf_factor& record, level_roots roots, const int32_t* columns,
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

// Reorders (normal mode), derives the levels and writes the work size;
// answers g.
int32_t prepare(spec64& spec, int32_t n, int32_t group_limit) {
  const bool out_of_order = spec.out_of_order_large != 0;
  if (!out_of_order) reorder_factors(spec.factors, spec.last_factor_index);
  derive_levels(spec.factors, spec.last_factor_index, n, out_of_order, group_limit);
  const int32_t g = generic_scratch(spec.factors, spec.last_factor_index, out_of_order);
  spec.work_bytes = static_cast<int32_t>(work_bytes(n, g, out_of_order));
  return g;
}

// Tables from the memory after the spec and scratch from the caller's
// initialisation buffer, each piece on the next 64-byte boundary.
class carved_memory {
 public:
  carved_memory(const double* base, int32_t base_length, uint8_t** tables, uint8_t** init)
      : base_(base), base_length_(base_length), tables_(tables), init_(init) {}
  void* direct(int32_t radix) {
    uint8_t* start = align_64(*tables_);
    *tables_ = NXR_DFT(ownsInitTabDftDir_64f)(radix, base_, base_length_, start);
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
  const double* base_;
  int32_t base_length_;
  uint8_t** tables_;
  uint8_t** init_;
};

// Every piece a block of its own; byte counts beyond the allocator's int32
// are refused as a failed allocation.
class allocated_memory {
 public:
  allocated_memory(const double* base, int32_t base_length)
      : base_(base), base_length_(base_length) {}
  void* direct(int32_t radix) { return NXR_DFT(ownsCreateTabDftDir_64f)(radix, base_, base_length_); }
  void* table(int64_t bytes) { return allocate(bytes); }
  void* scratch(int64_t bytes) { return allocate(bytes); }
  void release_scratch(void* block) { NXR_DFT(kvqsFree)(block); }

 private:
  static void* allocate(int64_t bytes) {
    if (bytes > INT32_MAX) return nullptr;
    return NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(bytes));
  }
  const double* base_;
  int32_t base_length_;
};

template <class Memory>
int build(spec64& spec, int32_t n, const double* base, int32_t base_length, int32_t group_limit,
          Memory& memory) {
  prepare(spec, n, group_limit);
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
    const int64_t size = int64_t{records[j].factor} * records[j].rest;
    records[j].twiddles = memory.table(16 * size);
    if (records[j].twiddles == nullptr) return nxr::primitives::kvq_no_memory;
  }

  if (!out_of_order) {
    for (int32_t j = 0; j <= last; ++j)
      fill_twiddles(records[j], level_roots{base, int64_t{records[j].stride} * bstep},
                    static_cast<double*>(records[j].twiddles));
    auto index = static_cast<int32_t*>(memory.table(4 * int64_t{records[last].blocks}));
    if (index == nullptr) return nxr::primitives::kvq_no_memory;
    spec.index_table = index;
    build_index_table(records, last, index);
    return nxr::primitives::kvq_ok;
  }

  // The first scratch array sits in index_table while it is in use, so
  // that a failure of the second leaves it to the caller's release.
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
    fill_twiddles_out_of_order(records[j], level_roots{base, int64_t{records[j].stride} * bstep},
                               columns, static_cast<double*>(records[j].twiddles));
  }
  memory.release_scratch(previous);
  memory.release_scratch(columns);
  spec.index_table = nullptr;
  return nxr::primitives::kvq_ok;
}

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

int NXR_DFT(ownsGetSizeDftPrimeFact_64f_64f)(void* spec_memory, int32_t n, int32_t,
                                             int32_t* table_bytes, int32_t* init_bytes) {
  *table_bytes = 0;
  *init_bytes = 0;
  auto& spec = *static_cast<spec64*>(spec_memory);
  prepare(spec, n, default_group_limit);
  const bool out_of_order = spec.out_of_order_large != 0;
  const int32_t last = spec.last_factor_index;
  const pf_factor* records = spec.factors;
  const direct_tables owners = plan_direct_tables(records, last);
  int64_t bytes = 0;
  for (int32_t j = 0; j <= last; ++j)
    bytes += round64(16 * int64_t{records[j].factor} * records[j].rest);
  for (int32_t j = 0; j <= last + 1; ++j)
    if (owners.owner[j] == j) bytes += round64(NXR_DFT(ownsGetSizeTabDftDir_64f)(records[j].factor));
  if (!out_of_order) bytes += round64(4 * int64_t{records[last].blocks});
  *table_bytes = static_cast<int32_t>(bytes);
  *init_bytes = out_of_order ? static_cast<int32_t>(2 * round64(4 * int64_t{n})) : 0;
  return 0;
}

void NXR_DFT(ownsInitDftPrimeFact_64f_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length, uint8_t** spec_cursor,
                                           uint8_t** init_cursor) {
  carved_memory memory(base, base_length, spec_cursor, init_cursor);
  build(*static_cast<spec64*>(spec), n, base, base_length, default_group_limit, memory);
}

int NXR_DFT(ownsInitAllocDftPrimeFact_64f)(void* spec, int32_t n, const double* base,
                                           int32_t base_length) {
  allocated_memory memory(base, base_length);
  return build(*static_cast<spec64*>(spec), n, base, base_length, default_group_limit, memory);
}

}  // extern "C"
