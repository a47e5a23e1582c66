// Steps the complex and real commit cores share: the settings every node
// takes from the root, scratch bookkeeping, and the build-specific hook of
// the sv3 build's batch plans. Internal to the folder.
#ifndef NXR_DFT_INTERFACE_COMMIT_CORE_STEPS_H
#define NXR_DFT_INTERFACE_COMMIT_CORE_STEPS_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/interface/descriptor.h"

namespace NXR_BUILD_NS::dfti::core {

// The compute drivers read a node's layout from the node itself.
inline void copy_root_settings(dfti_descriptor* node, const dfti_descriptor* root, int64_t index) {
  node->input_offset = root->input_offset;
  node->output_offset = root->output_offset;
  node->input_distance = root->input_distance;
  node->output_distance = root->output_distance;
  node->complex_storage = root->complex_storage;
  node->real_storage = root->real_storage;
  node->conjugate_even_storage = root->conjugate_even_storage;
  node->packed_format = root->packed_format;
  node->number_of_transforms = root->number_of_transforms;
  node->placement = root->placement;
  node->workspace = root->workspace;
  node->transpose = root->transpose;
  node->precision = root->precision;
  node->forward_domain = root->forward_domain;
  node->ordering = root->ordering;
  node->option_flags = root->option_flags;
  node->dimension_index = index;
}

// Work sizes compare unsigned, as byte counts do.
inline void note_scratch(dfti_descriptor* root, const dfti_descriptor* node) {
  if (uint64_t(node->work_size) > uint64_t(root->scratch_size)) root->scratch_size = node->work_size;
}

inline bool power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

// Lengths of 2^16 and more whose transform spec objects would be too
// large, or whose caller avoids workspace, take the four-step
// decomposition; the limits are those of the transform spec objects.
inline bool four_step_candidate(const dfti_descriptor* node, const dfti_descriptor* root,
                                bool double_precision) {
  if (root->ordering != DFTI_VAL_ORDERED || root->complex_storage != DFTI_VAL_COMPLEX_COMPLEX ||
      root->committed_rank != 1 || root->input_stride != 1 || root->output_stride != 1 ||
      node->log2_length < 16)
    return false;
  const bool power = power_of_two(node->length);
  const int64_t limit = double_precision ? (power ? int64_t{1} << 26 : int64_t{1} << 24)
                                         : (power ? int64_t{1} << 27 : int64_t{1} << 25);
  return node->length > limit || root->workspace == DFTI_VAL_AVOID;
}

// sv3 build: give a complex node of moderate length that is not a power of
// two the batch engine's plans for its columns. 0 when the node goes on to
// its spec (with or without plans), else the failure to return. Other
// builds answer 0 at once.
int attach_batch_plans(dfti_descriptor* node, dfti_descriptor* root, bool double_precision);

}  // namespace NXR_BUILD_NS::dfti::core

#if defined(NXR_BUILD_IS_sv3)
extern "C" {
// The hook record a node holds while the batch plans of its precision are
// attached; the blocked loops compare a node's record with it.
NXR_EXPORT const bkd_record* NXR_DFT(batchfft_hook)(int double_precision);
// The hooks' detach, single (c) and double (z): frees every plan of the
// node's batch table, then the table, and clears the node's backend
// fields; 0, also for a node without a table.
NXR_EXPORT int NXR_DFT(batchfft_free_c)(const bkd_record* record, dfti_descriptor* node);
NXR_EXPORT int NXR_DFT(batchfft_free_z)(const bkd_record* record, dfti_descriptor* node);
}
#endif

namespace NXR_BUILD_NS::dfti::core {

}  // namespace NXR_BUILD_NS::dfti::core

#endif
