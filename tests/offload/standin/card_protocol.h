// Between the stand-in runtime and a simulated card's helper process: one
// request per run (the task message, the sizes of the buffers whose
// descriptors travel beside it) and one reply (the dispatcher's status and
// the return area).
#ifndef NXR_TESTS_OFFLOAD_STANDIN_CARD_PROTOCOL_H
#define NXR_TESTS_OFFLOAD_STANDIN_CARD_PROTOCOL_H

#include <cstdint>

inline constexpr int card_socket_fd = 3;
inline constexpr unsigned card_max_buffers = 127;
inline constexpr unsigned card_max_message = 32768;

struct card_request {
  uint32_t length;
  uint32_t count;
  uint64_t sizes[card_max_buffers];
  unsigned char message[card_max_message];
};

struct card_reply {
  int32_t status;
  unsigned char return_area[256];
};

// The worker library's dispatcher as the helper calls it.
using card_dispatcher = int (*)(const void* message, uint32_t length, void* const* buffers,
                                const uint64_t* sizes, uint32_t count, void* return_area);

#endif
