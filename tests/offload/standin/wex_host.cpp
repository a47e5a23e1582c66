// Test stand-in for the card runtime "libwex_host.so.0", written from what
// the offload framework expects of it and nothing else. Each simulated card
// is a helper process (wex_card) that loads the worker library and runs
// its dispatcher, so the worker's library calls share neither this
// process's lock nor its settings. Card buffers are shared memory mapped
// here and, for the length of a run, in the helper; every copy is checked
// against both buffers' sizes.
//
// Set through the environment of the test process:
//   WEX_STANDIN_CARDS    engines of the first kind (default 0)
//   WEX_STANDIN_KIND5    engines of the second kind (default 0)
//   WEX_STANDIN_THREADS  hardware threads per card (default 60)
//   WEX_STANDIN_CORES    cores per card (default threads / 4)
//   WEX_STANDIN_MEMORY   bytes of memory per card (default 8 GiB)
//   WEX_STANDIN_FAIL     "<entry point>:<k>": the k-th call of that entry
//                        point (1 = the first) fails
// wex_standin_calls(name) answers how often an entry point was called.
// Built in variants: WEX_STANDIN_WITHOUT_HANDLE leaves WEXEngineGetHandle
// out; another links every name under a version other than "WEX_1.0".
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Plays the card runtime inside the test process: handles given out under table_lock lead to a
// helper process or to a buffer, and entry points look them up before they act. A run goes from
// WEXPipelineRunFunction, which sends one request with the buffers' descriptors and returns at
// once, to WEXEventWait, which reads the reply and fills the caller's return area. A process must
// therefore be waited for before it gets another run. Copies are finished when their call returns.
// Apart from wex_standin_calls, the entry points pass through call(), which counts them and can
// tell them to fail.
extern char** environ;

#include "standin/card_protocol.h"

namespace {

using u64 = uint64_t;

// words[1] tells the two kinds apart: 1 marks a run, with the pipeline's handle in words[0]; 0
// marks a copy that is already finished.
struct wex_event {
  u64 words[2];
};

constexpr int ok = 0;
constexpr int failed = 1;
// Comes only from WEXEventWait, when the timeout is 0 and no answer has arrived yet.
constexpr int timed_out = 9;

// An unset or empty variable gives the fallback, but text that atoi cannot read gives 0.
int env_int(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::atoi(value) : fallback;
}

// ---- Call counters and injected failures ---------------------------------------

std::mutex counter_lock;
// Guarded by counter_lock. A name enters at its first call, so a missing name means 0 calls.
std::map<std::string, long> calls;

// Counts before it looks at WEX_STANDIN_FAIL, so a call that is made to fail counts as well. The
// setting is read again each time: with "WEXBufferCopy:2" the first copy gets true, the second
// false and the third true again. Text without a colon injects nothing.
bool call(const char* name) {
  std::lock_guard<std::mutex> guard(counter_lock);
  const long count = ++calls[name];
  const char* fail = std::getenv("WEX_STANDIN_FAIL");
  if (fail == nullptr) return true;
  const char* colon = std::strchr(fail, ':');
  if (colon == nullptr) return true;
  return !(std::string(fail, size_t(colon - fail)) == name && std::atol(colon + 1) == count);
}

// ---- Card processes --------------------------------------------------------------

struct card_process {
  pid_t pid = 0;
  int socket = -1;
  // Held while a run is sent or waited for, so that running, last_status and the return area
  // change together.
  std::mutex lock;
  bool running = false;  // a run was sent and its answer not yet read
  int last_status = 0;
  // The caller's memory, not owned. It has to stay valid until a wait has read the answer, because
  // finish_run writes into it.
  void* return_area = nullptr;
  uint16_t return_length = 0;
};

// A card buffer owns its mapping and descriptor until WEXBufferDestroy; one made from host memory
// only borrows the caller's pointer. Copies of this struct own nothing.
struct buffer {
  u64 size = 0;
  unsigned char* memory = nullptr;
  int fd = -1;           // card buffers only
  bool card = false;
};

// Guards both tables and next_handle. WEXPipelineRunFunction takes it while it holds a process's
// lock, so taking a process's lock under this one would reverse the order and could deadlock.
std::mutex table_lock;
std::map<u64, card_process*> processes;
std::map<u64, buffer> buffers;
// One counter serves processes and buffers, so a handle of one kind is not found in the other
// table.
u64 next_handle = 0x1000;

// Gives null for an unknown handle. The lock is released on return, so the caller relies on nobody
// destroying the process while the pointer is in use.
card_process* process_of(u64 handle) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto found = processes.find(handle);
  return found == processes.end() ? nullptr : found->second;
}

