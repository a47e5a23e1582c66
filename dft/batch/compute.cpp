// Compute of every node kind of a plan, both directions.
//
// The leaves (base-case codelet nodes, the general nodes' base cases, the
// twiddle passes) of both directions are generated straight-line code
// (tools/codegen/families/batchleaf.py); the forward passes of the aligned
// tree come from a family of their own (batchaligned.py). The plain loops
// below (a direct DFT of the node's length with roots of a table built once,
// twiddle products read from the node's table as its precomp built it)
// serve a direction or size the generator has not made yet, behind the
// same compute slots, so the drivers above them (top nodes, the two split
// rules, the scratch copy) do not change.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "dft/batch/nodes.h"

namespace NXR_BUILD_NS::batch {
namespace {

using Complex = nxrgComplex64;

// The longest leaf: the 128-point codelet; general base cases and twiddle
// radices stop at 64.
constexpr int64_t longest_leaf = 128;

template <Direction D>
constexpr int direction_sign = D == Direction::inverse ? 1 : -1;

// e^(2πi·k/n) for every n up to the longest leaf, n's row starting at
// n·(n − 1)/2, from the run time's cos(πx) and sin(πx). The angle is
// reduced to the first quadrant first, i^q·e^(iπ·r/(2n)) with 4k = q·n + r,
// so the quarter turns are exact.
class UnitRoots {
 public:
  UnitRoots() {
    for (int64_t n = 1; n <= longest_leaf; ++n)
      for (int64_t k = 0; k < n; ++k) {
        const int64_t quadrant = 4 * k / n, rest = 4 * k - quadrant * n;
        const double x = static_cast<double>(rest) / static_cast<double>(2 * n);
        const double c = nxr_dft_sv3_nxrgCosPi_64fc(x), s = nxr_dft_sv3_nxrgSinPi_64fc(x);
        const Complex turned[] = {{c, s}, {-s, c}, {-c, -s}, {s, -c}};
        values_[n * (n - 1) / 2 + k] = turned[quadrant];
      }
  }
  const Complex* of(int64_t n) const { return values_ + n * (n - 1) / 2; }

