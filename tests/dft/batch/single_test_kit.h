// The single-precision batch interface of one direction as one table, and
// the four forms over one description of a batch, for the single engine's
// tests.
#ifndef NXR_TESTS_DFT_BATCH_SINGLE_KIT_H
#define NXR_TESTS_DFT_BATCH_SINGLE_KIT_H

#include <cstdint>
#include <sstream>
#include <string>

#include "dft/batch/single.h"
#include "dft/batch/single_model.h"

namespace nxr::test::batch::single {

namespace model = ::NXR_BUILD_NS::batch::single;
using model::Direction;
using Status = nxrgStatus;

// One direction's entry points, filled positionally by the two tables below, so the field order is
// a contract. Several slots share a type: get_size, get_size_t and thread_size_t all take six
// int64_t and an int64_t*, so the compiler accepts them swapped and a test would then call the
// wrong form.
struct Api {
  const char* name;
  Direction direction;
  int sign;  // of the exponent
  // The out-of-place argument order, as the helpers below pass it: n, input distance, output
  // distance, input stride, output stride, howmany. Distances come before strides.
  Status (*get_size)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t*);
  // In-place forms take one distance and one stride, both for the same data: n, distance, stride,
  // howmany.
  Status (*get_size_i)(int64_t, int64_t, int64_t, int64_t, int64_t*);
  Status (*get_size_t)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t*);
  Status (*get_size_it)(int64_t, int64_t, int64_t, int64_t, int64_t*);
  Status (*thread_size_t)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t*);
  Status (*thread_size_it)(int64_t, int64_t, int64_t, int64_t, int64_t*);
  // The init group takes the caller's buffer as its last argument; the init_alloc group has the
  // same arguments without it.
  Status (*init)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, void*);
  Status (*init_i)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, void*);
  Status (*init_t)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                   void*);
  Status (*init_it)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, void*);
  Status (*init_alloc)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t);
  Status (*init_alloc_i)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t);
  Status (*init_alloc_t)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t);
  Status (*init_alloc_it)(nxrgDFTBatchSpec*, int64_t, int64_t, int64_t, int64_t);
  Status (*free)(nxrgDFTBatchSpec);
  Status (*free_i)(nxrgDFTBatchSpec);
  Status (*free_t)(nxrgDFTBatchSpec);
  Status (*free_it)(nxrgDFTBatchSpec);
  // The four execution entries have no helper below, so a caller picks the one matching its Form
  // itself. The in-place ones take a single data pointer, and the threaded ones also take an
  // nxrgBatchThread pointer.
  Status (*batch)(const nxrgComplex32*, nxrgComplex32*, nxrgDFTBatchSpec);
  Status (*batch_i)(nxrgComplex32*, nxrgDFTBatchSpec);
  Status (*batch_t)(const nxrgComplex32*, nxrgComplex32*, const nxrgBatchThread*,
                    nxrgDFTBatchSpec);
  Status (*batch_it)(nxrgComplex32*, const nxrgBatchThread*, nxrgDFTBatchSpec);
};

// The entries must follow the field order of Api. For the threaded forms, the thread size,
// init_alloc, free and execution entries are the nxr_dft_sv3_ names, while their get_size and init
// entries are unprefixed, as are all the whole-batch ones.
inline const Api inverse_api = {
    "inverse",
    Direction::inverse,
    +1,
    nxrgDFTInvBatchGetSize_32fc,
    nxrgDFTInvBatchIGetSize_32fc,
    nxrgDFTInvBatchTGetSize_32fc,
    nxrgDFTInvBatchITGetSize_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_32fc,
    nxrgDFTInvBatchInit_32fc,
    nxrgDFTInvBatchIInit_32fc,
    nxrgDFTInvBatchTInit_32fc,
    nxrgDFTInvBatchITInit_32fc,
    nxrgDFTInvBatchInitAlloc_32fc,
    nxrgDFTInvBatchIInitAlloc_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_32fc,
    nxrgDFTInvBatchFree_32fc,
    nxrgDFTInvBatchIFree_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchTFree_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchITFree_32fc,
    nxrgDFTInvBatch_32fc,
    nxrgDFTInvBatchI_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchT_32fc,
    nxr_dft_sv3_nxrgDFTInvBatchIT_32fc,
};
// Matches inverse_api slot for slot, with Fwd names and the opposite sign; a field added to Api
// needs an entry at the same position in both tables.
inline const Api forward_api = {
    "forward",
    Direction::forward,
    -1,
    nxrgDFTFwdBatchGetSize_32fc,
    nxrgDFTFwdBatchIGetSize_32fc,
    nxrgDFTFwdBatchTGetSize_32fc,
    nxrgDFTFwdBatchITGetSize_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_32fc,
    nxrgDFTFwdBatchInit_32fc,
    nxrgDFTFwdBatchIInit_32fc,
    nxrgDFTFwdBatchTInit_32fc,
    nxrgDFTFwdBatchITInit_32fc,
    nxrgDFTFwdBatchInitAlloc_32fc,
    nxrgDFTFwdBatchIInitAlloc_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_32fc,
    nxrgDFTFwdBatchFree_32fc,
    nxrgDFTFwdBatchIFree_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchTFree_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchITFree_32fc,
    nxrgDFTFwdBatch_32fc,
    nxrgDFTFwdBatchI_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchT_32fc,
    nxr_dft_sv3_nxrgDFTFwdBatchIT_32fc,
};
inline const Api* const apis[] = {&inverse_api, &forward_api};

