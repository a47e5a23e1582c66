// The only code that talks to the card runtime "libwex_host.so.0": it is
// loaded by name on first need, its 20 entry points are bound under the
// version "WEX_1.0", and the device layer gets a handful of operations over
// them. Nothing here locks: the load runs once under a one-time guard, and
// the per-slot tables are written only under the framework's lock.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "offload/framework.h"
#include "service/service.h"

namespace {

using u64 = uint64_t;

// The entry points, in binding order, with the arguments this layer passes.
using register_user_event_fn = int (*)(void*, void*);
using pipeline_destroy_fn = int (*)(u64);
using engine_get_info_fn = int (*)(u64, uint32_t, void*);
using process_destroy_fn = int (*)(u64, int32_t, uint8_t, void*, void*);
using process_create_fn = int (*)(u64, const char*, int32_t, const char**, int32_t,
                                  const char**, uint8_t, const char*, u64, const char*, u64*);
using unregister_user_event_fn = int (*)(void*, void*);
using event_wait_fn = int (*)(uint32_t, const wex_event*, int64_t, uint8_t, void*, void*);
using buffer_set_state_fn = int (*)(u64, u64, int32_t, uint32_t, uint32_t, void*, void*);
using get_function_handles_fn = int (*)(u64, uint32_t, const char**, u64*);
using buffer_destroy_fn = int (*)(u64);
using buffer_write_fn = int (*)(u64, u64, const void*, u64, uint32_t, uint32_t, void*, void*);
using engine_get_count_fn = int (*)(int32_t, uint32_t*);
using buffer_read_fn = int (*)(u64, u64, void*, u64, uint32_t, uint32_t, void*, void*);
using pipeline_run_fn = int (*)(u64, u64, uint32_t, const u64*, const int32_t*, uint32_t, void*,
                                const void*, uint16_t, void*, uint16_t, wex_event*);
using result_get_name_fn = const char* (*)(int);
using buffer_create_fn = int (*)(u64, int32_t, uint32_t, void*, uint32_t, const u64*, u64*);
using buffer_copy_fn = int (*)(u64, u64, u64, u64, u64, uint32_t, uint32_t, void*, void*);
using pipeline_create_fn = int (*)(u64, void*, uint32_t, u64*);
using buffer_from_memory_fn = int (*)(u64, int32_t, uint32_t, void*, uint32_t, const u64*, u64*);
using engine_get_handle_fn = int (*)(int32_t, uint32_t, u64*);

// The one runtime result that both wait functions tell apart from failure: they turn it into -2,
// while any other non-zero result becomes -1.
constexpr int wex_wait_timed_out = 9;
// The engine kind tried first. It also decides how large a record nxr_be_device_info asks for, so
// the two kinds can't be exchanged freely.
constexpr int kind_second = 5;
// Taken when the runtime reports no engine of the other kind. It is chosen without being counted
// itself, so this choice does not prove that an engine exists.
constexpr int kind_first = 4;
// The one function looked up in each card's process. Every nxr_be_invoke goes through it, and what
// is to be done travels in the message.
constexpr const char* dispatcher_name = "ueaa_prv_card_invoke";

int load_state = 0;  // 0 not tried, 1 loaded, -1 failed
std::once_flag load_once;
// Stays 0 until the first query, then holds kind_first or kind_second for the rest of the process.
int device_type = 0;
std::once_flag device_type_once;

// The completion values of the layer and of the runtime are the same three
// cases with 1 and 2 exchanged.
void* runtime_completion(u64 completion) {
  // Example: 1 goes out as the pointer value 2, and 2 as the pointer value 1. These are markers
  // and must not be dereferenced. Everything else passes unchanged, so 0 becomes a null pointer
  // and an event's address stays that address.
  if (completion == 1) return reinterpret_cast<void*>(2);
  if (completion == 2) return reinterpret_cast<void*>(1);
  return reinterpret_cast<void*>(completion);
}

}  // namespace