 private:
  Complex values_[longest_leaf * (longest_leaf + 1) / 2];
};

const Complex* unit_roots(int64_t n) {
  static const UnitRoots roots;
  return roots.of(n);
}

// y[k] = Σ x[j]·e^(sign·2πi·jk/n), unscaled.
template <Direction D>
void direct_dft(const Complex* x, Complex* y, int64_t n) {
  const Complex* w = unit_roots(n);
  for (int64_t k = 0; k < n; ++k) {
    double re = 0, im = 0;
    int64_t power = 0;
    for (int64_t j = 0; j < n; ++j) {
      const double c = w[power].re, s = direction_sign<D> * w[power].im;
      re += x[j].re * c - x[j].im * s;
      im += x[j].re * s + x[j].im * c;
      power += k;
      if (power >= n) power -= n;
    }
    y[k] = {re, im};
  }
}

// Where a run of transforms lies on one side of a leaf call.
struct Side {
  int64_t offset, step, distance;
};

// Each transform is read whole before its first output is stored, so a
// call whose destination and source are the same positions computes in
// place.
template <Direction D>
void leaf_run(int64_t n, Complex* dst, Side out, const Complex* src, Side in, int64_t count) {
  Complex x[longest_leaf] = {}, y[longest_leaf];
  for (int64_t t = 0; t < count; ++t) {
    const int64_t from = in.offset + t * in.distance;
    for (int64_t j = 0; j < n; ++j) x[j] = src[from + j * in.step];
    direct_dft<D>(x, y, n);
    const int64_t to = out.offset + t * out.distance;
    for (int64_t k = 0; k < n; ++k) dst[to + k * out.step] = y[k];
  }
}

// One row of a twiddle pass: the m points times their row's factors, then
// the radix-m DFT. A factor is stored as (c, c), (−s, s), so that the
// product with a point p is p·(c, c) + swap(p)·(−s, s).
template <Direction D>
void twiddle_row(int64_t radix, const double* factors, const Complex* src, int64_t from,
                 int64_t src_step, Complex* dst, int64_t to, int64_t dst_step) {
  Complex a[longest_leaf], y[longest_leaf];
  a[0] = src[from];
  for (int64_t j = 1; j < radix; ++j) {
    const Complex p = src[from + j * src_step];
    const double* f = factors + 4 * (j - 1);
    a[j] = {p.re * f[0] + p.im * f[2], p.im * f[1] + p.re * f[3]};
  }
  direct_dft<D>(a, y, radix);
  for (int64_t k = 0; k < radix; ++k) dst[to + k * dst_step] = y[k];
}

template <class Node>
const double* factors_of_row(const Node* node, int64_t row) {
  return node->table + 4 * (node->radix - 1) * row;
}

// ---- Leaves -----------------------------------------------------------------

template <Direction D>
Status adjacent_leaf(void* object, Complex* dst, const Complex* src, nxrgArena*, int64_t src_offset,
                     int64_t count, int64_t dst_offset) {
  const auto* node = static_cast<const BaseNode*>(object);
  leaf_run<D>(node->n, dst, {dst_offset, node->out_step, 1}, src, {src_offset, node->in_step, 1},
              count);
  return success;
}

template <Direction D>
Status contiguous_leaf(void* object, Complex* dst, const Complex* src, nxrgArena*,
                       int64_t src_offset, int64_t count, int64_t dst_offset) {
  const auto* node = static_cast<const BaseNode*>(object);
  leaf_run<D>(node->n, dst, {dst_offset, 1, node->out_step}, src, {src_offset, 1, node->in_step},
              count);
  return success;
}

template <Direction D>
Status in_place_base(void* object, Complex* data, nxrgArena*, int64_t offset, int64_t count) {
  const auto* node = static_cast<const InPlaceNode*>(object);
  const Side side{offset, node->stride, node->dist};
  leaf_run<D>(node->n, data, side, data, side, count);
  return success;
}

template <Direction D>
Status out_of_place_base(void* object, Complex* dst, const Complex* src, nxrgArena*,
                         int64_t src_offset, int64_t count, int64_t dst_offset) {
  const auto* node = static_cast<const OutOfPlaceNode*>(object);
  leaf_run<D>(node->n, dst, {dst_offset, node->out_stride, node->out_dist}, src,
              {src_offset, node->in_stride, node->in_dist}, count);
  return success;
}

// Every row of one transform, in place on the output.
template <Direction D>
Status twiddle_rows(void* object, Complex* data, nxrgArena*, int64_t offset) {
  const auto* node = static_cast<const TwiddleNode*>(object);
  for (int64_t k = 0; k < node->rows; ++k) {
    const int64_t at = offset + k * node->step;
    twiddle_row<D>(node->radix, factors_of_row(node, k), data, at, node->col_step, data, at,
                   node->col_step);
  }
  return success;
}

// Row `row` of every transform of a run, in place on the output.
template <Direction D>
Status twiddle_run(void* object, Complex* data, nxrgArena*, int64_t offset, int64_t count,
                   int64_t row) {
  const auto* node = static_cast<const TwiddleNode*>(object);
  const double* factors = factors_of_row(node, row);
  for (int64_t t = 0; t < count; ++t) {
    const int64_t at = offset + t * node->step;
    twiddle_row<D>(node->radix, factors, data, at, node->col_step, data, at, node->col_step);
  }
  return success;
}

template <Direction D>
Status copying_rows(void* object, Complex* dst, const Complex* src, nxrgArena*, int64_t src_offset,
                    int64_t dst_offset) {
  const auto* node = static_cast<const CopyingTwiddleNode*>(object);
  for (int64_t k = 0; k < node->rows; ++k)
    twiddle_row<D>(node->radix, factors_of_row(node, k), src, src_offset + k * node->step,
                   node->col_step, dst, dst_offset + k * node->out_step, node->out_col_step);
  return success;
}

template <Direction D>
Status copying_run(void* object, Complex* dst, const Complex* src, nxrgArena*, int64_t src_offset,
                   int64_t count, int64_t dst_offset, int64_t row) {
  const auto* node = static_cast<const CopyingTwiddleNode*>(object);
  const double* factors = factors_of_row(node, row);
  for (int64_t t = 0; t < count; ++t)
    twiddle_row<D>(node->radix, factors, src, src_offset + t * node->step, node->col_step, dst,
                   dst_offset + t * node->out_step, node->out_col_step);
  return success;
}

// ---- Split rules ------------------------------------------------------------

template <class Compute, class Node>
Compute compute_of(const void* object) {
  return reinterpret_cast<Compute>(static_cast<const Node*>(object)->compute);
}

template <class Node>
void* sub_of(const Node* node) {
  return node->sub_slot->slots[0];
}
template <class Node>
void* twiddle_of(const Node* node) {
  return node->twiddle_slot->slots[0];
}

// Transform by transform: the sub-problem writes the m decimated transforms
// of one transform into the destination, the twiddle pass finishes them
// there.
Status out_of_place_split20(void* object, Complex* dst, const Complex* src, nxrgArena* scratch,
                            int64_t src_offset, int64_t count, int64_t dst_offset) {
  const auto* node = static_cast<const OutOfPlaceNode*>(object);
  void* sub = sub_of(node);
  void* twiddle = twiddle_of(node);
  const auto run_sub = compute_of<OutOfPlaceCompute, OutOfPlaceNode>(sub);
  const auto run_twiddle = compute_of<TwiddleRowsCompute, TwiddleNode>(twiddle);
  for (int64_t t = 0; t < count; ++t) {
    const int64_t from = src_offset + t * node->in_dist;
    const int64_t to = dst_offset + t * node->out_dist;
    if (const Status status = run_sub(sub, dst, src, scratch, from, node->radix20, to))
      return status;
    if (const Status status = run_twiddle(twiddle, dst, scratch, to)) return status;
  }
  return success;
}

// Whether `points` points `step` apart map to too few sets of the
// first-level cache (64 sets of eight 64-byte lines) to stay in it together.
constexpr int64_t cache_sets = 64, cache_ways = 8;

bool crowded(int64_t points, int64_t step) {
  uint64_t sets = 0;
  for (int64_t j = 0; j < points; ++j)
    sets |= uint64_t(1) << ((uint64_t(j) * uint64_t(step) * 16 >> 6) % cache_sets);
  return cache_ways * std::popcount(sets) < points;
}

// Where one pass row's points crowd a few first-level cache sets (1024
// points over 100 adjacent transforms: the 32 points of a row 51,200 bytes
// apart, in 2 of the 64 sets), a row evicts its own lines before the next
// transforms, which share them, come to read them, and every line of the
// output is fetched and written back once per transform in it. Such rows
// go through a small block on the stack, eight transforms at a time: the
// copy in reads each line once, whole, the pass runs on the block with the
// same computation, and the copy out writes each line once. The values,
// and so the bits, are those of the pass on the output.
constexpr int64_t staged_transforms = 8;

// Copies points 0 … points − 1 of `many` transforms of a run (transform g
// at g·d, point i at i·step) into a block where transform g starts at
// g·width and its points follow one another, or back. A full group of
// eight takes its count at compile time: the eight moves of a point
// unroll, where the run-time count left about nine instructions an element
// (half the instructions of a gathered 1024-point transform).
template <bool ToBlock, int64_t Many>
inline void copy_points(Complex* block, int64_t width, Complex* run, int64_t d, int64_t step,
                        int64_t points, int64_t many) {
  const int64_t group = Many ? Many : many;
  for (int64_t i = 0; i < points; ++i) {
    Complex* const point = run + i * step;
#pragma GCC unroll 8
    for (int64_t g = 0; g < group; ++g) {
      if constexpr (ToBlock) block[g * width + i] = point[g * d];
      else point[g * d] = block[g * width + i];
    }
  }
}

template <bool ToBlock>
void copy_group(Complex* block, int64_t width, Complex* run, int64_t d, int64_t step,
                int64_t points, int64_t many) {
  if (many == staged_transforms)
    copy_points<ToBlock, staged_transforms>(block, width, run, d, step, points, many);
  else
    copy_points<ToBlock, 0>(block, width, run, d, step, points, many);
}

bool rows_crowded(const OutOfPlaceNode* node, int64_t count) {
  const int64_t radix = node->radix21, rows = node->n / radix;
  return count > 1 && node->out_dist != 0 &&
         std::abs(node->out_stride) >= count * std::abs(node->out_dist) &&
         crowded(radix, rows * node->out_stride);
}

Status staged_twiddle_run(const OutOfPlaceNode* node, Complex* dst, nxrgArena* scratch,
                          int64_t dst_offset, int64_t count) {
  TwiddleNode twiddle = *static_cast<const TwiddleNode*>(twiddle_of(node));
  const auto run_twiddle = compute_of<TwiddleRunCompute, TwiddleNode>(&twiddle);
  const int64_t radix = node->radix21, rows = node->n / radix;
  const int64_t point_step = rows * node->out_stride, d = node->out_dist;
  twiddle.col_step = 1;
  twiddle.step = radix;
  alignas(64) Complex block[leaves::widest_radix * staged_transforms];
  for (int64_t k = 0; k < rows; ++k)
    for (int64_t first = 0; first < count; first += staged_transforms) {
      const int64_t many = std::min(staged_transforms, count - first);
      Complex* const run = dst + dst_offset + k * node->out_stride + first * d;
      copy_group<true>(block, radix, run, d, point_step, radix, many);
      if (const Status status = run_twiddle(&twiddle, block, scratch, 0, many, k)) return status;
      copy_group<false>(block, radix, run, d, point_step, radix, many);
    }
  return success;
}

// Pass by pass: m sub-problem calls and q twiddle calls, each over the
// whole run.
Status out_of_place_split21(void* object, Complex* dst, const Complex* src, nxrgArena* scratch,
                            int64_t src_offset, int64_t count, int64_t dst_offset) {
  const auto* node = static_cast<const OutOfPlaceNode*>(object);
  void* sub = sub_of(node);
  void* twiddle = twiddle_of(node);
  const auto run_sub = compute_of<OutOfPlaceCompute, OutOfPlaceNode>(sub);
  const auto run_twiddle = compute_of<TwiddleRunCompute, TwiddleNode>(twiddle);
  const int64_t radix = node->radix21, rows = node->n / radix;
  for (int64_t j = 0; j < radix; ++j)
    if (const Status status = run_sub(sub, dst, src, scratch, src_offset + j * node->in_stride,
                                      count, dst_offset + j * rows * node->out_stride))
      return status;
  if (rows_crowded(node, count)) return staged_twiddle_run(node, dst, scratch, dst_offset, count);
  for (int64_t k = 0; k < rows; ++k)
    if (const Status status =
            run_twiddle(twiddle, dst, scratch, dst_offset + k * node->out_stride, count, k))
      return status;
  return success;
}

// The in-place splits write the sub-problems into a scratch copy and the
// twiddle pass back into the data. Pass by pass, the copy holds the run's
// positions from the lowest one the run touches: an intermediate value of
// data position p lives at p − lowest. The plan's extent covers every
// position of its batch, negative steps and layouts whose transforms
// interleave included, so any run of it fits. Transform by transform, it
// holds one transform's positions the same way.
int64_t lowest_position(const InPlaceNode* node, int64_t offset, int64_t count) {
  return offset + std::min<int64_t>(0, (count - 1) * node->dist) +
         std::min<int64_t>(0, (node->n - 1) * node->stride);
}

class ScratchCopy {
 public:
  ScratchCopy(nxrgArena* scratch, int64_t extent)
      : scratch_(scratch),
        bytes_(round_up(16 * extent, block)),
        data_(static_cast<Complex*>(nxr_dft_sv3_nxrgArenaMalloc(scratch, bytes_))) {}
  ~ScratchCopy() { nxr_dft_sv3_nxrgArenaFree(scratch_, data_, bytes_); }
  ScratchCopy(const ScratchCopy&) = delete;
  ScratchCopy& operator=(const ScratchCopy&) = delete;
  Complex* data() const { return data_; }

