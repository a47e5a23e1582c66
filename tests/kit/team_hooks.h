// A threading-hook table for tests that runs real teams: every team call
// starts its threads, hands the syncable tasks one shared sync block (an
// arrival counter and, a cache line further on, a release value) and joins
// them; isSequentialNXR answers 0 and getMaxThreadsDFT the team size, so a
// descriptor committed with this table decides on that many threads. The
// library's own table stays sequential; only descriptors a test points at
// this table (before their commit) run threaded.
#ifndef NXR_TESTS_KIT_TEAM_HOOKS_H
#define NXR_TESTS_KIT_TEAM_HOOKS_H

#include <cstdint>

#include "dft/interface/descriptor.h"

namespace nxr::test {

// The table of a team of `threads` (at least 1) whose last-level cache
// reports `cache_bytes` (0: the machine's). One table per (threads,
// cache_bytes) pair lives for the whole process.
nxrapi_entries* team_hooks(int threads, uint64_t cache_bytes = 0);

// Points the descriptor at team_hooks(threads, cache_bytes).
void use_team_hooks(dfti_descriptor* descriptor, int threads, uint64_t cache_bytes = 0);

// How many team calls ran with more than one thread since the start, over
// every table: a test that meant to thread can check it did.
uint64_t threaded_team_calls();

}  // namespace nxr::test

#endif
