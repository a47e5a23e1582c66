// Verbose mode and the frame of its lines: a header once per process, then
// per call the caller's text, the elapsed time and the service settings in
// force.
#include "service/service.h"
#include "service/version_text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>

// Settings owned by the memory manager and the clock queries; without them
// the pools count as off and the clock as unknown.
extern "C" __attribute__((weak)) int nxr_serv_get_fast_mm_status(void);
extern "C" __attribute__((weak)) double nxr_serv_get_max_cpu_frequency(void);

namespace {

constexpr int mode_buffer_size = 128;
constexpr int line_buffer_size = 400;
constexpr int unknown_name_size = 31;

int verbose_mode_word = -1;
int verbose_lock = 0;
int header_printed = 0;
int header_lock = 0;

// Base 0 lets strtol accept hexadecimal and octal forms, so "0x1" also turns the mode on. Trailing
// characters, as in "1x", and other numbers such as 2 give 0, as does an unset variable.
int read_mode_setting() {
  char value[mode_buffer_size];
  if (nxr_serv_getenv("NXR_VERBOSE", value, mode_buffer_size) <= 0) return 0;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(value, &end, 0);
  if (end == value || *end != '\0') return 0;
  return int32_t(number) == 1 ? 1 : 0;
}

// The table is indexed by branch code, with gaps at 0 and 5. A gap or a code outside the table is
// written in hexadecimal, so 14 becomes "?e". That text lives in the caller's buffer, which must
// outlast the returned pointer.
const char* branch_name(int branch, char (&unknown)[unknown_name_size]) {
  constexpr const char* names[] = {nullptr, "OFF",   "AUTO",   "COMPATIBLE", "SSE2",
                                   nullptr, "SSSE3", "SSE4_1", "SSE4_2",     "AVX",
                                   "AVX2",  "AVX512_VOR", "AVX512", "AVX512_VOR_E1"};
  if (branch >= 0 && branch < int(std::size(names)) && names[branch]) return names[branch];
  nxr_serv_sprintf_s(unknown, unknown_name_size, "?%x", branch);
  return unknown;
}

const char* interface_name(int iface, char (&unknown)[unknown_name_size]) {
  switch (iface) {
    case -2: return "stdcall";
    case -1: return "cdecl";
    case 1: return "lp64";
    case 2: return "ilp64";
    default: nxr_serv_sprintf_s(unknown, unknown_name_size, "iface%x", iface); return unknown;
  }
}

// Picks the largest unit in which the value exceeds 1: 0.0025 gives "2.50ms" and 0.00000025 gives
// "250ns". The comparisons are strict, so exactly one second prints as "1000.00ms". Zero and
// negative times print as "0.00s".
char* append_elapsed(char* cursor, int* room, double seconds) {
  if (seconds <= 0) return my_sprintf(cursor, room, "%.2fs", 0.0);
  if (seconds > 1) return my_sprintf(cursor, room, "%.2fs", seconds);
  double scaled = seconds * 1000;
  if (scaled > 1) return my_sprintf(cursor, room, "%.2fms", scaled);
  scaled *= 1000;
  if (scaled > 1) return my_sprintf(cursor, room, "%.2fus", scaled);
  return my_sprintf(cursor, room, "%.0fns", scaled * 1000);
}

// The header names the interface of whichever caller prints it; later callers with another iface
// do not bring it back.
void print_header_once(int iface) {
  if (__atomic_load_n(&header_printed, __ATOMIC_ACQUIRE)) return;
  const auto& release = nxr::service::release_info();
  char header[line_buffer_size];
  char unknown[unknown_name_size];
  int room = line_buffer_size - 1;
  char* cursor = my_sprintf(header, &room, "NXR_VERBOSE Corvane(R) NXR %d.%d", release.major,
                            release.minor);
  if (release.update > 0) cursor = my_sprintf(cursor, &room, " Update %d", release.update);
  cursor = my_sprintf(cursor, &room, " %s build %s for %s %s", release.product_status,
                      release.build, release.platform, nxr::service::processor_text());
  cursor = my_sprintf(cursor, &room, ", %s", "Lnx");
  const double gigahertz = nxr_serv_get_max_cpu_frequency ? nxr_serv_get_max_cpu_frequency() : 0.0;
  cursor = my_sprintf(cursor, &room, " %.2fGHz", gigahertz);
  // Code 0 is left out here, since interface_name would turn it into "iface0".
  if (iface != 0) cursor = my_sprintf(cursor, &room, " %s", interface_name(iface, unknown));
  my_sprintf(cursor, &room, " %s", "sequential");
  // Two first callers may both build the header; only one prints it.
  nxr_serv_lock(&header_lock);
  if (!__atomic_load_n(&header_printed, __ATOMIC_ACQUIRE)) {
    nxr_serv_format_print(0, "%s\n", 1, header);
    // Set only after the header is out, and still under the lock. A caller that finds the flag set
    // can therefore print its own line knowing the header went before it.
    __atomic_store_n(&header_printed, 1, __ATOMIC_RELEASE);
  }
  nxr_serv_unlock(&header_lock);
}

}  // namespace

extern "C" {

// Hands out the address of the shared word, so a holder of the pointer sees later changes of mode.
// The first call replaces the -1 start value with the environment's answer.
int* nxr_serv_verbose_mode(void) {
  if (__atomic_load_n(&verbose_mode_word, __ATOMIC_ACQUIRE) == -1) {
    __atomic_store_n(&verbose_mode_word, read_mode_setting(), __ATOMIC_RELEASE);
  }
  return &verbose_mode_word;
}

// Returns the mode now asked for, not the previous one. Anything but 0 or 1 returns -1 and changes
// nothing.
int nxr_serv_verbose(int mode) {
  if (mode != 0 && mode != 1) return -1;
  int* word = nxr_serv_verbose_mode();
  if (__atomic_load_n(word, __ATOMIC_ACQUIRE) != mode) {
    nxr_serv_lock(&verbose_lock);
    __atomic_store_n(word, mode, __ATOMIC_RELEASE);
    nxr_serv_unlock(&verbose_lock);
  }
  return mode;
}

int nxr_serv_print_verbose_info(int iface, const char* text, double seconds) {
  char line[line_buffer_size];
  char unknown[unknown_name_size];
  int room = line_buffer_size - 1;
  char* cursor = append_elapsed(line, &room, seconds);
  cursor = my_sprintf(cursor, &room, " CNR:%s", branch_name(nxr_serv_cbwr_get(1), unknown));
  cursor = my_sprintf(cursor, &room, " Dyn:%d", nxr_serv_get_dynamic());
  // A weak function that was not linked in has a null address, so it is tested before the call.
  // Status 0 means the pools are on, hence the inversion.
  const int pools_on = nxr_serv_get_fast_mm_status && nxr_serv_get_fast_mm_status() == 0;
  cursor = my_sprintf(cursor, &room, " FastMM:%d", pools_on ? 1 : 0);
  cursor = my_sprintf(cursor, &room, " TID:%-2d", 0);
  my_sprintf(cursor, &room, " NThr:%d", nxr_serv_get_max_threads());
  // Must come before the print below, so that the header precedes the first call's line.
  print_header_once(iface);
  return nxr_serv_format_print(0, "NXR_VERBOSE %s %s\n", 2, text, line);
}

}  // extern "C"
