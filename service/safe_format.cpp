// Bounded formatted output, and plain forwards to the C library's formatted
// input and output so that every print of the service layer has one seam.
#include "service/service.h"

#include <climits>
#include <cstdio>

extern "C" {

int nxr_serv_vsprintf_s(char* buf, size_t size, const char* fmt, va_list args) {
  if (!buf || !fmt || size == 0) return -1;
  const size_t capped = size > size_t(INT_MAX) ? size_t(INT_MAX) : size;
  const int written = std::vsnprintf(buf, capped, fmt, args);
  if (written < 0 || size_t(written) >= capped) {
    buf[0] = '\0';
    return -1;
  }
  return written;
}

int nxr_serv_sprintf_s(char* buf, size_t size, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = nxr_serv_vsprintf_s(buf, size, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_vsnprintf_s(char* buf, size_t size, size_t count, const char* fmt, va_list args) {
  if (!buf || !fmt || size == 0) return -1;
  // count + 1 bytes hold count characters and the terminator; the all-ones
  // count means "as much as the buffer holds".
  const bool count_unlimited = count == size_t(-1);
  size_t limit = count_unlimited || count >= size ? size : count + 1;
  if (limit > size_t(INT_MAX)) limit = size_t(INT_MAX);
  const int length = std::vsnprintf(buf, limit, fmt, args);
  if (length < 0) {
    buf[0] = '\0';
    return -1;
  }
  if (size_t(length) < limit) return length;
  // Cut. When the count cut it the caller asked for a prefix: keep it. When
  // the buffer size cut it the text did not fit: empty it, unless the
  // caller said any prefix will do.
  const bool cut_by_count = !count_unlimited && count < size;
  if (!cut_by_count && !count_unlimited) buf[0] = '\0';
  return -1;
}

int nxr_serv_snprintf_s(char* buf, size_t size, size_t count, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = nxr_serv_vsnprintf_s(buf, size, count, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_vfprintf_s(FILE* stream, const char* fmt, va_list args) {
  return std::vfprintf(stream, fmt, args);
}

int nxr_serv_vfprintf_stdout_s(const char* fmt, va_list args) {
  return std::vfprintf(stdout, fmt, args);
}

int nxr_serv_vfprintf_stderr_s(const char* fmt, va_list args) {
  return std::vfprintf(stderr, fmt, args);
}

int nxr_serv_fprintf_s(FILE* stream, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vfprintf(stream, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_printf_s(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vfprintf(stdout, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_fprintf_stdout_s(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vfprintf(stdout, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_fprintf_stderr_s(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vfprintf(stderr, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_sscanf_s(const char* str, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vsscanf(str, fmt, args);
  va_end(args);
  return result;
}

int nxr_serv_fscanf_s(FILE* stream, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const int result = std::vfscanf(stream, fmt, args);
  va_end(args);
  return result;
}

}  // extern "C"
