// Bounded string routines and the two replaceable constraint handlers. Every
// copy the service layer makes goes through here, so that a bad size is
// reported as a numbered result instead of a write past a bound.
#include "service/service.h"

#include <atomic>

namespace {

using nxr::service::string_limit;

std::atomic<constraint_handler> string_handler{nullptr};
std::atomic<constraint_handler> memory_handler{nullptr};

int fail_string(const char* message, int code) {
  nxr_serv_invoke_safe_str_constraint_handler(message, nullptr, code);
  return code;
}

}  // namespace

extern "C" {

void nxr_serv_ignore_handler_s(const char*, void*, int) {}

constraint_handler nxr_serv_set_str_constraint_handler_s(constraint_handler handler) {
  return string_handler.exchange(handler);
}

constraint_handler nxr_serv_set_mem_constraint_handler_s(constraint_handler handler) {
  return memory_handler.exchange(handler);
}

void nxr_serv_invoke_safe_str_constraint_handler(const char* message, void* reserved, int code) {
  constraint_handler handler = string_handler.load();
  (handler ? handler : nxr_serv_ignore_handler_s)(message, reserved, code);
}

void nxr_serv_invoke_safe_mem_constraint_handler(const char* message, void* reserved, int code) {
  constraint_handler handler = memory_handler.load();
  (handler ? handler : nxr_serv_ignore_handler_s)(message, reserved, code);
}

size_t nxr_serv_strnlen_s(const char* str, size_t dmax) {
  if (!str) return 0;
  if (dmax == 0) return fail_string("strnlen_s: dmax is 0", 401), 0;
  if (dmax > string_limit) return fail_string("strnlen_s: dmax exceeds max", 403), 0;
  size_t length = 0;
  while (length < dmax && str[length] != '\0') ++length;
  return length;
}

int nxr_serv_strncpy_s(char* dest, size_t dmax, const char* src, size_t slen) {
  if (!dest) return fail_string("strncpy_s: dest is null", 400);
  if (dmax == 0) return fail_string("strncpy_s: dmax is 0", 401);
  if (dmax > string_limit) return fail_string("strncpy_s: dmax exceeds max", 403);
  if (!src) return *dest = '\0', fail_string("strncpy_s: src is null", 400);
  if (slen == 0) return *dest = '\0', fail_string("strncpy_s: slen is zero", 401);
  if (slen > string_limit) return *dest = '\0', fail_string("strncpy_s: slen exceeds max", 403);

  // The overlap test is made while copying, against whichever object starts
  // later: reaching its start from the other one means the two meet.
  char* const start = dest;
  const bool dest_first = dest < src;
  const char* barrier = dest_first ? src : dest;
  while (dmax > 0) {
    if (dest_first ? dest == barrier : src == barrier) {
      *start = '\0';
      return fail_string("strncpy_s: overlapping objects", 404);
    }
    if (slen == 0) {
      *dest = '\0';
      return 0;
    }
    *dest = *src;
    if (*dest == '\0') return 0;
    --dmax;
    --slen;
    ++dest;
    ++src;
  }
  *start = '\0';
  return fail_string("strncpy_s: not enough space for src", 406);
}

int nxr_serv_strncat_s(char* dest, size_t dmax, const char* src, size_t slen) {
  if (!dest) return fail_string("strncat_s: dest is null", 400);
  if (!src) return fail_string("strncat_s: src is null", 400);
  if (slen > string_limit) return fail_string("strncat_s: slen exceeds max", 403);
  if (dmax == 0) return fail_string("strncat_s: dmax is 0", 401);
  if (dmax > string_limit) return fail_string("strncat_s: dmax exceeds max", 403);

  char* const start = dest;
  const bool dest_first = dest < src;
  const char* barrier = dest_first ? src : dest;
  // Find the end of the existing text; the source may not lie inside it.
  while (*dest != '\0') {
    if (dest_first && dest == barrier) {
      *start = '\0';
      return fail_string("strncat_s: overlapping objects", 404);
    }
    ++dest;
    if (--dmax == 0) {
      *start = '\0';
      return fail_string("strncat_s: dest unterminated", 407);
    }
  }
  while (dmax > 0) {
    if (dest_first ? dest == barrier : src == barrier) {
      *start = '\0';
      return fail_string("strncat_s: overlapping objects", 404);
    }
    if (slen == 0) {
      *dest = '\0';
      return 0;
    }
    *dest = *src;
    if (*dest == '\0') return 0;
    --dmax;
    --slen;
    ++dest;
    ++src;
  }
  *start = '\0';
  return fail_string("strncat_s: not enough space for src", 406);
}

}  // extern "C"
