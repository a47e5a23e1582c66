// The computes of the single-precision batch engine: the in-place and the
// out-of-place general node and the twiddle nodes of their splits, with
// plain-loop kernels. A compute switches on its node's rule and calls its
// children by kind; nothing is dispatched through stored pointers.
//
// The twiddle computes find a row's factors through the layout
// description the planner wrote the table from. The base-size kernels and
// the butterflies are plain sums over precomputed roots, accumulated in
// double precision.
//
// An in-place split mirrors one transform at a time into a scratch block
// of span elements: data position p of a transform whose lowest touched
// position is b lives at p − b of the block. A span of at least one
// transform's touched range, (n − 1)·|stride| + 1, therefore holds every
// layout, negative strides and transforms that interleave included.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "dft/batch/single_model.h"

namespace NXR_BUILD_NS::batch::single {
namespace {

using Wide = std::complex<double>;
constexpr int64_t longest = 128;

// exp(+2πi·k/r) for every base size r, k < r.
const std::vector<Wide>& roots(int64_t r) {
  static const auto table = [] {
    std::array<std::vector<Wide>, longest + 1> t;
    for (int64_t size = 2; size <= longest; ++size) {
      if (base_rule(size) == 0) continue;
      t[size].resize(static_cast<std::size_t>(size));
      for (int64_t k = 0; k < size; ++k) {
        const long double angle = 2.0L * 3.141592653589793238462643383279503L *
                                  static_cast<long double>(k) / static_cast<long double>(size);
        t[size][static_cast<std::size_t>(k)] =
            Wide(static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle)));
      }
    }
    return t;
  }();
  return table[static_cast<std::size_t>(r)];
}

// The DFT of r points in the engine's direction, in place on x.
template <Direction D>
void plain_dft(Wide* x, int64_t r) {
  const std::vector<Wide>& w = roots(r);
  Wide y[longest];
  for (int64_t k = 0; k < r; ++k) {
    Wide sum = 0;
    for (int64_t j = 0; j < r; ++j) {
      const Wide root = w[static_cast<std::size_t>(j * k % r)];
      sum += x[j] * (D == Direction::inverse ? root : std::conj(root));
    }
    y[k] = sum;
  }
  std::copy(y, y + r, x);
}

Wide widen(const Complex& c) { return {c.re, c.im}; }
Complex narrow(const Wide& w) {
  return {static_cast<float>(w.real()), static_cast<float>(w.imag())};
}

// One base-size transform from src to dst (which may be the same points).
template <Direction D>
void kernel(int64_t n, const Complex* src, int64_t in_stride, Complex* dst, int64_t out_stride) {
  Wide x[longest];
  for (int64_t j = 0; j < n; ++j) x[j] = widen(src[j * in_stride]);
  plain_dft<D>(x, n);
  for (int64_t k = 0; k < n; ++k) dst[k * out_stride] = narrow(x[k]);
}

// The twiddle pass of a split: for every row l, the r points l + k·m
// times their table factors, then the radix-r butterfly. Reads through the
// node's in_ steps from src and writes through its out_ steps to dst.
template <Direction D>
void twiddle_pass(const Node* node, Complex* dst, const Complex* src, int64_t in_offset,
                  int64_t out_offset) {
  const int64_t r = node->radix, rows = node->rows;
  const RowLayout layout = row_layout<D>(node->ops->kind, r);
  int64_t block_start[2] = {block_offset(layout, 0, rows) / 4, block_offset(layout, 1, rows) / 4};
  Wide x[longest];
  for (int64_t l = 0; l < rows; ++l) {
    float c[longest], s[longest];
    std::fill(c, c + r, 1.0f);
    std::fill(s, s + r, 0.0f);
    for (int b = 0; b < layout.blocks; ++b) {
      const PairList& part = layout.block[b];
      const float* row = node->table + block_start[b] + l * part.pairs * 8;
      for (int p = 0; p < part.pairs; ++p)
        for (int h = 0; h < 2; ++h) {
          const int k = part.slots[p][h];
          if (k == empty_slot) continue;
          c[k] = row[p * 8 + 2 * h];
          s[k] = row[p * 8 + 4 + 2 * h + 1];
        }
    }
    for (int64_t k = 0; k < r; ++k) {
      const Complex v = src[in_offset + l * node->in_row + k * node->in_leg];
      // x·C + swap(x)·S with S = (−s, s), in single precision.
      const float re = v.re * c[k] + v.im * -s[k];
      const float im = v.im * c[k] + v.re * s[k];
      x[k] = Wide(re, im);
    }
    plain_dft<D>(x, r);
    for (int64_t k = 0; k < r; ++k)
      dst[out_offset + l * node->out_row + k * node->out_leg] = narrow(x[k]);
  }
}

