// Naive real kernels with call counting and failure injection.
#include "dft/compute/realbatch/real_kernels.h"

#include <span>

namespace nxr::test::realbatch {

// Computes real transforms the slow way for batch loops under test, while recording how those
// loops call it. The four exported kernels forward to two templates, which first pass through a
// common step that numbers and logs the call and decides whether it fails. All of them share one
// static record, so a test resets it before a run and reads it afterwards. The block helpers turn
// that log, or a transform count, into lists of block sizes to compare.
KernelRecord& kernel_record() {
  static KernelRecord record;
  return record;
}

// Assigning a fresh record drops the old count and log together. With fail_from 10 and status 42,
// calls 0 to 9 compute and call 10 onwards returns 42. A status of 0 never fails, because the
// kernels take 0 as the order to compute.
void reset_kernels(std::int64_t fail_from, int status) {
  KernelRecord& record = kernel_record();
  record = KernelRecord{};
  record.fail_from = fail_from;
  record.fail_status = status;
}

PackedFormat format_of(const dfti_descriptor* node) {
  switch (node->packed_format) {
    case DFTI_VAL_PACK_FORMAT:
      return PackedFormat::pack;
    case DFTI_VAL_PERM_FORMAT:
      return PackedFormat::perm;
    case DFTI_VAL_CCS_FORMAT:
      return PackedFormat::ccs;
    default:
      return PackedFormat::cce;
  }
}

namespace {

// Counts and logs the call; the status to answer (0: compute).
int failure(void* input, void* output, void* scratch) {
  KernelRecord& record = kernel_record();
  // Numbers start at zero, and a failing call is counted and logged as well.
  const std::int64_t number = record.calls++;
  record.log.push_back({input, output, scratch});
  if (record.fail_from < 0 || number < record.fail_from) return 0;
  return record.fail_status;
}

template <class T>
int forward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  const auto n = static_cast<std::size_t>(node->length);
  const PackedFormat format = format_of(node);
  // May exceed n: CCS with n = 8 holds 5 complex values, so the row needs room for 10 reals.
  const std::size_t written = packed_real_count(format, n);
  T* out = static_cast<T*>(output);
  if (const int status = failure(input, output, scratch)) {
    for (std::size_t i = 0; i < written; ++i) out[i] = static_cast<T>(scribble_value);
    return status;
  }
  const long double scale =
      sizeof(T) == sizeof(double) ? node->node_forward_scale : node->node_forward_scale_f;
  // The whole result is held apart before out is written, so input and output may be the same row.
  const std::vector<long double> result =
      naive_real_forward(std::span<const T>(static_cast<const T*>(input), n), format, scale);
  for (std::size_t i = 0; i < written; ++i) out[i] = static_cast<T>(result[i]);
  return 0;
}

template <class T>
int backward(void* input, void* output, dfti_descriptor* node, void* scratch) {
  const auto n = static_cast<std::size_t>(node->length);
  const PackedFormat format = format_of(node);
  T* out = static_cast<T*>(output);
  if (const int status = failure(input, output, scratch)) {
    // Only the n reals of a backward result are overwritten, although the packed input can be
    // longer.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(scribble_value);
    return status;
  }
  const long double scale =
      sizeof(T) == sizeof(double) ? node->node_backward_scale : node->node_backward_scale_f;
  const std::vector<long double> result = naive_real_backward(
      std::span<const T>(static_cast<const T*>(input), packed_real_count(format, n)), n, format,
      scale);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<T>(result[i]);
  return 0;
}

}  // namespace

int real_forward_d(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return forward<double>(input, output, node, scratch);
}
int real_backward_d(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return backward<double>(input, output, node, scratch);
}
int real_forward_s(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return forward<float>(input, output, node, scratch);
}
int real_backward_s(void* input, void* output, dfti_descriptor* node, void* scratch) {
  return backward<float>(input, output, node, scratch);
}

// row_bytes must not exceed the real distance between rows. If it did, the second row would also
// divide to 0 and be counted as a new block.
std::vector<std::int64_t> blocks_seen(std::int64_t row_bytes) {
  std::vector<std::int64_t> sizes;
  const auto& log = kernel_record().log;
  if (log.empty()) return sizes;
  const auto* first = static_cast<const unsigned char*>(log[0].input);
  for (const KernelCall& call : log) {
    const std::int64_t row = (static_cast<const unsigned char*>(call.input) - first) / row_bytes;
    if (row == 0) sizes.push_back(0);
    ++sizes.back();
  }
  return sizes;
}

std::vector<std::int64_t> block_plan(std::int64_t count, int log2_block) {
  std::vector<std::int64_t> sizes;
  const std::int64_t block = std::int64_t{1} << log2_block;
  std::int64_t done = 0;
  for (; count - done >= block; done += block) sizes.push_back(block);
  // The rest is smaller than a full block, so the search starts one power lower. Count 21 with
  // log2_block 3 gives {8, 8, 4, 1}.
  for (int k = log2_block - 1; k >= 0; --k)
    if (count - done >= (std::int64_t{1} << k)) {
      sizes.push_back(std::int64_t{1} << k);
      done += std::int64_t{1} << k;
    }
  return sizes;
}

}  // namespace nxr::test::realbatch
