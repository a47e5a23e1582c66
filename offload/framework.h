// Inside the offload folder: the framework's settings, sections, core
// sharing, the device-access layer over the card runtime and the runtime
// binding itself. Every name here is part of the library's exported
// surface; tests of the folder include this header.
#ifndef NXR_OFFLOAD_FRAMEWORK_H
#define NXR_OFFLOAD_FRAMEWORK_H

#include <cstdint>

#include "common/export.h"
#include "offload/offload.h"

// Per-device tables hold the host and at most 32 cards.
inline constexpr int ueaa_max_slots = 33;

extern "C" {

// ---- Runtime binding -------------------------------------------------------

// A runtime event: two words the runtime fills when it starts an
// asynchronous operation.
struct wex_event {
  // Sixteen bytes, and the per-slot event table below holds one such event for each slot.
  uint64_t words[2];
};

// One card's handles while it is started.
struct be_device_t {
  uint64_t process;
  uint64_t pipeline;
  uint64_t function;
  wex_event completion;
};

// What the runtime reports of one engine, as the device layer reads it.
struct be_engine_summary {
  // nxr_ueaa_get_device_info turns the value 1 into kind 3 and any other value into kind 2.
  int32_t kind_flag;  // 1 for engines of the second kind
  uint32_t cores;
  uint32_t threads;
  // In megahertz here, while ueaa_device_info carries hertz: 1100 becomes 1.1e9.
  uint32_t frequency_mhz;
  uint64_t memory_total;
  uint64_t memory_free;
};

// This table and the event table are indexed by slot, so valid indexes run from 0 to 32 and entry
// 0 belongs to the host.
NXR_EXPORT extern uint64_t nxr_ueaa_card_invoke[ueaa_max_slots];
NXR_EXPORT extern wex_event nxr_ueaa_sync_event_card[ueaa_max_slots];

NXR_EXPORT int nxr_ueaa_prv_load_backend_lib(const char* path);
// Returns 0 on success. Both the card selection and nxr_ueaa_get_device_info call it before they
// ask the runtime anything, so it must bear being called repeatedly.
NXR_EXPORT int nxr_be_init(void);
NXR_EXPORT int nxr_be_prv_current_wex_device_type(void);
NXR_EXPORT int nxr_be_current_device_type(void);
// Counts cards only. The selection adds one for the host before comparing the number with
// ueaa_max_slots.
NXR_EXPORT int nxr_be_device_count(void);
// engine_index counts the runtime's cards from 0, so it is the physical slot less one. A nonzero
// result is passed on unchanged by nxr_ueaa_get_device_info.
NXR_EXPORT int nxr_be_device_info(be_engine_summary* summary, int engine_index);
NXR_EXPORT int nxr_be_device_init(be_device_t* record, int engine_index, const char* worker_path,
                                  const char* library_path);
NXR_EXPORT void nxr_be_fill_externs_from_device_struct(const be_device_t* record, int slot);
NXR_EXPORT void nxr_be_device_fini(int slot);
NXR_EXPORT be_device_t* nxr_be_device_alloc(void);
NXR_EXPORT void nxr_be_device_free(be_device_t* record);
// The lengths here are 32-bit unsigned, while nxr_ueaa_invoke takes a signed int.
NXR_EXPORT int nxr_be_invoke(const void* message, uint32_t length, const uint64_t* buffers,
                             int count, void* return_area, uint32_t return_length, int slot);
NXR_EXPORT int nxr_be_invoke_sync(int wait, int slot);
NXR_EXPORT uint64_t nxr_be_alloc(uint64_t size, int slot);
NXR_EXPORT uint64_t nxr_be_register(void* host, uint64_t size, int slot);
NXR_EXPORT int nxr_be_free(uint64_t buffer, int slot);
NXR_EXPORT int nxr_be_unregister(uint64_t buffer, int slot);
NXR_EXPORT int nxr_be_buf_copy(uint64_t source, uint64_t source_offset, uint64_t destination,
                               uint64_t destination_offset, uint64_t length, uint64_t completion);
// The offset applies to the card buffer, not to the host pointer; the same holds for
// nxr_be_buf_read, where source and offset come first.
NXR_EXPORT int nxr_be_buf_write(const void* host, uint64_t destination, uint64_t offset,
                                uint64_t length, uint64_t completion);
NXR_EXPORT int nxr_be_buf_read(uint64_t source, uint64_t offset, void* host, uint64_t length,
                               uint64_t completion);
NXR_EXPORT int nxr_be_buf_wait(uint32_t count, uint64_t events, int wait);

// ---- Device-access layer: selection, information, accounting ---------------

struct ueaa_device_info {
  // Either 2 or 3, derived from kind_flag.
  int32_t kind;
  // In hertz.
  double frequency;
  uint32_t cores;
  uint32_t threads;
  uint64_t memory_total;
  // Filled with the same value as memory_total, as is memory_total_third; memory_free_again
  // likewise repeats memory_free.
  uint64_t memory_total_again;
  uint64_t memory_free;
  uint64_t memory_total_third;
  uint64_t memory_free_again;
};

// One card's share of the cross-process core sharing (1,040 bytes).
struct affinity_params {
  // The 1024 bytes and the four 32-bit fields after them make up the 1040 bytes asserted below,
  // with no padding.
  uint8_t slot_mine[1024];
  int32_t slot_count;
  int32_t mine_count;
  int32_t changed;
  int32_t pid;
};
// The setter and getter copy whole records with memcpy, so a change of layout must be made on
// purpose and in every user of the record.
static_assert(sizeof(affinity_params) == 1040, "affinity record layout");

NXR_EXPORT extern int32_t nxr_ueaa_initialized;
NXR_EXPORT extern int32_t nxr_ueaa_devices;
NXR_EXPORT extern int32_t nxr_ueaa_device;
NXR_EXPORT extern int32_t nxr_ueaa_phy_devices;
// Has one entry per physical slot. To go from a slot to a physical slot, count the set entries, as
// nxr_ueaa_get_device_info does.
NXR_EXPORT extern int32_t nxr_ueaa_device_mask[ueaa_max_slots];
NXR_EXPORT extern int32_t nxr_ueaa_device_is_busy[ueaa_max_slots];

// Returns the number of slots in use, host included. The first call does the selection and later
// calls return its result, so changing the environment afterwards has no effect on it.
NXR_EXPORT int nxr_ueaa_prv_read_env(void);
NXR_EXPORT int nxr_ueaa_get_phy_device_count(void);
// Returns 0 and writes the entry, or -1 for a null pointer or an index outside the physical slots,
// leaving out unwritten.
NXR_EXPORT int nxr_ueaa_get_phy_device_mask(int index, int32_t* out);
// Accepts physical slots from 1 up to the last card; the host has no record to set. The record is
// copied, so the caller may reuse its own.
NXR_EXPORT int nxr_ueaa_set_phy_affinity_params(int index, const affinity_params* record);
NXR_EXPORT int nxr_ueaa_prv_get_phy_affinity_params(int index, affinity_params* out);
// Takes a slot, not a physical slot, from 1 to the count less one; the host is refused with -1.
NXR_EXPORT int nxr_ueaa_get_device_info(ueaa_device_info* info, int slot);
NXR_EXPORT int nxr_ueaa_device_time_enabled(void);
NXR_EXPORT int nxr_ueaa_set_device_time_enabled(int value);
NXR_EXPORT void nxr_ueaa_reset_device_time(int slot);
// Answers 0 for timing off or a bad slot, 2 for the first call after a reset request, and 1
// otherwise. Asking has a side effect, because the answer 2 consumes the request.
NXR_EXPORT int nxr_ueaa_prv_retrieve_device_time_state(int slot);
NXR_EXPORT void nxr_ueaa_reset_device_data(int slot);
// direction is 0 or 1 and selects one of two byte counters; anything else reads as 0, so a bad
// argument cannot be told from an idle slot.
NXR_EXPORT uint64_t nxr_ueaa_get_device_data(int slot, int direction);
NXR_EXPORT void nxr_ueaa_prv_post_device_data(uint64_t bytes, int slot, int direction);
// The returned pointer lies inside words, so subtracting the array's start gives the index.
NXR_EXPORT const int32_t* nxr_ueaa_prv_find_nth_true(const int32_t* words, int count, int n);
NXR_EXPORT int nxr_ueaa_prv_device_time_reset_pending(int slot);

// ---- Tasks -------------------------------------------------------------------

inline constexpr int ueaa_message_bytes = 32328;
// The FFT backend stays far below these limits: its largest payload is the 40-byte init message,
// and it passes at most two buffers.
inline constexpr int ueaa_payload_limit = 30000;
inline constexpr int ueaa_name_limit = 256;
inline constexpr int ueaa_buffer_limit = 126;

// Returns 0 on success. A worker without buffers is called with a null address list and a count of
// 0, as the FFT backend does to destroy a remote plan.
NXR_EXPORT int nxr_ueaa_invoke(const char* name, const void* payload, int length,
                               const uint64_t* addresses, int count, int slot);
// The FFT backend calls this once after the invokes and transfers of a step and treats any nonzero
// result as failure of that step.
NXR_EXPORT int nxr_ueaa_sync(int slot);
NXR_EXPORT int nxr_ueaa_prv_invoke_task(void* message, const uint64_t* handles, int count,
                                        int slot);
NXR_EXPORT int nxr_ueaa_prv_sync_task(int slot, int wait);
NXR_EXPORT int nxr_ueaa_query_device_time(double* out, int slot);

// ---- Device memory -----------------------------------------------------------

struct ueaa_device_buffer {
  uint64_t handle;
  uint64_t size;
};

NXR_EXPORT int nxr_ueaa_reg_lookup(const void* address, int slot, uint64_t* handle,
                                   uint64_t* size, uint64_t* offset);
// The request is element_size times count bytes, so (8, 1) asks for one handle and (1, n) for n
// plain bytes. Returns 0 on success and stores the card address through the first argument.
NXR_EXPORT int nxr_ueaa_alloc(uint64_t* address, uint64_t element_size, uint64_t count,
                              int slot);
NXR_EXPORT int nxr_ueaa_free(uint64_t address, int slot);
NXR_EXPORT int nxr_ueaa_destroy_buffers(int slot);
NXR_EXPORT int nxr_ueaa_get_device_mem(int slot, uint64_t* bytes);
NXR_EXPORT uint64_t nxr_ueaa_virt_allocate(int slot, uint64_t size, ueaa_device_buffer* record);
NXR_EXPORT void nxr_ueaa_virt_free(int slot, uint64_t address);
NXR_EXPORT uint64_t nxr_ueaa_virt_lookup(int slot, uint64_t address, ueaa_device_buffer** record);
NXR_EXPORT void nxr_ueaa_buff_init(int slot, uint64_t base, uint64_t size);
NXR_EXPORT uint64_t nxr_ueaa_buff_allocate(int slot, uint64_t size);
NXR_EXPORT void nxr_ueaa_buff_free(int slot, uint64_t address);
NXR_EXPORT int nxr_ueaa_buff_is_dirty(int slot);
NXR_EXPORT int nxr_ueaa_prv_get_temp_buffer(void** host, uint64_t* handle, int32_t size,
                                            int direction, int slot);
NXR_EXPORT int nxr_ueaa_prv_free_temp_buffer(int direction, int slot);
// width and both strides count elements of element_size bytes. Passing 1, as card_part does, turns
// them all into bytes. With a single row the strides span nothing.
NXR_EXPORT int nxr_ueaa_write(uint64_t width, uint64_t rows, const void* host,
                              uint64_t host_stride, uint64_t address, uint64_t card_stride,
                              uint64_t element_size, int slot);
// Takes the arguments of nxr_ueaa_write with mode added before the slot; nxr_ueaa_iread differs
// from nxr_ueaa_read in the same way.
NXR_EXPORT int nxr_ueaa_iwrite(uint64_t width, uint64_t rows, const void* host,
                               uint64_t host_stride, uint64_t address, uint64_t card_stride,
                               uint64_t element_size, uint64_t mode, int slot);
// Here the card address and its stride come before the host pointer, the reverse of
// nxr_ueaa_write: source first in both.
NXR_EXPORT int nxr_ueaa_read(uint64_t width, uint64_t rows, uint64_t address,
                             uint64_t card_stride, void* host, uint64_t host_stride,
                             uint64_t element_size, int slot);
NXR_EXPORT int nxr_ueaa_iread(uint64_t width, uint64_t rows, uint64_t address,
                              uint64_t card_stride, void* host, uint64_t host_stride,
                              uint64_t element_size, uint64_t mode, int slot);
NXR_EXPORT int nxr_ueaa_copy_h2d(const void* host, uint64_t address, uint64_t length,
                                 uint64_t mode, int slot);
NXR_EXPORT int nxr_ueaa_copy_d2h(uint64_t address, void* host, uint64_t length, uint64_t mode,
                                 int slot);
// Unlike nxr_ueaa_write, the shape comes after the two addresses and there is no element size.
NXR_EXPORT int nxr_ueaa_copy2d_h2d(const void* host, uint64_t host_pitch, uint64_t address,
                                   uint64_t card_pitch, uint64_t width, uint64_t rows,
                                   uint64_t mode, int slot);
NXR_EXPORT int nxr_ueaa_copy2d_d2h(uint64_t address, uint64_t card_pitch, void* host,
                                   uint64_t host_pitch, uint64_t width, uint64_t rows,
                                   uint64_t mode, int slot);

// ---- Card start and stop -----------------------------------------------------

NXR_EXPORT int nxr_ueaa_init(const char* library);
NXR_EXPORT int nxr_ueaa_finalize(void);
NXR_EXPORT char* nxr_ueaa_prv_search_lib_path(const char* name, const char* directories);

// ---- Offload status ------------------------------------------------------------

NXR_EXPORT int nxr_serv_vor_set_status(int status);
NXR_EXPORT int nxr_serv_vor_clear_status(void);
NXR_EXPORT int nxr_serv_vor_get_status(void);
NXR_EXPORT int nxr_serv_vor_set_flags(int flags);
NXR_EXPORT int nxr_serv_vor_get_flags(void);

// ---- Settings --------------------------------------------------------------------

// A card's threading record; its first 1028 bytes go to the card.
struct device_threading_params {
  char affinity[1024];
  int32_t threads;
  // Lies behind the 1028 bytes that go to the card, so the flag stays on the host. sizeof the
  // record is 1032 because of tail padding, so it must not serve as the length to send.
  uint8_t filled;
};

NXR_EXPORT extern int32_t nxr_aa_fw_status;
NXR_EXPORT extern int32_t nxr_aa_fw_host_fallback_disabled;
NXR_EXPORT extern int32_t nxr_aa_fw_enable_yesk;
NXR_EXPORT extern double nxr_aa_offload_factors[ueaa_max_slots];
NXR_EXPORT extern double nxr_aa_offload_factors_sum;
NXR_EXPORT extern int32_t nxr_aa_num_auto_devs;
NXR_EXPORT extern int32_t nxr_aa_offload_factors_initialized;
// One entry longer than nxr_aa_offload_factors, which has 33. A copy between the two must use the
// shorter length.
NXR_EXPORT extern double nxr_aa_offload_factors_save[34];
NXR_EXPORT extern int64_t nxr_aa_max_memory[34];
NXR_EXPORT extern int32_t nxr_aa_max_memory_initialized;
NXR_EXPORT extern double nxr_aa_fraction;

NXR_EXPORT void nxr_aa_fw_process_env(void);
NXR_EXPORT int nxr_aa_fw_status_ok(void);
// Nonzero means offload is not to be used. The FFT commit asks this before it allocates anything
// or counts cards.
NXR_EXPORT int nxr_aa_fw_is_disabled(void);
NXR_EXPORT int nxr_aa_fw_get_device_count(void);
NXR_EXPORT int nxr_aa_fw_init_workdivision(void);
NXR_EXPORT double nxr_aa_fw_get_workdivision(int slot);
// The slot comes first here but last in nxr_aa_fw_set_max_memory; swapped numbers would convert
// silently and compile.
NXR_EXPORT int nxr_aa_fw_set_workdivision(int slot, double value);
NXR_EXPORT int nxr_aa_fw_init_max_memory(void);
NXR_EXPORT int nxr_aa_fw_set_max_memory(int64_t kib, int slot);
NXR_EXPORT int64_t nxr_aa_fw_get_max_memory(int slot);
NXR_EXPORT int nxr_serv_vor_set_resource_limit(double fraction);
NXR_EXPORT int nxr_serv_vor_get_resource_limit(double* out);
NXR_EXPORT int nxr_aa_fw_set_offload_report(unsigned level);
NXR_EXPORT int nxr_aa_fw_set_offload_report_enabled(int on);
NXR_EXPORT int nxr_aa_fw_offload_report_level(void);
NXR_EXPORT int nxr_aa_fw_get_device_tp(device_threading_params* out, int slot);
NXR_EXPORT int nxr_aa_fw_set_device_tp(const device_threading_params* in, int slot);
NXR_EXPORT int nxr_aa_fw_get_device_num_threads(int slot);
// Both arguments are int, so the compiler cannot catch a swap: the thread count comes first, then
// the slot.
NXR_EXPORT int nxr_aa_fw_set_device_num_threads(int count, int slot);

// ---- Core sharing between processes --------------------------------------------

struct sharing_card_record {
  int32_t slot_count;
  // With slot_count this makes 4100 bytes per card record.
  int32_t owner_pid[1024];
};
struct sharing_table {
  int32_t table_initialised;
  int32_t table_card_count;
  // The literal must stay equal to ueaa_max_slots, since the table has a record for the host and
  // each possible card.
  sharing_card_record cards[33];
};
// 33 records of 4100 bytes and the two leading fields: 135300 + 8. Processes sharing the segment
// must agree on this layout, so changing it breaks sharing with a process built on the old one.
static_assert(sizeof(sharing_table) == 135308, "sharing segment layout");

struct aa_fw_lock_params {
  sharing_table* segment;
  int32_t held;
  int32_t attached;
  int32_t semaphore_id;
  int32_t segment_id;
};
NXR_EXPORT extern aa_fw_lock_params nxr_aa_fw_lock_params;

// The four nxr_aa_fw_prv_YESK functions below have exactly this signature, so the pointers that
// follow can hold either them or functions of a loaded library.
typedef int (*yesk_call)(int32_t count, const int32_t* cards, yesk_busy_set* sets,
                         const char* tag);
NXR_EXPORT extern yesk_call nxr_aa_fw_prv_fpYESKReserve;
NXR_EXPORT extern yesk_call nxr_aa_fw_prv_fpYESKRelease;
NXR_EXPORT extern yesk_call nxr_aa_fw_prv_fpYESKReservePartial;
NXR_EXPORT extern yesk_call nxr_aa_fw_prv_fpYESKTryReserve;

NXR_EXPORT int nxr_aa_fw_reserve_threads(int max_cards, int min_threads);
NXR_EXPORT int nxr_aa_fw_release_threads(void);
// May write to both the caller's table and created, whereas the unlock call takes the table as
// const and only reads it.
NXR_EXPORT int nxr_aa_fw_lock_sharing_mask(sharing_table* work, int* created);
NXR_EXPORT int nxr_aa_fw_unlock_sharing_mask(const sharing_table* work);
NXR_EXPORT int nxr_aa_fw_load_yesk_lite_lib(const char* path);
NXR_EXPORT int nxr_aa_fw_prv_YESKTryReserve(int32_t count, const int32_t* cards,
                                            yesk_busy_set* sets, const char* tag);
NXR_EXPORT int nxr_aa_fw_prv_YESKRelease(int32_t count, const int32_t* cards,
                                         yesk_busy_set* sets, const char* tag);
NXR_EXPORT int nxr_aa_fw_prv_YESKReserve(int32_t count, const int32_t* cards,
                                         yesk_busy_set* sets, const char* tag);
NXR_EXPORT int nxr_aa_fw_prv_YESKReservePartial(int32_t count, const int32_t* cards,
                                                yesk_busy_set* sets, const char* tag);
// The file whose identity keys the sharing segment; tests running in
// parallel each name their own. NULL restores the default.
NXR_EXPORT void nxr_aa_fw_prv_set_sharing_key_path(const char* path);

// ---- Initialisation, lock, report ------------------------------------------------

NXR_EXPORT int nxr_aa_fw_init_nt(void);
NXR_EXPORT int nxr_aa_fw_configure_device_threading(int slot);
NXR_EXPORT void nxr_aa_fw_nt_finalize(void);
NXR_EXPORT void nxr_aa_fw_finalize(void);
NXR_EXPORT int nxr_aa_fw_global_lock(void);
NXR_EXPORT int nxr_aa_fw_global_trylock(void);
NXR_EXPORT int nxr_aa_fw_global_unlock(void);
NXR_EXPORT void nxr_aa_fw_print_offload_report(const aa_fw_context* section);

}  // extern "C"

namespace nxr::offload {

// True while the calling thread holds the framework's lock: a section it
// opens from inside another (the memory manager's, while a transform runs
// in a section) must not wait for itself.
bool thread_in_section();

}  // namespace nxr::offload

#endif