struct SplitParts {
  const Node* twiddle;
  const Node* sub;
  int64_t radix;
};
bool split_of(const Node* node, SplitParts* parts) {
  const Node* split = first_of(node->first);
  if (split == nullptr || split->rule != 1) return false;
  parts->twiddle = first_of(split->first);
  parts->sub = first_of(split->second);
  parts->radix = split->radix;
  return parts->twiddle != nullptr && parts->sub != nullptr && parts->twiddle->rule >= 1;
}

}  // namespace

template <Direction D>
Status general_out_compute(const Node* node, Complex* dst, const Complex* src, nxrgArena* arena,
                           int64_t in_offset, int64_t count, int64_t out_offset) {
  if (node->rule >= 1 && node->rule <= 20) {
    for (int64_t t = 0; t < count; ++t)
      kernel<D>(node->n, src + in_offset + t * node->in_distance, node->in_stride,
                dst + out_offset + t * node->out_distance, node->out_stride);
    return success;
  }
  SplitParts parts;
  if (node->rule != 21 || !split_of(node, &parts)) return unsupported;
  for (int64_t t = 0; t < count; ++t) {
    const int64_t in_at = in_offset + t * node->in_distance;
    const int64_t out_at = out_offset + t * node->out_distance;
    if (const Status status =
            general_out_compute<D>(parts.sub, dst, src, arena, in_at, parts.radix, out_at))
      return status;
    twiddle_pass<D>(parts.twiddle, dst, dst, out_at, out_at);
  }
  return success;
}

template <Direction D>
Status general_in_compute(const Node* node, Complex* data, nxrgArena* arena, int64_t offset,
                          int64_t count) {
  if (node->rule >= 1 && node->rule <= 20) {
    for (int64_t t = 0; t < count; ++t) {
      Complex* at = data + offset + t * node->in_distance;
      kernel<D>(node->n, at, node->in_stride, at, node->in_stride);
    }
    return success;
  }
  SplitParts parts;
  if (node->rule != 21 || !split_of(node, &parts)) return unsupported;
  const int64_t bytes = round_up(8 * node->in_span, block);
  const int64_t reach = std::min<int64_t>(0, (node->n - 1) * node->in_stride);
  for (int64_t t = 0; t < count; ++t) {
    const int64_t at = offset + t * node->in_distance;
    const int64_t mirrored = at - (at + reach);
    auto* copy = static_cast<Complex*>(nxr_dft_sv3_nxrgArenaMalloc(arena, bytes));
    const Status status =
        general_out_compute<D>(parts.sub, copy, data, arena, at, parts.radix, mirrored);
    if (status == success) twiddle_pass<D>(parts.twiddle, data, copy, mirrored, at);
    nxr_dft_sv3_nxrgArenaFree(arena, copy, bytes);
    if (status != success) return status;
  }
  return success;
}

template Status general_out_compute<Direction::inverse>(const Node*, Complex*, const Complex*,
                                                        nxrgArena*, int64_t, int64_t, int64_t);
template Status general_out_compute<Direction::forward>(const Node*, Complex*, const Complex*,
                                                        nxrgArena*, int64_t, int64_t, int64_t);
template Status general_in_compute<Direction::inverse>(const Node*, Complex*, nxrgArena*, int64_t,
                                                       int64_t);
template Status general_in_compute<Direction::forward>(const Node*, Complex*, nxrgArena*, int64_t,
                                                       int64_t);

}  // namespace NXR_BUILD_NS::batch::single
