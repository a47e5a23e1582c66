/*
 * Provides backends that compute nothing but record what the library does with them. A commit
 * either returns the preset answer or attaches a real block and the two compute functions to the
 * descriptor, which later find their TestBackend through active_backend. Detach undoes this, and
 * one atomic counter over all backends shows whether each block came back.
 */
#include "dft/interface/test_backends.h"

#include <atomic>

#include "service/memory.h"

namespace nxr::test::interface {
namespace {

std::atomic<int> blocks{0};

TestBackend* owner(const bkd_record* record) {
  // Treats the record's address as that of its TestBackend, so record must stay the first member.
  return reinterpret_cast<TestBackend*>(const_cast<bkd_record*>(record));
}

int compute_forward(dfti_descriptor* d, void* p1, void* p2, void* p3, void* p4) {
  TestBackend* backend = owner(d->active_backend);
  ++backend->forward_calls;
  void* data[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) backend->last_data[i] = data[i];
  return 0;
}

int compute_backward(dfti_descriptor* d, void* p1, void* p2, void* p3, void* p4) {
  TestBackend* backend = owner(d->active_backend);
  ++backend->backward_calls;
  void* data[4] = {p1, p2, p3, p4};
  for (int i = 0; i < 4; ++i) backend->last_data[i] = data[i];
  return 0;
}

int commit(const bkd_record* record, dfti_descriptor* d) {
  TestBackend* backend = owner(record);
  ++backend->commits;
  // A preset refusal returns before anything is allocated, so no detach is owed for it.
  if (backend->answer != 0) return backend->answer;
  void* block = nxr_serv_malloc(256, 64);
  if (!block) return DFTI_STATUS_OUT_OF_MEMORY;
  ++blocks;
  nxr::dft::accept_descriptor(d, record, block, compute_forward, compute_backward,
                              backend->data_pointer_count);
  return 0;
}

int detach(const bkd_record* record, dfti_descriptor* d) {
  if (d->active_backend != record) return DFTI_STATUS_INTERNAL_ERROR;
  ++owner(record)->detaches;
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  nxr_serv_free(d->backend_block);
  --blocks;
  d->backend_block = nullptr;
  return 0;
}

}  // namespace

TestBackend::TestBackend(int answer_, int pointers)
    : record{commit, detach}, answer(answer_), data_pointer_count(pointers) {}

int live_blocks() { return blocks.load(); }

BackendList::BackendList(std::initializer_list<TestBackend*> backends) {
  // Only addresses are stored, so the backends must outlive the list; the null entry after them
  // marks its end.
  for (TestBackend* backend : backends) entries_.push_back(&backend->record);
  entries_.push_back(nullptr);
}

}  // namespace nxr::test::interface