// Copies the entry out, so the caller can work on the buffer's memory without holding table_lock;
// *out is untouched when the handle is unknown.
bool buffer_of(u64 handle, buffer* out) {
  std::lock_guard<std::mutex> guard(table_lock);
  auto found = buffers.find(handle);
  if (found == buffers.end()) return false;
  *out = found->second;
  return true;
}

// The sum is checked for overflow first, since a wrapped end would look small. With a size of 100,
// offset 90 takes a length of 10 (end 100) but not 11; length 0 at offset 100 is accepted.
bool inside(const buffer& b, u64 offset, u64 length) {
  u64 end;
  return !__builtin_add_overflow(offset, length, &end) && end <= b.size;
}

// Reads the helper's answer to the outstanding run.
int finish_run(card_process* process) {
  card_reply reply = {};
  // Blocks until the helper answers or its end of the socket closes. Anything but a whole
  // card_reply is a failed run, and running is cleared so that a later run is not refused on its
  // account.
  if (recv(process->socket, &reply, sizeof reply, MSG_WAITALL) != ssize_t(sizeof reply)) {
    process->running = false;
    return failed;
  }
  process->running = false;
  // The return area is copied whatever the status says, cut to the smaller of the caller's length
  // and 256 bytes.
  if (process->return_area != nullptr && process->return_length > 0)
    std::memcpy(process->return_area, reply.return_area,
                std::min<size_t>(process->return_length, sizeof reply.return_area));
  process->last_status = reply.status;
  return reply.status == 0 ? ok : failed;
}

}  // namespace

