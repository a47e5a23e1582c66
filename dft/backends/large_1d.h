// The large-size backends of the AVX-512 builds (bkd_large_z1d,
// bkd_large_c1d): one long complex transform, n = n1 x n2 with n1 the
// largest divisor not above the square root, in two passes (Cooley-Tukey
// with the four-step layout). The first pass transforms the n1 strided
// columns of length n2, multiplies by the twiddles and writes each column
// as a row of the output; the second transforms the n2 columns of that
// n1 x n2 matrix in place, which leaves the spectrum in natural order.
//
// Twiddles cost O(n1 + n2) storage: exp(-2 pi i j k / n) is
// t(j + k) conj(t(j) t(k)) with the chirp t(m) = exp(-i pi m^2 / n). The
// chirp's entries carry the cube root of the scale, so the three factors
// apply it and no scaling pass exists.
//
// Columns go b at a time (one 512-bit register of complex values per row:
// b = 4 double, 8 single); the transforms are inner descriptors of the
// library walking their own lists, so the column-batch backend takes the
// strided batches.
#ifndef NXR_DFT_BACKENDS_LARGE_1D_H
#define NXR_DFT_BACKENDS_LARGE_1D_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "dft/backends/wide_complex.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::large_1d {

// The largest divisor of n not above its square root (1 for a prime).
inline int64_t smaller_factor(int64_t n) {
  int64_t m = int64_t(std::sqrt(double(n)));
  while (m * m > n) --m;
  while ((m + 1) * (m + 1) <= n) ++m;
  while (m > 1 && n % m != 0) --m;
  return m;
}

inline bool power_of_two_stride(int64_t v) { return v >= 64 && v <= 2048 && (v & (v - 1)) == 0; }

// A thread's columns of a pass over L columns in groups of b: whole groups
// shared as evenly as ceil-division allows, the last busy thread clipped
// to L.
inline range group_share(int64_t columns, int64_t b, int ithr, int nthr) {
  if (nthr <= 1 || columns == 0) return {0, columns};
  const int64_t blocks = (columns + b - 1) / b;
  const int64_t per = (blocks + nthr - 1) / nthr;
  const int64_t full = blocks / per;
  const int64_t start = b * ithr * per;
  int64_t count = b * (ithr < full ? per : ithr == full ? blocks - per * full : 0);
  if (columns % b != 0 && start + count > columns) count += columns % b - b;
  if (count < 0) count = 0;
  return {start, start + count};
}

// The in-place row width: the columns one thread of a team of nthr
// handles, in whole groups.
inline int64_t row_width(int64_t n1, int64_t b, int64_t nthr) {
  const int64_t blocks = (n1 + b - 1) / b;
  return nthr <= 1 ? b * blocks : b * ((blocks + nthr - 1) / nthr);
}

