// The chirp-convolution backends (bluestein_z, _c for complex data, _d, _s
// for real data): a one-dimensional transform of a length n that is not a
// power of two, as out[k] = conj(w_k) sum_j (in[j] conj(w_j)) w_(k-j) with
// w_k = exp(i pi k^2 / n), the sum a circular convolution of power-of-two
// length M >= 2n done by an inner descriptor (L. I. Bluestein, "A linear
// filtering approach to the computation of the discrete Fourier
// transform", 1970). They stand after the fallback, so they serve what the
// fallback cannot commit, in practice very long prime lengths.
//
// The plan holds the conjugated chirp A (mirrored, zero in the middle) and
// B = DFT_M(chirp) / M, both made once at commit; compute is three
// pointwise products, a zero fill and two inner transforms.
#ifndef NXR_DFT_BACKENDS_BLUESTEIN_H
#define NXR_DFT_BACKENDS_BLUESTEIN_H

#include <complex>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/interface/build_interface.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend {

// The node-kernel adapters: code that drives a descriptor as a node (the
// fallback's four-step split) reaches the compute slots through them.
inline int node_forward(void* input, void* output, dfti_descriptor* node, void*) {
  return node->compute_forward(node, input, output, nullptr, nullptr);
}
inline int node_backward(void* input, void* output, dfti_descriptor* node, void*) {
  return node->compute_backward(node, input, output, nullptr, nullptr);
}

template <class Real>
struct bluestein_plan {
  int64_t n;
  dfti_descriptor* inner;
  int64_t m;
  std::complex<Real>* chirp;   // 2M elements: A, then B
  std::complex<Real>* second;  // B, inside chirp
};

// Where the conjugate-even side of a real transform keeps its h = n/2 + 1
// values.
enum class half_format {
  complex_values,  // CCE, or CCS packed: h complex values
  pack,            // n reals: R0, Re1, Im1, ..., [R(n/2) for even n]
  perm,            // n reals: R0, [R(n/2) for even n], Re1, Im1, ...
};

template <class Real, bool real_data>
struct bluestein {
  using element = std::complex<Real>;
  using plan_t = bluestein_plan<Real>;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  // Work is divided in 64-byte blocks of elements.
  static constexpr int64_t block = 64 / int64_t(sizeof(element));

  static void release(plan_t* plan) {
    if (plan->inner != nullptr) plan->inner->destroy(plan->inner);
    nxr_serv_free(plan->chirp);
    nxr_serv_free(plan);
  }

  static bool format_of(const dfti_descriptor* d, half_format* format) {
    if (d->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX) {
      *format = half_format::complex_values;
      return true;
    }
    if (d->conjugate_even_storage != DFTI_VAL_COMPLEX_REAL) return false;
    switch (d->packed_format) {
      case DFTI_VAL_CCS_FORMAT: *format = half_format::complex_values; return true;
      case DFTI_VAL_PACK_FORMAT: *format = half_format::pack; return true;
      case DFTI_VAL_PERM_FORMAT: *format = half_format::perm; return true;
      default: return false;
    }
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || d->precision != precision) return false;
    if (d->forward_domain != (real_data ? DFTI_VAL_REAL : DFTI_VAL_COMPLEX)) return false;
    if (d->ordering != DFTI_VAL_ORDERED || d->number_of_transforms != 1) return false;
    if (!unit_scales(d) || d->committed_lengths.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    // M = 2 << (highest bit of 2n - 1) must stay a positive 64-bit length.
    if (dimension.n < 3 || dimension.n > (int64_t(1) << 60)) return false;
    if ((dimension.n & (dimension.n - 1)) == 0) return false;
    half_format format;
    return !real_data || format_of(d, &format);
  }

  static int64_t convolution_length(int64_t n) {
    const int64_t span = 2 * n - 1;
    return int64_t(2) << (63 - __builtin_clzll(uint64_t(span)));
  }

  static void sincos(int64_t e, int64_t n, Real* sine, Real* cosine) {
    constexpr double pi = 3.141592653589793;
    if constexpr (sizeof(Real) == 8) {
      nxr_serv_libm_sincos(double(e) / double(n) * pi, sine, cosine);
    } else {
      const float ratio = float(e) / float(n);
      nxr_serv_libm_sincosf(float(double(ratio) * pi), sine, cosine);
    }
  }