extern "C" {

// These slots stay null until load_runtime fills them, and a failed load sets all of them back to
// null. The forwarders below do not check, so nxr_be_init must have returned 0 before any of them
// is called.
NXR_EXPORT register_user_event_fn nxr_ueaa_prv_fp_WEXEventRegisterUserEvent = nullptr;
NXR_EXPORT pipeline_destroy_fn nxr_ueaa_prv_fp_WEXPipelineDestroy = nullptr;
NXR_EXPORT engine_get_info_fn nxr_ueaa_prv_fp_WEXEngineGetInfo = nullptr;
NXR_EXPORT process_destroy_fn nxr_ueaa_prv_fp_WEXProcessDestroy = nullptr;
NXR_EXPORT process_create_fn nxr_ueaa_prv_fp_WEXProcessCreateFromFile = nullptr;
NXR_EXPORT unregister_user_event_fn nxr_ueaa_prv_fp_WEXEventUnregisterUserEvent = nullptr;
NXR_EXPORT event_wait_fn nxr_ueaa_prv_fp_WEXEventWait = nullptr;
NXR_EXPORT buffer_set_state_fn nxr_ueaa_prv_fp_WEXBufferSetState = nullptr;
NXR_EXPORT get_function_handles_fn nxr_ueaa_prv_fp_WEXProcessGetFunctionHandles = nullptr;
NXR_EXPORT buffer_destroy_fn nxr_ueaa_prv_fp_WEXBufferDestroy = nullptr;
NXR_EXPORT buffer_write_fn nxr_ueaa_prv_fp_WEXBufferWrite = nullptr;
NXR_EXPORT engine_get_count_fn nxr_ueaa_prv_fp_WEXEngineGetCount = nullptr;
NXR_EXPORT buffer_read_fn nxr_ueaa_prv_fp_WEXBufferRead = nullptr;
NXR_EXPORT pipeline_run_fn nxr_ueaa_prv_fp_WEXPipelineRunFunction = nullptr;
NXR_EXPORT result_get_name_fn nxr_ueaa_prv_fp_WEXResultGetName = nullptr;
NXR_EXPORT buffer_create_fn nxr_ueaa_prv_fp_WEXBufferCreate = nullptr;
NXR_EXPORT buffer_copy_fn nxr_ueaa_prv_fp_WEXBufferCopy = nullptr;
NXR_EXPORT pipeline_create_fn nxr_ueaa_prv_fp_WEXPipelineCreate = nullptr;
NXR_EXPORT buffer_from_memory_fn nxr_ueaa_prv_fp_WEXBufferCreateFromMemory = nullptr;
NXR_EXPORT engine_get_handle_fn nxr_ueaa_prv_fp_WEXEngineGetHandle = nullptr;

}  // extern "C"

namespace {

// Pairs a symbol name with the address of the pointer that receives it, so that one loop can bind
// slots of different function types. Writing them through void** relies on function and data
// pointers having the same representation, as dlsym does on POSIX systems. A name paired with the
// wrong slot would compile and then call the wrong function.
struct entry_point {
  const char* name;
  void** slot;
};

// Binding order.
const entry_point entry_points[] = {
    {"WEXEventRegisterUserEvent", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEventRegisterUserEvent)},
    {"WEXPipelineDestroy", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXPipelineDestroy)},
    {"WEXEngineGetInfo", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEngineGetInfo)},
    {"WEXProcessDestroy", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXProcessDestroy)},
    {"WEXProcessCreateFromFile", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXProcessCreateFromFile)},
    {"WEXEventUnregisterUserEvent", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEventUnregisterUserEvent)},
    {"WEXEventWait", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEventWait)},
    {"WEXBufferSetState", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferSetState)},
    {"WEXProcessGetFunctionHandles", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXProcessGetFunctionHandles)},
    {"WEXBufferDestroy", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferDestroy)},
    {"WEXBufferWrite", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferWrite)},
    {"WEXEngineGetCount", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEngineGetCount)},
    {"WEXBufferRead", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferRead)},
    {"WEXPipelineRunFunction", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXPipelineRunFunction)},
    {"WEXResultGetName", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXResultGetName)},
    {"WEXBufferCreate", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferCreate)},
    {"WEXBufferCopy", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferCopy)},
    {"WEXPipelineCreate", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXPipelineCreate)},
    {"WEXBufferCreateFromMemory", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXBufferCreateFromMemory)},
    {"WEXEngineGetHandle", reinterpret_cast<void**>(&nxr_ueaa_prv_fp_WEXEngineGetHandle)},
};

