// Shared steps of the batch engine's tests: a scratch arena, buffers that
// end at a guard page, the flavours of the plan interface as one table, and
// walks over a plan's tree.
#ifndef NXR_TESTS_DFT_BATCH_KIT_H
#define NXR_TESTS_DFT_BATCH_KIT_H

#include <cstdint>
#include <string>
#include <vector>

#include "dft/batch/batch.h"
#include "dft/batch/nodes.h"

namespace nxr::test::batch {

namespace engine = ::NXR_BUILD_NS::batch;
using engine::Status;

// An arena over a heap buffer whose arena area starts 16-byte aligned.
class Arena {
 public:
  explicit Arena(std::size_t bytes);
  nxrgArena* word() { return &word_; }
  uint64_t start() const { return start_; }
  uint64_t position() const { return word_; }

 private:
  std::vector<unsigned char> storage_;
  nxrgArena word_;
  uint64_t start_;
};

// A plan buffer of exactly the given bytes ending at an inaccessible page,
// so that a plan reaching one byte past its size faults.
class GuardedPlanBuffer {
 public:
  explicit GuardedPlanBuffer(std::size_t bytes);
  ~GuardedPlanBuffer();
  GuardedPlanBuffer(const GuardedPlanBuffer&) = delete;
  GuardedPlanBuffer& operator=(const GuardedPlanBuffer&) = delete;
  void* data() const { return buffer_; }
  uint64_t arena_start() const;
  uint64_t arena_word() const;

 private:
  void* mapping_ = nullptr;
  std::size_t mapped_ = 0;
  void* buffer_ = nullptr;
};

// The four flavours of the interface over one description of a batch.
enum class Flavour { batch, batch_i, batch_t, batch_it };
const char* name_of(Flavour flavour);
bool in_place(Flavour flavour);
bool threaded(Flavour flavour);

struct Layout {
  int64_t n, idist, odist, istride, ostride, howmany, nparts;
};
// Every entry of the kit serves both directions; the inverse is the
// default.
using engine::Direction;
constexpr Direction inverse = Direction::inverse;
constexpr Direction forward = Direction::forward;
const char* direction_name(Direction direction);
// The exponent's sign of a direction: +1 inverse, −1 forward.
int sign_of(Direction direction);
std::string describe(Flavour flavour, const Layout& layout, Direction direction = inverse);

Status get_size(Flavour flavour, const Layout& layout, int64_t* bytes,
                Direction direction = inverse);
// 0 with the thread size for the threaded flavours; the whole-batch
// flavours have none and answer 0 with 0.
Status get_thread_size(Flavour flavour, const Layout& layout, int64_t* bytes,
                       Direction direction = inverse);
Status init(Flavour flavour, nxrgDFTBatchSpec* spec, const Layout& layout, void* buffer,
            Direction direction = inverse);
Status init_alloc(Flavour flavour, nxrgDFTBatchSpec* spec, const Layout& layout,
                  Direction direction = inverse);
Status free_plan(Flavour flavour, nxrgDFTBatchSpec spec, Direction direction = inverse);
// The compute entry of a flavour: the whole-batch ones ignore the thread
// record; the in-place ones take dst as their data and ignore src.
Status compute(Flavour flavour, const nxrgComplex64* src, nxrgComplex64* dst,
               const nxrgBatchThread* thread, nxrgDFTBatchSpec spec, Direction direction = inverse);

// Every node of a plan below a top node, depth first (each child after its
// parent), with its operation table.
struct TreeNode {
  const void* node;
  const engine::EnvVtable* ops;
};
std::vector<TreeNode> tree_of(const void* top);
// The top node's slot children in slot-field order.
std::vector<const void*> slot_children(const void* top);

using Inverse = engine::Kinds<engine::Direction::inverse>;
using Forward = engine::Kinds<engine::Direction::forward>;

}  // namespace nxr::test::batch

#endif
