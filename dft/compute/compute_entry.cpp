// Compute entry points of this build: what DftiComputeForward and
// DftiComputeBackward reach through a descriptor committed to the general
// fallback. Each provides scratch, applies the offsets, builds split pairs
// and picks the path: the node kernel, the two-dimensional routine, this
// build's driver, or a forwarder.
#include <cstdint>
#include <type_traits>

#include "common/build_traits.h"
#include "dft/compute/compute.h"
#include "dft/primitives/bound_transform.h"
#include "service/memory.h"

namespace NXR_BUILD_NS {
namespace {

// The element family of a descriptor: interleaved double or single complex,
// double or single real (conjugate-even or real storage).
enum class family { z, c, d, s };

// Scratch up to this many bytes (less the distance to the first 4096-byte
// boundary) lives in the entry point's frame, so the common small transform
// never meets the memory manager.
constexpr int64_t frame_area_bytes = 16384;
constexpr int64_t scratch_alignment = 4096;

typedef int (*driver_in_place)(dfti_descriptor *, void *, long, void *);
typedef int (*driver_views)(dfti_descriptor *, void *, void *, long, void *);
typedef int (*driver_out_of_place)(dfti_descriptor *, const void *, void *, long, void *);
typedef int (*forwarder_in_place)(dfti_descriptor **, void *, void *);
typedef int (*forwarder_two_views)(dfti_descriptor **, void *, void *, void *);
typedef int (*complex_2d_in_place)(void *, const int64_t *, const int64_t *, node_kernel_fn,
                                   node_kernel_fn, dfti_descriptor *, void *);
typedef int (*complex_2d_out_of_place)(const void *, void *, const int64_t *, const int64_t *,
                                       const int64_t *, const int64_t *, node_kernel_fn,
                                       node_kernel_fn, dfti_descriptor *, void *);
typedef int (*real_2d)(const void *, void *, const int64_t *, const int64_t *, const int64_t *,
                       const int64_t *, dfti_descriptor *, void *);

// Bytes of one complex element on the complex side, and of one real.
constexpr int64_t complex_bytes(family f) { return f == family::z || f == family::d ? 16 : 8; }
constexpr int64_t real_bytes(family f) { return complex_bytes(f) / 2; }
constexpr bool complex_domain(family f) { return f == family::z || f == family::c; }

inline void *advance(void *pointer, int64_t elements, int64_t bytes) {
  return pointer == nullptr ? nullptr : static_cast<char *>(pointer) + elements * bytes;
}

node_kernel_fn node_kernel(const dfti_descriptor *node, family f, bool forward) {
  switch (f) {
    case family::z:
      return forward ? node->kernel_z_forward : node->kernel_z_backward;
    case family::c:
      return forward ? node->kernel_c_forward : node->kernel_c_backward;
    case family::d:
      return forward ? node->kernel_d_forward : node->kernel_d_backward;
    case family::s:
      return forward ? node->kernel_s_forward : node->kernel_s_backward;
  }
  return nullptr;
}

dfti_routine two_dim_routine(const dfti_descriptor *node, family f, bool forward) {
  switch (f) {
    case family::z:
      return node->dft2d_z;
    case family::c:
      return node->dft2d_c;
    case family::d:
      return forward ? node->dft2d_d_forward : node->dft2d_d_backward;
    case family::s:
      return forward ? node->dft2d_s_forward : node->dft2d_s_backward;
  }
  return nullptr;
}

// The drivers and forwarders of one family and direction. Real storage (40)
// and conjugate-even storage have drivers of their own.
struct routes {
  driver_in_place in_place;  // complex and real storage
  driver_out_of_place out_of_place;
  forwarder_in_place forwarder_in_place_;  // complex and real storage
  forwarder_two_views forwarder_views;     // conjugate-even in place, and every out of place
};

routes routes_of(family f, bool forward, bool real_storage) {
  switch (f) {
    case family::z:
      return forward ? routes{NXR_DFT(xzforward), NXR_DFT(xzforward_out),
                              nxr_dft_compute_forward_z_par, nxr_dft_compute_forward_z_out_par}
                     : routes{NXR_DFT(xzbackward), NXR_DFT(xzbackward_out),
                              nxr_dft_compute_backward_z_par, nxr_dft_compute_backward_z_out_par};
    case family::c:
      return forward ? routes{NXR_DFT(xcforward), NXR_DFT(xcforward_out),
                              nxr_dft_compute_forward_c_par, nxr_dft_compute_forward_c_out_par}
                     : routes{NXR_DFT(xcbackward), NXR_DFT(xcbackward_out),
                              nxr_dft_compute_backward_c_par, nxr_dft_compute_backward_c_out_par};
    case family::d:
      if (real_storage) {
        return forward ? routes{NXR_DFT(xdforward), NXR_DFT(xdforward_out),
                                nxr_dft_compute_forward_d_par, nxr_dft_compute_forward_d_out_par}
                       : routes{NXR_DFT(xdbackward), NXR_DFT(xdbackward_out),
                                nxr_dft_compute_backward_d_par, nxr_dft_compute_backward_d_out_par};
      }
      return forward ? routes{nullptr, NXR_DFT(xdzforward_out), nullptr,
                              nxr_dft_compute_forward_dz_out_par}
                     : routes{nullptr, NXR_DFT(xzdbackward_out), nullptr,
                              nxr_dft_compute_backward_zd_out_par};
    case family::s:
      if (real_storage) {
        return forward ? routes{NXR_DFT(xsforward), NXR_DFT(xsforward_out),
                                nxr_dft_compute_forward_s_par, nxr_dft_compute_forward_s_out_par}
                       : routes{NXR_DFT(xsbackward), NXR_DFT(xsbackward_out),
                                nxr_dft_compute_backward_s_par, nxr_dft_compute_backward_s_out_par};
      }
      return forward ? routes{nullptr, NXR_DFT(xscforward_out), nullptr,
                              nxr_dft_compute_forward_sc_out_par}
                     : routes{nullptr, NXR_DFT(xcsbackward_out), nullptr,
                              nxr_dft_compute_backward_cs_out_par};
  }
  return {};
}

// Conjugate-even storage in place: drivers and forwarders of two views.
driver_views conjugate_even_driver(family f, bool forward) {
  if (f == family::d) return forward ? NXR_DFT(xdzforward) : NXR_DFT(xzdbackward);
  return forward ? NXR_DFT(xscforward) : NXR_DFT(xcsbackward);
}

forwarder_two_views conjugate_even_forwarder(family f, bool forward) {
  if (f == family::d) {
    return forward ? nxr_dft_compute_forward_dz_par : nxr_dft_compute_backward_zd_par;
  }
  return forward ? nxr_dft_compute_forward_sc_par : nxr_dft_compute_backward_cs_par;
}

// The views of one call, with the split pairs they may point at.
struct views {
  void *input;
  void *output;
  split_pair input_pair;
  split_pair output_pair;
};

// Offsets count complex elements on a complex side and reals on a real or
// split side; in place, a complex transform has one view.
void make_views(dfti_descriptor *d, family f, bool forward, bool in_place, void *p1, void *p2,
                void *p3, void *p4, views &v) {
  const int64_t in_offset = d->input_offset;
  const int64_t out_offset = d->output_offset;
  if (complex_domain(f)) {
    if (d->complex_storage == DFTI_VAL_REAL_REAL) {
      const int64_t r = real_bytes(f);
      v.input_pair = {advance(p1, in_offset, r), advance(p2, in_offset, r)};
      if (in_place) {
        v.input = v.output = &v.input_pair;
      } else {
        v.output_pair = {advance(p3, out_offset, r), advance(p4, out_offset, r)};
        v.input = &v.input_pair;
        v.output = &v.output_pair;
      }
      return;
    }
    v.input = advance(p1, in_offset, complex_bytes(f));
    v.output = in_place ? v.input : advance(p2, out_offset, complex_bytes(f));
    return;
  }
  void *second = in_place ? p1 : p2;
  if (d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL) {
    v.input = advance(p1, in_offset, real_bytes(f));
    v.output = in_place ? v.input : advance(second, out_offset, real_bytes(f));
    return;
  }
  // The conjugate-even side counts complex elements, the real side reals.
  const int64_t in_unit = forward ? real_bytes(f) : complex_bytes(f);
  const int64_t out_unit = forward ? complex_bytes(f) : real_bytes(f);
  v.input = advance(p1, in_offset, in_unit);
  v.output = advance(second, out_offset, out_unit);
}

int run_two_dim(dfti_descriptor *d, family f, bool forward, bool in_place, const views &v,
                void *scratch) {
  dfti_descriptor *next = d->next;
  const dfti_routine routine = two_dim_routine(d, f, forward);
  if (complex_domain(f)) {
    const node_kernel_fn first = node_kernel(d, f, forward);
    const node_kernel_fn second = node_kernel(next, f, forward);
    if (in_place) {
      return reinterpret_cast<complex_2d_in_place>(routine)(
          v.input, &d->input_stride, &next->input_stride, first, second, d, scratch);
    }
    return reinterpret_cast<complex_2d_out_of_place>(routine)(
        v.input, v.output, &d->input_stride, &next->input_stride, &d->output_stride,
        &next->output_stride, first, second, d, scratch);
  }
  const bool same_strides = in_place && d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
  const int64_t *out0 = same_strides ? &d->input_stride : &d->output_stride;
  const int64_t *out1 = same_strides ? &next->input_stride : &next->output_stride;
  return reinterpret_cast<real_2d>(routine)(v.input, v.output, &d->input_stride,
                                            &next->input_stride, out0, out1, d, scratch);
}

int run_driver(dfti_descriptor *d, family f, bool forward, bool in_place, const views &v,
               void *scratch) {
  const bool real_storage =
      !complex_domain(f) && d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
  const routes r = routes_of(f, forward, real_storage);
  const long count = long(d->number_of_transforms);
  if (in_place && !complex_domain(f) && !real_storage)
    return conjugate_even_driver(f, forward)(d, v.input, v.output, count, scratch);
  if (in_place) return r.in_place(d, v.input, count, scratch);
  return r.out_of_place(d, v.input, v.output, count, scratch);
}

int run_forwarder(dfti_descriptor *d, family f, bool forward, bool in_place, const views &v,
                  void *scratch) {
  const bool real_storage =
      !complex_domain(f) && d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
  const routes r = routes_of(f, forward, real_storage);
  dfti_descriptor *local = d;
  if (!in_place) return r.forwarder_views(&local, v.input, v.output, scratch);
  if (complex_domain(f) || real_storage) return r.forwarder_in_place_(&local, v.input, scratch);
  return conjugate_even_forwarder(f, forward)(&local, v.input, v.output, scratch);
}

// Scratch of size bytes: page-aligned inside the caller's frame area when it
// fits there, else a pool block (from_pool set); nullptr when that
// allocation fails.
inline void *take_scratch(unsigned char (&frame_area)[frame_area_bytes], int64_t size,
                          bool &from_pool) {
  const auto start = reinterpret_cast<uintptr_t>(frame_area);
  const uintptr_t aligned = (start + scratch_alignment - 1) & ~uintptr_t(scratch_alignment - 1);
  if (int64_t(aligned - start) + size < frame_area_bytes) return reinterpret_cast<void *>(aligned);
  from_pool = true;
  return nxr_serv_allocate(uint64_t(size), int32_t(scratch_alignment));
}

template <family F, bool Forward, bool InPlace>
[[gnu::noinline]] int compute_general(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  unsigned char frame_area[frame_area_bytes];
  void *scratch = nullptr;
  bool from_pool = false;
  if (d->scratch_size > 0) {
    scratch = take_scratch(frame_area, d->scratch_size, from_pool);
    if (scratch == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  }

  views v{};
  make_views(d, F, Forward, InPlace, p1, p2, p3, p4, v);

  // In place in conjugate-even storage the two views may differ; a kernel
  // or two-dimensional routine handed two overlapping arrays could then
  // write output over input it has not read, so such a call takes the
  // driver, which stages what it must.
  const bool views_apart = !complex_domain(F) && InPlace && v.input != v.output;
  // The two-dimensional routines address interleaved complex elements; split
  // real and imaginary arrays take the driver, which walks them as pairs.
  const bool split_complex = complex_domain(F) && d->complex_storage == DFTI_VAL_REAL_REAL;
  int status;
  if ((d->path_flags & dfti_path_direct) && !views_apart) {
    status = node_kernel(d, F, Forward)(v.input, v.output, d, scratch);
  } else if ((d->path_flags & dfti_path_two_dim) && !views_apart && !split_complex) {
    status = run_two_dim(d, F, Forward, InPlace, v, scratch);
  } else if (d->thread_count == 1 ||
             (complex_domain(F) && d->complex_storage == DFTI_VAL_REAL_REAL)) {
    status = run_driver(d, F, Forward, InPlace, v, scratch);
  } else {
    status = run_forwarder(d, F, Forward, InPlace, v, scratch);
  }

  if (from_pool) nxr_serv_deallocate(scratch);
  return status;
}

// A direct kernel call whose node's transform wants scratch (a codelet node
// keeps its transform object's work size, a real node its half-length plan's): the
// frame area or a pool block, then the kernel, without the views and path
// choice of the general path.
template <family F, bool Forward>
[[gnu::noinline]] int direct_with_scratch(dfti_descriptor *d, void *input, void *output) {
  unsigned char frame_area[frame_area_bytes];
  bool from_pool = false;
  void *const scratch = take_scratch(frame_area, d->scratch_size, from_pool);
  if (scratch == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  const int status = node_kernel(d, F, Forward)(input, output, d, scratch);
  if (from_pool) nxr_serv_deallocate(scratch);
  return status;
}

extern "C" int NXR_DFT(transfer_kvq_nxr_error)(int status);

inline int descriptor_status(int primitive_status) {
  return primitive_status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(primitive_status);
}

// The primitive transform that commit bound in place of the adaptor, with
// the frame area or a pool block when that transform wants work.
[[gnu::noinline]] int bound_with_scratch(dfti_descriptor *d, spec_transform_fn run, void *input,
                                         void *output) {
  unsigned char frame_area[frame_area_bytes];
  bool from_pool = false;
  void *const scratch = take_scratch(frame_area, d->scratch_size, from_pool);
  if (scratch == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  const int status = run(d->bound_record, input, output, static_cast<uint8_t *>(scratch));
  if (from_pool) nxr_serv_deallocate(scratch);
  return descriptor_status(status);
}

// The routes a commit binds for a call that is one call on the caller's
// arrays (direct_forward, direct_backward): the bound primitive transform,
// without scratch or with it in this frame, and a node kernel with its
// scratch in this frame. A frame aligned at compile time spares the
// alignment arithmetic and the saved registers of the general frame above,
// which the shortest transforms with scratch paid on every call.
template <bool Forward>
[[gnu::noinline]] int bound_plain(void *input, void *output, dfti_descriptor *d, void *) {
  const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward;
  return descriptor_status(run(d->bound_record, input, output, nullptr));
}

template <bool Forward>
[[gnu::noinline]] int bound_in_frame(void *input, void *output, dfti_descriptor *d, void *) {
  alignas(scratch_alignment) unsigned char frame_area[frame_area_bytes];
  const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward;
  return descriptor_status(run(d->bound_record, input, output, frame_area));
}

template <family F, bool Forward>
[[gnu::noinline]] int kernel_in_frame(void *input, void *output, dfti_descriptor *d, void *) {
  alignas(scratch_alignment) unsigned char frame_area[frame_area_bytes];
  return node_kernel(d, F, Forward)(input, output, d, frame_area);
}

// What the entry's direct path below would call for this commit, decided
// once: the same kernel or transform, on the same arrays, with the same
// scratch size.
template <family F, bool Forward>
void bind_direct_route(dfti_descriptor *d, short_kernel_fn &short_kernel, node_kernel_fn &route) {
  const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward;
  const int64_t scratch = d->scratch_size;
  if constexpr (complex_domain(F)) {
    using Real = std::conditional_t<F == family::z, double, float>;
    if (const auto kernel = bound_transform::short_kernel<Real, Forward>(run, d->bound_record)) {
      short_kernel = reinterpret_cast<short_kernel_fn>(kernel);
      return;
    }
  }
  if (scratch > frame_area_bytes) return;
  if (run != nullptr)
    route = scratch > 0 ? bound_in_frame<Forward> : bound_plain<Forward>;
  else
    route = scratch > 0 ? kernel_in_frame<F, Forward> : node_kernel(d, F, Forward);
}

template <family F>
void bind_family_routes(dfti_descriptor *d) {
  const bool in_place = d->placement == DFTI_VAL_INPLACE;
  if (!(d->path_flags & dfti_path_direct)) return;
  if constexpr (complex_domain(F)) {
    if (d->complex_storage == DFTI_VAL_REAL_REAL) return;
    // In place a complex transform has one view; its output offset is unread.
    if (d->input_offset != 0 || (!in_place && d->output_offset != 0)) return;
  } else {
    // A real transform's output offset moves its output view even in place.
    if (d->input_offset != 0 || d->output_offset != 0) return;
  }
  bind_direct_route<F, true>(d, d->short_forward, d->direct_forward);
  bind_direct_route<F, false>(d, d->short_backward, d->direct_backward);
}

// A direct kernel call that needs no scratch on interleaved data, which is
// what a small transform commits to, is decided before the frame area is
// reserved and made as a tail call: this path runs on every call of the
// shortest transforms, where the layers above the kernel cost as much as
// the kernel. Every other call takes the general path.
//
// Each taken branch of this path costs about a cycle of its own on these
// processors, which on a 3-point transform is a tenth of the call: the path
// is inlined into the exported entry (no jump to an outlined part) and laid
// out so that a codelet node falls through to its kernel, a bound node
// taking one branch.
template <family F, bool Forward, bool InPlace>
[[gnu::always_inline]] inline int compute(dfti_descriptor *d, void *p1, void *p2, void *p3,
                                          void *p4) {
  {
    // The route this commit bound, if any: everything the path below tests
    // was settled then, so a short transform's call tests one pointer and
    // its arrays, any other route one pointer.
    void *const output = InPlace ? p1 : p2;
    if constexpr (complex_domain(F)) {
      using Real = std::conditional_t<F == family::z, double, float>;
      if (const short_kernel_fn kernel = Forward ? d->short_forward : d->short_backward;
          __builtin_expect(kernel != nullptr, 1) && p1 != nullptr && output != nullptr) {
        reinterpret_cast<void (*)(const Real *, Real *)>(kernel)(static_cast<const Real *>(p1),
                                                                 static_cast<Real *>(output));
        return 0;
      }
    }
    if (const node_kernel_fn route = Forward ? d->direct_forward : d->direct_backward;
        __builtin_expect(route != nullptr, 1))
      return route(p1, output, d, nullptr);
  }
  if constexpr (complex_domain(F)) {
    // Interleaved complex: the views are the two pointers past their
    // offsets, formed here rather than through make_views, whose call and
    // stores cost as much as a 3-point kernel.
    if (__builtin_expect((d->path_flags & dfti_path_direct) != 0, 1) &&
        __builtin_expect(d->complex_storage != DFTI_VAL_REAL_REAL, 1)) {
      // Offsets are nearly always zero: one test of both then spares the
      // null-keeping address arithmetic of each view.
      void *input = p1;
      void *output = InPlace ? p1 : p2;
      if (__builtin_expect((d->input_offset | (InPlace ? 0 : d->output_offset)) != 0, 0)) {
        input = advance(p1, d->input_offset, complex_bytes(F));
        output = InPlace ? input : advance(p2, d->output_offset, complex_bytes(F));
      }
      const int64_t scratch_size = d->scratch_size;
      if (const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward;
          __builtin_expect(run != nullptr, 0)) {
        {
          // A short transform's kernel, called here rather than through its
          // route, which would only test the pointers and call it.
          using Real = std::conditional_t<F == family::z, double, float>;
          if (const auto kernel = bound_transform::short_kernel<Real, Forward>(run, d->bound_record);
              __builtin_expect(kernel != nullptr, 1) && input != nullptr && output != nullptr) {
            kernel(static_cast<const Real *>(input), static_cast<Real *>(output));
            return 0;
          }
        }
        if (scratch_size > 0 &&
            !(d->bound_work_when_shared && !bound_transform::core_reads_work(input, output)))
          return bound_with_scratch(d, run, input, output);
        return descriptor_status(run(d->bound_record, input, output, nullptr));
      }
      if (__builtin_expect(scratch_size > 0, 0)) return direct_with_scratch<F, Forward>(d, input, output);
      return node_kernel(d, F, Forward)(input, output, d, nullptr);
    }
    return compute_general<F, Forward, InPlace>(d, p1, p2, p3, p4);
  }
  if (d->path_flags & dfti_path_direct) {
    if constexpr (!complex_domain(F) && build::vector_bits == 128) {
      // A real codelet of 2 to 64 points costs about as much as the
      // views' null-keeping offset arithmetic; with both offsets zero the
      // views are the pointers themselves, the same ones in place (where a
      // real transform's output offset still moves its output view).
      if (__builtin_expect((d->input_offset | d->output_offset) == 0, 1)) {
        void *const output = InPlace ? p1 : p2;
        if (const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward) {
          if (d->scratch_size > 0) return bound_with_scratch(d, run, p1, output);
          return descriptor_status(run(d->bound_record, p1, output, nullptr));
        }
        if (d->scratch_size > 0) return direct_with_scratch<F, Forward>(d, p1, output);
        return node_kernel(d, F, Forward)(p1, output, d, nullptr);
      }
    }
    views v;
    make_views(d, F, Forward, InPlace, p1, p2, p3, p4, v);
    // Conjugate-even storage in place with two different views: the
    // general path stages it.
    if (complex_domain(F) || !InPlace || v.input == v.output) {
      if (const spec_transform_fn run = Forward ? d->bound_forward : d->bound_backward) {
        if (d->scratch_size > 0) return bound_with_scratch(d, run, v.input, v.output);
        return descriptor_status(run(d->bound_record, v.input, v.output, nullptr));
      }
      if (d->scratch_size > 0) return direct_with_scratch<F, Forward>(d, v.input, v.output);
      return node_kernel(d, F, Forward)(v.input, v.output, d, nullptr);
    }
  }
  return compute_general<F, Forward, InPlace>(d, p1, p2, p3, p4);
}

}  // namespace

void bind_direct_routes(dfti_descriptor *d) {
  nxr::dft::clear_direct_routes(d);
  const bool single = d->precision == DFTI_VAL_SINGLE;
  if (d->forward_domain == DFTI_VAL_COMPLEX)
    single ? bind_family_routes<family::c>(d) : bind_family_routes<family::z>(d);
  else
    single ? bind_family_routes<family::s>(d) : bind_family_routes<family::d>(d);
}

}  // namespace NXR_BUILD_NS

// Descriptors created one- or multi-dimensional get the same behaviour
// under their own names.
extern "C" {

int NXR_DFT(compute_fwd_d_c2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_c2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_c2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_c2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_c2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_c2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_c2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_c2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::z, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_c2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_c2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_c2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_c2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_c2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_c2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_c2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_c2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::c, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_r2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_r2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_r2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_d_r2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_r2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_r2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_r2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_d_r2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::d, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_r2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_r2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_r2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, true, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_fwd_s_r2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, true, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_r2c_1d_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_r2c_1d_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, false, false>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_r2c_md_i)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, false, true>(d, p1, p2, p3, p4);
}

int NXR_DFT(compute_bwd_s_r2c_md_o)(dfti_descriptor *d, void *p1, void *p2, void *p3, void *p4) {
  return NXR_BUILD_NS::compute<NXR_BUILD_NS::family::s, false, false>(d, p1, p2, p3, p4);
}


}  // extern "C"