// The runtime's file name, fixed: it is found by the dynamic loader's own
// search and never taken from outside input.
constexpr const char* runtime_name = "libwex_host.so.0";

// Binds all the entry points or none. Returns 1 or -1, the values load_state uses, and not the 0
// or -1 of the exported functions.
int load_runtime(const char* path) {
  // A static C library is turned down before dlopen is tried, the same test start() makes before
  // it begins.
  if (nxr_serv_libc_is_static()) return -1;
  // RTLD_GLOBAL makes the runtime's symbols available to libraries loaded after it. RTLD_LAZY puts
  // off resolving the runtime's own function references until they are first used.
  void* library = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
  if (library == nullptr) return -1;
  for (const entry_point& entry : entry_points) {
    *entry.slot = dlvsym(library, entry.name, "WEX_1.0");
    // dlvsym also gives null when the name exists but not under the requested version, so a
    // runtime with other symbol versions is refused here as well.
    if (*entry.slot == nullptr) {
      // An incomplete runtime is not used at all: no slot may keep an
      // address into a library that is unloaded again.
      for (const entry_point& bound : entry_points) *bound.slot = nullptr;
      // The slots are cleared first, so none of them points into the library once it may be
      // unmapped.
      dlclose(library);
      return -1;
    }
  }
  // The handle is dropped on purpose of the bound slots: with no dlclose on this path the library
  // stays mapped, and the addresses stay valid until the process ends.
  return 1;
}

}  // namespace

