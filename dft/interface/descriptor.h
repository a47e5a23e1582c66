// What other folders may use of the descriptor interface: the descriptor
// record (which also serves as every node of the fallback's chain and as
// the inner descriptor of a backend), its method and threading-hook tables,
// the backend record, the dimension list and the untagged dispatch stubs.
// The per-build operations are declared in dft/interface/build_interface.h.
#ifndef NXR_DFT_INTERFACE_DESCRIPTOR_H
#define NXR_DFT_INTERFACE_DESCRIPTOR_H

#include <cstddef>
#include <cstdint>

#include "nxr_dfti.h"

// Inside commit only: a backend declines the configuration. It never leaves
// the commit walk.
inline constexpr int dfti_backend_declines = 100;

// "DFT" and a zero byte, in memory order.
inline constexpr int32_t dfti_magic = 0x00544644;

// Stride marker of a dimension whose stride nobody has set yet.
inline constexpr int64_t dfti_stride_unset = INT64_MIN;

// Bits of path_flags.
inline constexpr uint32_t dfti_path_direct = 1u << 0;     // one transform, kernel called directly
inline constexpr uint32_t dfti_path_two_dim = 1u << 1;    // two-dimensional routine called directly
inline constexpr uint32_t dfti_path_four_step = 1u << 2;  // four-step single transform
inline constexpr uint32_t dfti_path_four_inner = 1u << 3;  // inner descriptor of a four-step split
inline constexpr uint32_t dfti_path_fallback = 1u << 4;    // cleared when the fallback's core commits

// Bits of option_flags.
inline constexpr uint32_t dfti_option_destroy_input = 1u << 4;

extern "C" {

struct bkd_record;

// A list of dimensions: length (or number of transforms), input stride (or
// distance), output stride (or distance), in elements.
struct iotensor_item {
  int64_t n;
  int64_t is;
  int64_t os;
};
struct Iotensor {
  int32_t count;
  iotensor_item* items;  // count items, owned
};

// Forward or backward transform of a committed descriptor: 1, 2 or 4 data
// pointers as data_pointer_count says, the rest NULL.
typedef int (*compute_fn)(dfti_descriptor* descriptor, void* p1, void* p2, void* p3, void* p4);
// One one-dimensional transform of a node's dimension.
typedef int (*node_kernel_fn)(void* input, void* output, dfti_descriptor* node, void* scratch);
// Routines whose argument lists belong to the compute layers; callers cast.
typedef void (*dfti_routine)(void);
typedef void (*dfti_operation)(dfti_descriptor* descriptor);

// The 20 operations of a descriptor, in slot order; each answers a status.
struct dfti_methods {
  int (*commit)(dfti_descriptor*);     // static_dfti_commit
  int (*dt_commit)(dfti_descriptor*);  // static_dt_commit: tensors already committed
  int (*getInputStrides)(dfti_descriptor*, long* out);
  int (*getOutputStrides)(dfti_descriptor*, long* out);
  int (*setInputStrides)(dfti_descriptor*, const long* in);
  int (*setOutputStrides)(dfti_descriptor*, const long* in);
  int (*getLengths)(dfti_descriptor*, long* out);
  int (*getDescriptorName)(dfti_descriptor*, char* out, size_t length);
  int (*setDescriptorName)(dfti_descriptor*, const char* text, size_t length, int fill);
  int (*getScale)(dfti_descriptor*, double* out, int parameter);
  int (*setScale)(dfti_descriptor*, int parameter, double value);
  int (*copy_node)(dfti_descriptor*, dfti_descriptor** out);
  int (*getInputDistance)(dfti_descriptor*, long* out);
  int (*getOutputDistance)(dfti_descriptor*, long* out);
  int (*getNumberOfTransforms)(dfti_descriptor*, long* out);
  int (*setInputDistance)(dfti_descriptor*, long value);
  int (*setOutputDistance)(dfti_descriptor*, long value);
  int (*setNumberOfTransforms)(dfti_descriptor*, long value);
  int (*getThreadLimit)(dfti_descriptor*, long* out);
  int (*setThreadLimit)(dfti_descriptor*, long value);
};

// The 13 threading hooks of a build, in slot order. The library is
// sequential: every team runs inline as thread 0 of 1.
struct nxrapi_entries {
  int (*getDynamic)(void);
  void (*setDynamic)(int);
  int (*getMaxThreadsDFT)(void);
  int (*getNumCoresPerSocket)(void);
  int (*getNumSockets)(void);
  uint64_t (*getCacheSize0)(void);
  dfti_routine ttl_parallel_team;
  dfti_routine ttl_parallel_dynamic_team;
  dfti_routine ttl_parallel_syncable_team;
  dfti_routine ttl_parallel_syncable_dynamic_team;
  dfti_routine ttl_parallel_syncable_nested_team;
  void (*ttl_barrier)(void);
  int (*isSequentialNXR)(void);
};

// A backend. commit answers 0 (accepted: the backend owns the descriptor),
// 100 (declined, descriptor untouched) or a failure status; detach releases
// the backend's state of a descriptor it owns (7 when it does not).
struct bkd_record {
  int (*commit)(const bkd_record* record, dfti_descriptor* descriptor);
  int (*detach)(const bkd_record* record, dfti_descriptor* descriptor);
};

}  // extern "C"

