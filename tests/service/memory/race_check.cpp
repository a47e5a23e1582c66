// Built with ThreadSanitizer: many threads allocate, hand buffers to each
// other, end with buffers still out, switch statistics and release pools
// while the one-time detections run for the first time. Any data race
// ends the program with ThreadSanitizer's exit code.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "service/machine.h"
#include "service/memory.h"

namespace {

constexpr int workers = 8;
constexpr int waves = 4;
constexpr int rounds = 400;

std::atomic<void*> hand_over[workers];
std::atomic<bool> stop{false};

void worker(int index, int wave) {
  uint32_t state = static_cast<uint32_t>(index * 7919 + wave * 104729 + 1);
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < rounds; ++round) {
    size_t size = 64 + next() % 20000;
    void* buffer = nxr_serv_allocate(size, 64 << (next() % 3));
    std::memset(buffer, index, 64);
    void* previous = hand_over[(index + 1) % workers].exchange(buffer, std::memory_order_acq_rel);
    if (previous) nxr_serv_deallocate(previous);

    void* block = nxr_serv_malloc(1 + next() % 5000, 64);
    block = nxr_serv_realloc(block, 6000 + next() % 6000);
    nxr_serv_free(block);
    if (round % 50 == 0) {
      void* code = nxr_serv_jit_alloc(100);
      nxr_serv_jit_free(code, 100);
      nxr_serv_thread_free_buffers();
    }
  }
  // Leaves with the buffer it last handed over still out: another thread
  // (or the end of main) gives it back.
}

void housekeeper() {
  int round = 0;
  while (!stop.load(std::memory_order_acquire)) {
    nxr_serv_peak_mem_usage(round % 4 == 0 ? 1 : round % 4 == 2 ? 0 : 2);
    nxr_serv_peak_mem_usage(-1);
    int32_t blocks;
    nxr_serv_mem_stat(&blocks);
    if (round % 16 == 0) nxr_serv_free_buffers();
    ++round;
    std::this_thread::yield();
  }
}

void first_calls() {
  int64_t table[5];
  nxr_serv_cache_info(table);
  nxr_serv_get_cache_size(0);
  nxr_serv_get_nlogicalcores();
  nxr_serv_get_ht();
  nxr_serv_dsecnd();
  double s, c;
  nxr_serv_libm_sincos(1.0, &s, &c);
}

}  // namespace

int main() {
  std::vector<std::thread> starters;
  for (int i = 0; i < 4; ++i) starters.emplace_back(first_calls);
  std::thread keeper(housekeeper);
  for (int wave = 0; wave < waves; ++wave) {
    std::vector<std::thread> team;
    for (int index = 0; index < workers; ++index) team.emplace_back(worker, index, wave);
    for (auto& member : team) member.join();
  }
  stop.store(true, std::memory_order_release);
  keeper.join();
  for (auto& starter : starters) starter.join();
  for (auto& slot : hand_over) nxr_serv_deallocate(slot.exchange(nullptr));
  nxr_serv_free_buffers();
  int32_t blocks = 0;
  int64_t bytes = nxr_serv_mem_stat(&blocks);
  std::printf("race check done: %lld bytes in %d blocks still held\n", static_cast<long long>(bytes),
              blocks);
  return bytes == 0 && blocks == 0 ? 0 : 1;
}