template <class Real>
struct large_backend {
  using L = wide::lanes<Real>;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t b = L::complex;
  // Bytes of one complex element.
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));

  enum slot { row, column, column_block, tail, tail_block, second, second_tail, slots };

  struct plan_t;
  using pass_fn = int (*)(void* sync, int ithr, int nthr, void* context);

  struct plan_t {
    dfti_descriptor* inner[slots];
    int64_t n;
    int64_t n2;
    int64_t n1;
    Real* forward_table;
    Real* backward_table;
    pass_fn column_pass;
    int32_t planned_threads;
    // The in-place row width the direct column descriptors were made for.
    int64_t width;
  };

  struct context_t {
    const plan_t* plan;
    const Real* in;
    Real* out;
    const Real* table;
    compute_fn fn[slots];
  };

  // ---- Inner transforms and moves ----------------------------------------

  static int run(const context_t* c, int s, const void* source, void* destination) {
    dfti_descriptor* inner = c->plan->inner[s];
    return c->fn[s](inner, const_cast<void*>(source), destination, nullptr, nullptr);
  }
  static int run_in_place(const context_t* c, int s, void* data) {
    return c->fn[s](c->plan->inner[s], data, nullptr, nullptr, nullptr);
  }

  // How many rows ahead the strided walks ask for their lines: the row
  // stride is far beyond what the hardware's stream detection follows.
  static constexpr int64_t rows_ahead = 8;

  // Into the L2, not the L1: at the power-of-two row strides the rows of
  // a walk share a few L1 sets, and lines fetched eight rows ahead into
  // them evicted the rows being read (2^20 and 2^22 points 2-5 % faster).
  static void prefetch_span(const Real* p, int64_t reals) {
    const char* bytes = reinterpret_cast<const char*>(p);
    const int64_t length = reals * int64_t(sizeof(Real));
    for (int64_t offset = 0; offset < length; offset += 64) __builtin_prefetch(bytes + offset, 0, 2);
    __builtin_prefetch(bytes + length - 1, 0, 2);
  }

  // Columns of a row-major source (row stride `stride` complex values) into
  // b-wide blocks of `rows` rows: block g holds columns g b .. g b + b - 1
  // of the span, block[(g rows + k) b + t] = source[k stride + g b + t], the
  // lanes past the span zero. One visit of a row reads the whole span, a
  // few neighbouring lines, rather than one line per group.
  static void gather_blocks(Real* blocks, const Real* source, int64_t stride, int64_t rows,
                            int64_t span) {
    const int64_t groups = (span + b - 1) / b;
    for (int64_t k = 0; k < rows; ++k) {
      if (k + rows_ahead < rows) prefetch_span(source + 2 * (k + rows_ahead) * stride, 2 * span);
      for (int64_t g = 0; g < groups; ++g) {
        const int64_t count = span - g * b < b ? span - g * b : b;
        L::store(blocks + 2 * (g * rows + k) * b,
                 L::load(source + 2 * (k * stride + g * b), L::mask(count)));
      }
    }
  }
  // The inverse of gather_blocks; the lanes past the span are left alone.
  static void scatter_blocks(Real* destination, int64_t stride, const Real* blocks, int64_t rows,
                             int64_t span) {
    const int64_t groups = (span + b - 1) / b;
    for (int64_t k = 0; k < rows; ++k)
      for (int64_t g = 0; g < groups; ++g) {
        const int64_t count = span - g * b < b ? span - g * b : b;
        L::store(destination + 2 * (k * stride + g * b), L::load(blocks + 2 * (g * rows + k) * b),
                 L::mask(count));
      }
  }

  // The b rows of a tile written out as columns: destination[t * n2] gets
  // tile row t after the transposition. Written for whole tiles with the
  // loops spelled out, so the tile stays in registers: a loop over a count
  // known only at run time made the compiler keep it on the stack and every
  // tile paid a store-to-load round trip.
  [[gnu::always_inline]] static void store_tile(Real* destination, int64_t n2,
                                                typename L::vec (&tile)[b]) {
    simd::transpose_complex(tile);
#pragma GCC unroll 8
    for (int64_t t = 0; t < b; ++t) L::store(destination + 2 * t * n2, tile[t]);
  }

  // The last n2 mod b rows of a transposition, one element at a time.
  static void transpose_rest(Real* destination, int64_t n2, const Real* source, int64_t ld,
                             int64_t k, int64_t count) {
    for (; k < n2; ++k)
      for (int64_t t = 0; t < count; ++t) {
        destination[2 * (t * n2 + k)] = source[2 * (k * ld + t)];
        destination[2 * (t * n2 + k) + 1] = source[2 * (k * ld + t) + 1];
      }
  }

  // The transposition into rows: destination[t * n2 + k] = source[k * ld + t]
  // for k < n2, t < count, b x b tiles transposed in registers.
  static void transpose_out(Real* destination, int64_t n2, const Real* source, int64_t ld,
                            int64_t count) {
    using V = typename L::vec;
    int64_t k = 0;
    if (count == b) {
      for (; k + b <= n2; k += b) {
        if (k + rows_ahead + b <= n2)
          for (int64_t r = 0; r < b; ++r) prefetch_span(source + 2 * (k + rows_ahead + r) * ld, 2 * b);
        V tile[b];
#pragma GCC unroll 8
        for (int64_t r = 0; r < b; ++r) tile[r] = L::load(source + 2 * (k + r) * ld);
        store_tile(destination + 2 * k, n2, tile);
      }
      return transpose_rest(destination, n2, source, ld, k, count);
    }
    const auto m = L::mask(count);
    for (; k + b <= n2; k += b) {
      if (k + rows_ahead + b <= n2)
        for (int64_t r = 0; r < b; ++r) prefetch_span(source + 2 * (k + rows_ahead + r) * ld, 2 * count);
      V tile[b];
      for (int64_t r = 0; r < b; ++r) tile[r] = L::load(source + 2 * (k + r) * ld, m);
      simd::transpose_complex(tile);
      for (int64_t t = 0; t < count; ++t) L::store(destination + 2 * (t * n2 + k), tile[t]);
    }
    transpose_rest(destination, n2, source, ld, k, count);
  }

  // ---- Twiddles ----------------------------------------------------------

  // The twiddle of row k of a block of columns first .. first + b - 1
  // (`columns` holds their table entries): T[first + t + k] conj(T[k]
  // T[first + t]).
  [[gnu::always_inline]] static typename L::vec column_twiddle(const Real* table,
                                                               typename L::vec columns,
                                                               int64_t first, int64_t k) {
    const auto outer = L::mul(L::broadcast(table + 2 * k), columns);
    return L::mul_conj(L::load(table + 2 * (first + k)), outer);
  }

  // The twiddled transposition into rows: destination[t * n2 + k] =
  // source[k * ld + t] times the twiddle of column first + t, row k, for
  // k < n2, t < count. The products are made on the tile in registers, so
  // the block is read once.
  static void twiddle_out(Real* destination, int64_t n2, const Real* source, int64_t ld,
                          const Real* table, int64_t first, int64_t count) {
    using V = typename L::vec;
    const auto m = L::mask(count);
    const auto columns = L::load(table + 2 * first);
    int64_t k = 0;
    if (count == b) {
      for (; k + b <= n2; k += b) {
        V tile[b];
#pragma GCC unroll 8
        for (int64_t r = 0; r < b; ++r)
          tile[r] = L::mul(L::load(source + 2 * (k + r) * ld), column_twiddle(table, columns, first, k + r));
        store_tile(destination + 2 * k, n2, tile);
      }
    } else {
      for (; k + b <= n2; k += b) {
        V tile[b];
        for (int64_t r = 0; r < b; ++r)
          tile[r] = L::mul(L::load(source + 2 * (k + r) * ld, m), column_twiddle(table, columns, first, k + r));
        simd::transpose_complex(tile);
        for (int64_t t = 0; t < count; ++t) L::store(destination + 2 * (t * n2 + k), tile[t]);
      }
    }
    for (; k < n2; ++k) {
      alignas(64) Real row[2 * b];
      L::store(row, L::mul(L::load(source + 2 * k * ld, m), column_twiddle(table, columns, first, k)));
      for (int64_t t = 0; t < count; ++t) {
        destination[2 * (t * n2 + k)] = row[2 * t];
        destination[2 * (t * n2 + k) + 1] = row[2 * t + 1];
      }
    }
  }

  // One row (column j1 of the input) of n2 values, n2 a multiple of b.
  static void twiddle_row(Real* data, int64_t n2, const Real* table, int64_t j1) {
    const auto column = L::broadcast(table + 2 * j1);
    for (int64_t k = 0; k < n2; k += b) {
      const auto outer = L::mul(L::load(table + 2 * k), column);
      const auto factor = L::mul_conj(L::load(table + 2 * (j1 + k)), outer);
      L::store(data + 2 * k, L::mul(L::load(data + 2 * k), factor));
    }
  }

  // ---- Scratch -----------------------------------------------------------

  class scratch {
   public:
    scratch() = default;
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
    ~scratch() {
      if (block_ != nullptr) nxr_serv_deallocate(block_);
    }
    // False when the pool has no such block.
    bool take(int64_t elements) {
      block_ = nxr_serv_allocate(uint64_t(elements) * element, 4096);
      return block_ != nullptr;
    }
    Real* get() const { return static_cast<Real*>(block_); }

   private:
    void* block_ = nullptr;
  };

  // ---- First pass --------------------------------------------------------

  // Columns one visit of the first pass takes: `spread` groups when they
  // are gathered (power-of-two row strides), one group when the column
  // descriptor reads them in place.
  static constexpr int64_t spread = 4;
  static int64_t visit_of(bool gathered) { return gathered ? b * spread : b; }

  // Out of place: each visit's groups are transformed into column blocks
  // (gathered first when the input stride is a power of two the caches
  // fold) and leave them twiddled and transposed into their rows of the
  // output.
  static int columns_not_in_place(void*, int ithr, int nthr, void* context) {
    const auto* c = static_cast<const context_t*>(context);
    const plan_t& p = *c->plan;
    const int64_t n1 = p.n1, n2 = p.n2;
    const bool gathered = power_of_two_stride(n1);
    const int64_t visit = visit_of(gathered);
    scratch block;
    if (!block.take(n2 * visit)) return 1;
    first_status status;
    const range mine = group_share(n1, b, ithr, nthr);
    for (int64_t j = mine.first; j < mine.end; j += visit) {
      const int64_t span = mine.end - j < visit ? mine.end - j : visit;
      if (gathered) gather_blocks(block.get(), c->in + 2 * j, n1, n2, span);
      for (int64_t g = 0; g * b < span; ++g) {
        const int64_t count = span - g * b < b ? span - g * b : b;
        const bool whole = count == b;
        Real* w = block.get() + 2 * g * n2 * b;
        if (gathered)
          status.keep(run(c, whole ? column_block : tail_block, w, w));
        else
          status.keep(run(c, whole ? column : tail, c->in + 2 * (j + g * b), w));
        twiddle_out(c->out + 2 * (j + g * b) * n2, n2, w, b, c->table, j + g * b, count);
      }
    }
    return status.value;
  }

  // Out of place, n2 a multiple of 4096: the columns are transposed into
  // their output rows first and transformed there as contiguous rows.
  static int rows_not_in_place(void*, int ithr, int nthr, void* context) {
    const auto* c = static_cast<const context_t*>(context);
    const plan_t& p = *c->plan;
    const int64_t n1 = p.n1, n2 = p.n2;
    first_status status;
    const range mine = group_share(n1, b, ithr, nthr);
    for (int64_t j = mine.first; j < mine.end; j += b) {
      const int64_t count = mine.end - j < b ? mine.end - j : b;
      transpose_out(c->out + 2 * j * n2, n2, c->in + 2 * j, n1, count);
      for (int64_t t = 0; t < count; ++t) {
        Real* r = c->out + 2 * (j + t) * n2;
        status.keep(run_in_place(c, row, r));
        twiddle_row(r, n2, c->table, j + t);
      }
    }
    return status.value;
  }

  // In place: every thread reads all its input columns into a row buffer
  // of its own before the barrier, and only then overwrites its rows. The
  // direct descriptors write the buffer as columns (row stride W), which
  // are twiddled on their way out; through the column blocks the groups
  // are twiddled and transposed into the buffer, which is then copied out
  // row by row.
  static int columns_in_place(void* sync, int ithr, int nthr, void* context) {
    const auto* c = static_cast<const context_t*>(context);
    const plan_t& p = *c->plan;
    const int64_t n1 = p.n1, n2 = p.n2;
    const int64_t width = row_width(n1, b, nthr);
    const bool gathered = power_of_two_stride(n1);
    // The direct descriptors write rows of the width fixed at commit; a
    // team whose width differs goes through the column block, and so does
    // a width that is itself a power-of-two stride the caches fold (n1 just
    // below one, such as 250 in single precision): the buffer is then
    // written and read by columns a few cache sets deep.
    const bool direct = !gathered && width == p.width && !power_of_two_stride(width);
    const int64_t visit = visit_of(gathered);
    scratch buffer, block;
    const bool ready = buffer.take(n2 * width) && (direct || block.take(n2 * visit));
    if (!ready) {
      team_barrier(sync, ithr, nthr);
      return 1;
    }
    Real* rows = buffer.get();
    first_status status;
    const range mine = group_share(n1, b, ithr, nthr);
    for (int64_t j = mine.first; j < mine.end; j += visit) {
      const int64_t span = mine.end - j < visit ? mine.end - j : visit;
      if (direct) {
        status.keep(run(c, span == b ? column : tail, c->in + 2 * j, rows + 2 * (j - mine.first)));
        continue;
      }
      gather_blocks(block.get(), c->in + 2 * j, n1, n2, span);
      for (int64_t g = 0; g * b < span; ++g) {
        const int64_t count = span - g * b < b ? span - g * b : b;
        Real* w = block.get() + 2 * g * n2 * b;
        status.keep(run(c, count == b ? column_block : tail_block, w, w));
        twiddle_out(rows + 2 * (j + g * b - mine.first) * n2, n2, w, b, c->table, j + g * b, count);
      }
    }
    team_barrier(sync, ithr, nthr);
    const int64_t total = mine.end - mine.first;
    if (!direct) {
      if (total > 0) std::memcpy(c->out + 2 * mine.first * n2, rows, size_t(total * n2 * element));
      return status.value;
    }
    for (int64_t g = 0; g < total; g += b) {
      const int64_t count = total - g < b ? total - g : b;
      twiddle_out(c->out + 2 * (mine.first + g) * n2, n2, rows + 2 * g, width, c->table,
                  mine.first + g, count);
    }
    return status.value;
  }

  // In place, n2 a multiple of 4096: the thread's columns become rows of
  // its buffer, are transformed and twiddled there, and are copied out
  // after the barrier.
  static int rows_in_place(void* sync, int ithr, int nthr, void* context) {
    const auto* c = static_cast<const context_t*>(context);
    const plan_t& p = *c->plan;
    const int64_t n1 = p.n1, n2 = p.n2;
    const int64_t width = row_width(n1, b, nthr);
    scratch buffer;
    if (!buffer.take(width * n2)) {
      team_barrier(sync, ithr, nthr);
      return 1;
    }
    Real* rows = buffer.get();
    first_status status;
    const range mine = group_share(n1, b, ithr, nthr);
    for (int64_t j = mine.first; j < mine.end; j += b) {
      const int64_t count = mine.end - j < b ? mine.end - j : b;
      transpose_out(rows + 2 * (j - mine.first) * n2, n2, c->in + 2 * j, n1, count);
      for (int64_t t = 0; t < count; ++t) {
        Real* r = rows + 2 * (j - mine.first + t) * n2;
        status.keep(run_in_place(c, row, r));
        twiddle_row(r, n2, c->table, j + t);
      }
    }
    team_barrier(sync, ithr, nthr);
    const int64_t count = mine.end - mine.first;
    if (count > 0)
      std::memcpy(c->out + 2 * mine.first * n2, rows, size_t(count * n2 * element));
    return status.value;
  }

  // ---- Second pass -------------------------------------------------------

  // The n2 columns of the n1 x n2 matrix, in place. When the row stride is
  // a power of two the caches fold, the columns are gathered into b-wide
  // blocks first, `spread` groups per visit of a row.
  static int second_pass(int ithr, int nthr, const context_t* c) {
    const plan_t& p = *c->plan;
    const int64_t n1 = p.n1, n2 = p.n2;
    const bool gathered = power_of_two_stride(n2);
    const int64_t visit = visit_of(true);
    scratch block;
    if (gathered && !block.take(n1 * visit)) return 1;
    first_status status;
    const range mine = group_share(n2, b, ithr, nthr);
    if (!gathered) {
      for (int64_t j = mine.first; j < mine.end; j += b) {
        const int64_t count = mine.end - j < b ? mine.end - j : b;
        status.keep(run_in_place(c, count == b ? second : second_tail, c->out + 2 * j));
      }
      return status.value;
    }
    for (int64_t j = mine.first; j < mine.end; j += visit) {
      const int64_t span = mine.end - j < visit ? mine.end - j : visit;
      gather_blocks(block.get(), c->out + 2 * j, n2, n1, span);
      for (int64_t g = 0; g * b < span; ++g) {
        const int64_t count = span - g * b < b ? span - g * b : b;
        status.keep(run_in_place(c, count == b ? second : second_tail, block.get() + 2 * g * n1 * b));
      }
      scatter_blocks(c->out + 2 * j, n2, block.get(), n1, span);
    }
    return status.value;
  }

  static int task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    const auto* c = static_cast<const context_t*>(context);
    const bool in_place = c->in == c->out;
    const int status = c->plan->column_pass(in_place ? sync : nullptr, ithr, nthr, context);
    team_barrier(sync, ithr, nthr);
    if (status != 0) return status;
    return second_pass(ithr, nthr, c);
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* in, void* out, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    context_t c;
    c.plan = p;
    c.in = at_offset<Real>(in, 2 * d->input_offset);
    c.out = d->placement == DFTI_VAL_INPLACE ? const_cast<Real*>(c.in)
                                             : at_offset<Real>(out, 2 * d->output_offset);
    c.table = forward ? p->forward_table : p->backward_table;
    for (int s = 0; s < slots; ++s)
      c.fn[s] = p->inner[s] == nullptr ? nullptr : slot_of(p->inner[s], forward);
    if (d->thread_count != 1) return run_syncable_dynamic_team(d, d->thread_count, task, &c);
    const int status = p->column_pass(nullptr, 0, 1, &c);
    if (status != 0) return status;
    return second_pass(0, 1, &c);
  }

  // ---- Commit ------------------------------------------------------------

  // The real cube root, keeping the sign (0 stays 0).
  static double cube_root(double s) {
    if (s > 0) return std::exp(std::log(s) / 3);
    if (s == 0) return 0;
    return -std::exp(std::log(-s) / 3);
  }

  // t(m) = c exp(sign i pi m^2 / n) for m < count. The angle is reduced
  // exactly (m^2 mod 2n in integers) before it is formed: m reaches about
  // n / 4, and pi m^2 / n in floating point would lose the digits the
  // phase needs.
  static Real* chirp(int64_t n, int64_t count, double sign, double scale) {
    auto* t = static_cast<Real*>(nxr_serv_malloc(uint64_t(count) * element, 64));
    if (t == nullptr) return nullptr;
    double c;
    if constexpr (sizeof(Real) == 8)
      c = cube_root(scale);
    else
      c = double(float(cube_root(double(float(scale)))));
    using wide_int = unsigned __int128;
    const wide_int period = 2 * wide_int(n);
    for (int64_t m = 0; m < count; ++m) {
      const wide_int um = wide_int(m) % period;
      const int64_t r = int64_t((um * um) % period);
      double sine, cosine;
      nxr_serv_libm_sincos(sign * M_PI * double(r) / double(n), &sine, &cosine);
      t[2 * m] = Real(c * cosine);
      t[2 * m + 1] = Real(c * sine);
    }
    return t;
  }

  static void release(plan_t* p) {
    for (dfti_descriptor*& inner : p->inner) destroy_sub(inner);
    if (p->forward_table != nullptr) nxr_serv_free(p->forward_table);
    if (p->backward_table != nullptr) nxr_serv_free(p->backward_table);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->precision != precision || d->forward_domain != DFTI_VAL_COMPLEX ||
        d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX)
      return false;
    if (d->committed_lengths.count != 1 || !single_transform(d)) return false;
    // The four-step driver calls its inner descriptors' node kernels,
    // which only the fallback binds.
    if (inner_of_four_step(d)) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    const int64_t n = dimension.n;
    // Beyond 2^31 - 1 points (32 GiB of double data) the search for the
    // split would walk billions of candidates at commit.
    if (n < 4096 || n > INT32_MAX) return false;
    if ((n == 4096 || n == 8192 || n == 16384) && d->thread_count == 1) return false;
    return smaller_factor(n) >= b;
  }

  // The team: never more threads than column groups of either factor; the
  // many-core build keeps a team within one socket when a thread's column
  // blocks would not stay in its cache.
  static int32_t team_size(const dfti_descriptor* d, int64_t n1, int64_t n2) {
    int64_t t = d->thread_count < 1 ? 1 : d->thread_count;
    const int64_t groups1 = (n1 + b - 1) / b, groups2 = (n2 + b - 1) / b;
    if (groups2 < t) t = groups2;
    if (groups1 < t) t = groups1;
#if NXR_BUILD_CODE == 6
    const int64_t cores = cores_per_socket(d) > 0 ? cores_per_socket(d) : 1;
    const int64_t copies = d->placement == DFTI_VAL_INPLACE ? 2 : 3;
    for (const int64_t factor : {n2, n1})
      if (factor * 64 * copies * ((t + cores - 1) / cores) > 524288 && cores < t) t = cores;
#endif
    return int32_t(t);
  }

  static int init(dfti_descriptor* d) {
    auto* p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 4096));
    if (p == nullptr) return 1;
    d->backend_block = p;
    const int64_t n = d->committed_lengths.items[0].n;
    p->n = n;
    p->n1 = smaller_factor(n);
    p->n2 = n / p->n1;
    p->planned_threads = d->thread_count;
    const int64_t n1 = p->n1, n2 = p->n2;
    // b entries past n1 + n2 let a partial group's twiddles load whole
    // registers.
    const int64_t entries = n1 + n2 + b;
    p->forward_table = chirp(n, entries, -1, d->forward_scale);
    if (p->forward_table == nullptr) return 1;
    p->backward_table = chirp(n, entries, +1, d->backward_scale);
    if (p->backward_table == nullptr) return 1;
    const int32_t team = team_size(d, n1, n2);
    d->thread_count = team;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    p->width = row_width(n1, b, team);
    const bool rows = n2 % 4096 == 0;
    p->column_pass = rows ? (in_place ? rows_in_place : rows_not_in_place)
                          : (in_place ? columns_in_place : columns_not_in_place);
    const int64_t column_out = in_place ? p->width : b;
    const int64_t second_stride = power_of_two_stride(n2) ? b : n2;
    const sub_layout layouts[slots] = {
        {"1D_LRG|r", n2, 1, 1, 1, 0, 0, true, 1},
        {"1D_LRG|ce", n2, n1, column_out, b, 1, 1, false, 1},
        {"1D_LRG|cb", n2, b, b, b, 1, 1, false, 1},
        {"1D_LRG|cte", n2, n1, column_out, n1 % b, 1, 1, false, 1},
        {"1D_LRG|ctb", n2, b, b, n1 % b, 1, 1, false, 1},
        {"1D_LRG|c", n1, second_stride, second_stride, b, 1, 1, true, 1},
        {"1D_LRG|ct", n1, second_stride, second_stride, n2 % b, 1, 1, true, 1},
    };
    for (int s = 0; s < slots; ++s) {
      if (layouts[s].transforms == 0) continue;
      const int status = make_sub(&p->inner[s], d, layouts[s], false);
      if (status != 0) return status;
    }
    return 0;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    d->backend_block = nullptr;
    const int status = init(d);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend::large_1d

#endif
