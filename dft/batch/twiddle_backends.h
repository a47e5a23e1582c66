// The addressing back ends of the batch engine's generated twiddle passes.
// A pass of radix r finishes a Cooley-Tukey split of a general node row by
// row: points 1 .. r − 1 of a row times the row's table entries, then a
// butterfly of size r on the products: the base body of size r for the
// shared passes (tools/codegen/families/batchleaf.py), so that a row gets
// the bits of the base codelet of size r run on its twiddled points, and a
// butterfly of its own for the aligned forward tree's passes
// (batchaligned.py). A radix has one body and two shared instances of it,
// over every row of one transform (rule 20) and over one row of a run of
// transforms (rule 21); the passes in place on an out-of-place node's
// output and those from an in-place node's scratch copy into the data both
// call them. A body loads every point of a row before its first store.
//
// The passes read the first copy of a table only: a two-copy table holds
// the same entries twice, so either copy gives the same bits.
#ifndef NXR_DFT_BATCH_TWIDDLE_BACKENDS_H
#define NXR_DFT_BATCH_TWIDDLE_BACKENDS_H

#include <cstdint>
#include <cstring>

#include "common/simd.h"
#include "dft/batch/leaf_backends.h"
#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch::leaves {

using Complex = nxrgComplex64;

// Doubles of one table row: r − 1 entries, each the vectors (c, c) and
// (−s, s).
constexpr int64_t row_doubles(int64_t radix) { return 4 * (radix - 1); }

// One row: its points reached as Strided reaches them, its entries
// 16-byte aligned.
template <bool Chained>
class TwiddledRow : public Strided<Chained> {
 public:
  using vector = typename Strided<Chained>::vector;
  TwiddledRow(const Complex* src, int64_t src_step, Complex* dst, int64_t dst_step,
              const double* entries)
      : Strided<Chained>(src, src_step, dst, dst_step), entries_(entries) {}
  // Vector i of the row: (c, c) of entry i/2 + 1 for even i, (−s, s) for odd.
  vector twiddle(int64_t i) const { return simd::load_aligned<vector>(entries_ + 2 * i); }

 private:
  const double* entries_;
};

// The two shared instances of a pass.
using PassRows = void (*)(const Complex* src, int64_t src_step, int64_t src_row, Complex* dst,
                          int64_t dst_step, int64_t dst_row, int64_t rows, const double* table);
using PassRun = void (*)(const Complex* src, int64_t src_step, int64_t src_dist, Complex* dst,
                         int64_t dst_step, int64_t dst_dist, int64_t count, const double* table,
                         int64_t row);

// Row k of one transform with table row k: the table streams once, front
// to back. Nothing is read for rows ≤ 0.
template <int64_t Radix, class Body>
[[gnu::always_inline]] inline void run_pass_rows(const Complex* src, int64_t src_step,
                                                 int64_t src_row, Complex* dst, int64_t dst_step,
                                                 int64_t dst_row, int64_t rows,
                                                 const double* table, Body body) {
  for (int64_t k = 0; k < rows; ++k)
    body(TwiddledRow<chained(Radix)>(src + k * src_row, src_step, dst + k * dst_row, dst_step,
                                     table + k * row_doubles(Radix)));
}

// One row of a run of transforms. Its entries are copied once to the
// stack, where no store to the data can alias them, so the compiler keeps
// them in registers or reads the copy for every transform instead of
// fetching the table again. Nothing is read for count ≤ 0, not even the
// table.
template <int64_t Radix, class Body>
[[gnu::always_inline]] inline void run_pass_run(const Complex* src, int64_t src_step,
                                                int64_t src_dist, Complex* dst, int64_t dst_step,
                                                int64_t dst_dist, int64_t count,
                                                const double* table, int64_t row, Body body) {
  if (count <= 0) return;
  alignas(16) double entries[row_doubles(Radix)];
  std::memcpy(entries, table + row * row_doubles(Radix), sizeof entries);
  for (int64_t t = 0; t < count; ++t)
    body(TwiddledRow<chained(Radix)>(src + t * src_dist, src_step, dst + t * dst_dist, dst_step,
                                     entries));
}

// In place on the output of an out-of-place general node: points
// col_step apart, rows (rule 20) or transforms (rule 21) `step` apart.
inline Status run_twiddle20(const void* object, Complex* data, int64_t offset, PassRows rows) {
  const auto* node = static_cast<const TwiddleNode*>(object);
  rows(data + offset, node->col_step, node->step, data + offset, node->col_step, node->step,
       node->rows, node->table);
  return success;
}
inline Status run_twiddle21(const void* object, Complex* data, int64_t offset, int64_t count,
                            int64_t row, PassRun run) {
  const auto* node = static_cast<const TwiddleNode*>(object);
  run(data + offset, node->col_step, node->step, data + offset, node->col_step, node->step, count,
      node->table, row);
  return success;
}

// From the scratch copy of an in-place general node into the data, each
// side with its own strides.
inline Status run_copying20(const void* object, Complex* dst, const Complex* src,
                            int64_t src_offset, int64_t dst_offset, PassRows rows) {
  const auto* node = static_cast<const CopyingTwiddleNode*>(object);
  rows(src + src_offset, node->col_step, node->step, dst + dst_offset, node->out_col_step,
       node->out_step, node->rows, node->table);
  return success;
}
inline Status run_copying21(const void* object, Complex* dst, const Complex* src,
                            int64_t src_offset, int64_t count, int64_t dst_offset, int64_t row,
                            PassRun run) {
  const auto* node = static_cast<const CopyingTwiddleNode*>(object);
  run(src + src_offset, node->col_step, node->step, dst + dst_offset, node->out_col_step,
      node->out_step, count, node->table, row);
  return success;
}

}  // namespace NXR_BUILD_NS::batch::leaves

#endif
