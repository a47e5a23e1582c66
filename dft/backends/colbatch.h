// The column-batch backends (bkd_z1d_colbatch, bkd_c1d_colbatch): batches of
// one-dimensional complex transforms stored interleaved, transform t's
// element k at t + k x stride (input and output distance 1). Each vector
// then holds the same element of adjacent transforms, so the batch is
// transformed across its columns by the column codelets, one transform per
// vector lane: an untwiddled first pass of radix f1 and up to two twiddled
// passes of radices f2 and f3 (n = f1 x f2 x f3, the radix search).
//
// Transforms go a group at a time, as many as fill one 64-byte row (4
// double or 8 single complex values), so every work-area row is one cache
// line and the codelets take their row-stride path; the batch's last
// transforms beyond whole groups go through the same passes with a partial
// count. One template serves both precisions and every build that carries
// the codelets; a source per precision instantiates it with that
// precision's codelet tables.
#ifndef NXR_DFT_BACKENDS_COLBATCH_H
#define NXR_DFT_BACKENDS_COLBATCH_H

#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/radix_search.h"
#include "dft/backends/teams.h"
#include "dft/codelets/colbatch.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::colbatch {

// The contiguous split of `total` items over a team in whole granules: every
// thread but the last busy one takes whole granules, the last the clipped
// rest, threads beyond it nothing.
struct share {
  int64_t start;
  int64_t count;
};
inline share balance220(int64_t total, int64_t granule, int64_t threads, int64_t thread) {
  if (threads <= 1 || total == 0) return {0, total};
  if (granule == 1) {
    const int64_t chunk = (total + threads - 1) / threads;
    const int64_t q = total / chunk;
    const int64_t count = thread < q ? chunk : thread == q ? total - q * chunk : 0;
    return {thread * chunk, count};
  }
  const int64_t rem = total % granule;
  const int64_t granules = (total + granule - 1) / granule;
  const int64_t per = (granules + threads - 1) / threads;
  const int64_t q = per == 0 ? -1 : granules / per;
  const int64_t start = granule * thread * per;
  int64_t count = granule * (thread < q ? per : thread == q ? granules - q * per : 0);
  if (rem != 0 && start + count > total) count -= granule - rem;
  return {start, count < 0 ? 0 : count};
}

// Where a group's passes keep their n rows of 64 bytes. The output serves
// when it is a separate array already laid out in such rows; otherwise a
// 16 KiB area of the caller's frame holds them from its first page
// boundary when they fit there (always up to 192 points), and the thread's
// buffer pool the rest, given back when the area goes.
class work_area {
 public:
  work_area() = default;
  work_area(const work_area&) = delete;
  work_area& operator=(const work_area&) = delete;
  ~work_area() {
    if (pooled_ != nullptr) nxr_serv_deallocate(pooled_);
  }
  // The rows for n points: nullptr with `out_rows` (the output is the
  // work area) and on failure, which `failed` tells apart.
  void* place(int64_t n, bool out_rows) {
    if (out_rows) return nullptr;
    const uint64_t bytes = uint64_t(n) * 64;
    const uintptr_t start = reinterpret_cast<uintptr_t>(local_);
    const uintptr_t offset = (4096 - start % 4096) % 4096;
    if (offset + bytes < sizeof(local_)) return local_ + offset;
    pooled_ = nxr_serv_allocate(bytes, 4096);
    failed_ = pooled_ == nullptr;
    return pooled_;
  }
  bool failed() const { return failed_; }

 private:
  alignas(64) unsigned char local_[16384];
  void* pooled_ = nullptr;
  bool failed_ = false;
};

// Tables: the precision's codelet tables, `notw()` and `twid()`.
template <class Real, class Tables>
struct colbatch_backend {
  using notw_row = std::remove_cv_t<std::remove_pointer_t<decltype(Tables::notw())>>;
  using twid_row = std::remove_cv_t<std::remove_pointer_t<decltype(Tables::twid())>>;
  using first_fn = decltype(notw_row::forward);
  using twiddled_fn = decltype(twid_row::forward);

  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  // Transforms per group: one 64-byte row of complex values.
  static constexpr int64_t group = 64 / (2 * int64_t(sizeof(Real)));
  // Reals per row.
  static constexpr int64_t row = 2 * group;
  // Transforms per codelet call.
  static constexpr int64_t lanes = NXR_BUILD_NS::colbatch::lanes<Real>;