extern "C" {

// Versioned by the library's version script.
#define WEX_ENTRY(name) __attribute__((visibility("default"))) int name

__attribute__((visibility("default"))) long wex_standin_calls(const char* name) {
  std::lock_guard<std::mutex> guard(counter_lock);
  auto found = calls.find(name);
  return found == calls.end() ? 0 : found->second;
}

WEX_ENTRY(WEXEventRegisterUserEvent)(void*, void*) { return call("WEXEventRegisterUserEvent") ? ok : failed; }
WEX_ENTRY(WEXEventUnregisterUserEvent)(void*, void*) {
  return call("WEXEventUnregisterUserEvent") ? ok : failed;
}
// Counted like the others, but an injected failure has no effect here, as there is no status to
// return.
__attribute__((visibility("default"))) const char* WEXResultGetName(int) {
  call("WEXResultGetName");
  return "stand-in result";
}

WEX_ENTRY(WEXEngineGetCount)(int32_t kind, uint32_t* count) {
  if (!call("WEXEngineGetCount") || count == nullptr) return failed;
  *count = uint32_t(kind == 5 ? env_int("WEX_STANDIN_KIND5", 0) : env_int("WEX_STANDIN_CARDS", 0));
  return ok;
}

#if !defined(WEX_STANDIN_WITHOUT_HANDLE)
// Packs the kind into the upper 32 bits and index + 1 into the lower ones, so a valid handle
// differs from 0, which WEXProcessCreateFromFile refuses: kind 2, index 0 gives 0x200000001.
WEX_ENTRY(WEXEngineGetHandle)(int32_t kind, uint32_t index, u64* engine) {
  if (!call("WEXEngineGetHandle") || engine == nullptr) return failed;
  uint32_t count = 0;
  // Adds to the count of WEXEngineGetCount as well. If that call is made to fail, count stays 0
  // and no index is accepted.
  WEXEngineGetCount(kind, &count);
  if (index >= count) return failed;
  *engine = (u64(kind) << 32) | (index + 1);
  return ok;
}
#endif

// Reads the kind back from the upper half of the handle; it decides which record size the caller
// must pass, 5200 bytes for kind 5 and 5184 otherwise.
WEX_ENTRY(WEXEngineGetInfo)(u64 engine, uint32_t size, void* record) {
  if (!call("WEXEngineGetInfo") || record == nullptr) return failed;
  const int kind = int(engine >> 32);
  if (size != (kind == 5 ? 5200u : 5184u)) return failed;
  auto* bytes = static_cast<unsigned char*>(record);
  std::memset(bytes, 0, size);
  const uint32_t threads = uint32_t(env_int("WEX_STANDIN_THREADS", 60));
  // Without a core setting, 60 threads give 15 cores.
  const uint32_t cores = uint32_t(env_int("WEX_STANDIN_CORES", int(threads / 4)));
  const uint32_t mhz = 1100;
  const char* memory_text = std::getenv("WEX_STANDIN_MEMORY");
  const u64 memory = memory_text && *memory_text ? std::strtoull(memory_text, nullptr, 0)
                                                 : (u64(8) << 30);
  std::memcpy(bytes + 1024, &cores, 4);
  std::memcpy(bytes + 1032, &threads, 4);
  std::memcpy(bytes + 1036, &mhz, 4);
  std::memcpy(bytes + 5136, &memory, 8);
  std::memcpy(bytes + 5144, &memory, 8);
  return ok;
}

WEX_ENTRY(WEXProcessCreateFromFile)(u64 engine, const char* path, int32_t, const char**, int32_t,
                                    const char**, uint8_t, const char*, u64,
                                    const char* library_path, u64* out) {
  if (!call("WEXProcessCreateFromFile") || engine == 0 || path == nullptr || out == nullptr)
    return failed;
  // The card's environment is built before the fork: the child only execs.
  // It is this process's own without the offload settings, with the
  // library path the host searched in front of the loader's search.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "NXR_VOR_ENABLE" || name == "VOR_OFFLOAD_REPORT" || name == "WEX_STANDIN_FAIL" ||
        name == "VOR_OFFLOAD_DEVICES" || name == "LD_LIBRARY_PATH")
      continue;
    environment.push_back(text);
  }
  // With library_path "/a" and an old value "/b", the helper gets "/a:/b".
  std::string search = library_path ? library_path : "";
  if (const char* old = std::getenv("LD_LIBRARY_PATH")) search += std::string(":") + old;
  environment.push_back("LD_LIBRARY_PATH=" + search);
  // These pointers lead into the strings of environment, so that vector must not change any more;
  // the null entry ends the list for execle.
  std::vector<char*> envp;
  for (std::string& text : environment) envp.push_back(text.data());
  envp.push_back(nullptr);
  const std::string worker = path;
  int pair[2];
  // SOCK_SEQPACKET keeps message boundaries, so one receive takes one whole request or reply.
  // Close-on-exec keeps both ends out of helpers started later.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return failed;
  const pid_t pid = fork();
  if (pid < 0) {
    close(pair[0]);
    close(pair[1]);
    return failed;
  }
  if (pid == 0) {
    dup2(pair[1], card_socket_fd);
    execle(WEX_CARD_HELPER, WEX_CARD_HELPER, worker.c_str(), static_cast<char*>(nullptr),
           envp.data());
    // Reached only if the exec failed. _exit skips the test process's exit handlers and stdio
    // buffers, which the fork copied; the parent then sees the socket close.
    _exit(127);
  }
  // The parent drops the helper's end, or its own copy would keep the receive below from noticing
  // that the helper has died.
  close(pair[1]);
  // The helper says whether it found its dispatcher.
  card_reply hello = {};
  if (recv(pair[0], &hello, sizeof hello, MSG_WAITALL) != ssize_t(sizeof hello) || hello.status != 0) {
    close(pair[0]);
    // Killed before it is reaped, so that waitpid cannot hang on a helper that is still alive.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return failed;
  }
  auto* process = new card_process;
  process->pid = pid;
  process->socket = pair[0];
  // Entered in the table only after a good hello, so a handle never names a helper that failed to
  // start.
  std::lock_guard<std::mutex> guard(table_lock);
  *out = next_handle++;
  processes[*out] = process;
  return ok;
}

// Only the dispatcher's name is known; it gets the fixed handle 0xD15, which
// WEXPipelineRunFunction checks for.
WEX_ENTRY(WEXProcessGetFunctionHandles)(u64 process, uint32_t count, const char** names, u64* out) {
  if (!call("WEXProcessGetFunctionHandles") || process_of(process) == nullptr || count != 1 ||
      names == nullptr || out == nullptr || std::strcmp(names[0], "ueaa_prv_card_invoke") != 0)
    return failed;
  out[0] = 0xD15;
  return ok;
}

WEX_ENTRY(WEXPipelineCreate)(u64 process, void*, uint32_t, u64* out) {
  if (!call("WEXPipelineCreate") || process_of(process) == nullptr || out == nullptr) return failed;
  *out = process;  // one pipeline per process: the same handle serves
  return ok;
}

