// Threading hooks of the sequential library, as the descriptor's hook table
// receives them. No thread is ever started: each team runs its body once,
// inline, as thread 0 of a team of 1.
#include "service/service.h"

// Topology belongs to the machine queries; without them one package of one
// core is the honest sequential answer.
extern "C" __attribute__((weak)) int nxr_serv_get_ncorespercpu(void);
extern "C" __attribute__((weak)) int nxr_serv_get_ncpus(void);

extern "C" {

int getDynamic(void) { return 0; }

void setDynamic(int) {}

int getMaxThreadsDFT(void) { return 1; }

int getNumCoresPerSocket(void) {
  return nxr_serv_get_ncorespercpu ? nxr_serv_get_ncorespercpu() : 1;
}

int getNumSockets(void) { return nxr_serv_get_ncpus ? nxr_serv_get_ncpus() : 1; }

int ttl_parallel_team(int, nxr_team_body body, void* a, void* b, void* c, void* d) {
  return body(0, 1, a, b, c, d);
}

int ttl_parallel_dynamic_team(int, nxr_team_body body, void* a, void* b, void* c, void* d) {
  return body(0, 1, a, b, c, d);
}

// A real team would hand every task the same sync block; alone, none is
// needed.
int ttl_parallel_syncable_team(int, nxr_syncable_team_body body, void* context, void*, void* e,
                               void* f) {
  return body(nullptr, 0, 1, context, e, f);
}

int ttl_parallel_syncable_dynamic_team(int, nxr_syncable_team_body body, void* context, void*,
                                       void* e, void* f) {
  return body(nullptr, 0, 1, context, e, f);
}

int ttl_parallel_syncable_nested_team(int, int, nxr_nested_team_body body, void* context) {
  return body(nullptr, 1, 0, 1, 0, context);
}

void ttl_barrier(void) {}

int isSequentialNXR(void) { return 1; }

}  // extern "C"