extern "C" {

// Per-slot tables of the started cards (slot 0, the host, stays empty).
uint64_t wex_ueaa_process[ueaa_max_slots];
// In this table and the process table 0 means that nothing was created, which is what
// nxr_be_device_fini tests.
uint64_t wex_ueaa_pipeline[ueaa_max_slots];
// Handle of the dispatcher function in each card's process, passed to every run on that slot.
NXR_EXPORT uint64_t nxr_ueaa_card_invoke[ueaa_max_slots];
// One completion event per slot: nxr_be_invoke hands it to the runtime to fill and
// nxr_be_invoke_sync waits on it. A further run on the same slot uses the same event, so a wait
// refers to whatever the latest run left there.
NXR_EXPORT wex_event nxr_ueaa_sync_event_card[ueaa_max_slots];

// ---- Forwarders: one call through each slot, untested ------------------------

NXR_EXPORT int nxr_ueaa_prv_wexeventregisteruserevent(void* a, void* b) {
  return nxr_ueaa_prv_fp_WEXEventRegisterUserEvent(a, b);
}
NXR_EXPORT int nxr_ueaa_prv_wexpipelinedestroy(u64 pipeline) {
  return nxr_ueaa_prv_fp_WEXPipelineDestroy(pipeline);
}
NXR_EXPORT int nxr_ueaa_prv_wexenginegetinfo(u64 engine, uint32_t size, void* record) {
  return nxr_ueaa_prv_fp_WEXEngineGetInfo(engine, size, record);
}
NXR_EXPORT int nxr_ueaa_prv_wexprocessdestroy(u64 process, int32_t a, uint8_t b, void* c,
                                              void* d) {
  return nxr_ueaa_prv_fp_WEXProcessDestroy(process, a, b, c, d);
}
NXR_EXPORT int nxr_ueaa_prv_wexprocesscreatefromfile(u64 engine, const char* path, int32_t argc,
                                                     const char** argv, int32_t envc,
                                                     const char** envp, uint8_t proxy,
                                                     const char* proxy_path, u64 space,
                                                     const char* library_path, u64* out) {
  return nxr_ueaa_prv_fp_WEXProcessCreateFromFile(engine, path, argc, argv, envc, envp, proxy,
                                                  proxy_path, space, library_path, out);
}
NXR_EXPORT int nxr_ueaa_prv_wexeventunregisteruserevent(void* a, void* b) {
  return nxr_ueaa_prv_fp_WEXEventUnregisterUserEvent(a, b);
}
// The callers in this layer pass -1 as the timeout to wait and 0 to only look.
NXR_EXPORT int nxr_ueaa_prv_wexeventwait(uint32_t count, const wex_event* events, int64_t timeout,
                                         uint8_t all, void* a, void* b) {
  return nxr_ueaa_prv_fp_WEXEventWait(count, events, timeout, all, a, b);
}
NXR_EXPORT int nxr_ueaa_prv_wexbuffersetstate(u64 buffer, u64 process, int32_t state, uint32_t a,
                                              uint32_t b, void* c, void* d) {
  return nxr_ueaa_prv_fp_WEXBufferSetState(buffer, process, state, a, b, c, d);
}
NXR_EXPORT int nxr_ueaa_prv_wexprocessgetfunctionhandles(u64 process, uint32_t count,
                                                         const char** names, u64* out) {
  return nxr_ueaa_prv_fp_WEXProcessGetFunctionHandles(process, count, names, out);
}
NXR_EXPORT int nxr_ueaa_prv_wexbufferdestroy(u64 buffer) {
  return nxr_ueaa_prv_fp_WEXBufferDestroy(buffer);
}
NXR_EXPORT int nxr_ueaa_prv_wexbufferwrite(u64 buffer, u64 offset, const void* source, u64 length,
                                           uint32_t a, uint32_t b, void* c, void* completion) {
  return nxr_ueaa_prv_fp_WEXBufferWrite(buffer, offset, source, length, a, b, c, completion);
}
NXR_EXPORT int nxr_ueaa_prv_wexenginegetcount(int32_t kind, uint32_t* count) {
  return nxr_ueaa_prv_fp_WEXEngineGetCount(kind, count);
}
NXR_EXPORT int nxr_ueaa_prv_wexbufferread(u64 buffer, u64 offset, void* destination, u64 length,
                                          uint32_t a, uint32_t b, void* c, void* completion) {
  return nxr_ueaa_prv_fp_WEXBufferRead(buffer, offset, destination, length, a, b, c, completion);
}
// Both lengths are 16 bits wide here. nxr_be_invoke takes 32-bit lengths and checks them before
// narrowing.
NXR_EXPORT int nxr_ueaa_prv_wexpipelinerunfunction(u64 pipeline, u64 function, uint32_t count,
                                                   const u64* buffers, const int32_t* access,
                                                   uint32_t dependencies, void* after,
                                                   const void* message, uint16_t length,
                                                   void* return_area, uint16_t return_length,
                                                   wex_event* completion) {
  return nxr_ueaa_prv_fp_WEXPipelineRunFunction(pipeline, function, count, buffers, access,
                                                dependencies, after, message, length,
                                                return_area, return_length, completion);
}
NXR_EXPORT const char* nxr_ueaa_prv_wexresultgetname(int result) {
  return nxr_ueaa_prv_fp_WEXResultGetName(result);
}
NXR_EXPORT int nxr_ueaa_prv_wexbuffercreate(u64 size, int32_t a, uint32_t flags, void* b,
                                            uint32_t count, const u64* processes, u64* out) {
  return nxr_ueaa_prv_fp_WEXBufferCreate(size, a, flags, b, count, processes, out);
}
// The destination comes before the source, for the handles and again for the offsets.
// nxr_be_buf_copy takes them the other way round.
NXR_EXPORT int nxr_ueaa_prv_wexbuffercopy(u64 destination, u64 source, u64 destination_offset,
                                          u64 source_offset, u64 length, uint32_t a, uint32_t b,
                                          void* c, void* completion) {
  return nxr_ueaa_prv_fp_WEXBufferCopy(destination, source, destination_offset, source_offset,
                                       length, a, b, c, completion);
}
NXR_EXPORT int nxr_ueaa_prv_wexpipelinecreate(u64 process, void* mask, uint32_t stack, u64* out) {
  return nxr_ueaa_prv_fp_WEXPipelineCreate(process, mask, stack, out);
}
// Takes the same arguments as nxr_ueaa_prv_wexbuffercreate, but the fourth carries the host
// address where nxr_be_alloc passes null.
NXR_EXPORT int nxr_ueaa_prv_wexbuffercreatefrommemory(u64 size, int32_t a, uint32_t flags,
                                                      void* host, uint32_t count,
                                                      const u64* processes, u64* out) {
  return nxr_ueaa_prv_fp_WEXBufferCreateFromMemory(size, a, flags, host, count, processes, out);
}
NXR_EXPORT int nxr_ueaa_prv_wexenginegethandle(int32_t kind, uint32_t index, u64* out) {
  return nxr_ueaa_prv_fp_WEXEngineGetHandle(kind, index, out);
}

// ---- Loading -------------------------------------------------------------------

NXR_EXPORT int nxr_ueaa_prv_load_backend_lib(const char* path) {
  // Concurrent first callers see one load and the same final state.
  std::call_once(load_once, [path] {
    // Only the path of the first call counts. A later call with another path loads nothing and
    // gets the first outcome, and a failed load is not tried again.
    int state = load_runtime(path);
    // Stored after load_runtime has finished with every slot, so a thread that reads 1 also sees
    // the bound pointers.
    __atomic_store_n(&load_state, state, __ATOMIC_RELEASE);
  });
  // Turns the state into the exported convention: 1 gives 0, and anything else gives -1.
  return __atomic_load_n(&load_state, __ATOMIC_ACQUIRE) == 1 ? 0 : -1;
}

// May be called repeatedly, since calls after the first only report the stored outcome.
NXR_EXPORT int nxr_be_init(void) { return nxr_ueaa_prv_load_backend_lib(runtime_name); }

// ---- Engines ---------------------------------------------------------------------

NXR_EXPORT int nxr_be_prv_current_wex_device_type(void) {
  // The kind is settled once, so counts, handles and record sizes all refer to the same kind for
  // the whole process. The runtime must be loaded by then, because the query goes through a
  // forwarder.
  std::call_once(device_type_once, [] {
    uint32_t count = 0;
    // A failed query counts as no engines. Example: success with a count of 2 selects kind_second,
    // while a count of 0 or an error selects kind_first.
    int kind = nxr_ueaa_prv_wexenginegetcount(kind_second, &count) == 0 && count > 0
                   ? kind_second
                   : kind_first;
    __atomic_store_n(&device_type, kind, __ATOMIC_RELEASE);
  });
  return __atomic_load_n(&device_type, __ATOMIC_ACQUIRE);
}

// Reduces the kind to a flag, 1 for kind_second and 0 for kind_first, the same values
// nxr_be_device_info stores in kind_flag.
NXR_EXPORT int nxr_be_current_device_type(void) {
  return nxr_be_prv_current_wex_device_type() == kind_second ? 1 : 0;
}

// Returns 0 both when there are no engines and when the query fails, so a caller cannot tell the
// two apart.
NXR_EXPORT int nxr_be_device_count(void) {
  uint32_t count = 0;
  if (nxr_ueaa_prv_wexenginegetcount(nxr_be_prv_current_wex_device_type(), &count) != 0) return 0;
  return int(count);
}

// The summary is written only after both runtime calls have succeeded; on -1 it is left as it was.
// The engine index goes to the runtime unchanged and is not a slot number.
NXR_EXPORT int nxr_be_device_info(be_engine_summary* summary, int engine_index) {
  const int kind = nxr_be_prv_current_wex_device_type();
  u64 engine = 0;
  if (nxr_ueaa_prv_wexenginegethandle(kind, uint32_t(engine_index), &engine) != 0) return -1;
  // Sized for the larger of the two record layouts and cleared first, so bytes the runtime leaves
  // alone read as zero.
  alignas(8) unsigned char record[5200] = {};
  // The runtime is told the size that belongs to the kind. The last field read below starts at
  // 5144 and ends at 5152, inside the smaller record of 5184 bytes too.
  const uint32_t size = kind == kind_second ? 5200 : 5184;
  if (nxr_ueaa_prv_wexenginegetinfo(engine, size, record) != 0) return -1;
  summary->kind_flag = kind == kind_second ? 1 : 0;
  // Fields are copied by byte offset with memcpy, which avoids reading the byte array through
  // another type. The offsets hold for both kinds.
  std::memcpy(&summary->cores, record + 1024, 4);
  std::memcpy(&summary->threads, record + 1032, 4);
  std::memcpy(&summary->frequency_mhz, record + 1036, 4);
  std::memcpy(&summary->memory_total, record + 5136, 8);
  std::memcpy(&summary->memory_free, record + 5144, 8);
  return 0;
}

// ---- Cards -------------------------------------------------------------------------

NXR_EXPORT int nxr_be_device_init(be_device_t* record, int engine_index, const char* worker_path,
                                  const char* library_path) {
  // The steps depend on each other: the engine handle is needed to create the process, and the
  // process to find the dispatcher and create the pipeline. The first failure ends the sequence,
  // and later fields of the record are not written.
  u64 engine = 0;
  if (nxr_ueaa_prv_wexenginegethandle(nxr_be_prv_current_wex_device_type(),
                                      uint32_t(engine_index), &engine) != 0)
    return -1;
  // The worker starts without arguments or environment entries; only the path in which to look for
  // libraries is handed on.
  if (nxr_ueaa_prv_wexprocesscreatefromfile(engine, worker_path, 0, nullptr, 0, nullptr, 0,
                                            nullptr, 0, library_path, &record->process) != 0)
    return -1;
  const char* names[1] = {dispatcher_name};
  if (nxr_ueaa_prv_wexprocessgetfunctionhandles(record->process, 1, names, &record->function) != 0)
    return -1;
  if (nxr_ueaa_prv_wexpipelinecreate(record->process, nullptr, 0, &record->pipeline) != 0)
    return -1;
  return 0;
}

// Copies the handles by value, so the record is no longer needed afterwards: runs, buffers and
// nxr_be_device_fini use the tables. Until this is done, nxr_be_invoke cannot reach the card. A
// slot out of range is ignored without a report.
NXR_EXPORT void nxr_be_fill_externs_from_device_struct(const be_device_t* record, int slot) {
  if (slot < 0 || slot >= ueaa_max_slots) return;
  wex_ueaa_process[slot] = record->process;
  wex_ueaa_pipeline[slot] = record->pipeline;
  nxr_ueaa_card_invoke[slot] = record->function;
  nxr_ueaa_sync_event_card[slot] = record->completion;
}

NXR_EXPORT void nxr_be_device_fini(int slot) {
  if (slot < 0 || slot >= ueaa_max_slots) return;
  // The pipeline goes before the process it was created in. Results are ignored, so a failure here
  // does not keep the process from being destroyed.
  if (wex_ueaa_pipeline[slot] != 0) nxr_ueaa_prv_wexpipelinedestroy(wex_ueaa_pipeline[slot]);
  if (wex_ueaa_process[slot] != 0)
    nxr_ueaa_prv_wexprocessdestroy(wex_ueaa_process[slot], 0, 1, nullptr, nullptr);
  // With the handles back at 0, a second call for this slot does nothing instead of destroying the
  // same handles twice.
  wex_ueaa_pipeline[slot] = 0;
  wex_ueaa_process[slot] = 0;
}

// Returns null when memory runs out. The memory is not cleared, and it is released with
// nxr_be_device_free.
NXR_EXPORT be_device_t* nxr_be_device_alloc(void) {
  return static_cast<be_device_t*>(std::malloc(sizeof(be_device_t)));
}

// Releases only the memory of the record; the process and pipeline named in it live on until
// nxr_be_device_fini. Null is allowed, as for free.
NXR_EXPORT void nxr_be_device_free(be_device_t* record) { std::free(record); }

// ---- Dispatcher --------------------------------------------------------------------

NXR_EXPORT int nxr_be_invoke(const void* message, uint32_t length, const uint64_t* buffers,
                             int count, void* return_area, uint32_t return_length, int slot) {
  // Slot 0 is the host and cannot run anything. The count is bounded by the size of the access
  // array below, and the lengths by the runtime's 16-bit parameters: without the check, 65536
  // would be narrowed to 0.
  if (slot < 1 || slot >= ueaa_max_slots || count < 0 || count > ueaa_buffer_limit + 1 ||
      length > 0xFFFF || return_length > 0xFFFF)
    return -1;
  int32_t access[ueaa_buffer_limit + 1];
  // Each buffer gets the same access value, whatever the worker does with it.
  for (int k = 0; k < count; ++k) access[k] = 2;
  // A result of 0 says that the run was handed over, not that it has ended; nxr_be_invoke_sync
  // tells that. With no buffers both arrays go out as null, so the caller's buffer pointer is not
  // used.
  return nxr_ueaa_prv_wexpipelinerunfunction(
             wex_ueaa_pipeline[slot], nxr_ueaa_card_invoke[slot], uint32_t(count),
             count > 0 ? buffers : nullptr, count > 0 ? access : nullptr, 0, nullptr, message,
             uint16_t(length), return_area, uint16_t(return_length),
             &nxr_ueaa_sync_event_card[slot]) == 0
             ? 0
             : -1;
}

NXR_EXPORT int nxr_be_invoke_sync(int wait, int slot) {
  if (slot < 1 || slot >= ueaa_max_slots) return -1;
  // Returns 0 when the run is complete, -2 when the wait timed out and -1 on any other result.
  // With wait equal to 0 the timeout is 0, so -2 then simply means not finished yet.
  const int result = nxr_ueaa_prv_wexeventwait(1, &nxr_ueaa_sync_event_card[slot],
                                               wait ? -1 : 0, 1, nullptr, nullptr);
  if (result == 0) return 0;
  return result == wex_wait_timed_out ? -2 : -1;
}

// ---- Buffers -------------------------------------------------------------------------

NXR_EXPORT uint64_t nxr_be_alloc(uint64_t size, int slot) {
  // The result is a handle, so 0 serves as the failure value here and in nxr_be_register, not -1.
  if (slot < 1 || slot >= ueaa_max_slots) return 0;
  const u64 process = wex_ueaa_process[slot];
  u64 buffer = 0;
  if (nxr_ueaa_prv_wexbuffercreate(size, 1, 0x80, nullptr, 1, &process, &buffer) != 0) return 0;
  // Both state changes must succeed, the one for the card's process and the one for the process
  // value -1. If the first fails, the second is not attempted.
  if (nxr_ueaa_prv_wexbuffersetstate(buffer, process, 0, 1, 0, nullptr, nullptr) != 0 ||
      nxr_ueaa_prv_wexbuffersetstate(buffer, u64(-1), 1, 1, 0, nullptr, nullptr) != 0) {
    // The buffer already exists at this point, so it is destroyed before failure is reported; the
    // caller gets no handle with which to do it.
    nxr_ueaa_prv_wexbufferdestroy(buffer);
    return 0;
  }
  return buffer;
}

// Makes a buffer over memory the caller already has, for the one process of this slot. Unlike
// nxr_be_alloc it sets no buffer state afterwards. The handle is given back through
// nxr_be_unregister.
NXR_EXPORT uint64_t nxr_be_register(void* host, uint64_t size, int slot) {
  if (slot < 1 || slot >= ueaa_max_slots) return 0;
  const u64 process = wex_ueaa_process[slot];
  u64 buffer = 0;
  if (nxr_ueaa_prv_wexbuffercreatefrommemory(size, 1, 0, host, 1, &process, &buffer) != 0) return 0;
  return buffer;
}

// The slot is not needed, since the handle alone names the buffer. The runtime's own result is
// returned, so a failure need not be -1: test for non-zero.
NXR_EXPORT int nxr_be_free(uint64_t buffer, int) { return nxr_ueaa_prv_wexbufferdestroy(buffer); }

// Ends a registration by destroying the buffer handle, the same call as nxr_be_free and with the
// same unreduced result.
NXR_EXPORT int nxr_be_unregister(uint64_t buffer, int) {
  return nxr_ueaa_prv_wexbufferdestroy(buffer);
}

NXR_EXPORT int nxr_be_buf_copy(uint64_t source, uint64_t source_offset, uint64_t destination,
                               uint64_t destination_offset, uint64_t length, uint64_t completion) {
  // Example: 100 bytes from offset 16 of S to offset 0 of D arrive as (S, 16, D, 0, 100) and go
  // out as D, S, 0, 16, 100. Swapping a pair here would still compile, since all of them are
  // 64-bit integers.
  return nxr_ueaa_prv_wexbuffercopy(destination, source, destination_offset, source_offset, length,
                                    1, 0, nullptr, runtime_completion(completion)) == 0
             ? 0
             : -1;
}

NXR_EXPORT int nxr_be_buf_write(const void* host, uint64_t destination, uint64_t offset,
                                uint64_t length, uint64_t completion) {
  // The offset applies to the card buffer; the host pointer is used as given. The completion value
  // is translated, so callers pass this layer's 1 and 2 and not the runtime's.
  return nxr_ueaa_prv_wexbufferwrite(destination, offset, host, length, 1, 0, nullptr,
                                     runtime_completion(completion)) == 0
             ? 0
             : -1;
}

NXR_EXPORT int nxr_be_buf_read(uint64_t source, uint64_t offset, void* host, uint64_t length,
                               uint64_t completion) {
  // The reverse of nxr_be_buf_write, with the same translation of the completion value; the offset
  // again belongs to the buffer and not to the host pointer.
  return nxr_ueaa_prv_wexbufferread(source, offset, host, length, 1, 0, nullptr,
                                    runtime_completion(completion)) == 0
             ? 0
             : -1;
}

NXR_EXPORT int nxr_be_buf_wait(uint32_t count, uint64_t events, int wait) {
  // The events argument is an address carried as an integer. 1 and 2 are completion markers with
  // no event behind them, so they are refused before the cast. This comes before the count test,
  // so a marker gives -1 even with a count of 0.
  if (events == 1 || events == 2) return -1;
  // Nothing to wait for counts as done, and the runtime is not called, so the events address may
  // then be 0.
  if (count == 0) return 0;
  const int result = nxr_ueaa_prv_wexeventwait(count, reinterpret_cast<const wex_event*>(events),
                                               wait ? -1 : 0, 1, nullptr, nullptr);
  if (result == 0) return 0;
  // The same three results as nxr_be_invoke_sync: 0 for done, -2 for timed out, -1 for failed.
  return result == wex_wait_timed_out ? -2 : -1;
}

}  // extern "C"