// Frees nothing: the pipeline is the process's own handle, which lives until WEXProcessDestroy.
WEX_ENTRY(WEXPipelineDestroy)(u64 pipeline) {
  return call("WEXPipelineDestroy") && process_of(pipeline) ? ok : failed;
}

// The entry leaves the table first, so later lookups miss it and the kill and wait run without
// table_lock. A run still outstanding is cut off. Buffers stay in their table until
// WEXBufferDestroy.
WEX_ENTRY(WEXProcessDestroy)(u64 handle, int32_t, uint8_t, void*, void*) {
  if (!call("WEXProcessDestroy")) return failed;
  card_process* process = nullptr;
  {
    std::lock_guard<std::mutex> guard(table_lock);
    auto found = processes.find(handle);
    if (found == processes.end()) return failed;
    process = found->second;
    processes.erase(found);
  }
  close(process->socket);
  kill(process->pid, SIGKILL);
  waitpid(process->pid, nullptr, 0);
  delete process;
  return ok;
}

// Checks the arguments and builds the request under the process's lock, sends it as one message
// and returns; the answer is left for WEXEventWait. running is set only after a complete send, so
// an earlier failure does not block the next run.
WEX_ENTRY(WEXPipelineRunFunction)(u64 pipeline, u64 function, uint32_t count, const u64* handles,
                                  const int32_t* access, uint32_t, void*, const void* message,
                                  uint16_t length, void* return_area, uint16_t return_length,
                                  wex_event* completion) {
  if (!call("WEXPipelineRunFunction")) return failed;
  card_process* process = process_of(pipeline);
  if (process == nullptr || function != 0xD15 || (count > 0 && (!handles || !access)) ||
      count > card_max_buffers || length > card_max_message || completion == nullptr)
    return failed;
  std::lock_guard<std::mutex> guard(process->lock);
  if (process->running) return failed;  // the host waits before the next run
  card_request request = {};
  request.length = length;
  request.count = count;
  std::vector<int> fds;
  for (uint32_t k = 0; k < count; ++k) {
    buffer b;
    // Only card buffers have a descriptor to send along, and 2 is the one access value taken.
    if (!buffer_of(handles[k], &b) || !b.card || access[k] != 2) return failed;
    request.sizes[k] = b.size;
    fds.push_back(b.fd);
  }
  std::memcpy(request.message, message, length);
  iovec vector = {&request, sizeof request};
  msghdr header = {};
  header.msg_iov = &vector;
  header.msg_iovlen = 1;
  std::vector<char> control(CMSG_SPACE(sizeof(int) * card_max_buffers));
  // Without buffers no control message goes along; the helper then receives 0 descriptors, which
  // matches a count of 0. The kernel duplicates the ones that are sent, so the originals stay open
  // here.
  if (count > 0) {
    header.msg_control = control.data();
    header.msg_controllen = CMSG_SPACE(sizeof(int) * count);
    cmsghdr* c = CMSG_FIRSTHDR(&header);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int) * count);
    std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * count);
  }
  if (sendmsg(process->socket, &header, MSG_NOSIGNAL) != ssize_t(sizeof request)) return failed;
  process->running = true;
  process->return_area = return_area;
  process->return_length = return_length;
  completion->words[0] = pipeline;
  completion->words[1] = 1;
  return ok;
}

// Takes the events in order and stops at the first failure or timeout. A timeout of 0 polls; any
// other value blocks until the answer is there.
WEX_ENTRY(WEXEventWait)(uint32_t count, const wex_event* events, int64_t timeout, uint8_t, void*,
                        void*) {
  if (!call("WEXEventWait") || events == nullptr) return failed;
  for (uint32_t k = 0; k < count; ++k) {
    if (events[k].words[1] != 1) continue;  // a copy: finished when it returned
    card_process* process = process_of(events[k].words[0]);
    if (process == nullptr) return failed;
    std::lock_guard<std::mutex> guard(process->lock);
    if (!process->running) {
      // A failed run is reported to one wait; the run has ended all the same.
      if (process->last_status != 0) {
        process->last_status = 0;
        return failed;
      }
      continue;
    }
    if (timeout == 0) {
      pollfd ready = {process->socket, POLLIN, 0};
      if (poll(&ready, 1, 0) == 0) return timed_out;
    }
    if (finish_run(process) != ok) {
      // This wait reports the failure itself, so the status is cleared and a second wait on the
      // same event succeeds.
      process->last_status = 0;
      return failed;
    }
  }
  return ok;
}

// ---- Buffers ------------------------------------------------------------------------