// One slot of a threading-hook table, read once. A build's shared table is
// filled by every creating thread (atomic stores of the same values) while
// other threads' commits read it, so every read is atomic too.
template <class Hook>
inline Hook hook_slot(const Hook& slot) {
  return __atomic_load_n(&slot, __ATOMIC_RELAXED);
}

// A node's ordered primitive transform run directly: (transform record, source,
// destination, work) -> the primitive layer's status.
typedef int (*spec_transform_fn)(const void* record, const void* source, void* destination,
                                 uint8_t* work);

// A short transform's kernel, its arrays' element type erased: (source,
// destination).
typedef void (*short_kernel_fn)(const void* source, void* destination);

// A committed descriptor's whole batch in one call: (descriptor, input,
// output) -> the compute slot's status; both arrays past their offsets.
typedef int (*batch_pass_fn)(dfti_descriptor* descriptor, void* input, void* output);

struct dfti_descriptor {
  compute_fn compute_forward;
  compute_fn compute_backward;
  const bkd_record* active_backend;
  void* backend_block;
  const bkd_record* const* backend_list;  // NULL-terminated
  int32_t data_pointer_count;
  uint32_t path_flags;
  int32_t magic;
  int32_t commit_status;
  Iotensor lengths;  // fastest dimension first: {length, input stride, output stride}
  Iotensor batch;    // one item: {transforms, input distance, output distance}
  int32_t rank;
  int32_t committed_rank;
  Iotensor committed_lengths;
  Iotensor committed_batch;
  dfti_operation uncommit;
  dfti_operation destroy;
  const dfti_methods* methods;
  nxrapi_entries* threading;
  char name[10];  // not terminated when all 10 bytes are used
  int32_t forward_domain;
  int32_t precision;
  int64_t number_of_transforms;
  int32_t complex_storage;
  int32_t real_storage;
  int32_t conjugate_even_storage;
  int32_t placement;
  int32_t packed_format;
  int64_t input_stride;
  int64_t output_stride;
  int32_t workspace;
  int32_t ordering;
  int32_t transpose;
  int64_t dimension_index;
  int64_t length;
  int64_t stored_length;
  double node_forward_scale;
  double node_backward_scale;
  float node_forward_scale_f;
  float node_backward_scale_f;
  double forward_scale;
  double backward_scale;
  int64_t log2_length;
  int64_t input_offset;
  int64_t output_offset;
  int64_t input_distance;
  int64_t output_distance;
  int32_t spec_path;
  int64_t length_product;
  int64_t stored_length_product;
  dfti_descriptor* prev;
  dfti_descriptor* next;  // owns the rest of the chain
  node_kernel_fn kernel_c_backward;
  node_kernel_fn kernel_c_forward;
  node_kernel_fn kernel_z_backward;
  node_kernel_fn kernel_z_forward;
  dfti_routine kernel_c_par_backward;
  dfti_routine kernel_c_par_forward;
  dfti_routine kernel_z_par_backward;
  dfti_routine kernel_z_par_forward;
  node_kernel_fn kernel_s_backward;
  node_kernel_fn kernel_s_forward;
  node_kernel_fn kernel_d_backward;
  node_kernel_fn kernel_d_forward;
  dfti_routine dft2d_c;
  dfti_routine dft2d_z;
  dfti_routine dft2d_s_forward;
  dfti_routine dft2d_d_forward;
  dfti_routine dft2d_s_backward;
  dfti_routine dft2d_d_backward;
  dfti_routine real_prim_s_backward;
  dfti_routine real_prim_s_forward;
  dfti_routine real_prim_d_backward;
  dfti_routine real_prim_d_forward;
  int64_t max_length;
  void* spec_c;
  void* spec_z;
  void* spec_c_split;
  void* spec_z_split;
  void* spec_s_real;
  void* spec_d_real;
  void* spec_c_outord;
  void* spec_z_outord;
  int64_t work_size;
  int64_t scratch_size;
  int32_t user_threads;
  int32_t thread_count;
  int32_t thread_limit;
  uint32_t option_flags;
  int32_t perm_rows;
  void* four_step;
  dfti_operation four_step_release;
  int32_t dynamic;
  // Bound at commit on a node whose kernels are the ordered complex
  // adaptors, and on a one-dimensional real root: the primitive transform of
  // each direction whose node scale is exactly 1, which is all the adaptor
  // would do, so the direct path and the adaptor call it without the
  // adaptor's work and the transform object's handle checks. Null otherwise;
  // cleared by every uncommit, with the transform object they point into.
  spec_transform_fn bound_forward;
  spec_transform_fn bound_backward;
  const void* bound_record;
  // Both bound transforms read their work only in place or for a
  // destination not 32-byte aligned: the direct path takes no scratch for
  // other calls (a pool block beyond the frame area cost about 350
  // instructions a call, 2 % of a 1024-point double transform).
  bool bound_work_when_shared;
  // Bound at commit by whoever runs this descriptor's whole batch as one
  // pass that takes nothing of a call but its two arrays (one thread, no
  // scratch, no offsets): that pass of each direction, which a backend
  // holding the descriptor as a sub-descriptor calls in place of the compute
  // slot, with the same results and status, when both arrays are there (in
  // place the first is both). Null otherwise; cleared by every uncommit.
  batch_pass_fn pass_forward;
  batch_pass_fn pass_backward;
  // Bound by the fallback's commit cores just before they install their
  // compute entries, and read only by those entries: where a call is one
  // call on the caller's arrays as they come (one unit-stride transform,
  // interleaved, no offsets, scratch that fits the entry's frame), a short
  // transform's kernel of each direction (source, destination of the
  // descriptor's precision), or else the call that the entry would make
  // after its tests, as (input, output, descriptor, unused). Every call
  // would otherwise repeat those tests on settings a commit fixes. Null
  // where a call needs them; written by every commit of those cores.
  short_kernel_fn short_forward;
  short_kernel_fn short_backward;
  node_kernel_fn direct_forward;
  node_kernel_fn direct_backward;
};