 private:
  nxrgArena* scratch_;
  int64_t bytes_;
  Complex* data_;
};

Status in_place_split20(void* object, Complex* data, nxrgArena* scratch, int64_t offset,
                        int64_t count) {
  const auto* node = static_cast<const InPlaceNode*>(object);
  if (count <= 0) return success;
  void* sub = sub_of(node);
  void* twiddle = twiddle_of(node);
  const auto run_sub = compute_of<OutOfPlaceCompute, OutOfPlaceNode>(sub);
  const auto run_twiddle = compute_of<CopyingRowsCompute, CopyingTwiddleNode>(twiddle);
  // One transform is finished before the next starts, so every transform
  // takes the same copy: it stays in cache, where a copy of the whole run
  // would stream as much memory again as the data.
  const int64_t below = std::min<int64_t>(0, (node->n - 1) * node->stride);
  const ScratchCopy copy(scratch, (node->n - 1) * std::abs(node->stride) + 1);
  for (int64_t t = 0; t < count; ++t) {
    const int64_t at = offset + t * node->dist;
    if (const Status status = run_sub(sub, copy.data(), data, scratch, at, node->radix20, -below))
      return status;
    if (const Status status = run_twiddle(twiddle, data, copy.data(), scratch, -below, at))
      return status;
  }
  return success;
}

// Runs whose transforms lie between one another's points (adjacent
// layouts) and whose sub-problem is a base case need not mirror the whole
// run in the copy, which then spans every position of the run (100 × 1024
// adjacent: 1.6 MB, 10,000 × 100: 16 MB, streamed out and back). Two
// forms hold transforms one after another instead, intermediate q of
// transform g at g·n + q, so the base case stores with unit stride and
// the copy stays in the second-level cache:
//  - a long run goes pass by pass over groups of transforms. Groups of
//    fewer than 64 transforms read too little of each point's lines at a
//    time (4096 × 100 ran 1.2 times as long), and runs whose mirrored copy
//    stays within 4 MB lose nothing to it, so those keep the other forms;
//  - otherwise lengths of 512 to 2048 go transform by transform, the
//    sub-problem's r transforms in one call and the pass's rows in
//    another, as a rule-20 split would (1024 points 0.87 to 0.92 of the
//    time, 2048 0.78 to 0.90); shorter transforms pay too much per call
//    (100 points up to 1.3 times), longer ones no longer keep their lines
//    in cache (4096 up to 1.18).
// The sub-problem and the pass run through copies of their nodes with the
// copy's steps; the values, and so the bits, are those of the mirrored
// copy.
constexpr int64_t group_points = 65536;
constexpr int64_t fewest_in_group = 64;
constexpr int64_t shortest_dense = 512, longest_dense = 2048;

int64_t group_of(int64_t n) { return group_points / n / 4 * 4; }

bool between_points(const InPlaceNode* node, const OutOfPlaceNode* sub, int64_t count) {
  return sub->rule >= 1 && sub->rule <= 19 && node->dist != 0 &&
         std::abs(node->stride) >= count * std::abs(node->dist);
}

bool groups_apply(const InPlaceNode* node, const OutOfPlaceNode* sub, int64_t count) {
  const int64_t group = group_of(node->n);
  return group >= fewest_in_group && count > 2 * group && count * node->n >= 4 * group_points &&
         between_points(node, sub, count);
}

bool dense_apply(const InPlaceNode* node, const OutOfPlaceNode* sub, int64_t count) {
  return node->n >= shortest_dense && node->n <= longest_dense && between_points(node, sub, count);
}

// Transform by transform, the base case reads a transform's points and the
// pass writes them at the data's own steps, and a run's neighbouring
// transforms share those lines: four adjacent transforms of doubles fill a
// line. That reuse holds only while the points of one base case or one
// pass row stay in the first-level cache together. Where their step maps
// them to a few sets of it (1024 points over 96, 100, 104 or 128 adjacent
// transforms: 32 points in one or two sets of eight lines), every
// transform fetches and writes back all its lines again, and 100 × 1024
// ran twice as long as 99 or 101 × 1024. Such runs gather eight
// transforms at a time into a block one after another (every line of the
// data read and written once, whole), run the same base case and pass
// there, and copy the block back. Elsewhere the gather only costs (4.5
// against 3.6 µs a transform at 99 × 1024), so the other runs keep the
// plain form.
constexpr int64_t gathered_transforms = 8;
// A gap of one line between the block's transforms, which would otherwise
// start 2^k lines apart and crowd one set themselves.
constexpr int64_t block_gap = 4;

bool gather_applies(const InPlaceNode* node) {
  const int64_t radix = node->radix21, rows = node->n / radix;
  return (crowded(rows, radix * node->stride) || crowded(radix, rows * node->stride)) &&
         (gathered_transforms + 1) * (node->n + block_gap) <= node->extent;
}

Status in_place_groups21(const InPlaceNode* node, Complex* data, nxrgArena* scratch,
                         int64_t offset, int64_t count) {
  OutOfPlaceNode sub = *static_cast<const OutOfPlaceNode*>(sub_of(node));
  CopyingTwiddleNode twiddle = *static_cast<const CopyingTwiddleNode*>(twiddle_of(node));
  const auto run_sub = compute_of<OutOfPlaceCompute, OutOfPlaceNode>(&sub);
  const auto run_twiddle = compute_of<CopyingRunCompute, CopyingTwiddleNode>(&twiddle);
  const int64_t n = node->n, radix = node->radix21, rows = n / radix, s = node->stride;
  const int64_t group = group_of(n);
  sub.out_stride = 1;
  sub.out_dist = n;
  twiddle.col_step = rows;
  twiddle.step = n;
  const ScratchCopy copy(scratch, std::min(group, count) * n);
  for (int64_t first = 0; first < count; first += group) {
    const int64_t at = offset + first * node->dist, many = std::min(group, count - first);
    for (int64_t j = 0; j < radix; ++j)
      if (const Status status = run_sub(&sub, copy.data(), data, scratch, at + j * s, many, j * rows))
        return status;
    for (int64_t k = 0; k < rows; ++k)
      if (const Status status =
              run_twiddle(&twiddle, data, copy.data(), scratch, k, many, at + k * s, k))
        return status;
  }
  return success;
}

// The pass over every row of one transform of the same radix and tree as a
// rule-21 pass node: both read row k's entries at k·4(r − 1) of the table.
template <Direction D>
AnyCompute rows_compute_of(const CopyingTwiddleNode* node) {
  for (const Tree tree : {Tree::misaligned, Tree::aligned})
    if (node->ops == &Kinds<D>::copying21[static_cast<int>(tree)])
      return Computes<D>::copying20(node->rule, tree);
  return nullptr;
}

AnyCompute rows_compute_of(const CopyingTwiddleNode* node) {
  const AnyCompute inverse = rows_compute_of<Direction::inverse>(node);
  return inverse ? inverse : rows_compute_of<Direction::forward>(node);
}

// One transform of an in-place rule-21 run whose points lie `step` apart
// (the data's own stride, or 1 in a block of gathered transforms): the
// base case writes its decimated values densely into a copy and the pass
// writes them back, through copies of the nodes with those steps.
struct DenseTransform {
  OutOfPlaceNode sub;
  CopyingTwiddleNode twiddle;
  OutOfPlaceCompute run_sub;
  CopyingRowsCompute run_rows;
  int64_t radix;

