// Naive long-double real kernels for hand-built node chains (tests/dft/interface/fakenode
// carries complex kernels only), with a failure switch, so that the 2-D
// real routines and column passes are tested apart from the library's real
// kernels.
//
// The forward kernel reads n reals and writes n/2 + 1 complex values (CCS
// order); the backward kernel reads what a committed real backward kernel
// of the node reads -- PERM order when the node is of committed rank 2 or
// more, not in place, and in CCS or complex conjugate-even storage; CCS
// otherwise -- and writes n reals. Both apply the node's own scale.
#ifndef NXR_TESTS_REAL2D_REAL_FAKE_H
#define NXR_TESTS_REAL2D_REAL_FAKE_H

#include <cstdint>

#include "dft/interface/descriptor.h"
#include "dft/interface/fakenode/fake_node.h"

namespace nxr::test::real2d {

int fake_real_forward_d(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_real_backward_d(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_real_forward_s(void* input, void* output, dfti_descriptor* node, void* scratch);
int fake_real_backward_s(void* input, void* output, dfti_descriptor* node, void* scratch);

// Binds the real kernels above on every node of the chain and marks the
// chain as a real conjugate-even transform of the given placement.
void make_real_chain(FakeChain& chain, bool in_place);

// From the `calls`-th call on (counted from 0 over both directions), the
// real kernels called with `node` answer `status` after writing
// fake_scribble_value over their output. nullptr switches it off and
// clears the count.
void fail_real_after(const dfti_descriptor* node, std::int64_t calls, int status);
std::int64_t real_calls(const dfti_descriptor* node);

}  // namespace nxr::test::real2d

#endif
