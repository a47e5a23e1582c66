// What other folders may use of the service layer: processor detection and
// reproducibility branches, environment access, numbered messages and the
// exit handler, version and verbose texts, spin locks and cleanup
// registries, the sequential threading hooks and the bounded string and
// memory routines. The memory manager, topology and timers have their own
// headers (service/memory.h, service/machine.h).
#ifndef NXR_SERVICE_SERVICE_H
#define NXR_SERVICE_SERVICE_H

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

// ---- Processor detection and build choice ---------------------------------

// Processor-type codes answered by nxr_serv_cpu_detect: 0 def, 1 legacy
// (forced only; no build), 2 sv, 3 sv3, 4 avx, 5 avx2, 6 avx512_vor,
// 7 avx512. Anything else, -1 included, means "no supported build".
int nxr_serv_cpu_detect(void);
int nxr_serv_get_cpu_type(int fresh);
int nxr_serv_enable_instructions(int ceiling_code);
int nxr_serv_is_sse4_2_enabled(void);
int nxr_serv_is_avx_enabled(void);
int nxr_serv_is_avx2_enabled(void);
int nxr_serv_is_avx512_enabled(void);
int nxr_serv_is_avx512_vor_enabled(void);
int nxr_serv_sngl_was_called(void);

// The 64-bit processor feature word (0 until probed) and its probe. Readers
// test their bits; when absent and the word is 0 they probe and look again.
extern uint64_t __corvane_nxr_feature_indicator_x;
void __corvane_nxr_features_init_x(void);

// Guards the processor decision and the reproducibility-branch state.
extern int NXR_Detect_Cpu_Global_Lock;

// Processor tests (0/1 unless said otherwise). nxr_serv_corvane_cpu_true is
// the vendor test: it passes on every processor when the build's configured
// vendor identification is empty.
int nxr_serv_corvane_cpu_true(void);
int nxr_serv_corvane_cpu(void);
int nxr_serv_cpuhasqzt(void);
int nxr_serv_cpuhasjzp(void);
int nxr_serv_cpuhasjzp_true(void);
int nxr_serv_cpuiszelksse4_2(void);
int nxr_serv_cpuiszelkssse3(void);
int nxr_serv_cpuisvqz(void);
int nxr_serv_cpuiswnq(void);
int nxr_serv_cpuisbulldozer(void);
int nxr_serv_cpuisitbarcelona(void);
int nxr_serv_get_microarchitecture(void);

// ---- Conditional reproducibility branches ---------------------------------

int nxr_serv_cbwr_get(int what);
int nxr_serv_cbwr_get_nolock(int what);
int nxr_serv_cbwr_set(int branch);
int nxr_serv_cbwr_get_auto_branch(void);

// ---- Environment, thread-count settings, threading hooks ------------------

int nxr_serv_getenv(const char* name, char* buf, int len);
void nxr_serv_set_envmode_variable(int mode);
int nxr_serv_get_envmode_variable(void);
// Reads the thread-count variables; the topology detection calls it once,
// under its own lock.
void nxr_read_threads_env(void);
int nxr_serv_mpi_get_ppn(void);

void nxr_serv_set_num_threads(int count);
int nxr_serv_domain_set_num_threads(int count, int domain);
int nxr_serv_domain_get_max_threads(int domain);
void nxr_serv_set_dynamic(int flag);
int nxr_serv_get_dynamic(void);
void nxr_serv_mpi_safe(void);
int nxr_serv_omp_in_parallel(void);
void nxr_serv_set_num_stripes(int count);
int nxr_serv_get_num_stripes(void);
int nxr_serv_set_num_threads_local(int count);
int nxr_serv_get_max_threads(void);
int nxr_serv_get_thread_layer(void);

// Threading hooks of the sequential library, for the descriptor's hook
// table. Every team runs its body once, inline, as thread 0 of 1.
typedef int (*nxr_team_body)(int thread_index, int team_size, void* a, void* b, void* c,
                             void* d);
typedef int (*nxr_syncable_team_body)(void* sync_block, int thread_index, int team_size,
                                      void* context, void* e, void* f);
typedef int (*nxr_nested_team_body)(void* sync_block, int outer_size, int inner_index,
                                    int inner_size, int outer_index, void* context);
int getDynamic(void);
void setDynamic(int flag);
int getMaxThreadsDFT(void);
int getNumCoresPerSocket(void);
int getNumSockets(void);
int ttl_parallel_team(int nthreads, nxr_team_body body, void* a, void* b, void* c, void* d);
int ttl_parallel_dynamic_team(int nthreads, nxr_team_body body, void* a, void* b, void* c,
                              void* d);
int ttl_parallel_syncable_team(int nthreads, nxr_syncable_team_body body, void* context,
                               void* ignored, void* e, void* f);
int ttl_parallel_syncable_dynamic_team(int nthreads, nxr_syncable_team_body body,
                                       void* context, void* ignored, void* e, void* f);
int ttl_parallel_syncable_nested_team(int nthreads, int inner_threads,
                                      nxr_nested_team_body body, void* context);
void ttl_barrier(void);
int isSequentialNXR(void);

// ---- Message catalogue, printing, exit handler ----------------------------

struct msgtab_entry {
  int32_t id;
  int32_t kind;
  const char* text;
};
// Laid out as a plain array of entries indexed by message id.
extern const std::array<msgtab_entry, 1414> nxr_msgtab;

