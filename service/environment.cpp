// The one door to the process environment. Every setting of the library is
// read through nxr_serv_getenv into a caller's fixed-size buffer, and a
// restricted mode hides everything but the path and language variables.
#include "service/service.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<int> environment_mode{0};

// Names still visible in the restricted mode: library search paths, the
// installation root and the catalogue language.
constexpr const char* always_visible[] = {"VOR_LD_LIBRARY_PATH", "LD_LIBRARY_PATH", "NXRROOT",
                                          "LANG"};

bool visible(const char* name) {
  if (environment_mode.load(std::memory_order_relaxed) <= 0) return true;
  for (const char* allowed : always_visible) {
    if (std::strcmp(name, allowed) == 0) return true;
  }
  return false;
}

}  // namespace

extern "C" {

void nxr_serv_set_envmode_variable(int mode) { environment_mode.store(mode); }

int nxr_serv_get_envmode_variable(void) { return environment_mode.load(); }

int nxr_serv_getenv(const char* name, char* buf, int len) {
  auto empty = [&] {
    if (buf && len >= 1) buf[0] = '\0';
  };
  const char* value = name && visible(name) ? std::getenv(name) : nullptr;
  if (!value) return empty(), 0;
  const int length = int(nxr_serv_strnlen_s(value, nxr::service::string_limit));
  // The bounded copy takes at most 4096 bytes of destination; a value that
  // the copy would refuse counts as not fitting, so a positive answer always
  // means the value is in the buffer.
  const int room = len < int(nxr::service::string_limit) ? len : int(nxr::service::string_limit);
  if (buf && length < room &&
      nxr_serv_strncpy_s(buf, size_t(room), value, size_t(length) + 1) == 0) {
    return length;
  }
  empty();
  return -length;
}

}  // extern "C"
