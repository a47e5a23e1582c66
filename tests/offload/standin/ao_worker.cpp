// Test stand-in for the worker library a card runs: the dispatcher reads
// each task message and runs the card function it names through the
// library's public interface, in the card's own process.
#include <dlfcn.h>
#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nxr_dfti.h"

namespace {

// Layout of a task message: code at 0, payload length at 4, then a name of 256 bytes (8 + 256 =
// 264), the payload, and the table of buffer offsets. 126 offsets of 8 bytes end at 31272, before
// the time state.
constexpr int offset_name = 8;
constexpr int offset_payload = 264;
constexpr int offset_offsets = 30264;
constexpr int offset_time_state = 31280;

// Stored by the initialise message and compared in configure_device_threading_worker; 0 until
// then.
int my_slot = 0;
// Summed over timed tasks and read back with code 7.
double accumulated_seconds = 0;

// The monotonic clock does not jump when the wall clock is set, so differences remain usable as
// durations.
double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

using card_function = int (*)(const unsigned char* payload, int32_t length,
                              unsigned char* const* buffers, uint32_t count);

}  // namespace

extern "C" {

// The card refuses its threading record when the test names its slot.
__attribute__((visibility("default"))) int configure_device_threading_worker(
    const unsigned char* payload, int32_t length, unsigned char* const*, uint32_t) {
  if (length != 1028 || payload[1023] != 0) return 1;
  const char* refuse = std::getenv("WEX_STANDIN_REFUSE_THREADING_SLOT");
  // An unset variable refuses nothing. Text without a leading number reads as 0 and so names slot
  // 0.
  return refuse && std::atoi(refuse) == my_slot ? 1 : 0;
}

// Builds and commits a descriptor from a 40-byte record: precision in the first 4 bytes, 4 bytes
// skipped, then four 8-byte numbers. The return value covers only the shape of the request; the
// library's own status goes to buffers[1], so a failed commit still returns 0 here.
__attribute__((visibility("default"))) int dft_init_ao_worker(const unsigned char* payload,
                                                              int32_t length,
                                                              unsigned char* const* buffers,
                                                              uint32_t count) {
  if (length != 40 || count != 2) return 1;
  int32_t precision;
  int64_t n, chunk, stride, distance;
  // Fields are copied out because the payload is a plain byte array with no promised alignment.
  std::memcpy(&precision, payload, 4);
  std::memcpy(&n, payload + 8, 8);
  std::memcpy(&chunk, payload + 16, 8);
  std::memcpy(&stride, payload + 24, 8);
  std::memcpy(&distance, payload + 32, 8);
  dfti_descriptor* d = nullptr;
  long status = DftiCreateDescriptor(&d, precision, DFTI_VAL_COMPLEX, 1, long(n));
  // In a DFTI stride list the first entry is the offset of the first element and the second the
  // step between elements.
  const long strides[2] = {0, long(stride)};
  // Each step runs only while status is 0, so the first failure is the one reported.
  if (status == 0) status = DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(chunk));
  if (status == 0) status = DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, long(distance));
  if (status == 0) status = DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, strides);
  if (status == 0) status = DftiCommitDescriptor(d);
  if (status != 0 && d != nullptr) DftiFreeDescriptor(&d);
  // The handle is the descriptor's address, so it means something only in this process and only
  // until dft_destroy_ao_worker frees it.
  const uint64_t handle = reinterpret_cast<uint64_t>(d);
  const int32_t answer = int32_t(status);
  std::memcpy(buffers[0], &handle, 8);
  std::memcpy(buffers[1], &answer, 4);
  return 0;
}

// Runs one direction on buffers[0] alone, so the result replaces the input. As in
// dft_init_ao_worker, the library's status travels in buffers[1], apart from the return value.
static int compute(const unsigned char* payload, int32_t length, unsigned char* const* buffers,
                   uint32_t count, bool forward) {
  if (length != 8 || count != 2) return 1;
  uint64_t handle;
  std::memcpy(&handle, payload, 8);
  auto* d = reinterpret_cast<dfti_descriptor*>(handle);
  const long status = forward ? DftiComputeForward(d, buffers[0]) : DftiComputeBackward(d, buffers[0]);
  const int32_t answer = int32_t(status);
  std::memcpy(buffers[1], &answer, 4);
  return 0;
}