namespace nxr::dft {

// Whatever a commit of the fallback's cores binds, it binds afresh: a
// commit that fails leaves its compute entries on their tested path.
inline void clear_direct_routes(dfti_descriptor* descriptor) {
  descriptor->short_forward = nullptr;
  descriptor->short_backward = nullptr;
  descriptor->direct_forward = nullptr;
  descriptor->direct_backward = nullptr;
}

// What an accepting backend does last, after its plan is built: the state
// of whoever held the descriptor before goes first (another backend's block,
// the fallback's chain and specs, and this backend's own earlier block), so
// that nothing committed earlier outlives the new commit.
inline void accept_descriptor(dfti_descriptor* descriptor, const bkd_record* record, void* block,
                              compute_fn forward, compute_fn backward, int data_pointer_count) {
  descriptor->uncommit(descriptor);
  descriptor->active_backend = record;
  descriptor->backend_block = block;
  descriptor->compute_forward = forward;
  descriptor->compute_backward = backward;
  descriptor->data_pointer_count = data_pointer_count;
  descriptor->commit_status = DFTI_VAL_COMMITTED;
}

}  // namespace nxr::dft

extern "C" {

// Fills the hook table of a new descriptor's build (slot 5 stays as the
// constructor set it). Called after every successful creation.
void nxr_dft_bless_node_omp(dfti_descriptor* descriptor);

// Handles a parameter whose value is an int or a long (every argument by
// address); the descriptor is left uncommitted whatever the answer.
int nxr_dft_dfti_set_value_intval(dfti_descriptor** handle, const long* parameter,
                                  const long* value);
int nxr_dft_dfti_free_descriptor_external(dfti_descriptor** handle);

}  // extern "C"

// The untagged dispatch stubs (nxr_dft_dfti_create_dc1d, the commit cores,
// the transform-loop drivers, ...) and the table of their targets, generated
// from dft/interface/dispatch_entries.toml.
#include "dispatch/dft_dispatch.h"

#endif
