// Numbered messages: the text comes from the system message catalogue
// "nxr_msg.cat" when one opens for the user's language and its entry is a
// format of the same shape as the built-in one, otherwise from the built-in
// table. Also the exit handler that fatal conditions go through.
#include "service/format_signature.h"
#include "service/service.h"

#include <nl_types.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int print_buffer_size = 512;
constexpr int language_buffer_size = 64;

std::atomic<int> first_use{1};
std::atomic<int> use_builtin{1};
nl_catd catalogue = reinterpret_cast<nl_catd>(-1);

std::atomic<nxr_exit_handler> exit_handler{nullptr};

const char* builtin_text(int id) {
  if (id < 0 || id >= int(nxr_msgtab.size())) return "";
  return nxr_msgtab[size_t(id)].text;
}

// The first lookup opens the catalogue. When it does not open for the full
// language value, the value is cut at its first "." (dropping the code set)
// and written back, because the catalogue search takes it from LANG.
void open_catalogue() {
  nl_catd handle = catopen("nxr_msg.cat", 0);
  if (handle == reinterpret_cast<nl_catd>(-1)) {
    char language[language_buffer_size];
    if (nxr_serv_getenv("LANG", language, language_buffer_size) > 0) {
      if (char* dot = std::strchr(language, '.')) {
        *dot = '\0';
        setenv("LANG", language, 1);
        handle = catopen("nxr_msg.cat", 0);
      }
    }
  }
  if (handle != reinterpret_cast<nl_catd>(-1)) {
    catalogue = handle;
    use_builtin.store(0, std::memory_order_release);
  }
}

const char* message_text(int id) {
  int expected = 1;
  if (first_use.compare_exchange_strong(expected, 0)) open_catalogue();
  const char* builtin = builtin_text(id);
  if (use_builtin.load(std::memory_order_acquire)) return builtin;
  const char* text = catgets(catalogue, 1, id, builtin);
  if (text != builtin && !nxr::service::same_conversions(text, builtin)) return builtin;
  return text;
}

FILE* destination(int dest) { return dest == 1 && stderr ? stderr : stdout; }

int write_text(int dest, const char* text) {
  return dest == 1 && stderr ? nxr_serv_fprintf_stderr_s("%s", text)
                             : nxr_serv_printf_s("%s", text);
}

}  // namespace

extern "C" {

int nxr_serv_print(int dest, int id, int nargs, ...) {
  (void)nargs;
  if (id != 0) {
    // A buffer per call keeps prints from different threads apart.
    char buffer[print_buffer_size];
    va_list args;
    va_start(args, nargs);
    nxr_serv_vsprintf_s(buffer, print_buffer_size, message_text(id), args);
    va_end(args);
    write_text(dest, buffer);
    std::fflush(nullptr);
  }
  write_text(dest, "\n");
  std::fflush(nullptr);
  return 0;
}

const char* nxr_serv_get_msg(int id, int nargs, ...) {
  static thread_local char buffer[print_buffer_size];
  if (id == 0) return "";
  const char* text = message_text(id);
  if (nargs <= 0) return text;
  va_list args;
  va_start(args, nargs);
  nxr_serv_vsprintf_s(buffer, print_buffer_size, text, args);
  va_end(args);
  return buffer;
}

int nxr_serv_format_print(int dest, const char* fmt, int nargs, ...) {
  if (nargs <= 0) return 0;
  char buffer[print_buffer_size];
  va_list args;
  va_start(args, nargs);
  nxr_serv_vsprintf_s(buffer, print_buffer_size, fmt, args);
  va_end(args);
  const int written = write_text(dest, buffer);
  std::fflush(destination(dest));
  return written;
}

char* my_sprintf(char* cursor, int* room, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int written = nxr_serv_vsnprintf_s(cursor, size_t(*room) + 1, size_t(*room), fmt, args);
  va_end(args);
  if (written < 0 || written > *room) written = *room;
  *room -= written;
  return cursor + written;
}

void nxr_serv_exit(int code) {
  if (nxr_exit_handler handler = exit_handler.load()) {
    handler(code);
    return;
  }
  std::exit(code);
}

void nxr_serv_set_exit_handler(nxr_exit_handler handler) { exit_handler.store(handler); }

}  // extern "C"
