// Bounded memory routines. The bounded pair zero the destination once the
// destination itself has been validated, so a failed copy never leaves a
// half-written object behind; the unbounded pair leave it untouched.
#include "service/service.h"

#include <cstring>

namespace {

using nxr::service::memory_limit;

int fail_memory(const char* message, int code) {
  nxr_serv_invoke_safe_mem_constraint_handler(message, nullptr, code);
  return code;
}

// Overlap as the copying routines see it: the destination starts inside the
// source's range or the source starts inside the destination's. Identical
// pointers are not an overlap.
bool overlapping(const void* dest, size_t dmax, const void* src, size_t smax) {
  const auto d = reinterpret_cast<uintptr_t>(dest);
  const auto s = reinterpret_cast<uintptr_t>(src);
  if (d == s) return false;
  return (d > s && d < s + smax) || (s > d && s < d + dmax);
}

struct copy_messages {
  const char* dest_null;
  const char* dmax_zero;
  const char* dmax_large;
  const char* smax_zero;
  const char* smax_large;
  const char* src_null;
};

constexpr copy_messages memcpy_messages{
    "memcpy_s: dest is NULL", "memcpy_s: dmax is 0",        "memcpy_s: dmax exceeds max",
    "memcpy_s: smax is 0",    "memcpy_s: smax exceeds dmax", "memcpy_s: src is NULL"};
constexpr copy_messages memmove_messages{
    "memmove_s: dest is null", "memmove_s: dmax is 0",       "memmove_s: dmax exceeds max",
    "memmove_s: smax is 0",    "memmove_s: smax exceeds max", "memmove_s: src is null"};

// One checker for all four routines: whether the 256 MiB bound applies,
// whether overlap is an error, and whether a failure zero-fills.
int checked_copy(void* dest, size_t dmax, const void* src, size_t smax,
                 const copy_messages& text, bool bounded, bool moving) {
  if (!dest) return fail_memory(text.dest_null, 400);
  if (dmax == 0) return fail_memory(text.dmax_zero, 401);
  if (bounded && dmax > memory_limit) return fail_memory(text.dmax_large, 403);
  // From here on the destination is known to be usable.
  auto clear = [&] {
    if (bounded) nxr_serv_mem_prim_set(dest, dmax, 0);
  };
  if (smax == 0) return clear(), fail_memory(text.smax_zero, 401);
  if (smax > dmax) return clear(), fail_memory(text.smax_large, 403);
  if (!src) return clear(), fail_memory(text.src_null, 400);
  if (!moving && overlapping(dest, dmax, src, smax)) {
    return clear(), fail_memory("memcpy_s: overlap undefined", 404);
  }
  nxr_serv_mem_prim_move(dest, src, smax);
  return 0;
}

}  // namespace

extern "C" {

void nxr_serv_mem_prim_set(void* dest, size_t len, uint8_t value) {
  std::memset(dest, value, len);
}

void nxr_serv_mem_prim_move(void* dest, const void* src, size_t len) {
  std::memmove(dest, src, len);
}

int nxr_serv_memcpy_s(void* dest, size_t dmax, const void* src, size_t smax) {
  return checked_copy(dest, dmax, src, smax, memcpy_messages, true, false);
}

int nxr_serv_memmove_s(void* dest, size_t dmax, const void* src, size_t smax) {
  return checked_copy(dest, dmax, src, smax, memmove_messages, true, true);
}

int nxr_serv_memcpy_unbounded_s(void* dest, size_t dmax, const void* src, size_t smax) {
  return checked_copy(dest, dmax, src, smax, memcpy_messages, false, false);
}

int nxr_serv_memmove_unbounded_s(void* dest, size_t dmax, const void* src, size_t smax) {
  return checked_copy(dest, dmax, src, smax, memmove_messages, false, true);
}

}  // extern "C"