// dest 1: standard error; anything else: standard output.
int nxr_serv_print(int dest, int id, int nargs, ...);
const char* nxr_serv_get_msg(int id, int nargs, ...);
int nxr_serv_format_print(int dest, const char* fmt, int nargs, ...);
char* my_sprintf(char* cursor, int* room, const char* fmt, ...);
typedef void (*nxr_exit_handler)(int code);
void nxr_serv_exit(int code);
void nxr_serv_set_exit_handler(nxr_exit_handler handler);

// ---- Version record and verbose mode ----------------------------------------

struct version_info {
  int32_t major;
  int32_t minor;
  int32_t update;
  const char* product_status;
  const char* build;
  const char* processor;
  const char* platform;
};
void nxr_serv_get_version(version_info* record);
void nxr_serv_get_version_string(char* buf, int len);
int nxr_serv_get_version_string_c(char* buf, int len);
// The word is set by its first reader and by nxr_serv_verbose, possibly on
// other threads: read it with an atomic load.
int* nxr_serv_verbose_mode(void);
int nxr_serv_verbose(int mode);
int nxr_serv_print_verbose_info(int iface, const char* text, double seconds);

// ---- Spin locks, instrumentation hook, registries, finalisation -----------

int nxr_serv_lock(int* lock);
void nxr_serv_unlock(int* lock);
int nxr_serv_trylock(int* lock);
void nxr_serv_thread_yield(void);
void* nxr_serv_cmpxchg(void** target, void** expected, void** desired);
int nxr_serv_load_inspector(void);
int nxr_serv_libc_is_static(void);
typedef void (*nxr_jvx_suppress_fn)(int, int, void*, int);
extern nxr_jvx_suppress_fn nxr_serv_jvx_suppress_range;
typedef void (*nxr_cleanup_fn)(void*);
int nxr_serv_core_register_cleanup(nxr_cleanup_fn fn, void* arg);
int nxr_serv_thr_register_cleanup(nxr_cleanup_fn fn, void* arg);
void nxr_serv_core_cleanup(void);
void nxr_serv_thr_cleanup(void);
void nxr_serv_finalize(void);
void _Init_NXR_Loader(void);

// ---- Bounded string and memory routines -----------------------------------

typedef void (*constraint_handler)(const char* message, void* reserved, int code);
size_t nxr_serv_strnlen_s(const char* str, size_t dmax);
int nxr_serv_strncpy_s(char* dest, size_t dmax, const char* src, size_t slen);
int nxr_serv_strncat_s(char* dest, size_t dmax, const char* src, size_t slen);
int nxr_serv_memcpy_s(void* dest, size_t dmax, const void* src, size_t smax);
int nxr_serv_memmove_s(void* dest, size_t dmax, const void* src, size_t smax);
int nxr_serv_memcpy_unbounded_s(void* dest, size_t dmax, const void* src, size_t smax);
int nxr_serv_memmove_unbounded_s(void* dest, size_t dmax, const void* src, size_t smax);
void nxr_serv_mem_prim_set(void* dest, size_t len, uint8_t value);
void nxr_serv_mem_prim_move(void* dest, const void* src, size_t len);
constraint_handler nxr_serv_set_str_constraint_handler_s(constraint_handler handler);
constraint_handler nxr_serv_set_mem_constraint_handler_s(constraint_handler handler);
void nxr_serv_ignore_handler_s(const char* message, void* reserved, int code);
void nxr_serv_invoke_safe_str_constraint_handler(const char* message, void* reserved, int code);
void nxr_serv_invoke_safe_mem_constraint_handler(const char* message, void* reserved, int code);

int nxr_serv_sprintf_s(char* buf, size_t size, const char* fmt, ...);
int nxr_serv_vsprintf_s(char* buf, size_t size, const char* fmt, va_list args);
int nxr_serv_snprintf_s(char* buf, size_t size, size_t count, const char* fmt, ...);
int nxr_serv_vsnprintf_s(char* buf, size_t size, size_t count, const char* fmt, va_list args);
int nxr_serv_printf_s(const char* fmt, ...);
int nxr_serv_fprintf_stdout_s(const char* fmt, ...);
int nxr_serv_fprintf_stderr_s(const char* fmt, ...);
int nxr_serv_fprintf_s(FILE* stream, const char* fmt, ...);
int nxr_serv_vfprintf_s(FILE* stream, const char* fmt, va_list args);
int nxr_serv_vfprintf_stdout_s(const char* fmt, va_list args);
int nxr_serv_vfprintf_stderr_s(const char* fmt, va_list args);
int nxr_serv_sscanf_s(const char* str, const char* fmt, ...);
int nxr_serv_fscanf_s(FILE* stream, const char* fmt, ...);

}  // extern "C"

namespace nxr::service {

// Result codes of the bounded routines.
enum safe_status : int {
  safe_ok = 0,
  safe_null = 400,
  safe_zero_size = 401,
  safe_too_large = 403,
  safe_overlap = 404,
  safe_no_space = 406,
  safe_unterminated = 407,
};
inline constexpr size_t string_limit = 4096;
inline constexpr size_t memory_limit = 0x10000000;

// The run-time library load sequence shared by the instrumentation hook and
// the high-bandwidth memory binding: dlopen(name, RTLD_LAZY | RTLD_GLOBAL),
// then the offload runtime's sink loader along "VOR_LD_LIBRARY_PATH" and
// "LD_LIBRARY_PATH" (never in secure-execution mode). Answers the handle or
// nullptr; loads nothing when the C library is linked statically.
void* load_optional_library(const char* name);

}  // namespace nxr::service

#endif
