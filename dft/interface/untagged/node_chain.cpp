// The fallback's commit, shared by all builds: one node per committed
// dimension, each a rank-1 descriptor of the chosen build owned by its
// predecessor, with its lengths, strides, running products and copied
// settings filled in; then the kind's commit core binds the kernels.
#include <cstdint>

#include "dft/interface/fallback.h"

namespace {

using commit_core = int (*)(dfti_descriptor*);

constexpr int max_real_rank = 7;

// floor(log2 n); lengths of 2^32 and more count as 31, the largest value
// a 32-bit signed shift count of the kernels can take.
int64_t floor_log2(int64_t n) {
  if (n >= (int64_t{1} << 32)) return 31;
  int64_t result = 0;
  while (n > 1) {
    n >>= 1;
    ++result;
  }
  return result;
}

bool power_of_two(int64_t n) { return (n & (n - 1)) == 0; }

int grow_chain(dfti_descriptor* root, int rank) {
  dfti_descriptor* node = root;
  for (int i = 1; i < rank; ++i) {
    if (node->next) return DFTI_STATUS_INTERNAL_ERROR;
    const long length = root->committed_lengths.items[i].n;
    const int status =
        nxr_dft_dfti_create_node(&node->next, root->precision, root->forward_domain, 1, &length);
    if (status != 0) return status;
    node->next->prev = node;
    node = node->next;
  }
  return 0;
}

// Lengths no array could hold saturate the products instead of overflowing
// (undefined for signed numbers); commit then refuses them by their size.
int64_t saturating_product(int64_t a, int64_t b) {
  int64_t result;
  return __builtin_mul_overflow(a, b, &result) ? INT64_MAX : result;
}

void fill_dimensions(dfti_descriptor* root, int rank) {
  int64_t product = 1;
  int64_t stored_product = 1;
  int64_t largest = 1;
  int i = 0;
  for (dfti_descriptor* node = root; node && i < rank; node = node->next, ++i) {
    const iotensor_item& item = root->committed_lengths.items[i];
    node->committed_rank = rank;
    node->dimension_index = i;
    node->length = item.n;
    // The halved first dimension is what a real transform stores; complex
    // kinds carry the same number and never read it.
    node->stored_length = i == 0 ? item.n / 2 + 1 : item.n;
    node->input_stride = item.is;
    node->output_stride = item.os;
    product = saturating_product(product, item.n);
    stored_product = saturating_product(stored_product, node->stored_length);
    node->length_product = product;
    node->stored_length_product = stored_product;
    node->spec_path = power_of_two(item.n) ? 0 : 1;
    node->log2_length = floor_log2(item.n);
    if (item.n > largest) largest = item.n;
  }
  // Node i holds the product up to its own dimension; the root, which
  // stands for the whole transform, ends with the totals.
  root->length_product = product;
  root->stored_length_product = stored_product;
  for (dfti_descriptor* node = root; node; node = node->next) node->max_length = largest;
}

// The whole transform is scaled once, by the kernel of the first shortest
// dimension above one point: the cheapest place to do it.
void place_scales(dfti_descriptor* root) {
  dfti_descriptor* chosen = root;
  for (dfti_descriptor* node = root; node; node = node->next) {
    node->node_forward_scale = 1.0;
    node->node_backward_scale = 1.0;
    node->node_forward_scale_f = 1.0f;
    node->node_backward_scale_f = 1.0f;
    if (node->length > 1 && (chosen->length == 1 || chosen->length > node->length)) chosen = node;
  }
  chosen->node_forward_scale = root->forward_scale;
  chosen->node_backward_scale = root->backward_scale;
  chosen->node_forward_scale_f = float(root->forward_scale);
  chosen->node_backward_scale_f = float(root->backward_scale);
}

void copy_settings(dfti_descriptor* root) {
  // The caller's batch, not the normalised one: the drivers walk the
  // transforms as the caller laid them out.
  const iotensor_item batch = root->batch.count > 0 ? root->batch.items[0] : iotensor_item{1, 0, 0};
  for (dfti_descriptor* node = root; node; node = node->next) {
    node->ordering = root->ordering;
    node->complex_storage = root->complex_storage;
    node->real_storage = root->real_storage;
    node->conjugate_even_storage = root->conjugate_even_storage;
    node->placement = root->placement;
    node->packed_format = root->packed_format;
    node->workspace = root->workspace;
    node->user_threads = root->user_threads;
    node->option_flags = root->option_flags;
    node->number_of_transforms = batch.n;
    node->input_distance = batch.is;
    node->output_distance = batch.os;
  }
}

int commit_chain(dfti_descriptor* root, commit_core core) {
  root->uncommit(root);
  const int rank = root->committed_lengths.count;
  root->committed_rank = rank;
  if (root->forward_domain == DFTI_VAL_REAL && rank > max_real_rank)
    return DFTI_STATUS_NOT_IMPLEMENTED;
  if (const int status = grow_chain(root, rank); status != 0) return status;
  fill_dimensions(root, rank);
  place_scales(root);
  copy_settings(root);
  root->thread_count = 1;
  root->dynamic = 1;
  const int status = core(root);
  if (status == 0) root->path_flags &= ~dfti_path_fallback;
  return status;
}

}  // namespace

extern "C" {

int nxr_dft_commit_node_s_r2c_md_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_s_r2c_md);
}

int nxr_dft_commit_node_s_r2c_1d_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_s_r2c_1d);
}

int nxr_dft_commit_node_s_c2c_md_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_s_c2c_md);
}

int nxr_dft_commit_node_s_c2c_1d_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_s_c2c_1d);
}

int nxr_dft_commit_node_d_r2c_md_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_d_r2c_md);
}

int nxr_dft_commit_node_d_r2c_1d_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_d_r2c_1d);
}

int nxr_dft_commit_node_d_c2c_md_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_d_c2c_md);
}

int nxr_dft_commit_node_d_c2c_1d_omp(dfti_descriptor* root) {
  return commit_chain(root, nxr_dft_commit_descriptor_core_d_c2c_1d);
}

}  // extern "C"
