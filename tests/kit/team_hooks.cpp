#include "kit/team_hooks.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "service/machine.h"
#include "service/service.h"

namespace nxr::test {
namespace {

// The sync block a syncable team shares: the arrival counter, and the
// release value on its own cache line.
struct alignas(64) SyncBlock {
  std::atomic<int64_t> arrivals{0};
  char pad[56];
  std::atomic<int64_t> release{0};
};
static_assert(sizeof(std::atomic<int64_t>) == 8);

struct TeamSetting {
  int threads;
  uint64_t cache_bytes;
};

std::atomic<uint64_t> threaded_calls{0};

template <class Body>
int run_threads(int requested, int limit, Body body) {
  int team = requested < 1 ? 1 : requested;
  if (team > limit) team = limit;
  if (team > 1) threaded_calls.fetch_add(1, std::memory_order_relaxed);
  std::vector<int> results(std::size_t(team), 0);
  std::vector<std::thread> others;
  for (int t = 1; t < team; ++t)
    others.emplace_back([&, t] { results[std::size_t(t)] = body(t, team); });
  results[0] = body(0, team);
  for (std::thread& thread : others) thread.join();
  for (const int result : results)
    if (result != 0) return result;
  return 0;
}

// One set of hook functions per table: the table's setting is a template
// parameter's slot, so a plain function pointer can reach it.
struct Table {
  nxrapi_entries entries{};
  TeamSetting setting{};
};

std::mutex tables_lock;
std::map<std::pair<int, uint64_t>, std::unique_ptr<Table>>& tables() {
  static std::map<std::pair<int, uint64_t>, std::unique_ptr<Table>> all;
  return all;
}

// The setting of the table a hook belongs to. Hooks receive no table
// pointer, so each table gets its own slot index and instantiation.
constexpr int max_tables = 8;
TeamSetting settings[max_tables];

template <int slot>
struct Hooks {
  static int limit() { return settings[slot].threads; }
  static int get_dynamic() { return 0; }
  static void set_dynamic(int) {}
  static int max_threads() { return limit(); }
  // One package with a core per thread of the team.
  static int one_socket() { return 1; }
  static uint64_t cache_size() {
    return settings[slot].cache_bytes != 0 ? settings[slot].cache_bytes
                                           : nxr_serv_get_cache_size(0);
  }
  static int team(int nthreads, nxr_team_body body, void* a, void* b, void* c, void* d) {
    return run_threads(nthreads, limit(),
                       [&](int index, int size) { return body(index, size, a, b, c, d); });
  }
  static int syncable(int nthreads, nxr_syncable_team_body body, void* context, void*,
                      void* e, void* f) {
    SyncBlock sync;
    return run_threads(nthreads, limit(), [&](int index, int size) {
      return body(&sync, index, size, context, e, f);
    });
  }
  static int nested(int nthreads, int inner_threads, nxr_nested_team_body body, void* context) {
    // One team of nthreads x inner_threads threads split into teams of
    // inner_threads, each with its own sync block.
    const int inner = inner_threads < 1 ? 1 : inner_threads;
    int outer = nthreads < 1 ? 1 : nthreads;
    while (outer > 1 && outer * inner > limit()) --outer;
    std::unique_ptr<SyncBlock[]> syncs(new SyncBlock[std::size_t(outer)]);
    return run_threads(outer * inner, outer * inner, [&](int index, int) {
      const int team_index = index / inner;
      return body(&syncs[std::size_t(team_index)], outer, index % inner, inner, team_index,
                  context);
    });
  }
  static void barrier() {}
  static int sequential() { return 0; }

  static void fill(nxrapi_entries& e) {
    e.getDynamic = get_dynamic;
    e.setDynamic = set_dynamic;
    e.getMaxThreadsDFT = max_threads;
    e.getNumCoresPerSocket = max_threads;
    e.getNumSockets = one_socket;
    e.getCacheSize0 = cache_size;
    e.ttl_parallel_team = reinterpret_cast<dfti_routine>(team);
    e.ttl_parallel_dynamic_team = reinterpret_cast<dfti_routine>(team);
    e.ttl_parallel_syncable_team = reinterpret_cast<dfti_routine>(syncable);
    e.ttl_parallel_syncable_dynamic_team = reinterpret_cast<dfti_routine>(syncable);
    e.ttl_parallel_syncable_nested_team = reinterpret_cast<dfti_routine>(nested);
    e.ttl_barrier = barrier;
    e.isSequentialNXR = sequential;
  }
};

template <int... slots>
void fill_slot(int slot, nxrapi_entries& e, std::integer_sequence<int, slots...>) {
  ((slot == slots ? Hooks<slots>::fill(e) : void()), ...);
}

}  // namespace

nxrapi_entries* team_hooks(int threads, uint64_t cache_bytes) {
  std::lock_guard<std::mutex> hold(tables_lock);
  const std::pair<int, uint64_t> key{threads < 1 ? 1 : threads, cache_bytes};
  auto& all = tables();
  auto found = all.find(key);
  if (found != all.end()) return &found->second->entries;
  const int slot = int(all.size());
  if (slot >= max_tables) return nullptr;
  auto table = std::make_unique<Table>();
  table->setting = {key.first, key.second};
  settings[slot] = table->setting;
  fill_slot(slot, table->entries, std::make_integer_sequence<int, max_tables>{});
  nxrapi_entries* entries = &table->entries;
  all.emplace(key, std::move(table));
  return entries;
}

void use_team_hooks(dfti_descriptor* descriptor, int threads, uint64_t cache_bytes) {
  descriptor->threading = team_hooks(threads, cache_bytes);
}

uint64_t threaded_team_calls() { return threaded_calls.load(); }

}  // namespace nxr::test
