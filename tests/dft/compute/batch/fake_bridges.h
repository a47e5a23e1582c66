// A fake batch-engine bridge for the sv3 blocked loops: put in through a
// test seam, it records each batch the loop offers and answers the status
// the test chose, so a test sees exactly which batches reach the engine.
#ifndef NXR_TESTS_DFT_COMPUTE_BATCH_FAKE_BRIDGES_H
#define NXR_TESTS_DFT_COMPUTE_BATCH_FAKE_BRIDGES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/kit.h"

namespace nxr::test::fake_bridges {

using CopyFn = int(void*, int64_t, node_kernel_fn, dfti_descriptor*, int64_t, int64_t, int32_t,
                   void*);
using BridgeFn = int (*)(void*, void*, dfti_descriptor*, const int64_t*);
using SetBridgesFn = void(BridgeFn, BridgeFn);
using HookFn = const bkd_record*(int);

struct BridgeCall {
  bool forward;
  void* input;
  void* output;
  dfti_descriptor* node;
  int64_t count;
};
inline std::vector<BridgeCall> bridge_calls;
inline int bridge_status = 0;

inline int fake_forward(void* input, void* output, dfti_descriptor* node, const int64_t* count) {
  bridge_calls.push_back({true, input, output, node, *count});
  return bridge_status;
}
inline int fake_inverse(void* input, void* output, dfti_descriptor* node, const int64_t* count) {
  bridge_calls.push_back({false, input, output, node, *count});
  return bridge_status;
}

// The table a commit attaches, as the bridges read it.
struct Table {
  int64_t scratch_bytes;
  int64_t chunk_limit;
  void* forward[13];
  void* inverse[13];
};

// Recording bridges: they pass each batch on to the engine's own bridges
// (put in engine_forward and engine_inverse) and count what it ran.
inline BridgeFn engine_forward = nullptr;
inline BridgeFn engine_inverse = nullptr;
struct Seen {
  int calls = 0;
  int ran = 0;  // calls the engine answered 0
  int64_t transforms = 0;
};
inline Seen seen;

inline int recording_forward(void* data, void* base, dfti_descriptor* node, const int64_t* count) {
  const int status = engine_forward(data, base, node, count);
  ++seen.calls;
  if (status == 0) ++seen.ran, seen.transforms += *count;
  return status;
}
inline int recording_inverse(void* data, void* base, dfti_descriptor* node, const int64_t* count) {
  const int status = engine_inverse(data, base, node, count);
  ++seen.calls;
  if (status == 0) ++seen.ran, seen.transforms += *count;
  return status;
}

// An entry of the sv3 build by its unprefixed name.
template <class F>
F* sv3(const char* name) {
  F* function = build_symbol<F>("dft", "sv3", name);
  EXPECT_NE(function, nullptr) << name;
  return function;
}

}  // namespace nxr::test::fake_bridges

#endif
