// The plan builders both prime-factor engines share: the sizes query, the
// builder that carves every table from the memory after the plan record and the
// one that allocates each table. Both builders run the same steps over a
// memory source, so that the carving order the sizes query counts and the
// allocation order whose failures the caller cleans up are one sequence.
//
// An engine (one per precision) supplies, as static members of `Engine`:
//   real                                   its element type
//   prepare(spec, n)                       reorder, levels, work size
//   fill_twiddles(spec, record, roots, t)  a level's normal-mode table
//   fill_out_of_order(record, roots, columns, t)  its out-of-order table
//   size_direct(radix), init_direct(radix, base, length, start),
//   create_direct(radix, base, length)     the direct-table builders
#ifndef NXR_DFT_PRIMEFACTOR_PF_BUILD_H
#define NXR_DFT_PRIMEFACTOR_PF_BUILD_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace prime_factor {

// Roots of one level: W(e) = base[e stride bstep] = e^(-2 pi i e stride/N).
template <class Real>
struct level_roots {
  const Real* base;
  int64_t step;
  Real re(int64_t e) const { return base[2 * e * step]; }
  Real im(int64_t e) const { return base[2 * e * step + 1]; }
};

// Tables from the memory after the plan record and scratch from the caller's
// initialisation buffer, each piece on the next 64-byte boundary.
template <class Engine>
class carved_memory {
  using Real = typename Engine::real;

 public:
  carved_memory(const Real* base, int32_t base_length, uint8_t** tables, uint8_t** init)
      : base_(base), base_length_(base_length), tables_(tables), init_(init) {}
  void* direct(int32_t radix) {
    uint8_t* start = nxr::primitives::align_64(*tables_);
    *tables_ = Engine::init_direct(radix, base_, base_length_, start);
    return start;
  }
  void* table(int64_t bytes) { return take(*tables_, bytes); }
  void* scratch(int64_t bytes) { return take(*init_, bytes); }
  void release_scratch(void*) {}

 private:
  static void* take(uint8_t*& cursor, int64_t bytes) {
    uint8_t* start = nxr::primitives::align_64(cursor);
    cursor = start + bytes;
    return start;
  }
  const Real* base_;
  int32_t base_length_;
  uint8_t** tables_;
  uint8_t** init_;
};

// Every piece a block of its own; byte counts beyond the allocator's int32
// are refused as a failed allocation.
template <class Engine>
class allocated_memory {
  using Real = typename Engine::real;

 public:
  allocated_memory(const Real* base, int32_t base_length) : base_(base), base_length_(base_length) {}
  void* direct(int32_t radix) { return Engine::create_direct(radix, base_, base_length_); }
  void* table(int64_t bytes) { return allocate(bytes); }
  void* scratch(int64_t bytes) { return allocate(bytes); }
  void release_scratch(void* block) { NXR_DFT(kvqsFree)(block); }

 private:
  static void* allocate(int64_t bytes) {
    if (bytes > INT32_MAX) return nullptr;
    return NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(bytes));
  }
  const Real* base_;
  int32_t base_length_;
};

// Complex slots of a level's twiddle table: factor times rest, or what an
// engine whose layouts pad to whole groups of butterflies asks for.
template <class Engine>
int64_t twiddle_slots(const dft_spec<typename Engine::real>& spec, const pf_factor& record) {
  if constexpr (requires { Engine::twiddle_slots(spec, record); })
    return Engine::twiddle_slots(spec, record);
  else
    return int64_t{record.factor} * record.rest;
}

template <class Engine, class Memory>
int build_plan(dft_spec<typename Engine::real>& spec, int32_t n, const typename Engine::real* base,
               int32_t base_length, Memory& memory) {
  using Real = typename Engine::real;
  Engine::prepare(spec, n);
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
    records[j].twiddles =
        memory.table(2 * int64_t{sizeof(Real)} * twiddle_slots<Engine>(spec, records[j]));
    if (records[j].twiddles == nullptr) return nxr::primitives::kvq_no_memory;
  }

  if (!out_of_order) {
    for (int32_t j = 0; j <= last; ++j)
      Engine::fill_twiddles(spec, records[j], level_roots<Real>{base, int64_t{records[j].stride} * bstep},
                            static_cast<Real*>(records[j].twiddles));
    auto index = static_cast<int32_t*>(memory.table(4 * int64_t{records[last].blocks}));
    if (index == nullptr) return nxr::primitives::kvq_no_memory;
    spec.index_table = index;
    build_index_table(records, last, index);
    return nxr::primitives::kvq_ok;
  }

  // Out of order every level's butterflies are numbered through the digit
  // reversal. The first scratch array sits in index_table while it is in
  // use, so that a failure of the second leaves it to the caller's release.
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
    Engine::fill_out_of_order(records[j], level_roots<Real>{base, int64_t{records[j].stride} * bstep},
                              columns, static_cast<Real*>(records[j].twiddles));
  }
  memory.release_scratch(previous);
  memory.release_scratch(columns);
  spec.index_table = nullptr;
  return nxr::primitives::kvq_ok;
}

// Bytes of the tables (after the plan record) and of the builder's scratch.
template <class Engine>
void plan_sizes(dft_spec<typename Engine::real>& spec, int32_t n, int32_t* table_bytes,
                int32_t* init_bytes) {
  using Real = typename Engine::real;
  *table_bytes = 0;
  *init_bytes = 0;
  Engine::prepare(spec, n);
  const bool out_of_order = spec.out_of_order_large != 0;
  const int32_t last = spec.last_factor_index;
  const pf_factor* records = spec.factors;
  const direct_tables owners = plan_direct_tables(records, last);
  int64_t bytes = 0;
  for (int32_t j = 0; j <= last; ++j)
    bytes += round64(2 * int64_t{sizeof(Real)} * twiddle_slots<Engine>(spec, records[j]));
  for (int32_t j = 0; j <= last + 1; ++j)
    if (owners.owner[j] == j) bytes += round64(Engine::size_direct(records[j].factor));
  if (!out_of_order) bytes += round64(4 * int64_t{records[last].blocks});
  *table_bytes = static_cast<int32_t>(bytes);
  *init_bytes = out_of_order ? static_cast<int32_t>(2 * round64(4 * int64_t{n})) : 0;
}

}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
