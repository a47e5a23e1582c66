// Naive real kernels for fake-node chains: forward n reals to the node's
// packed format, backward the reverse, in long double with the node's own
// scale, rounded once to the chain's precision. The backward kernel reads
// PERM where a committed multi-dimensional CCS transform that is not in
// place hands its kernels PERM rows and columns. A node can be told to fail
// after a number of calls, scribbling over its output first so that a
// caller who writes a failed result back is caught.
#ifndef NXR_TESTS_REALSTORE_FAKE_REAL_KERNELS_H
#define NXR_TESTS_REALSTORE_FAKE_REAL_KERNELS_H

#include <cstdint>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {

// DFTI value of a kit packed format (CCS, PACK, PERM).
std::int32_t dfti_format(PackedFormat format);

// Binds the real kernels of the chain's precision to every node and sets
// the packed format, the real-storage kind, the placement and the committed
// rank as a commit of a real transform would.
void make_real_storage_chain(FakeChain& chain, PackedFormat format, bool in_place);

// From call number `calls` on (both directions counted), the node's real
// kernels answer `status`.
void fail_real_after(const dfti_descriptor* node, std::int64_t calls, int status);
std::int64_t real_calls(const dfti_descriptor* node);
void forget_real_node(const dfti_descriptor* node);

}  // namespace nxr::test

#endif
