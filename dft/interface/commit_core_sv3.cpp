// The sv3 build's batch plans for complex nodes of moderate length that is
// not a power of two: a table of the batch engine's threaded plans, both
// directions, for every power-of-two group of columns the node's stride
// allows, so that the sv3 transform loops can run many columns in one
// engine call. Both precisions. The node keeps its transform record and
// adaptors as well, for the loops that do not use the plans. Other builds
// make no plans.
#include <cstdint>

#include "dft/batch/batch.h"
#include "dft/batch/single.h"
#include "dft/compute/batch.h"
#include "dft/interface/commit_core_steps.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS::dfti::core {

#if defined(NXR_BUILD_IS_sv3)
namespace {

// The batch engine's size query and plan maker: its threaded in-place
// plans (one part for the double half, whose entries take the count).
int batch_thread_size(bool double_precision, bool forward, int64_t n, int64_t distance,
                      int64_t stride, int64_t group, int64_t* bytes) {
  *bytes = 0;
  if (double_precision)
    return int(forward ? nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_64fc(n, distance, stride,
                                                                          group, 1, bytes)
                       : nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(n, distance, stride,
                                                                          group, 1, bytes));
  return int(forward
                 ? nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_32fc(n, distance, stride, group, bytes)
                 : nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_32fc(n, distance, stride, group,
                                                                   bytes));
}
int batch_plan(bool double_precision, bool forward, void** plan, int64_t n, int64_t distance,
               int64_t stride, int64_t group) {
  *plan = nullptr;
  if (double_precision)
    return int(forward
                   ? nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_64fc(plan, n, distance, stride, group, 1)
                   : nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_64fc(plan, n, distance, stride, group,
                                                                 1));
  return int(forward ? nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_32fc(plan, n, distance, stride, group)
                     : nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_32fc(plan, n, distance, stride,
                                                                   group));
}

const bkd_record batchfft_c = {nullptr, NXR_DFT(batchfft_free_c)};
const bkd_record batchfft_z = {nullptr, NXR_DFT(batchfft_free_z)};

// A table the commit abandons goes back with the plans it holds.
void drop_table(dfti_descriptor* node, bool double_precision) {
  if (double_precision)
    NXR_DFT(batchfft_free_z)(nullptr, node);
  else
    NXR_DFT(batchfft_free_c)(nullptr, node);
}

// Every plan first, the two directions alternating, then the table; a
// node without a table is left as it is.
template <auto free_forward, auto free_inverse>
int free_batch_table(dfti_descriptor* node) {
  auto* table = static_cast<batchfft_table*>(node->backend_block);
  if (!table) return 0;
  for (int j = 0; j <= batchfft_table::largest_order; ++j) {
    if (table->forward[j]) free_forward(table->forward[j]);
    if (table->inverse[j]) free_inverse(table->inverse[j]);
  }
  nxr_serv_free(table);
  node->backend_block = nullptr;
  node->active_backend = nullptr;
  return 0;
}

// The largest power of two that divides the stride.
uint64_t lowest_set_bit(int64_t value) { return uint64_t(value) & (~uint64_t(value) + 1); }

bool node_takes_plans(const dfti_descriptor* node, const dfti_descriptor* root, bool double_precision,
                      int64_t stride) {
  if (node->active_backend) return false;
  const bool column = node->dimension_index >= 1;
  const bool batch_of_rows = root->committed_rank == 1 && root->number_of_transforms != 1 &&
                             root->placement == DFTI_VAL_INPLACE;
  if (!column && !batch_of_rows) return false;
  if (root->ordering != DFTI_VAL_ORDERED || root->complex_storage != DFTI_VAL_COMPLEX_COMPLEX ||
      root->input_stride != 1)
    return false;
  if (root->placement == DFTI_VAL_NOT_INPLACE && root->output_stride != 1) return false;
  const int64_t n = node->length;
  if (double_precision ? (n - 2 <= 62 || 2048 / n < 8) : 4096 / n < 16) return false;
  if (lowest_set_bit(stride) >= 256) return false;
  if (!double_precision) {
    if (root->thread_count > 1 && ((root->length - 1) / root->thread_count) % 2 == 0) return false;
    if (n == 196) return false;
  }
  return true;
}

}  // namespace

