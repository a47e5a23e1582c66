// What the rest of the library may use of the memory manager: aligned blocks
// with a header (release and resize need only the pointer), per-thread
// scratch buffer pools, executable mappings for run-time generated code,
// allocation statistics and the high-bandwidth memory budget.
//
// Blocks of nxr_serv_malloc, nxr_serv_calloc and nxr_serv_realloc go back
// through nxr_serv_free only; buffers of nxr_serv_allocate through
// nxr_serv_deallocate only. An alignment below 64 or not a power of two
// means 64.
#ifndef NXR_SERVICE_MEMORY_H
#define NXR_SERVICE_MEMORY_H

#include <cstddef>
#include <cstdint>

#include "common/export.h"

extern "C" {

// The system allocator under the memory manager. They hold the C library's
// functions at load; a program may overwrite them before its first call
// into the library, after which they are no longer read.
NXR_EXPORT extern void* (*i_malloc)(size_t);
NXR_EXPORT extern void* (*i_calloc)(size_t, size_t);
NXR_EXPORT extern void* (*i_realloc)(void*, size_t);
NXR_EXPORT extern void (*i_free)(void*);

// The 24 bytes in front of every block of nxr_serv_malloc, ending at the
// pointer handed out.
struct serv_block_header {
  void* start;         // the system block as the system allocator returned it
  uint64_t total;      // bytes asked of the system allocator: size + alignment + 24
  int32_t registered;  // 1 when registered with the offload devices
  int32_t alignment;   // effective alignment of the pointer
};

NXR_EXPORT void* nxr_serv_malloc(uint64_t size, int32_t alignment);
NXR_EXPORT void* nxr_serv_calloc(uint64_t count, uint64_t size, int32_t alignment);
// A block never shrinks: a size up to the bytes left in it returns it as is.
// On failure NULL, and the old block stays valid.
NXR_EXPORT void* nxr_serv_realloc(void* pointer, uint64_t size);
NXR_EXPORT void nxr_serv_free(void* pointer);

// 1 when the buffer pools are off ("NXR_DISABLE_FAST_MM"), else 0.
NXR_EXPORT int nxr_serv_get_fast_mm_status(void);
// Switches the pools off before the settings are read: 1 when it took
// effect, 0 when the settings had already been read.
NXR_EXPORT int nxr_serv_disable_fast_mm(void);
// Memory type 1 (high-bandwidth memory), limit in MiB: 1 accepted (the
// first setting wins), 0 refused (other type, or no high-bandwidth memory).
NXR_EXPORT int nxr_serv_set_memory_limit(int32_t type, uint64_t limit_mib);
// Bytes of high-bandwidth memory still allowed; -1 unlimited.
NXR_EXPORT int64_t nxr_serv_check_fast_memory_size(void);
// Mode 1 switches global statistics on (peak cleared), 0 off; 2 answers the
// peak bytes, -1 answers them and restarts the peak from the current value;
// -1 when statistics are off or the mode is unknown.
NXR_EXPORT int64_t nxr_serv_peak_mem_usage(int32_t mode);
// Bytes held by the library (blocks and pooled buffers of every thread);
// their number is stored through count. NULL count: 0, nothing written.
NXR_EXPORT int64_t nxr_serv_mem_stat(int32_t* count);
// Registration of new blocks with the offload devices: the new state.
NXR_EXPORT int nxr_serv_vor_register_memory(int32_t flag);

// The internal system allocator, used when the hooks above are untouched:
// it places blocks in high-bandwidth memory when that is bound and the
// budget allows.
NXR_EXPORT void* mm_internal_malloc(size_t size);
NXR_EXPORT void* mm_internal_realloc(void* pointer, size_t size);
NXR_EXPORT void mm_internal_free(void* pointer);

// Per-thread scratch buffers: five cached buffers per calling thread.
NXR_EXPORT void* nxr_serv_allocate(uint64_t size, int32_t alignment);
NXR_EXPORT void nxr_serv_deallocate(void* pointer);
// Releases the unused pooled buffers of every thread (also at finalisation)
// or of the calling thread only.
NXR_EXPORT void nxr_serv_free_buffers(void);
NXR_EXPORT void nxr_serv_thread_free_buffers(void);

// Executable memory: page-granular anonymous mappings, read-write when made;
// flag 1 switches them to read-execute, 0 back. Free with the size given to
// nxr_serv_jit_alloc.
NXR_EXPORT void* nxr_serv_jit_alloc(uint64_t size);
NXR_EXPORT int nxr_serv_jit_set_exec(void* pointer, uint64_t size, int32_t flag);
NXR_EXPORT void nxr_serv_jit_free(void* pointer, uint64_t size);

// Test seam: when non-zero before the first memory call, this word stands
// for the processor-feature word in the decision to bind high-bandwidth
// memory, so that the binding can be exercised on any processor.
NXR_EXPORT extern uint64_t nxr_serv_hbw_feature_word_seam;

}  // extern "C"

#endif