// The four forms over one batch: out of place (Batch), in place (I),
// threaded out of place (T), threaded in place (IT). In-place forms read
// the in_ values only.
enum class Form { batch, batch_i, batch_t, batch_it };
// Lets a test loop over the forms. A new Form has to be added here, to the names in name_of and to
// the switches below, whose default branches would otherwise take it silently.
inline constexpr Form forms[] = {Form::batch, Form::batch_i, Form::batch_t, Form::batch_it};
inline bool in_place(Form f) { return f == Form::batch_i || f == Form::batch_it; }
inline bool threaded(Form f) { return f == Form::batch_t || f == Form::batch_it; }
inline const char* name_of(Form f) {
  // Indexed by the enumerator's value, so the order must be that of Form: batch_t is 2 and gives
  // "BatchT".
  static const char* const names[] = {"Batch", "BatchI", "BatchT", "BatchIT"};
  return names[static_cast<int>(f)];
}

// The fields stand in the out-of-place argument order, so a braced list reads like the call: {8,
// 10, 12, 1, 2, 3} is n=8, input distance 10, output distance 12, strides 1 and 2, howmany 3.
struct Shape {
  int64_t n, in_distance, out_distance, in_stride, out_stride, howmany;
};
// Labels a case with just the values its form uses. With the shape {8, 10, 12, 1, 2, 3}, batch_i
// on inverse_api gives "BatchI single inverse n=8 distance=10 stride=1 howmany=3 [sv3]"; the
// output distance and stride are left out.
inline std::string describe(const Api& api, Form f, const Shape& s) {
  std::ostringstream out;
  out << name_of(f) << " single " << api.name << " n=" << s.n;
  if (in_place(f)) out << " distance=" << s.in_distance << " stride=" << s.in_stride;
  else
    out << " idist=" << s.in_distance << " odist=" << s.out_distance << " istride=" << s.in_stride
        << " ostride=" << s.out_stride;
  out << " howmany=" << s.howmany << " [sv3]";
  return out.str();
}

// Returns the entry's status unchanged and never writes bytes itself, so a caller should check the
// status before using the size.
inline Status get_size(const Api& a, Form f, const Shape& s, int64_t* bytes) {
  switch (f) {
    case Form::batch:
      return a.get_size(s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride, s.howmany,
                        bytes);
    case Form::batch_i: return a.get_size_i(s.n, s.in_distance, s.in_stride, s.howmany, bytes);
    case Form::batch_t:
      return a.get_size_t(s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                          s.howmany, bytes);
    // Stands for batch_it here and in the init, init_alloc and free_plan switches.
    default: return a.get_size_it(s.n, s.in_distance, s.in_stride, s.howmany, bytes);
  }
}
// The whole-batch forms have no thread size: 0 with 0.
inline Status thread_size(const Api& a, Form f, const Shape& s, int64_t* bytes) {
  switch (f) {
    case Form::batch_t:
      return a.thread_size_t(s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                             s.howmany, bytes);
    case Form::batch_it:
      return a.thread_size_it(s.n, s.in_distance, s.in_stride, s.howmany, bytes);
    // Unlike the other switches, default here means batch and batch_i. No entry is called, but
    // bytes is still written, so it must not be null.
    default: *bytes = 0; return 0;
  }
}
// The buffer is passed on as given; its size comes from get_size with the same table, form and
// shape.
inline Status init(const Api& a, Form f, nxrgDFTBatchSpec* spec, const Shape& s, void* buffer) {
  switch (f) {
    case Form::batch:
      return a.init(spec, s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                    s.howmany, buffer);
    case Form::batch_i: return a.init_i(spec, s.n, s.in_distance, s.in_stride, s.howmany, buffer);
    case Form::batch_t:
      return a.init_t(spec, s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                      s.howmany, buffer);
    default: return a.init_it(spec, s.n, s.in_distance, s.in_stride, s.howmany, buffer);
  }
}
// Takes no buffer, and pairs with free_plan on the same table and form.
inline Status init_alloc(const Api& a, Form f, nxrgDFTBatchSpec* spec, const Shape& s) {
  switch (f) {
    case Form::batch:
      return a.init_alloc(spec, s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                          s.howmany);
    case Form::batch_i: return a.init_alloc_i(spec, s.n, s.in_distance, s.in_stride, s.howmany);
    case Form::batch_t:
      return a.init_alloc_t(spec, s.n, s.in_distance, s.out_distance, s.in_stride, s.out_stride,
                            s.howmany);
    default: return a.init_alloc_it(spec, s.n, s.in_distance, s.in_stride, s.howmany);
  }
}
// The form is passed again because it alone selects the free entry. The spec arrives by value, so
// the caller's own copy keeps its old value afterwards and must not be used again.
inline Status free_plan(const Api& a, Form f, nxrgDFTBatchSpec spec) {
  switch (f) {
    case Form::batch: return a.free(spec);
    case Form::batch_i: return a.free_i(spec);
    case Form::batch_t: return a.free_t(spec);
    default: return a.free_it(spec);
  }
}

}  // namespace nxr::test::batch::single

#endif