  struct plan_t {
    int64_t is;  // complex elements
    int64_t os;
    int64_t n;
    int64_t f1, f2, f3;
    int64_t passes;
    int64_t howmany;
    int64_t groups;   // whole groups of the batch
    Real* twiddle2;   // f1 rows of f2 - 1 (two passes: span n; three: span f1 x f2)
    Real* twiddle3;   // f1 x f2 rows of f3 - 1, span n
    Real forward_scale;
    Real backward_scale;
    first_fn first_forward, first_backward;
    twiddled_fn second_forward, second_backward;
    twiddled_fn third_forward, third_backward;
    int32_t placement;
  };

  // One direction's codelets and scale.
  struct direction {
    first_fn first;
    twiddled_fn second;
    twiddled_fn third;
    Real scale;
  };
  static direction of(const plan_t& p, bool forward) {
    return forward ? direction{p.first_forward, p.second_forward, p.third_forward, p.forward_scale}
                   : direction{p.first_backward, p.second_backward, p.third_backward, p.backward_scale};
  }

  static void release(plan_t* p) {
    p->first_forward = p->first_backward = nullptr;
    p->second_forward = p->second_backward = nullptr;
    p->third_forward = p->third_backward = nullptr;
    nxr_serv_free(p->twiddle2);
    p->twiddle2 = nullptr;
    nxr_serv_free(p->twiddle3);
    p->twiddle3 = nullptr;
    nxr_serv_free(p);
  }

  // ---- Commit ----------------------------------------------------------

  // The batch's first entry: the user's, should compression have left none.
  static iotensor_item batch_of(const dfti_descriptor* d) {
    return d->committed_batch.count > 0 ? d->committed_batch.items[0] : iotensor_item{1, 0, 0};
  }