  // A and B, given the committed inner descriptor.
  static int fill_tables(plan_t* p) {
    const int64_t n = p->n, m = p->m;
    element* a = p->chirp;
    a[0] = element(1, 0);
    // e runs through k^2 mod 2n by additions, so k^2 never overflows.
    int64_t e = 1, step = 2;
    for (int64_t k = 1; k < n; ++k) {
      Real sine, cosine;
      sincos(e, n, &sine, &cosine);
      a[k] = element(cosine, sine);
      e = (e + step + 1) % (2 * n);
      step = (step + 2) % (2 * n);
    }
    for (int64_t k = 1; k < n; ++k) a[m - k] = a[k];
    for (int64_t k = n; k <= m - n; ++k) a[k] = element(Real(0), Real(-0.0));
    std::memcpy(static_cast<void*>(p->second), a, size_t(m) * sizeof(element));
    const int status = p->inner->compute_forward(p->inner, p->second, nullptr, nullptr, nullptr);
    if (status != 0) return status;
    const Real scale = Real(m);
    for (int64_t k = 0; k < m; ++k)
      p->second[k] = element(p->second[k].real() / scale, p->second[k].imag() / scale);
    for (int64_t k = 0; k < m; ++k) a[k] = std::conj(a[k]);
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* p1, void* p2, void*, void*);

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_malloc(sizeof(plan_t), 64));
    if (p == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    std::memset(static_cast<void*>(p), 0, sizeof(plan_t));
    d->backend_block = p;
    p->n = d->committed_lengths.items[0].n;
    p->m = convolution_length(p->n);
    int status = precision == DFTI_VAL_DOUBLE ? NXR_DFT(dfti_create_dc1d)(&p->inner, long(p->m))
                                              : NXR_DFT(dfti_create_sc1d)(&p->inner, long(p->m));
    if (status == 0) {
      p->inner->threading = d->threading;
      status = p->inner->methods->commit(p->inner);
    }
    if (status != 0) return abandon(d, release, status);
    p->chirp = static_cast<element*>(nxr_serv_malloc(uint64_t(2 * p->m) * sizeof(element), 4096));
    if (p->chirp == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    p->second = p->chirp + p->m;
    status = fill_tables(p);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    if constexpr (!real_data) {
      // A four-step split that made this an inner descriptor reaches it
      // only through the node-kernel slots.
      install_node_kernels<Real>(d, node_forward, node_backward);
    }
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // ---- Compute -----------------------------------------------------------

  enum class step {
    load,         // work[j] = in[j] x A[j] (conj A backward), j < n
    zero,         // work[j] = 0, n <= j < M
    convolve,     // work[j] = work[j] x B[j] (conj B backward), j < M
    store,        // out[k] = work[k] x A[k] (conj A backward)
  };

  struct task {
    const plan_t* plan;
    element* work;
    const void* in;
    void* out;
    half_format format;
    bool forward;
    step what;
  };

  // The conjugate-even value k of a real transform's stored half.
  static element stored(const Real* half, int64_t n, int64_t k, half_format format) {
    if (format == half_format::complex_values) return element(half[2 * k], half[2 * k + 1]);
    if (k == 0) return element(half[0], 0);
    const bool even = n % 2 == 0;
    if (even && 2 * k == n) return element(format == half_format::pack ? half[n - 1] : half[1], 0);
    const int64_t at = format == half_format::perm && even ? 2 * k : 2 * k - 1;
    return element(half[at], half[at + 1]);
  }

  static void store_half(Real* half, int64_t n, int64_t k, element value, half_format format) {
    if (format == half_format::complex_values) {
      half[2 * k] = value.real();
      half[2 * k + 1] = value.imag();
      return;
    }
    if (k == 0) {
      half[0] = value.real();
      return;
    }
    const bool even = n % 2 == 0;
    if (even && 2 * k == n) {
      half[format == half_format::pack ? n - 1 : 1] = value.real();
      return;
    }
    const int64_t at = format == half_format::perm && even ? 2 * k : 2 * k - 1;
    half[at] = value.real();
    half[at + 1] = value.imag();
  }

  static element times(element x, element y, bool conjugate) {
    const Real yi = conjugate ? -y.imag() : y.imag();
    return element(x.real() * y.real() - x.imag() * yi, x.real() * yi + x.imag() * y.real());
  }

  static void run_step(const task& t, int64_t first, int64_t end) {
    const plan_t& p = *t.plan;
    const int64_t n = p.n;
    const bool conj = !t.forward;
    const element* a = p.chirp;
    switch (t.what) {
      case step::load:
        for (int64_t j = first; j < end; ++j) {
          element x;
          if constexpr (real_data) {
            if (t.forward) {
              x = element(static_cast<const Real*>(t.in)[j], 0);
            } else {
              const Real* half = static_cast<const Real*>(t.in);
              x = 2 * j <= n ? stored(half, n, j, t.format)
                             : std::conj(stored(half, n, n - j, t.format));
            }
          } else {
            x = static_cast<const element*>(t.in)[j];
          }
          t.work[j] = times(x, a[j], conj);
        }
        break;
      case step::zero:
        std::memset(static_cast<void*>(t.work + n + first), 0,
                    size_t(end - first) * sizeof(element));
        break;
      case step::convolve:
        for (int64_t j = first; j < end; ++j) t.work[j] = times(t.work[j], p.second[j], conj);
        break;
      case step::store:
        for (int64_t k = first; k < end; ++k) {
          const element y = times(t.work[k], a[k], conj);
          if constexpr (real_data) {
            if (t.forward)
              store_half(static_cast<Real*>(t.out), n, k, y, t.format);
            else
              static_cast<Real*>(t.out)[k] = y.real();
          } else {
            static_cast<element*>(t.out)[k] = y;
          }
        }
        break;
    }
  }

  static int64_t step_length(const task& t) {
    const plan_t& p = *t.plan;
    switch (t.what) {
      case step::load: return p.n;
      case step::zero: return p.m - p.n;
      case step::convolve: return p.m;
      case step::store: return real_data && t.forward ? p.n / 2 + 1 : p.n;
    }
    return 0;
  }

  // Blocks of 64 bytes dealt out in equal chunks, the last one cut at the
  // end of the range.
  static int worker(int ithr, int nthr, void* context, void*, void*, void*) {
    const task& t = *static_cast<const task*>(context);
    const int64_t length = step_length(t);
    if (nthr <= 1 || length == 0) {
      run_step(t, 0, length);
      return 0;
    }
    const int64_t blocks = (length + block - 1) / block;
    const range mine = chunk_of(blocks, ithr, nthr);
    const int64_t first = mine.first * block;
    const int64_t end = mine.end * block < length ? mine.end * block : length;
    if (first < end) run_step(t, first, end);
    return 0;
  }

  static int team_step(dfti_descriptor* d, task& t, step what) {
    t.what = what;
    return run_team(d, d->thread_count > 1 ? d->thread_count : 1, worker, &t);
  }
};

// The data pointers of a call. Complex: offsets in elements. Real: the real
// side counts its offset in reals, the conjugate-even side in complex
// values for complex-complex storage and in reals for a packed layout; in
// place with a packed layout both sides start at the input offset.
template <class Real, bool real_data>
template <bool forward>
int bluestein<Real, real_data>::compute(dfti_descriptor* d, void* p1, void* p2, void*, void*) {
  const auto* p = static_cast<const plan_t*>(d->backend_block);
  if (p == nullptr || p->inner == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  const bool in_place = d->placement == DFTI_VAL_INPLACE;
  task t{p, nullptr, nullptr, nullptr, half_format::complex_values, forward, step::load};
  if constexpr (real_data) {
    format_of(d, &t.format);
    const bool packed = d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
    auto side = [&](void* base, int64_t offset, bool half_side) -> void* {
      if (base == nullptr) return nullptr;
      const int64_t reals = half_side && !packed ? 2 * offset : offset;
      return static_cast<Real*>(base) + reals;
    };
    void* in_base = p1;
    void* out_base = in_place ? p1 : p2;
    const int64_t out_offset = in_place && packed ? d->input_offset : d->output_offset;
    t.in = side(in_base, d->input_offset, !forward);
    t.out = side(out_base, out_offset, forward);
  } else {
    t.in = at_offset<element>(p1, d->input_offset);
    t.out = in_place ? const_cast<void*>(t.in) : at_offset<element>(p2, d->output_offset);
  }
  if (t.in == nullptr || t.out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  t.work = static_cast<element*>(nxr_serv_allocate(uint64_t(p->m) * sizeof(element), 4096));
  if (t.work == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  dfti_descriptor* inner = p->inner;
  int status = team_step(d, t, step::load);
  if (status == 0) status = team_step(d, t, step::zero);
  if (status == 0) status = inner->compute_forward(inner, t.work, nullptr, nullptr, nullptr);
  if (status == 0) status = team_step(d, t, step::convolve);
  if (status == 0) status = inner->compute_backward(inner, t.work, nullptr, nullptr, nullptr);
  if (status == 0) status = team_step(d, t, step::store);
  nxr_serv_deallocate(t.work);
  return status;
}

}  // namespace NXR_BUILD_NS::backend

#endif
