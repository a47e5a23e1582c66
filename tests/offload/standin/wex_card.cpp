// A simulated card: loads the worker library it was created from, answers
// whether it found the dispatcher, then runs one request after another
// with the run's buffers mapped for its length.
#include <dlfcn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "standin/card_protocol.h"

// Serves one simulated card until the host closes its end of the socket. The inherited descriptor
// card_socket_fd first carries a card_reply saying whether the dispatcher was found, then requests
// and replies in turn. A request's buffers arrive as descriptors and are mapped shared, so what
// the dispatcher writes shows up in the host's own mapping. They are unmapped and closed before
// the reply goes out, because the host takes the reply as the end of the run.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int socket = card_socket_fd;
  card_reply reply = {};
  void* worker = dlopen(argv[1], RTLD_NOW | RTLD_GLOBAL);
  auto dispatcher =
      worker ? reinterpret_cast<card_dispatcher>(dlsym(worker, "ueaa_prv_card_invoke")) : nullptr;
  if (dispatcher == nullptr) std::fprintf(stderr, "wex_card: %s\n", dlerror());
  reply.status = dispatcher ? 0 : 1;
  if (send(socket, &reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply) || !dispatcher)
    return 1;
  static card_request request;
  for (;;) {
    iovec vector = {&request, sizeof request};
    std::vector<char> control(CMSG_SPACE(sizeof(int) * card_max_buffers));
    msghdr header = {};
    header.msg_iov = &vector;
    header.msg_iovlen = 1;
    header.msg_control = control.data();
    header.msg_controllen = control.size();
    const ssize_t got = recvmsg(socket, &header, MSG_CMSG_CLOEXEC);
    // 0 means the host has closed its end, the normal way for a helper to finish; a receive error
    // ends it the same way.
    if (got <= 0) return 0;
    int fds[card_max_buffers];
    unsigned received = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c; c = CMSG_NXTHDR(&header, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        // cmsg_len counts the header too, so CMSG_LEN(0) comes off first: 12 bytes of payload are
        // 3 descriptors.
        received = unsigned((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
        std::memcpy(fds, CMSG_DATA(c), sizeof(int) * received);
      }
    }
    std::memset(&reply, 0, sizeof reply);
    void* memory[card_max_buffers] = {};
    bool mapped = received == request.count;
    // Stops at the first mapping that fails; the entries after it stay null, so the release loop
    // below only closes their descriptors.
    for (unsigned k = 0; k < received && mapped; ++k) {
      memory[k] = mmap(nullptr, request.sizes[k], PROT_READ | PROT_WRITE, MAP_SHARED, fds[k], 0);
      if (memory[k] == MAP_FAILED) {
        memory[k] = nullptr;
        mapped = false;
      }
    }
    reply.status = mapped ? dispatcher(request.message, request.length, memory, request.sizes,
                                       request.count, reply.return_area)
                          : 1;
    for (unsigned k = 0; k < received; ++k) {
      if (memory[k]) munmap(memory[k], request.sizes[k]);
      close(fds[k]);
    }
    if (send(socket, &reply, sizeof reply, MSG_NOSIGNAL) != ssize_t(sizeof reply)) return 1;
  }
}