int attach_batch_plans(dfti_descriptor* node, dfti_descriptor* root, bool double_precision) {
  const int64_t stride =
      root->placement == DFTI_VAL_NOT_INPLACE ? node->output_stride : node->input_stride;
  if (!node_takes_plans(node, root, double_precision, stride)) return 0;

  const int32_t alignment = nxr_serv_cpu_detect() == 4 ? 4096 : 256;
  auto* table = static_cast<batchfft_table*>(nxr_serv_calloc(1, sizeof(batchfft_table), alignment));
  if (!table) return DFTI_STATUS_OUT_OF_MEMORY;
  node->backend_block = table;

  const int64_t n = node->length;
  if (double_precision) {
    table->chunk_limit = 2048 / n;
    if (lowest_set_bit(stride) == 16 && table->chunk_limit < 16) table->chunk_limit = 16;
  } else {
    table->chunk_limit = 4096 / n;
  }

  int status = 0;
  for (int j = 0; j <= batchfft_table::largest_order && (int64_t{1} << j) <= stride && status == 0;
       ++j) {
    const int64_t group = int64_t{1} << j;
    for (bool forward : {true, false}) {
      int64_t bytes = 0;
      status = batch_thread_size(double_precision, forward, n, 1, stride, group, &bytes);
      if (status != 0) break;
      if (bytes > table->scratch_bytes) table->scratch_bytes = bytes;
    }
    if (status == 0)
      status = batch_plan(double_precision, true, &table->forward[j], n, 1, stride, group);
    if (status == 0)
      status = batch_plan(double_precision, false, &table->inverse[j], n, 1, stride, group);
  }

  if (root->committed_rank > 2) {
    dfti_descriptor* last = node;
    while (last->next) last = last->next;
    const int64_t last_stride =
        last->placement == DFTI_VAL_INPLACE ? last->input_stride : last->output_stride;
    const int64_t data_bytes = last_stride * last->length * (double_precision ? 16 : 8);
    // Plans whose scratch outgrows the data are not worth their memory.
    if (int64_t(root->thread_count) * table->scratch_bytes > data_bytes) {
      drop_table(node, double_precision);
      return 0;
    }
  }
  if (status == 0) {
    node->active_backend = double_precision ? &batchfft_z : &batchfft_c;
    return 0;
  }
  drop_table(node, double_precision);
  return status == DFTI_STATUS_INTERNAL_ERROR ? 0 : status;
}

#else

int attach_batch_plans(dfti_descriptor*, dfti_descriptor*, bool) { return 0; }

#endif

}  // namespace NXR_BUILD_NS::dfti::core

#if defined(NXR_BUILD_IS_sv3)
int NXR_DFT(batchfft_free_c)(const bkd_record*, dfti_descriptor* node) {
  return NXR_BUILD_NS::dfti::core::free_batch_table<nxr_dft_sv3_nxrgDFTFwdBatchITFree_32fc,
                                                    nxr_dft_sv3_nxrgDFTInvBatchITFree_32fc>(node);
}
int NXR_DFT(batchfft_free_z)(const bkd_record*, dfti_descriptor* node) {
  return NXR_BUILD_NS::dfti::core::free_batch_table<nxr_dft_sv3_nxrgDFTFwdBatchITFree_64fc,
                                                    nxr_dft_sv3_nxrgDFTInvBatchITFree_64fc>(node);
}

const bkd_record* NXR_DFT(batchfft_hook)(int double_precision) {
  return double_precision ? &NXR_BUILD_NS::dfti::core::batchfft_z
                          : &NXR_BUILD_NS::dfti::core::batchfft_c;
}
#endif