  static bool accepts(const dfti_descriptor* d, radix_search::factorization_entry& split) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (d->committed_lengths.count < 1 || d->committed_lengths.count >= 2) return false;
    const iotensor_item batch = batch_of(d);
    if (batch.is != 1 || batch.os != 1) return false;
    return radix_search::search(d->committed_lengths.items[0].n, split);
  }

  // Entry (j, k - 1) of row j: exp(-2 pi i j k / span), the same table for
  // both directions (the backward codelets conjugate it). Single precision
  // forms j k / span in float first.
  static Real* twiddles(int64_t columns, int64_t radix, int64_t span) {
    auto* t = static_cast<Real*>(nxr_serv_calloc(1, uint64_t(columns * (radix - 1)) * 2 * sizeof(Real), 4096));
    if (t == nullptr) return nullptr;
    constexpr double two_pi = 6.283185307179586;
    for (int64_t j = 0; j < columns; ++j)
      for (int64_t k = 1; k < radix; ++k) {
        double x;
        if constexpr (sizeof(Real) == 4)
          x = double(float(j * k) / float(span));
        else
          x = double(j * k) / double(span);
        Real* entry = t + 2 * (j * (radix - 1) + k - 1);
        entry[0] = Real(std::cos(x * two_pi));
        entry[1] = Real(std::sin(x * -two_pi));
      }
    return t;
  }

  // The thread count: data within 16 KiB per core of a socket stays on at
  // most one socket's cores, and never more threads than groups. avx512_vor
  // keeps a count already at least twice the groups.
  static void decide_threads(dfti_descriptor* d, const plan_t& p) {
#if NXR_BUILD_CODE == 6
    if (int32_t(p.groups) != 0 && d->thread_count / int32_t(p.groups) >= 2) return;
#endif
    uint64_t bytes = uint64_t(p.howmany) * uint64_t(p.n) * 2 * sizeof(Real);
    if (d->placement != DFTI_VAL_INPLACE) bytes *= 2;
    const int32_t cores = cores_per_socket(d);
    const int32_t limit = int32_t(uint32_t(cores) * 32768u) / 2;
    int64_t t = d->thread_count;
    if (!(bytes > uint64_t(int64_t(limit)))) {
      const int32_t again = cores_per_socket(d);
      if (again < t) t = again;
    }
    const uint64_t needed = (uint64_t(p.howmany) + group - 1) / group;
    if (uint64_t(t) > needed) t = int64_t(needed);
    d->thread_count = int32_t(t < 1 ? 1 : t);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    radix_search::factorization_entry split{};
    if (!accepts(d, split)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 4096));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    p->is = dimension.is;
    p->os = dimension.os;
    p->n = dimension.n;
    p->howmany = batch_of(d).n;
    p->groups = int64_t(uint64_t(p->howmany) / uint64_t(group));
    p->forward_scale = Real(d->forward_scale);
    p->backward_scale = Real(d->backward_scale);
    p->passes = split.count;
    p->f1 = split.f1;
    p->f2 = split.f2;
    p->f3 = split.f3;
    if (p->f1 > 1) {
      const notw_row* first = radix_search::find_codelets(Tables::notw(), p->f1);
      if (first == nullptr) return abandon(d, release, DFTI_STATUS_INTERNAL_ERROR);
      p->first_forward = first->forward;
      p->first_backward = first->backward;
    }
    if (p->f2 > 1) {
      const twid_row* second = radix_search::find_codelets(Tables::twid(), p->f2);
      if (second == nullptr) return abandon(d, release, DFTI_STATUS_INTERNAL_ERROR);
      p->second_forward = second->forward;
      p->second_backward = second->backward;
    }
    if (p->f3 > 1) {
      const twid_row* third = radix_search::find_codelets(Tables::twid(), p->f3);
      if (third == nullptr) return abandon(d, release, DFTI_STATUS_INTERNAL_ERROR);
      p->third_forward = third->forward;
      p->third_backward = third->backward;
    }
    if (p->passes >= 2) {
      p->twiddle2 = twiddles(p->f1, p->f2, p->passes == 2 ? p->n : p->f1 * p->f2);
      if (p->twiddle2 == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    }
    if (p->passes == 3) {
      p->twiddle3 = twiddles(p->f1 * p->f2, p->f3, p->n);
      if (p->twiddle3 == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    }
    p->placement = d->placement;
    decide_threads(d, *p);
    install(d, compute<true>, compute<false>);
    install_node_kernels<Real>(d, node_forward, node_backward);
    if constexpr (lean_passes) {
      if (p->passes == 1 && d->thread_count == 1 && p->n != 0 && p->howmany != 0 &&
          d->input_offset == 0 && d->output_offset == 0) {
        d->pass_forward = whole_pass<true>;
        d->pass_backward = whole_pass<false>;
      }
    }
    return 0;
  }

  // What compute does after its checks for a one-pass plan on one thread,
  // bound so that a parent calling this descriptor row after row skips them.
  template <bool forward>
  static int whole_pass(dfti_descriptor* d, void* input, void* output) {
    const plan_t& p = *static_cast<const plan_t*>(d->backend_block);
    one_pass(p, of(p, forward), static_cast<const Real*>(input), static_cast<Real*>(output), 0, p.howmany);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }

  static int node_forward(void* input, void* output, dfti_descriptor* node, void*) {
    return node->compute_forward(node, input, output, nullptr, nullptr);
  }
  static int node_backward(void* input, void* output, dfti_descriptor* node, void*) {
    return node->compute_backward(node, input, output, nullptr, nullptr);
  }

  // ---- Passes ------------------------------------------------------------
  // Pointers in reals; a group of `width` transforms from transform t0 goes
  // in calls of at most `lanes`. S is the group's work area (rows of one
  // group, the group's first transform in column 0).

  static void scale_rows(Real* at, int64_t stride, int64_t rows, int64_t count, Real scale) {
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t i = 0; i < 2 * count; ++i) at[r * stride + i] *= scale;
  }

  struct group_job {
    const plan_t& p;
    const direction& dir;
    const Real* in;  // the group's first transform
    Real* out;
    Real* work;
    int64_t width;

    template <class Call>
    void calls(Call call) const {
      for (int64_t lane = 0; lane < width; lane += lanes) call(lane, width - lane < lanes ? width - lane : lanes);
    }

    void one_pass() const {
      calls([&](int64_t lane, int64_t count) {
        Real* o = out + 2 * lane;
        dir.first(in + 2 * lane, o, 2 * p.is, 2 * p.os, count);
        if (dir.scale != Real(1)) scale_rows(o, 2 * p.os, p.f1, count, dir.scale);
      });
    }

    // First pass of subsequence j3 (three passes), items k2 in [begin, end):
    // input points j3 + f3 k2 + f2 f3 k1 into rows j3 f1 f2 + k2 f1 + k1.
    void first(int64_t j3, int64_t begin, int64_t end) const {
      const int64_t stride = 2 * p.is * p.f2 * p.f3;
      for (int64_t k2 = begin; k2 < end; ++k2)
        calls([&](int64_t lane, int64_t count) {
          Real* o = work + row * (j3 * p.f1 * p.f2 + k2 * p.f1) + 2 * lane;
          dir.first(in + 2 * (lane + (j3 + p.f3 * k2) * p.is), o, stride, row, count);
          if (dir.scale != Real(1)) scale_rows(o, row, p.f1, count, dir.scale);
        });
    }

    // Second pass, items m in [begin, end): two passes write the output,
    // three rewrite subsequence j3's rows in place.
    void second(int64_t j3, int64_t begin, int64_t end) const {
      for (int64_t m = begin; m < end; ++m) {
        const Real* t = p.twiddle2 + 2 * m * (p.f2 - 1);
        calls([&](int64_t lane, int64_t count) {
          if (p.passes == 2) {
            dir.second(work + row * m + 2 * lane, out + 2 * (lane + m * p.os), t, row * p.f1, 2 * p.f1 * p.os, count);
          } else {
            Real* r = work + row * (j3 * p.f1 * p.f2 + m) + 2 * lane;
            dir.second(r, r, t, row * p.f1, row * p.f1, count);
          }
        });
      }
    }

    // Third pass, items s in [begin, end) of the f1 f2 rows.
    void third(int64_t begin, int64_t end) const {
      const int64_t span = p.f1 * p.f2;
      for (int64_t s = begin; s < end; ++s) {
        const Real* t = p.twiddle3 + 2 * s * (p.f3 - 1);
        calls([&](int64_t lane, int64_t count) {
          dir.third(work + row * s + 2 * lane, out + 2 * (lane + s * p.os), t, row * span, 2 * span * p.os, count);
        });
      }
    }

    // All passes by one thread; the three-pass first and second passes run
    // one subsequence at a time, while its rows are in cache.
    void all() const {
      if (p.passes == 1) return one_pass();
      for (int64_t j3 = 0; j3 < p.f3; ++j3) {
        first(j3, 0, p.f2);
        second(j3, 0, p.f1);
      }
      if (p.passes == 3) third(0, p.f1 * p.f2);
    }

    // The passes shared by an inner team on one work area, each pass's
    // outer loop split evenly, a barrier after each pass.
    void shared(void* sync, int threads, int thread) const {
      if (p.passes == 1) {
        if (thread == 0) one_pass();
        backend::team_barrier(sync, thread, threads);
        return;
      }
      const share s2 = balance220(p.f2, 1, threads, thread);
      for (int64_t j3 = 0; j3 < p.f3; ++j3) first(j3, s2.start, s2.start + s2.count);
      backend::team_barrier(sync, thread, threads);
      const share s1 = balance220(p.f1, 1, threads, thread);
      for (int64_t j3 = 0; j3 < p.f3; ++j3) second(j3, s1.start, s1.start + s1.count);
      backend::team_barrier(sync, thread, threads);
      if (p.passes == 3) {
        const share s12 = balance220(p.f1 * p.f2, 1, threads, thread);
        third(s12.start, s12.start + s12.count);
        backend::team_barrier(sync, thread, threads);
      }
    }
  };

  // The sequential passes of the 256-bit builds: the calls, arguments and
  // order of group_job::all, with the plan's fields and the codelets held
  // in locals. Each codelet is an indirect call the compiler must assume
  // may write memory, so group_job reloads the plan after every call and
  // recomputes each address from its indices; a column pass of 100 x 100
  // spent about a fifth of its instructions there. A whole group is two
  // calls of full lanes.
  static constexpr bool lean_passes = build::vector_bits == 256;

  // Whether `rows` rows `stride_bytes` apart crowd the first-level cache
  // (64 sets of 8 lines, a set per 64 bytes of a 4 KiB period): they share
  // 4096 / gcd(stride, 4096) sets, and more rows than those sets' lines
  // evict one another between the two calls of a group, which read the
  // two halves of each row's line, and again before the output goes to
  // the same lines. A power-of-two column stride of a plane or cube
  // (64 x 64: 64 rows of a kilobyte, four sets) took 2.7 times as long per
  // transform as a stride of 72 elements; at 512 bytes (eight sets, as
  // many lines as rows) the rows still fit, and staging them only added
  // its copies.
  static bool crowded(int64_t stride_bytes, int64_t rows) {
    uint64_t period = (stride_bytes < 0 ? 0 - uint64_t(stride_bytes) : uint64_t(stride_bytes)) % 4096;
    uint64_t gcd = 4096;
    while (period != 0) {
      const uint64_t rest = gcd % period;
      gcd = period;
      period = rest;
    }
    const int64_t sets = 4096 / int64_t(gcd < 64 ? 64 : gcd);
    return rows > 8 * sets && rows <= max_staged;
  }
  // The most rows a pass stages: the first pass's largest radix.
  static constexpr int64_t max_staged = 64;

  // A crowded pass runs through rows of 64 bytes on the stack: the group's
  // line of each input row is read once, whole, before the two calls, and
  // the results leave as whole lines after them. Same calls on the same
  // values, so the same bits; only a whole group is staged, so no byte
  // outside the transforms is read or written.
  static void stage_in(Real* rows_out, const Real* from, int64_t stride, int64_t rows) {
    for (int64_t k = 0; k < rows; ++k) std::memcpy(rows_out + k * row, from + k * stride, 64);
  }
  static void stage_out(Real* to, int64_t stride, const Real* rows_in, int64_t rows) {
    for (int64_t k = 0; k < rows; ++k) std::memcpy(to + k * stride, rows_in + k * row, 64);
  }

  struct lean_group {
    int64_t is, os, f1, f2, f3, passes;
    first_fn first;
    twiddled_fn second, third;
    const Real* twiddle2;
    const Real* twiddle3;
    Real scale;
    bool scaled;

    lean_group(const plan_t& p, const direction& dir)
        : is(p.is), os(p.os), f1(p.f1), f2(p.f2), f3(p.f3), passes(p.passes), first(dir.first),
          second(dir.second), third(dir.third), twiddle2(p.twiddle2), twiddle3(p.twiddle3), scale(dir.scale),
          scaled(dir.scale != Real(1)) {}

    template <class Call>
    [[gnu::always_inline]] static void calls(int64_t width, Call call) {
      static_assert(group == 2 * lanes, "a whole group is two calls");
      if (width == group) {
        call(0, lanes);
        call(lanes, lanes);
        return;
      }
      for (int64_t lane = 0; lane < width; lane += lanes) call(lane, width - lane < lanes ? width - lane : lanes);
    }

    // Two or three passes (one pass runs without a work area, one_pass).
    void all(const Real* in, Real* out, Real* work, int64_t width) const {
      const lean_group g = *this;
      const int64_t stride = 2 * g.is * g.f2 * g.f3;
      const int64_t block = row * g.f1;  // the first pass's rows of one item
      // Rows a page or more apart defeat the hardware's prefetchers, which
      // stay within a page, and the first pass then waits on every row of
      // a large column (1000 x 1000 in place: a thousand lines from the
      // last-level cache or memory per group). The next group's columns
      // are the next 64 bytes of the same rows: fetching the line that
      // holds their last value into L2 with the rows the first pass reads
      // keeps one group ahead. Rows that do not start on a line (a 2-D real
      // half spectrum of 501 values a row) put each group across two lines,
      // the first of them the present group's second: fetching the next
      // group's first byte fetched only that, and 1000 x 1000 real forward
      // ran 6-11 % longer.
      const bool ahead = g.is * int64_t(2 * sizeof(Real)) >= 4096;
      // Out of place, a three-pass plan's last pass stores into lines no
      // read brought in, each on a page of its own once the output rows
      // are a page apart. While a group's input and output rows span fewer
      // pages than the second-level TLB holds, fetching the next group's
      // output lines for writing only costs (600 x 1024 real backward 2-5 %
      // slower, two-pass plans such as 512 x 512 5 %); beyond it (1000 x
      // 1000: 2,000 pages a group, each store waiting on a page walk) it
      // keeps the stores one group ahead, 8-18 % faster from 720 points
      // (672 and less gained nothing).
      const bool ahead_out = out != in && g.os * int64_t(2 * sizeof(Real)) >= 4096 &&
                             2 * g.f1 * g.f2 * g.f3 >= 1400;
      const bool whole = width == group;
      const bool staged_in = whole && crowded(stride * int64_t(sizeof(Real)), g.f1);
      alignas(64) Real staged[max_staged * row];
      for (int64_t j3 = 0; j3 < g.f3; ++j3) {
        Real* rows = work + row * j3 * g.f1 * g.f2;
        const Real* source = in + 2 * j3 * g.is;
        for (int64_t k2 = 0; k2 < g.f2; ++k2) {
          Real* o = rows + k2 * block;
          const Real* i = source + 2 * g.f3 * k2 * g.is;
          if (ahead)
            for (int64_t k1 = 0; k1 < g.f1; ++k1) __builtin_prefetch(i + 2 * row - 1 + k1 * stride, 0, 2);
          if (staged_in) {
            stage_in(staged, i, stride, g.f1);
            calls(width, [&](int64_t lane, int64_t count) {
              g.first(staged + 2 * lane, o + 2 * lane, row, row, count);
            });
            if (g.scaled) scale_rows(o, row, g.f1, width, g.scale);
            continue;
          }
          calls(width, [&](int64_t lane, int64_t count) {
            g.first(i + 2 * lane, o + 2 * lane, stride, row, count);
            if (g.scaled) scale_rows(o + 2 * lane, row, g.f1, count, g.scale);
          });
        }
        const Real* t = g.twiddle2;
        if (g.passes == 2) {
          const int64_t out_stride = 2 * g.f1 * g.os;
          const bool staged_out = whole && crowded(out_stride * int64_t(sizeof(Real)), g.f2);
          for (int64_t m = 0; m < g.f1; ++m, t += 2 * (g.f2 - 1)) {
            const Real* r = work + row * m;
            Real* o = out + 2 * m * g.os;
            if (staged_out) {
              calls(width, [&](int64_t lane, int64_t count) {
                g.second(r + 2 * lane, staged + 2 * lane, t, block, row, count);
              });
              stage_out(o, out_stride, staged, g.f2);
              continue;
            }
            calls(width, [&](int64_t lane, int64_t count) {
              g.second(r + 2 * lane, o + 2 * lane, t, block, out_stride, count);
            });
          }
        } else {
          for (int64_t m = 0; m < g.f1; ++m, t += 2 * (g.f2 - 1)) {
            Real* r = rows + row * m;
            calls(width, [&](int64_t lane, int64_t count) {
              g.second(r + 2 * lane, r + 2 * lane, t, block, block, count);
            });
          }
        }
      }
      if (g.passes != 3) return;
      const int64_t span = g.f1 * g.f2;
      const int64_t out_stride = 2 * span * g.os;
      const bool staged_out = whole && crowded(out_stride * int64_t(sizeof(Real)), g.f3);
      const Real* t = g.twiddle3;
      for (int64_t s = 0; s < span; ++s, t += 2 * (g.f3 - 1)) {
        const Real* r = work + row * s;
        Real* o = out + 2 * s * g.os;
        if (ahead_out)
          for (int64_t k = 0; k < g.f3; ++k) __builtin_prefetch(o + 2 * row - 1 + k * out_stride, 1, 2);
        if (staged_out) {
          calls(width, [&](int64_t lane, int64_t count) {
            g.third(r + 2 * lane, staged + 2 * lane, t, row * span, row, count);
          });
          stage_out(o, out_stride, staged, g.f3);
          continue;
        }
        calls(width, [&](int64_t lane, int64_t count) {
          g.third(r + 2 * lane, o + 2 * lane, t, row * span, out_stride, count);
        });
      }
    }
  };

  // One pass over transforms [begin, begin + count), lean: the calls of
  // group_job::one_pass in the same order.
  [[gnu::noinline]] static void one_pass(const plan_t& p, const direction& dir, const Real* in, Real* out,
                                         int64_t begin, int64_t count) {
    const first_fn first = dir.first;
    const int64_t in_stride = 2 * p.is, out_stride = 2 * p.os, f1 = p.f1;
    const Real scale = dir.scale;
    const bool scaled = scale != Real(1);
    const int64_t end = begin + count;
    int64_t t = begin;
    if (crowded(in_stride * int64_t(sizeof(Real)), f1) || crowded(out_stride * int64_t(sizeof(Real)), f1)) {
      alignas(64) Real staged[max_staged * row];
      for (; t + group <= end; t += group) {
        stage_in(staged, in + 2 * t, in_stride, f1);
        first(staged, staged, row, row, lanes);
        first(staged + 2 * lanes, staged + 2 * lanes, row, row, lanes);
        if (scaled) scale_rows(staged, row, f1, group, scale);
        stage_out(out + 2 * t, out_stride, staged, f1);
      }
    }
    for (; t < end; t += lanes) {
      const int64_t lanes_here = end - t < lanes ? end - t : lanes;
      Real* o = out + 2 * t;
      first(in + 2 * t, o, in_stride, out_stride, lanes_here);
      if (scaled) scale_rows(o, out_stride, f1, lanes_here, scale);
    }
  }

  // Transforms [begin, begin + count): whole groups, then the rest. A NULL
  // work area means the output's own rows.
  static void run(const plan_t& p, const direction& dir, const Real* in, Real* out, Real* work, int64_t begin,
                  int64_t count) {
    const int64_t end = begin + count;
    if constexpr (lean_passes) {
      const lean_group passes(p, dir);
      for (int64_t t = begin; t < end; t += group) {
        const int64_t width = end - t < group ? end - t : group;
        Real* o = out + 2 * t;
        passes.all(in + 2 * t, o, work != nullptr ? work : o, width);
      }
      return;
    }
    for (int64_t t = begin; t < end; t += group) {
      const int64_t width = end - t < group ? end - t : group;
      Real* o = out + 2 * t;
      group_job{p, dir, in + 2 * t, o, work != nullptr ? work : o, width}.all();
    }
  }

  // The output is its own work area: a separate array whose element rows
  // are exactly one group wide.
  static bool output_rows(const plan_t& p, const Real* in, const Real* out) {
    return in != out && p.os == group;
  }

  // ---- Compute -----------------------------------------------------------

  struct task_context {
    dfti_descriptor* descriptor;
    Real* shared;
    Real* in;
    Real* out;
  };

  // The checks every entry makes: 7 without a plan, a success with nothing
  // to do, 3 for a missing array. `out` becomes `in` in place.
  static int check(const dfti_descriptor* d, const Real* in, Real*& out, bool& nothing) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    nothing = false;
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    if (p->n == 0 || p->howmany == 0) {
      nothing = true;
      return 0;
    }
    if (p->placement != DFTI_VAL_NOT_INPLACE) out = const_cast<Real*>(in);
    if (in == nullptr || out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    if (p->passes < 1 || p->passes > 3) return DFTI_STATUS_INTERNAL_ERROR;
    return 0;
  }

  // Transforms [begin, begin + count) on the calling thread with a work
  // area of its own; nothing is touched when none can be had.
  static int alone(const plan_t& p, bool forward, const Real* in, Real* out, int64_t begin, int64_t count) {
    if (count <= 0) return 0;
    if constexpr (lean_passes) {
      // One pass needs no work area, nor the address set-up of the passes
      // through one: the three-dimensional passes call it a group or two
      // at a time.
      if (p.passes == 1) {
        one_pass(p, of(p, forward), in, out, begin, count);
        return 0;
      }
    }
    work_area area;
    Real* work = nullptr;
    if (p.passes > 1) {
      work = static_cast<Real*>(area.place(p.n, output_rows(p, in, out)));
      if (area.failed()) return DFTI_STATUS_OUT_OF_MEMORY;
    }
    run(p, of(p, forward), in, out, work, begin, count);
    return 0;
  }

  // The team task. One team: its threads share the batch in whole groups.
  // Several teams: team o computes groups o, o + teams, ... in the groups'
  // slices of the shared scratch, its threads splitting each pass; thread 0
  // of the last team then computes the transforms beyond whole groups.
  template <bool forward>
  static int task(void* sync, int teams, int thread, int threads, int team, void* context) {
    if (team >= teams) return 0;
    const auto& ctx = *static_cast<const task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    Real* out = ctx.out;
    bool nothing = false;
    const int status = check(d, ctx.in, out, nothing);
    if (status != 0 || nothing) return status;
    const plan_t& p = *static_cast<const plan_t*>(d->backend_block);
    if (teams == 1) {
      if (threads != 1 && ctx.shared == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
      const share mine = balance220(p.howmany, group, threads, thread);
      return alone(p, forward, ctx.in, out, mine.start, mine.count);
    }
    if (ctx.shared == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    if (teams < 2) return DFTI_STATUS_INTERNAL_ERROR;
    const direction dir = of(p, forward);
    for (int64_t g = team; g < p.groups; g += teams) {
      Real* slice = ctx.shared + row * p.n * g;
      const int64_t t = g * group;
      group_job{p, dir, ctx.in + 2 * t, out + 2 * t, slice, group}.shared(sync, threads, thread);
    }
    const int64_t rest = p.howmany - p.groups * group;
    if (team == teams - 1 && thread == 0 && rest > 0)
      return alone(p, forward, ctx.in, out, p.groups * group, rest);
    return 0;
  }

  // More than one thread: the groups go to a nested team through the
  // descriptor's hook, with scratch for every group's rows.
  template <bool forward>
  static int threaded(dfti_descriptor* d, Real* in, Real* out) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    if (p->n == 0 || p->howmany == 0) return 0;
    auto* shared = static_cast<Real*>(nxr_serv_allocate(uint64_t(p->howmany * p->n) * 2 * sizeof(Real), 4096));
    if (shared == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    task_context ctx{d, shared, in, out};
    const nxrapi_entries* hooks = d->threading;
    const dfti_routine hook = hooks ? hook_slot(hooks->ttl_parallel_syncable_nested_team) : nullptr;
    const auto nested = hook != nullptr ? reinterpret_cast<decltype(&ttl_parallel_syncable_nested_team)>(hook)
                                        : ttl_parallel_syncable_nested_team;
    const int status = nested(d->thread_count, int(p->groups), task<forward>, &ctx);
    nxr_serv_deallocate(shared);
    return status;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    Real* in = at_offset<Real>(input, 2 * d->input_offset);
    Real* out = at_offset<Real>(output, 2 * d->output_offset);
    if (d->thread_count != 1) return threaded<forward>(d, in, out);
    bool nothing = false;
    const int status = check(d, in, out, nothing);
    if (status != 0 || nothing) return status;
    const plan_t& p = *static_cast<const plan_t*>(d->backend_block);
    return alone(p, forward, in, out, 0, p.howmany);
  }
};

}  // namespace NXR_BUILD_NS::backend::colbatch

#endif