  DenseTransform(const InPlaceNode* node, AnyCompute rows_compute, int64_t step)
      : sub(*static_cast<const OutOfPlaceNode*>(sub_of(node))),
        twiddle(*static_cast<const CopyingTwiddleNode*>(twiddle_of(node))),
        run_sub(compute_of<OutOfPlaceCompute, OutOfPlaceNode>(&sub)),
        run_rows(reinterpret_cast<CopyingRowsCompute>(rows_compute)),
        radix(node->radix21) {
    const int64_t rows = node->n / radix;
    sub.in_stride = radix * step;
    sub.in_dist = step;
    sub.out_stride = 1;
    sub.out_dist = rows;
    twiddle.col_step = rows;
    twiddle.step = 1;
    twiddle.out_col_step = rows * step;
    twiddle.out_step = step;
  }

  Status operator()(Complex* data, Complex* decimated, nxrgArena* scratch, int64_t at) {
    if (const Status status = run_sub(&sub, decimated, data, scratch, at, radix, 0)) return status;
    return run_rows(&twiddle, data, decimated, scratch, 0, at);
  }
};

Status in_place_dense21(const InPlaceNode* node, Complex* data, nxrgArena* scratch,
                        int64_t offset, int64_t count, AnyCompute rows_compute) {
  DenseTransform transform(node, rows_compute, node->stride);
  const ScratchCopy copy(scratch, node->n);
  for (int64_t t = 0; t < count; ++t)
    if (const Status status = transform(data, copy.data(), scratch, offset + t * node->dist))
      return status;
  return success;
}

// The same computation through a block of gathered transforms: transform
// g of a group at g·span of the block, its points in order; the base case
// writes one transform's decimated values densely into the rest of the
// copy, as the plain form does, and the pass writes the block.
Status in_place_gathered21(const InPlaceNode* node, Complex* data, nxrgArena* scratch,
                           int64_t offset, int64_t count, AnyCompute rows_compute) {
  DenseTransform transform(node, rows_compute, 1);
  const int64_t n = node->n, s = node->stride, d = node->dist, span = n + block_gap;
  const ScratchCopy copy(scratch, (gathered_transforms + 1) * span);
  Complex* const block = copy.data();
  Complex* const decimated = block + gathered_transforms * span;
  for (int64_t first = 0; first < count; first += gathered_transforms) {
    const int64_t many = std::min(gathered_transforms, count - first);
    Complex* const run = data + offset + first * d;
    copy_group<true>(block, span, run, d, s, n, many);
    for (int64_t g = 0; g < many; ++g)
      if (const Status status = transform(block, decimated, scratch, g * span)) return status;
    copy_group<false>(block, span, run, d, s, n, many);
  }
  return success;
}

Status in_place_split21(void* object, Complex* data, nxrgArena* scratch, int64_t offset,
                        int64_t count) {
  const auto* node = static_cast<const InPlaceNode*>(object);
  if (count <= 0) return success;
  void* sub = sub_of(node);
  void* twiddle = twiddle_of(node);
  const auto* base_sub = static_cast<const OutOfPlaceNode*>(sub);
  if (groups_apply(node, base_sub, count))
    return in_place_groups21(node, data, scratch, offset, count);
  if (dense_apply(node, base_sub, count))
    if (const AnyCompute rows = rows_compute_of(static_cast<const CopyingTwiddleNode*>(twiddle)))
      return gather_applies(node) ? in_place_gathered21(node, data, scratch, offset, count, rows)
                                  : in_place_dense21(node, data, scratch, offset, count, rows);
  const auto run_sub = compute_of<OutOfPlaceCompute, OutOfPlaceNode>(sub);
  const auto run_twiddle = compute_of<CopyingRunCompute, CopyingTwiddleNode>(twiddle);
  const ScratchCopy copy(scratch, node->extent);
  const int64_t lowest = lowest_position(node, offset, count);
  const int64_t radix = node->radix21, rows = node->n / radix, s = node->stride;
  for (int64_t j = 0; j < radix; ++j)
    if (const Status status = run_sub(sub, copy.data(), data, scratch, offset + j * s, count,
                                      offset + j * rows * s - lowest))
      return status;
  for (int64_t k = 0; k < rows; ++k)
    if (const Status status = run_twiddle(twiddle, data, copy.data(), scratch,
                                          offset + k * s - lowest, count, offset + k * s, k))
      return status;
  return success;
}

// ---- Top nodes --------------------------------------------------------------

// The kinds a top rule pairs: 0 adjacent codelet, 1 contiguous codelet,
// 2 general node.
constexpr int64_t general_kind = 2;
int64_t full_chunk_kind(int64_t rule) { return (rule - 1) / 3; }
int64_t last_chunk_kind(int64_t rule) { return (rule - 1) % 3; }
int64_t whole_batch_kind(int64_t rule) { return rule - 1; }

bool aligned(const void* pointer) { return (reinterpret_cast<uintptr_t>(pointer) & 15) == 0; }

Status run_in_place_child(const nxrgChList* slot, int64_t kind, Complex* data, nxrgArena* scratch,
                          int64_t offset, int64_t count) {
  void* child = slot->slots[0];
  if (kind == general_kind)
    return compute_of<InPlaceCompute, InPlaceNode>(child)(child, data, scratch, offset, count);
  return compute_of<OutOfPlaceCompute, BaseNode>(child)(child, data, data, scratch, offset, count,
                                                        offset);
}

Status run_out_of_place_child(const nxrgChList* slot, int64_t kind, Complex* dst,
                              const Complex* src, nxrgArena* scratch, int64_t src_offset,
                              int64_t count, int64_t dst_offset) {
  void* child = slot->slots[0];
  const auto compute = kind == general_kind ? compute_of<OutOfPlaceCompute, OutOfPlaceNode>(child)
                                            : compute_of<OutOfPlaceCompute, BaseNode>(child);
  return compute(child, dst, src, scratch, src_offset, count, dst_offset);
}

// A thread's chunk: threads 0 to T − 2 take howmany div T transforms each,
// the last thread the rest; a thread past the last takes none.
struct Chunk {
  bool last;
  int64_t first, count;
};
bool chunk_of(int64_t howmany, int64_t nthreads, int64_t ithread, Chunk* chunk) {
  const int64_t share = howmany / nthreads;
  if (ithread <= nthreads - 2) {
    *chunk = {false, ithread * share, share};
    return true;
  }
  if (ithread == nthreads - 1) {
    *chunk = {true, ithread * share, share + howmany % nthreads};
    return true;
  }
  return false;
}

Status top_it_run(void* object, Complex* data, int64_t nthreads, int64_t ithread,
                  nxrgArena* scratch) {
  const auto* top = static_cast<const TopIT*>(object);
  Chunk chunk;
  if (!chunk_of(top->howmany, nthreads, ithread, &chunk)) return success;
  const bool on_aligned = aligned(data);
  const nxrgChList* slot = on_aligned ? (chunk.last ? top->last_aligned : top->full_aligned)
                                      : (chunk.last ? top->last_misaligned : top->full_misaligned);
  const int64_t kind = !on_aligned  ? general_kind
                       : chunk.last ? last_chunk_kind(top->rule)
                                    : full_chunk_kind(top->rule);
  return run_in_place_child(slot, kind, data, scratch, chunk.first * top->distance, chunk.count);
}

Status top_t_run(void* object, Complex* dst, const Complex* src, int64_t nthreads, int64_t ithread,
                 nxrgArena* scratch) {
  const auto* top = static_cast<const TopT*>(object);
  Chunk chunk;
  if (!chunk_of(top->howmany, nthreads, ithread, &chunk)) return success;
  const bool on_aligned = aligned(src) && aligned(dst);
  const nxrgChList* slot = on_aligned ? (chunk.last ? top->last_aligned : top->full_aligned)
                                      : (chunk.last ? top->last_misaligned : top->full_misaligned);
  const int64_t kind = !on_aligned  ? general_kind
                       : chunk.last ? last_chunk_kind(top->rule)
                                    : full_chunk_kind(top->rule);
  return run_out_of_place_child(slot, kind, dst, src, scratch, chunk.first * top->idist,
                                chunk.count, chunk.first * top->odist);
}

Status top_i_run(void* object, Complex* data, nxrgArena* scratch) {
  const auto* top = static_cast<const TopI*>(object);
  if (aligned(data))
    return run_in_place_child(top->aligned, whole_batch_kind(top->rule), data, scratch, 0,
                              top->howmany);
  return run_in_place_child(top->misaligned, general_kind, data, scratch, 0, top->howmany);
}

Status top_b_run(void* object, Complex* dst, const Complex* src, nxrgArena* scratch) {
  const auto* top = static_cast<const TopB*>(object);
  if (aligned(src) && aligned(dst))
    return run_out_of_place_child(top->aligned, whole_batch_kind(top->rule), dst, src, scratch, 0,
                                  top->howmany, 0);
  return run_out_of_place_child(top->misaligned, general_kind, dst, src, scratch, 0, top->howmany,
                                0);
}

template <class F>
AnyCompute any(F* function) {
  return reinterpret_cast<AnyCompute>(function);
}
template <class F>
AnyCompute within(int64_t rule, int64_t first, int64_t last, F* function) {
  return rule >= first && rule <= last ? any(function) : nullptr;
}

// The generated leaf of a form and size (tools/codegen/families/batchleaf.py),
// null where the plain loop above still serves the size.
template <Direction D, class F>
AnyCompute generated(F (leaves::LeafTable::*form)[leaves::longest_leaf + 1], int64_t n) {
  if (n < 1 || n > leaves::longest_leaf) return nullptr;
  const leaves::LeafTable& table =
      D == Direction::inverse ? leaves::inverse_leaves : leaves::forward_leaves;
  const F leaf = (table.*form)[n];
  return leaf ? any(leaf) : nullptr;
}

// The generated pass of a form and twiddle rule (the same family), null
// where the plain loop above still serves the radix.
template <Direction D, class F>
AnyCompute generated_pass(F (leaves::PassTable::*form)[leaves::widest_radix + 1], int64_t rule) {
  const int64_t radix = radix_of_rule(rule);
  if (radix < 1 || radix > leaves::widest_radix) return nullptr;
  const leaves::PassTable& table =
      D == Direction::inverse ? leaves::inverse_passes : leaves::forward_passes;
  const F pass = (table.*form)[radix];
  return pass ? any(pass) : nullptr;
}

// The aligned forward tree's pass of a form and rule; null for a rule
// outside 1 to 19.
template <class F>
AnyCompute aligned_pass(F (leaves::PassTable::*form)[leaves::widest_radix + 1], int64_t rule) {
  const int64_t radix = radix_of_rule(rule);
  if (radix < 1 || radix > leaves::widest_radix) return nullptr;
  return any((leaves::forward_aligned_passes.*form)[radix]);
}

}  // namespace

template <Direction D>
AnyCompute Computes<D>::adjacent(int64_t rule) {
  if (const AnyCompute leaf = generated<D>(&leaves::LeafTable::adjacent, base_size_of_rule(rule)))
    return leaf;
  return within(rule, 1, 45, &adjacent_leaf<D>);
}
template <Direction D>
AnyCompute Computes<D>::contiguous(int64_t rule) {
  if (const AnyCompute leaf = generated<D>(&leaves::LeafTable::contiguous, base_size_of_rule(rule)))
    return leaf;
  return within(rule, 1, 45, &contiguous_leaf<D>);
}
template <Direction D>
AnyCompute Computes<D>::in_place(int64_t rule) {
  if (rule == 20) return any(&in_place_split20);
  if (rule == 21) return any(&in_place_split21);
  if (const AnyCompute leaf = generated<D>(&leaves::LeafTable::in_place, radix_of_rule(rule)))
    return leaf;
  return within(rule, 1, 19, &in_place_base<D>);
}
template <Direction D>
AnyCompute Computes<D>::out_of_place(int64_t rule) {
  if (rule == 20) return any(&out_of_place_split20);
  if (rule == 21) return any(&out_of_place_split21);
  if (const AnyCompute leaf = generated<D>(&leaves::LeafTable::out_of_place, radix_of_rule(rule)))
    return leaf;
  return within(rule, 1, 19, &out_of_place_base<D>);
}
template <Direction D>
AnyCompute Computes<D>::twiddle20(int64_t rule) {
  if (const AnyCompute pass = generated_pass<D>(&leaves::PassTable::twiddle20, rule)) return pass;
  return within(rule, 1, 19, &twiddle_rows<D>);
}
template <Direction D>
AnyCompute Computes<D>::twiddle21(int64_t rule) {
  if (const AnyCompute pass = generated_pass<D>(&leaves::PassTable::twiddle21, rule)) return pass;
  return within(rule, 1, 19, &twiddle_run<D>);
}
template <Direction D>
AnyCompute Computes<D>::copying20(int64_t rule) {
  if (const AnyCompute pass = generated_pass<D>(&leaves::PassTable::copying20, rule)) return pass;
  return within(rule, 1, 19, &copying_rows<D>);
}
template <Direction D>
AnyCompute Computes<D>::copying21(int64_t rule) {
  if (const AnyCompute pass = generated_pass<D>(&leaves::PassTable::copying21, rule)) return pass;
  return within(rule, 1, 19, &copying_run<D>);
}
template <Direction D>
AnyCompute Computes<D>::twiddle20(int64_t rule, Tree tree) {
  if (D == Direction::forward && tree == Tree::aligned)
    return aligned_pass(&leaves::PassTable::twiddle20, rule);
  return twiddle20(rule);
}
template <Direction D>
AnyCompute Computes<D>::twiddle21(int64_t rule, Tree tree) {
  if (D == Direction::forward && tree == Tree::aligned)
    return aligned_pass(&leaves::PassTable::twiddle21, rule);
  return twiddle21(rule);
}
template <Direction D>
AnyCompute Computes<D>::copying20(int64_t rule, Tree tree) {
  if (D == Direction::forward && tree == Tree::aligned)
    return aligned_pass(&leaves::PassTable::copying20, rule);
  return copying20(rule);
}
template <Direction D>
AnyCompute Computes<D>::copying21(int64_t rule, Tree tree) {
  if (D == Direction::forward && tree == Tree::aligned)
    return aligned_pass(&leaves::PassTable::copying21, rule);
  return copying21(rule);
}
template <Direction D>
AnyCompute Computes<D>::top_it(int64_t rule) {
  return within(rule, 1, 9, &top_it_run);
}
template <Direction D>
AnyCompute Computes<D>::top_t(int64_t rule) {
  return within(rule, 1, 9, &top_t_run);
}
template <Direction D>
AnyCompute Computes<D>::top_i(int64_t rule) {
  return within(rule, 1, 3, &top_i_run);
}
template <Direction D>
AnyCompute Computes<D>::top_b(int64_t rule) {
  return within(rule, 1, 3, &top_b_run);
}

template struct Computes<Direction::inverse>;
template struct Computes<Direction::forward>;

}  // namespace NXR_BUILD_NS::batch
