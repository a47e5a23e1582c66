// Thread-count decision at the start of every commit core: a few rules
// that force one thread, then an ordered chain of suggestions that may only
// lower the count, and the two path flags that let compute skip the
// general driver. The library is sequential, so the count ends at 1 in
// practice; the flags are what compute relies on.
#include <cmath>
#include <cstdint>

#include "common/build_traits.h"
#include "dft/interface/commit_core.h"
#include "service/service.h"

namespace NXR_BUILD_NS::dfti {
namespace {

using suggestion = int (*)(const dfti_descriptor*);

struct kind_traits {
  bool several_dimensions;
  bool complex_domain;
  bool double_precision;
};

int cores_per_socket(const dfti_descriptor* root) {
  const nxrapi_entries* hooks = root->threading;
  const auto hook = hooks ? hook_slot(hooks->getNumCoresPerSocket) : nullptr;
  return hook ? hook() : getNumCoresPerSocket();
}

bool power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// A single two-dimensional transform this small is not worth a team. The
// double complex kind of the sv3 build draws one line for every length.
template <kind_traits kind>
int static_suggest_optimal_nt_1(const dfti_descriptor* root) {
  if (!kind.several_dimensions) return 0;
  if (root->committed_rank != 2 || root->number_of_transforms != 1) return 0;
  const int64_t total = root->length_product;
  if constexpr (build::is("sv3"))
    if (kind.complex_domain && kind.double_precision) return total < 625 ? 1 : 0;
  if (power_of_two(total)) return total < 2048 ? 1 : 0;
  return total < 343 ? 1 : 0;
}

// Enough threads for the bytes one call touches: one per core while the
// data fit 16 KiB per core, else a count that grows like sqrt(B log B).
template <kind_traits>
int static_suggest_optimal_nt_2(const dfti_descriptor* root) {
  uint64_t bytes = uint64_t(root->number_of_transforms);
  for (const dfti_descriptor* node = root; node; node = node->next) bytes *= uint64_t(node->length);
  if (root->placement == DFTI_VAL_NOT_INPLACE) bytes *= 2;
  if (root->forward_domain == DFTI_VAL_COMPLEX) bytes *= 2;
  bytes *= root->precision == DFTI_VAL_DOUBLE ? 8 : 4;
  const int32_t per_core_bytes = int32_t(uint32_t(cores_per_socket(root)) * 32768u) / 2;
  if (bytes <= uint64_t(int64_t(per_core_bytes))) return cores_per_socket(root);
  if (root->number_of_transforms > 1) return 0;
  int multiplier = root->committed_rank;
  if (multiplier <= 1) multiplier = root->four_step ? 2 : 1;
  const double x = double(bytes);
  return multiplier * int32_t(std::sqrt(x * std::log(x) / 313600.0) + 0.5);
}

template <kind_traits>
int static_suggest_optimal_nt_unused(const dfti_descriptor*) {
  return 0;
}

template <kind_traits kind>
constexpr suggestion suggest_optimal_nt[] = {
    static_suggest_optimal_nt_1<kind>, static_suggest_optimal_nt_2<kind>,
    static_suggest_optimal_nt_unused<kind>, static_suggest_optimal_nt_unused<kind>,
    static_suggest_optimal_nt_unused<kind>, nullptr};

template <kind_traits kind>
bool parallel_kernel_bound(const dfti_descriptor* root) {
  if (!kind.complex_domain) return false;
  return (kind.double_precision ? root->kernel_z_par_forward : root->kernel_c_par_forward) !=
         nullptr;
}

template <kind_traits kind>
int threaded_mode_definition(dfti_descriptor* root, int suggest) {
  const bool one_dimension = !kind.several_dimensions || root->committed_rank == 1;
  if (one_dimension && root->number_of_transforms == 1 && !parallel_kernel_bound<kind>(root))
    root->thread_count = 1;
  if (root->user_threads > 1) root->thread_count = 1;
  if (suggest) {
    for (const suggestion* entry = suggest_optimal_nt<kind>; *entry; ++entry) {
      const int answer = (*entry)(root);
      if (answer >= 1 && answer < root->thread_count) root->thread_count = answer;
      if (root->thread_count == 1) break;
    }
  }
  const bool single_transform = root->number_of_transforms == 1 && root->thread_count == 1;
  uint32_t flags = root->path_flags & ~(dfti_path_direct | dfti_path_two_dim);
  if (one_dimension) {
    if (single_transform && root->input_stride == 1 && root->output_stride == 1)
      flags |= dfti_path_direct;
  } else if (root->committed_rank == 2 && single_transform) {
    flags |= dfti_path_two_dim;
  }
  root->path_flags = flags;
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::dfti

using NXR_BUILD_NS::dfti::threaded_mode_definition;

extern "C" {

int NXR_DFT(threaded_mode_definition_s_r2c_md)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{true, false, false}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_s_r2c_1d)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{false, false, false}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_s_c2c_md)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{true, true, false}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_s_c2c_1d)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{false, true, false}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_d_r2c_md)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{true, false, true}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_d_r2c_1d)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{false, false, true}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_d_c2c_md)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{true, true, true}>(root, suggest);
}
int NXR_DFT(threaded_mode_definition_d_c2c_1d)(dfti_descriptor* root, int suggest) {
  return threaded_mode_definition<{false, true, true}>(root, suggest);
}

}  // extern "C"