WEX_ENTRY(WEXBufferCreate)(u64 size, int32_t, uint32_t, void*, uint32_t count, const u64* owners,
                           u64* out) {
  if (!call("WEXBufferCreate") || size == 0 || count != 1 || owners == nullptr || out == nullptr ||
      process_of(owners[0]) == nullptr)
    return failed;
  // A memory file has a descriptor that can travel to the helper, so both processes map the same
  // pages. They start out as zeros.
  const int fd = memfd_create("wex_card_buffer", MFD_CLOEXEC);
  if (fd < 0) return failed;
  if (ftruncate(fd, off_t(size)) != 0) {
    close(fd);
    return failed;
  }
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return failed;
  }
  std::lock_guard<std::mutex> guard(table_lock);
  *out = next_handle++;
  buffers[*out] = {size, static_cast<unsigned char*>(memory), fd, true};
  return ok;
}

// Only checks that the handle is known; no state is kept.
WEX_ENTRY(WEXBufferSetState)(u64 handle, u64, int32_t, uint32_t, uint32_t, void*, void*) {
  buffer b;
  return call("WEXBufferSetState") && buffer_of(handle, &b) ? ok : failed;
}

// Wraps the caller's memory without copying it, so that memory must outlive the entry. With card
// false it cannot go into a run, but copies take it on either side.
WEX_ENTRY(WEXBufferCreateFromMemory)(u64 size, int32_t, uint32_t, void* host, uint32_t count,
                                     const u64* owners, u64* out) {
  if (!call("WEXBufferCreateFromMemory") || size == 0 || host == nullptr || count != 1 ||
      owners == nullptr || out == nullptr || process_of(owners[0]) == nullptr)
    return failed;
  std::lock_guard<std::mutex> guard(table_lock);
  *out = next_handle++;
  buffers[*out] = {size, static_cast<unsigned char*>(host), -1, false};
  return ok;
}

// Host memory is left to its owner; only a card buffer gives back its mapping and descriptor.
WEX_ENTRY(WEXBufferDestroy)(u64 handle) {
  if (!call("WEXBufferDestroy")) return failed;
  std::lock_guard<std::mutex> guard(table_lock);
  auto found = buffers.find(handle);
  if (found == buffers.end()) return failed;
  if (found->second.card) {
    munmap(found->second.memory, found->second.size);
    close(found->second.fd);
  }
  buffers.erase(found);
  return ok;
}

// Copies finish before they return; an event given for one is marked done.
void complete(void* completion) {
  const auto value = reinterpret_cast<uintptr_t>(completion);
  // 0, 1 and 2 are not taken as addresses, so nothing is written for them.
  if (value > 2) {
    auto* event = static_cast<wex_event*>(completion);
    event->words[0] = 0;
    event->words[1] = 0;
  }
}

WEX_ENTRY(WEXBufferCopy)(u64 destination, u64 source, u64 destination_offset, u64 source_offset,
                         u64 length, uint32_t, uint32_t, void*, void* completion) {
  if (!call("WEXBufferCopy")) return failed;
  buffer to, from;
  if (!buffer_of(destination, &to) || !buffer_of(source, &from) ||
      !inside(to, destination_offset, length) || !inside(from, source_offset, length))
    return failed;
  // memmove, because both handles may name the same buffer with overlapping ranges. Both ranges
  // were checked above, so a refused copy has changed nothing.
  std::memmove(to.memory + destination_offset, from.memory + source_offset, length);
  complete(completion);
  return ok;
}

WEX_ENTRY(WEXBufferWrite)(u64 handle, u64 offset, const void* source, u64 length, uint32_t,
                          uint32_t, void*, void* completion) {
  if (!call("WEXBufferWrite")) return failed;
  buffer to;
  if (source == nullptr || !buffer_of(handle, &to) || !inside(to, offset, length)) return failed;
  std::memcpy(to.memory + offset, source, length);
  complete(completion);
  return ok;
}

WEX_ENTRY(WEXBufferRead)(u64 handle, u64 offset, void* destination, u64 length, uint32_t, uint32_t,
                         void*, void* completion) {
  if (!call("WEXBufferRead")) return failed;
  buffer from;
  if (destination == nullptr || !buffer_of(handle, &from) || !inside(from, offset, length))
    return failed;
  // Reads the shared mapping directly, so it shows what a run wrote once that run has been waited
  // for.
  std::memcpy(destination, from.memory + offset, length);
  complete(completion);
  return ok;
}

}  // extern "C"

#undef WEX_ENTRY
