// Untagged entries of the matrix copy: the dispatch stubs that reach the
// two-stride routine of the build chosen for this processor, the
// threading-layer entries in front of them, and the parallel hooks of the
// square transpose. Each stub keeps its own cache slot, empty until its
// first call; writers race without a lock, each storing the same address,
// since the processor type is itself decided once.
#include <atomic>
#include <iterator>

#include "service/service.h"
#include "trans/dispatch_targets.h"

namespace nxr::trans::dispatch {
namespace {

constexpr int unsupported_message = 1213;

// The table of every build, with the processor-type code that selects it.
constexpr struct {
  int code;
  const trans_dispatch_targets* targets;
} builds_by_code[] = {
#define NXR_TARGETS_OF(tag, code) {code, &nxr_trans_##tag##_dispatch_targets},
    NXR_FOR_EACH_BUILD(NXR_TARGETS_OF)
#undef NXR_TARGETS_OF
};

// The table of the build for this processor, or nullptr when the processor
// type has no build: then message 1213 has been printed and the exit
// handler has run (and returned, or the process would be gone).
const trans_dispatch_targets* chosen_build() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : builds_by_code)
    if (build.code == code) return build.targets;
  nxr_serv_print(0, unsupported_message, 1, nxr_serv_cpu_detect());
  nxr_serv_exit(1);
  return nullptr;
}

template <class Function>
struct member_type;
template <class Function>
struct member_type<Function trans_dispatch_targets::*> {
  using type = Function;
};

// FunctionAddress: the private cache slot of the stub whose target is Member.
template <auto Member>
struct slot {
  using function = typename member_type<decltype(Member)>::type;
  static inline std::atomic<function> address{nullptr};
};

// The bound target, binding it on the first call; nullptr when the
// processor has no build, so that nothing is called through an empty slot.
template <auto Member>
typename slot<Member>::function resolve() {
  auto& address = slot<Member>::address;
  if (auto bound = address.load(std::memory_order_acquire)) return bound;
  const trans_dispatch_targets* build = chosen_build();
  if (!build) return nullptr;
  const auto target = build->*Member;
  address.store(target, std::memory_order_release);
  return target;
}

}  // namespace
}  // namespace nxr::trans::dispatch

using nxr::trans::dispatch::resolve;
using targets = trans_dispatch_targets;

extern "C" {

void nxr_trans_nxr_somatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                  float* b, uint64_t ldb, uint64_t strideb) {
  if (auto target = resolve<&targets::somatcopy2>())
    target(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
void nxr_trans_nxr_domatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                  double* b, uint64_t ldb, uint64_t strideb) {
  if (auto target = resolve<&targets::domatcopy2>())
    target(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
void nxr_trans_nxr_comatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_float alpha, const nxr_complex_float* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_float* b,
                                  uint64_t ldb, uint64_t strideb) {
  if (auto target = resolve<&targets::comatcopy2>())
    target(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}
void nxr_trans_nxr_zomatcopy2_seq(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_double alpha, const nxr_complex_double* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                  uint64_t ldb, uint64_t strideb) {
  if (auto target = resolve<&targets::zomatcopy2>())
    target(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}

// A sequential library: the threading layer forwards unchanged.
void nxr_trans_nxr_somatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  float alpha, const float* a, uint64_t lda, uint64_t stridea,
                                  float* b, uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_somatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_domatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  double alpha, const double* a, uint64_t lda, uint64_t stridea,
                                  double* b, uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_domatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_comatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_float alpha, const nxr_complex_float* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_float* b,
                                  uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_comatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}
void nxr_trans_nxr_zomatcopy2_par(char ordering, char trans, uint64_t rows, uint64_t cols,
                                  nxr_complex_double alpha, const nxr_complex_double* a,
                                  uint64_t lda, uint64_t stridea, nxr_complex_double* b,
                                  uint64_t ldb, uint64_t strideb) {
  nxr_trans_nxr_zomatcopy2_seq(ordering, trans, rows, cols, alpha, a, lda, stridea, b, ldb,
                               strideb);
}

// No threads to share the square transpose with: never done here.
int32_t nxr_trans_nxr_zimatcopy_square_t_par(uint64_t, nxr_complex_double*, uint64_t,
                                             nxr_zimatcopy_square_t_team_fn*) {
  return 0;
}
int32_t nxr_trans_nxr_cimatcopy_square_t_par(uint64_t, nxr_complex_float*, uint64_t,
                                             nxr_cimatcopy_square_t_team_fn*) {
  return 0;
}

}  // extern "C"
