// Starting the cards: the worker library and its threading runtime are
// looked up on the host, one worker process per card in use is created
// from the worker library's file, and each gets its initialise message.
// Stopping sends each card the finish message and tears it down.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "offload/framework.h"
#include "service/service.h"

namespace {

// Finds two libraries on the host, brings up a numbered slot for each card marked in the device
// mask, and shuts the slots down again. nxr_ueaa_init resolves the worker path, reads the slot
// count into nxr_ueaa_devices, builds the directory text and passes both to start_cards. That
// count must be set before any card starts, because the initialise message carries it and the
// teardown loops stop at it. nxr_ueaa_initialized becomes 1 only after a complete start, and
// nxr_ueaa_finalize refuses to run without it.
constexpr int path_limit = 4096;
constexpr const char* threading_runtime = "libzeth5.so";
constexpr int32_t code_finish = 0;
constexpr int32_t code_initialise = 6;

struct alignas(8) control_message {
  unsigned char bytes[ueaa_message_bytes];
};

// The worker library (or the threading runtime) along the library-path
// variable of the engine kind, then along NXRROOT.
char* find_library(const char* name) {
  // An absolute name is copied as it stands, without a test that the file exists. Either way the
  // caller owns the result and must free it.
  if (name[0] == '/') return strdup(name);
  char directories[path_limit];
  const char* variable = nxr_be_current_device_type() == 1 ? "LD_LIBRARY_PATH"
                                                           : "VOR_LD_LIBRARY_PATH";
  char* found = nullptr;
  if (nxr_serv_getenv(variable, directories, path_limit) > 0)
    found = nxr_ueaa_prv_search_lib_path(name, directories);
  if (found == nullptr && nxr_serv_getenv("NXRROOT", directories, path_limit) > 0)
    found = nxr_ueaa_prv_search_lib_path(name, directories);
  return found;
}

// "<worker library's directory>:<threading runtime's directory>".
bool directory_text(const char* library, char* text) {
  text[0] = '\0';
  const char* names[2] = {library, threading_runtime};
  for (int k = 0; k < 2; ++k) {
    char* found = find_library(names[k]);
    if (found == nullptr) return false;
    const size_t found_length = std::strlen(found);
    const size_t name_length = std::strlen(names[k]);
    // What remains after removing the name and its slash is the directory: "/opt/lib/libzeth5.so"
    // has 20 characters and the name 11, so 8 are kept, "/opt/lib". An absolute name equals its
    // found path and gives 0, so it adds no directory.
    const size_t directory_length =
        found_length > name_length ? found_length - name_length - 1 : 0;
    const size_t used = std::strlen(text);
    bool ok = true;
    if (directory_length > 0)
      ok = used + directory_length < size_t(path_limit) &&
           nxr_serv_strncpy_s(text + used, size_t(path_limit) - used, found, directory_length) == 0;
    std::free(found);
    if (!ok) return false;
    if (k == 0) {
      const size_t length = std::strlen(text);
      // 4094 characters still leave room for the colon and the terminator in the 4096-byte text.
      if (length > 4094) return false;
      if (length > 0) std::strcat(text, ":");
    }
  }
  return true;
}

// Slots are dense and start at 1, while cards keep their own numbers: with only cards 0 and 2 in
// the mask, they get slots 1 and 2. The first failure returns at once and leaves the cards already
// started to the caller's cleanup.
bool start_cards(const char* worker_path, const char* directories) {
  int slot = 0;
  for (int card = 0; card < 32; ++card) {
    if (nxr_ueaa_device_mask[card + 1] == 0) continue;
    ++slot;
    be_device_t record = {};
    if (nxr_be_device_init(&record, card, worker_path, directories) != 0) return false;
    nxr_be_fill_externs_from_device_struct(&record, slot);
    control_message message;
    std::memset(message.bytes, 0, 12 + path_limit);
    // The message starts with three 32-bit values, code, slot and slot count, so the directory
    // text begins at byte 12.
    const int32_t header[3] = {code_initialise, slot, nxr_ueaa_devices};
    std::memcpy(message.bytes, header, sizeof header);
    if (directories[0] == '\0' ||
        nxr_serv_strncpy_s(reinterpret_cast<char*>(message.bytes + 12), path_limit, directories,
                           path_limit - 1) != 0)
      return false;
    if (nxr_ueaa_prv_invoke_task(message.bytes, nullptr, 0, slot) != 0 ||
        nxr_ueaa_prv_sync_task(slot, 1) != 0)
      return false;
  }
  return true;
}

}  // namespace

extern "C" {

NXR_EXPORT char* nxr_ueaa_prv_search_lib_path(const char* name, const char* directories) {
  if (directories == nullptr || name == nullptr) return nullptr;
  // strtok_r writes terminators into the text it splits, so it works on a copy.
  char* list = strdup(directories);
  // The 2 extra bytes are for the slash and the terminator.
  const size_t size = strnlen(directories, path_limit) + strnlen(name, path_limit) + 2;
  char* candidate = static_cast<char*>(std::malloc(size));
  char* found = nullptr;
  if (list != nullptr && candidate != nullptr) {
    char* save = nullptr;
    for (char* piece = strtok_r(list, ":", &save); piece && !found;
         piece = strtok_r(nullptr, ":", &save)) {
      if (nxr_serv_sprintf_s(candidate, size, "%s/%s", piece, name) < 0) continue;
      struct stat status;
      // Only a regular file counts, and the first directory that has one wins. The caller frees
      // the returned copy.
      if (stat(candidate, &status) == 0 && S_ISREG(status.st_mode)) found = strdup(candidate);
    }
  }
  std::free(list);
  std::free(candidate);
  return found;
}

NXR_EXPORT int nxr_ueaa_init(const char* library) {
  if (nxr_ueaa_initialized != 0) return 0;
  if (nxr_be_init() != 0 || library == nullptr) return -1;
  char* worker_path = find_library(library);
  if (worker_path == nullptr) return -1;
  nxr_ueaa_device = 0;
  nxr_ueaa_devices = nxr_ueaa_prv_read_env();
  char* text = static_cast<char*>(std::malloc(path_limit));
  bool ok = text != nullptr && directory_text(library, text);
  char* directories = ok ? strdup(text) : nullptr;
  ok = ok && directories != nullptr && start_cards(worker_path, directories);
  std::free(worker_path);
  std::free(text);
  std::free(directories);
  if (!ok) {
    for (int slot = 1; slot < nxr_ueaa_devices; ++slot) nxr_be_device_fini(slot);
    return -1;
  }
  nxr_ueaa_initialized = 1;
  return 0;
}

NXR_EXPORT int nxr_ueaa_finalize(void) {
  if (nxr_ueaa_initialized == 0) return -1;
  // Results are ignored here so that one failing card does not keep the later slots from being
  // torn down.
  for (int slot = 1; slot < nxr_ueaa_devices; ++slot) {
    control_message message;
    std::memset(message.bytes, 0, 4);
    std::memcpy(message.bytes, &code_finish, 4);
    nxr_ueaa_prv_invoke_task(message.bytes, nullptr, 0, slot);
    nxr_ueaa_prv_sync_task(slot, 1);
    nxr_be_device_fini(slot);
  }
  nxr_ueaa_initialized = 0;
  return 0;
}

}  // extern "C"