__attribute__((visibility("default"))) int dft_compute_forward_ao_worker(
    const unsigned char* payload, int32_t length, unsigned char* const* buffers, uint32_t count) {
  return compute(payload, length, buffers, count, true);
}

__attribute__((visibility("default"))) int dft_compute_backward_ao_worker(
    const unsigned char* payload, int32_t length, unsigned char* const* buffers, uint32_t count) {
  return compute(payload, length, buffers, count, false);
}

__attribute__((visibility("default"))) int dft_destroy_ao_worker(const unsigned char* payload,
                                                                 int32_t length,
                                                                 unsigned char* const*, uint32_t) {
  if (length != 8) return 1;
  uint64_t handle;
  std::memcpy(&handle, payload, 8);
  auto* d = reinterpret_cast<dfti_descriptor*>(handle);
  // This request has no answer buffer, so a failed release is folded into the return value.
  return DftiFreeDescriptor(&d) == 0 ? 0 : 1;
}

// Entry point for each message: the leading 4-byte code picks the action, and an unknown code
// returns 1. Only code 1 looks up and calls a card function, whose return value is passed on.
__attribute__((visibility("default"))) int ueaa_prv_card_invoke(const void* message,
                                                                uint32_t length,
                                                                void* const* buffers,
                                                                const uint64_t* sizes,
                                                                uint32_t count,
                                                                void* return_area) {
  const auto* bytes = static_cast<const unsigned char*>(message);
  if (length < 4) return 1;
  int32_t code;
  std::memcpy(&code, bytes, 4);
  switch (code) {
    case 0:  // finish
      return 0;
    case 6:  // initialise: slot, slot count, library directories
      std::memcpy(&my_slot, bytes + 4, 4);
      // Offset 12 follows the two 4-byte numbers, so an empty directory text is refused.
      return bytes[12] != 0 ? 0 : 1;
    case 7:  // accumulated time
      std::memcpy(return_area, &accumulated_seconds, 8);
      return 0;
    case 1: {
      int32_t payload_length, time_state;
      std::memcpy(&payload_length, bytes + 4, 4);
      std::memcpy(&time_state, bytes + offset_time_state, 4);
      char name[256];
      std::memcpy(name, bytes + offset_name, 256);
      // Forces an end to the name, so dlsym cannot read past the array when all 256 bytes are
      // filled.
      name[255] = 0;
      // Finds the functions above by their plain exported names, which is why they are extern "C"
      // with default visibility. Inside the unnamed namespace they would not be found.
      auto function = reinterpret_cast<card_function>(dlsym(RTLD_DEFAULT, name));
      // 126 is the capacity of the pointer array below.
      if (function == nullptr || count > 126) return 1;
      unsigned char* at[126];
      for (uint32_t k = 0; k < count; ++k) {
        uint64_t offset;
        std::memcpy(&offset, bytes + offset_offsets + 8 * k, 8);
        // An offset must lie inside its buffer, so a buffer of size 0 is refused even at offset 0.
        if (offset >= sizes[k]) return 1;
        at[k] = static_cast<unsigned char*>(buffers[k]) + offset;
      }
      // State 2 restarts the sum before this task is added, other nonzero states add to it, and 0
      // leaves it alone. A 0.5 s task with state 2 followed by a 0.25 s task with state 1 gives
      // 0.75.
      if (time_state == 2) accumulated_seconds = 0;
      const double start = now();
      const int result = function(bytes + offset_payload, payload_length, at, count);
      if (time_state != 0) accumulated_seconds += now() - start;
      return result;
    }
    default:
      return 1;
  }
}

}  // extern "C"
