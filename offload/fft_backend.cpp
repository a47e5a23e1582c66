// The offload FFT backend: large batches of in-place one-dimensional complex
// transforms of the avx build, shared between the host and the cards. At
// commit it builds two host sub-descriptors (a group of 8 single or 4
// double transforms, and one), chooses the chunk in which transforms travel
// to a card and has every card build a remote plan; at compute a task runs
// through the descriptor's threading hook, where threads below the card
// count each drive one card and the others compute the rest on the host.
// Both precisions run this code; the records differ in element size.
#include <cstdlib>
#include <cstring>

#include "dft/interface/descriptor.h"
#include "offload/framework.h"
#include "service/memory.h"
#include "service/service.h"

extern "C" {
// The avx build's creators of the sub-descriptors.
int nxr_dft_avx_dfti_create_sc1d(dfti_descriptor** out, long length);
int nxr_dft_avx_dfti_create_dc1d(dfti_descriptor** out, long length);
}

namespace {

constexpr int declines = dfti_backend_declines;  // 100
// Returned when the transform itself qualifies but the cards cannot be used: offload disabled, no
// card, no chunk, no section, or a remote plan that failed.
constexpr int offload_unavailable = 101;
constexpr int64_t min_transforms = 1000;
// In one step of card_part a chunk is written, another computed and a third read back, and each
// needs its own buffer.
constexpr int slots_per_card = 3;

// host_part tells the direction by comparing this pointer, not the text, so a task must carry one
// of these two constants itself.
constexpr const char* forward_worker = "dft_compute_forward_ao_worker";
constexpr const char* backward_worker = "dft_compute_backward_ao_worker";

struct ao_fft_plan;
using part_fn = int (*)(ao_fft_plan*);

// The backend block; every compute copies it into a task record of the same
// layout on its stack.
struct ao_fft_plan {
  char* input;
  char* output;
  const char* direction;
  // In a running task this is the thread's own share; the whole batch stays in total.
  int64_t count;
  part_fn part;
  // The slot a card part drives, counted from 1, or -1 for a host part.
  int64_t device;
  int64_t n;
  int64_t total;
  int64_t input_stride;
  int64_t output_stride;
  int64_t input_distance;
  int64_t output_distance;
  char* base_input;
  char* base_output;
  // Transforms sent to a card in one transfer. It is fixed at commit because the remote plans are
  // built for it.
  int64_t chunk;
  int64_t card_stride;
  int64_t card_distance;
  int64_t card_buffer_bytes;
  // Indexed by slot; zero means that the card holds no plan, and release_remote_plans skips it.
  uint64_t remote[ueaa_max_slots];
  // A transfer is rows runs of row_bytes each, laid host_pitch apart in host memory and card_pitch
  // apart on the card.
  int64_t row_bytes;
  int64_t rows;
  int64_t cards;
  int64_t host_pitch;
  int64_t card_pitch;
  dfti_descriptor* batch;
  dfti_descriptor* single;
};

// The counts halve as the element doubles, so the byte sizes agree: a batch group spans 64 bytes
// of neighbouring elements, a column chunk step 2048 bytes, and the smallest accepted problem 128
// MiB.
struct precision_traits {
  int64_t element;           // bytes of one complex element
  int64_t min_elements;      // n x count at least
  int64_t group;             // transforms of the batch sub-descriptor
  int64_t contiguous_grain;  // 16 or 8, over the lowest bit of the distance
  int64_t column_chunk;      // 256 or 128
  int (*create)(dfti_descriptor**, long);
};

const precision_traits single_traits = {8, 16777216, 8, 16, 256, nxr_dft_avx_dfti_create_sc1d};
const precision_traits double_traits = {16, 8388608, 4, 8, 128, nxr_dft_avx_dfti_create_dc1d};

const precision_traits& traits_of(const dfti_descriptor* d) {
  return d->precision == DFTI_VAL_SINGLE ? single_traits : double_traits;
}

const precision_traits& traits_of(const ao_fft_plan* plan) {
  // The plan keeps no precision of its own: the card pitch padding tells.
  return plan->batch != nullptr && plan->batch->precision == DFTI_VAL_SINGLE ? single_traits
                                                                             : double_traits;
}

// The card share of the batch: NXR_VOR_WORKDIVISION when it lies in (0, 1],
// else 0.1 per card (contiguous) or 0.15 per card (column layout).
float card_fraction(int64_t cards, int64_t input_stride) {
  char value[32] = {};
  // The length passed is one less than the zeroed buffer, so the last byte stays zero. An unset
  // variable parses as 0 and falls to the default below.
  nxr_serv_getenv("NXR_VOR_WORKDIVISION", value, 31);
  float v = float(std::strtod(value, nullptr));
  // Written as a negation so that a NaN also takes the default. Two cards give 0.2 for contiguous
  // data and 0.3 for columns; with many cards the default can pass 1, which run_task caps.
  if (!(v > 0.0f) || v > 1.0f)
    v = float((input_stride == 1 ? 0.1 : 0.15) * double(cards));
  return v;
}

// The largest power of two dividing the value: 12 gives 4, an odd number gives 1.
int64_t lowest_bit(int64_t value) { return value & -value; }

struct split {
  int64_t start;
  int64_t count;
};

// Thread i of n takes its share of c items in blocks of g.
split split_of(int64_t c, int n, int i, int64_t g) {
  // An empty range must leave here, since the block size computed below would be zero and then
  // divide.
  if (n <= 1 || c == 0) return {0, c};
  if (g == 1) {
    // Shares are rounded up, so the last threads may get less or nothing: 10 items over 4 threads
    // give 3, 3, 3 and 1.
    const int64_t f = (c + n - 1) / n;
    const int64_t whole = c / f;
    return {i * f, i < whole ? f : i == whole ? c % f : 0};
  }
  const int64_t r = c % g;
  // Whole blocks are dealt out, b to a thread. For c = 50, n = 3, g = 8 there are m = 7 blocks and
  // b = 3, so the starts are 0, 24 and 48 and the counts 24, 24 and 8 before trimming.
  const int64_t m = (c + g - 1) / g;
  const int64_t b = (m + n - 1) / n;
  const int64_t t = m / b;
  const int64_t start = i * g * b;
  int64_t count = g * (i < t ? b : i == t ? m - b * t : 0);
  // The last block may be partial: in the example 48 + 8 passes 50, and 8 + 2 - 8 leaves 2. A
  // thread starting beyond the end comes out negative and is set to zero.
  if (r != 0 && start + count > c) {
    count = count + r - g;
    if (count < 0) count = 0;
  }
  return {start, count};
}

void destroy_sub(dfti_descriptor*& sub) {
  // The reference lets the caller's pointer be cleared too, so a second call does nothing.
  if (sub != nullptr) sub->destroy(sub);
  sub = nullptr;
}

void release_remote_plans(ao_fft_plan* plan) {
  for (int64_t slot = plan->cards; slot >= 1; --slot) {
    // Commit may have stopped part way through the cards, so some slots can have no plan.
    if (plan->remote[slot] == 0) continue;
    if (nxr_ueaa_invoke("dft_destroy_ao_worker", &plan->remote[slot], 8, nullptr, 0, int(slot)) ==
        0)
      nxr_ueaa_sync(int(slot));
    plan->remote[slot] = 0;
  }
}

// Remote plans first (inside a section, when one can be had), then the host
// side.
void release_plan(ao_fft_plan* plan) {
  if (plan == nullptr) return;
  // This opens a section of its own, which is why commit leaves its section before it calls
  // fail_commit.
  aa_fw_context section;
  if (nxr_aa_fw_enter(&section, "DftiFreeDescriptor", 0) == 0) {
    release_remote_plans(plan);
    nxr_aa_fw_leave(&section);
  }
  destroy_sub(plan->batch);
  destroy_sub(plan->single);
  nxr_serv_free(plan);
}

int fail_commit(dfti_descriptor* d, int status) {
  release_plan(static_cast<ao_fft_plan*>(d->backend_block));
  // Cleared so that a later detach or commit does not release the same plan again.
  d->backend_block = nullptr;
  return status;
}

int make_sub(const dfti_descriptor* d, const ao_fft_plan* plan, const precision_traits& traits,
             int64_t transforms, dfti_descriptor** out) {
  dfti_descriptor* sub = nullptr;
  // Once created, the sub-descriptor is stored in the plan before it is configured, so if a later
  // setter fails, fail_commit finds it there and destroys it.
  int status = traits.create(&sub, long(plan->n));
  if (status != 0) return status;
  *out = sub;
  sub->placement = d->placement;
  const long input_strides[2] = {0, long(plan->input_stride)};
  const long output_strides[2] = {0, long(plan->output_stride)};
  const dfti_methods* m = sub->methods;
  if (transforms > 1) {
    if ((status = m->setInputDistance(sub, long(plan->input_distance))) != 0 ||
        (status = m->setOutputDistance(sub, long(plan->output_distance))) != 0)
      return status;
  }
  if ((status = m->setInputStrides(sub, input_strides)) != 0 ||
      (status = m->setOutputStrides(sub, output_strides)) != 0)
    return status;
  if (transforms > 1 && (status = m->setNumberOfTransforms(sub, long(transforms))) != 0)
    return status;
  // run_task already spreads the work over the team, so each sub-descriptor computes on the thread
  // that calls it.
  if ((status = m->setThreadLimit(sub, 1)) != 0) return status;
  return m->commit(sub);
}

// The acceptance test on the committed tensors.
bool qualifies(const dfti_descriptor* d, const precision_traits& traits) {
  if (d->committed_rank != 1 || d->committed_lengths.count != 1) return false;
  if (d->placement != DFTI_VAL_INPLACE || d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX)
    return false;
  const int64_t n = d->committed_lengths.items[0].n;
  const int64_t stride = d->committed_lengths.items[0].is;
  // Without a batch the count stays 1, which the last test refuses; commit can therefore read the
  // first batch item once this function has returned true.
  int64_t count = 1, distance = 0;
  if (d->committed_batch.count >= 1) {
    count = d->committed_batch.items[0].n;
    distance = d->committed_batch.items[0].is;
  }
  if (stride < 0 || distance < 0) return false;
  if (!((stride == 1 && distance >= n) || (stride >= n && distance == 1))) return false;
  int64_t elements;
  // The product is only compared when it did not overflow. In single precision 4096 transforms of
  // length 4096 give exactly 16777216 elements and are just accepted.
  return count > min_transforms && !__builtin_mul_overflow(n, count, &elements) &&
         elements >= traits.min_elements;
}

// Chunk and card geometry; false when no chunk can be had.
bool choose_chunk(ao_fft_plan* plan, const precision_traits& traits) {
  const int64_t cards = plan->cards;
  const float v = card_fraction(cards, plan->input_stride);
  // Half of one card's share becomes the chunk, so a card usually gets two or more chunks and
  // transfers can overlap computing.
  const int64_t share = int64_t(v * float(plan->total));
  const int64_t e = traits.element;
  int64_t chunk;
  if (plan->input_stride == 1) {
    // Chooses g so that g distances span a multiple of 128 bytes: in single precision a distance
    // of 4 gives g = 4, and 4 x 4 x 8 = 128. When the distance is divisible by more than the grain
    // the quotient is 0, and one transform is enough. The distance is not zero, since qualifies
    // asks for distance >= n here.
    int64_t g = traits.contiguous_grain / lowest_bit(plan->input_distance);
    if (g == 0) g = 1;
    chunk = g * (share / (2 * g * cards));
  } else {
    // Single precision, one card and 20000 transforms: the share is 3000, 3000 / 512 gives 5, and
    // the chunk is 1280.
    chunk = traits.column_chunk * (share / (2 * traits.column_chunk * cards));
  }
  if (chunk > plan->total) chunk = plan->total;
  // A share below two chunk steps per card rounds to zero: 1500 double-precision columns on one
  // card give 225 / 256 = 0, and commit gives up offloading.
  if (chunk <= 0) return false;
  plan->chunk = chunk;
  if (plan->input_stride == 1) {
    plan->card_stride = 1;
    plan->card_distance = plan->input_distance;
    plan->rows = 1;
    // The last transform counts only its n elements, not a full distance, so the copy stops where
    // the chunk's data ends.
    plan->row_bytes = ((chunk - 1) * plan->input_distance + plan->n) * e;
    plan->host_pitch = plan->card_pitch = plan->card_buffer_bytes = plan->row_bytes;
  } else {
    // Columns are padded by 64 bytes on the card, which is 8 single or 4 double elements.
    // card_stride says so in elements and card_pitch in bytes, and the two must agree: a chunk of
    // 1280 single elements gives 1288 and 10304.
    plan->card_stride = chunk + 64 / e;
    plan->card_distance = 1;
    // One row for each point of the transform, holding that point for all transforms of the chunk.
    plan->rows = plan->n;
    plan->row_bytes = chunk * e;
    plan->host_pitch = plan->input_stride * e;
    plan->card_pitch = chunk * e + 64;
    plan->card_buffer_bytes = plan->n * plan->card_pitch;
  }
  return true;
}

// Asks each card, last first, for its remote plan.
int make_remote_plans(ao_fft_plan* plan, const dfti_descriptor* d) {
  struct init_payload {
    int32_t precision;
    // Fills the gap before the 64-bit fields, so the message has no unset bytes.
    int32_t padding;
    int64_t n, chunk, card_stride, card_distance;
  } payload = {d->precision, 0, plan->n, plan->chunk, plan->card_stride, plan->card_distance};
  static_assert(sizeof(init_payload) == 40, "init message layout");
  int status = 0;
  for (int64_t slot = plan->cards; slot >= 1 && status == 0; --slot) {
    // Remains the result if either card buffer cannot be had; any nonzero status ends the loop
    // over the cards.
    status = 1;
    uint64_t handle_buffer = 0, status_buffer = 0;
    const bool have_handle = nxr_ueaa_alloc(&handle_buffer, 8, 1, int(slot)) == 0;
    const bool have_status = have_handle && nxr_ueaa_alloc(&status_buffer, 4, 1, int(slot)) == 0;
    if (have_handle && have_status) {
      status = offload_unavailable;
      const uint64_t buffers[2] = {handle_buffer, status_buffer};
      int32_t remote_status = offload_unavailable;
      // The sync stands between the invoke and the reads because the worker's answers are
      // collected from the two buffers. The handle is read before the status, so a plan reported
      // together with an error is still recorded and can be released.
      if (nxr_ueaa_invoke("dft_init_ao_worker", &payload, sizeof payload, buffers, 2, int(slot)) ==
              0 &&
          nxr_ueaa_sync(int(slot)) == 0 &&
          nxr_ueaa_read(1, 1, handle_buffer, 1, &plan->remote[slot], 1, 8, int(slot)) == 0 &&
          nxr_ueaa_read(1, 1, status_buffer, 1, &remote_status, 1, 4, int(slot)) == 0)
        status = remote_status;
    }
    // The buffers only carry the answers back and are freed on success and failure alike; the
    // remote plan itself stays for the computes.
    if (have_status) nxr_ueaa_free(status_buffer, int(slot));
    if (have_handle) nxr_ueaa_free(handle_buffer, int(slot));
  }
  return status;
}

// ---- Parts ----------------------------------------------------------------------

int host_part(ao_fft_plan* task) {
  const precision_traits& traits = traits_of(task);
  const bool forward = task->direction == forward_worker;
  dfti_descriptor* batch = task->batch;
  dfti_descriptor* single = task->single;
  compute_fn batch_fn = forward ? batch->compute_forward : batch->compute_backward;
  compute_fn single_fn = forward ? single->compute_forward : single->compute_backward;
  const int64_t e = traits.element;
  int64_t left = task->count;
  char* in = task->input;
  char* out = task->output;
  // Full groups go through the batch sub-descriptor and the rest one by one: 21 single-precision
  // transforms make two groups of 8 and five singles. A count of zero calls neither.
  for (; left >= traits.group; left -= traits.group) {
    const int status = batch_fn(batch, in, out, nullptr, nullptr);
    if (status != 0) return status;
    in += traits.group * task->input_distance * e;
    out += traits.group * task->output_distance * e;
  }
  for (; left > 0; --left) {
    const int status = single_fn(single, in, out, nullptr, nullptr);
    if (status != 0) return status;
    in += task->input_distance * e;
    out += task->output_distance * e;
  }
  return 0;
}

int card_part(ao_fft_plan* task) {
  const int slot = int(task->device);
  // Only whole chunks are sent; run_task rounds the cards' share so that each card's count is a
  // multiple of the chunk.
  const int64_t chunks = task->chunk > 0 ? task->count / task->chunk : 0;
  if (chunks == 0) return 0;
  // Bytes between the starts of two chunks in host memory. In the column layout the distance is 1,
  // so this is just the width of the chunk.
  const int64_t step = task->chunk * task->input_distance * traits_of(task).element;
  // Zeroed so that the cleanup at the end can tell which buffers were obtained when an allocation
  // fails midway.
  uint64_t data[slots_per_card] = {}, scratch[slots_per_card] = {};
  int status = 0;
  for (int k = 0; k < slots_per_card && status == 0; ++k) {
    if (nxr_ueaa_alloc(&data[k], 1, uint64_t(task->card_buffer_bytes), slot) != 0 ||
        nxr_ueaa_alloc(&scratch[k], 1, 4, slot) != 0)
      status = 7;
  }
  // Chunks 0, 1, 2, 3 use buffers 0, 2, 1, 0. Any three consecutive chunks get different buffers,
  // which the overlapped loop below depends on.
  auto slot_of = [](int64_t c) { return int((slots_per_card - c % slots_per_card) % slots_per_card); };
  char* in = task->input;
  char* out = task->output;
  // Moves the input pointer on by one chunk per call, so chunks must be written in order; c only
  // picks the buffer. read does the same with the output pointer.
  auto write = [&](int64_t c) {
    const int k = slot_of(c);
    const bool ok = nxr_ueaa_write(uint64_t(task->row_bytes), uint64_t(task->rows), in,
                                   uint64_t(task->host_pitch), data[k],
                                   uint64_t(task->card_pitch), 1, slot) == 0;
    in += step;
    return ok;
  };
  auto run = [&](int64_t c) {
    const int k = slot_of(c);
    const uint64_t buffers[2] = {data[k], scratch[k]};
    return nxr_ueaa_invoke(task->direction, &task->remote[slot], 8, buffers, 2, slot) == 0;
  };
  auto read = [&](int64_t c) {
    const int k = slot_of(c);
    const bool ok = nxr_ueaa_read(uint64_t(task->row_bytes), uint64_t(task->rows), data[k],
                                  uint64_t(task->card_pitch), out, uint64_t(task->host_pitch), 1,
                                  slot) == 0;
    out += step;
    return ok;
  };
  // The first chunk must be on the card before the loop computes it.
  if (status == 0 && !write(0)) status = 7;
  for (int64_t j = 1; j <= chunks && status == 0; ++j) {
    // With 4 chunks, step 1 runs 0 and writes 1, step 2 runs 1, writes 2 and reads 0, step 3 runs
    // 2, writes 3 and reads 1, and step 4 runs 3 and reads 2. The sync closes each step, so a
    // chunk is read back one step after it was run.
    if (!run(j - 1) || (j < chunks && !write(j)) || (j >= 2 && !read(j - 2)) ||
        nxr_ueaa_sync(slot) != 0)
      status = 7;
  }
  // The loop reads two chunks behind, so the last result is still on the card when it ends.
  if (status == 0 && !read(chunks - 1)) status = 7;
  for (int k = 0; k < slots_per_card; ++k) {
    if (data[k] != 0) nxr_ueaa_free(data[k], slot);
    if (scratch[k] != 0) nxr_ueaa_free(scratch[k], slot);
  }
  return status;
}

// Columns are cut at whole groups, so that only the last host part has transforms left over for
// the single sub-descriptor, and neighbouring threads' starts lie a multiple of 64 bytes apart.
int host_grain(const ao_fft_plan* task) {
  return task->input_stride == 1 ? 1 : int(traits_of(task).group);
}

void advance(ao_fft_plan* task, int64_t start) {
  const int64_t e = traits_of(task).element;
  task->input += start * task->input_distance * e;
  task->output += start * task->output_distance * e;
}

int run_task(int i, int team, void* argument, void*, void*, void*) {
  // The argument is shared by the whole team, so each thread works on a copy before it sets its
  // own count, pointers and device.
  ao_fft_plan task = *static_cast<const ao_fft_plan*>(argument);
  const int64_t cards = task.cards;
  const int64_t total = task.total;
  // The cards are used only when at least one thread is left for the host; otherwise the whole
  // team computes on the host in the split at the end.
  if (team > cards && cards >= 1 && task.chunk != 0) {
    float v = card_fraction(cards, task.input_stride);
    // The cards never take more than the whole batch.
    if (v > 1.0f) v = 1.0f;
    const int64_t share = int64_t(v * float(total));
    // Rounds down to the same number of whole chunks for every card. Two cards, 20000
    // single-precision columns and chunk 1280 give a share of 6000 and g = 5120, two chunks per
    // card; the host threads divide the other 14880.
    int64_t g = share / (cards * task.chunk) * cards * task.chunk;
    if (g > total) g = total;
    split part;
    if (i < cards) {
      part = cards == 1 || g == 0 ? split{0, g}
                                  : split_of(g, int(cards), i, task.chunk == 1 ? 1 : task.chunk);
      // Slot 0 is the host, so thread 0 drives slot 1.
      task.device = i + 1;
      task.part = card_part;
    } else {
      part = total <= g ? split{0, 0}
                        : split_of(total - g, team - int(cards), i - int(cards), host_grain(&task));
      // The host's range begins where the cards' range ends.
      part.start += g;
      task.device = -1;
      task.part = host_part;
    }
    task.count = part.count;
    advance(&task, part.start);
    return task.part(&task);
  }
  const split part = split_of(total, team, i, host_grain(&task));
  task.count = part.count;
  task.device = -1;
  task.part = host_part;
  advance(&task, part.start);
  return task.part(&task);
}

using team_fn = int (*)(int, nxr_team_body, void*, void*, void*, void*);

int compute(dfti_descriptor* d, void* data, const char* direction, const char* section_name) {
  // The copy keeps the committed block unchanged. It lives in this stack frame, so the team call
  // must not return before its threads are done with it.
  ao_fft_plan task = *static_cast<const ao_fft_plan*>(d->backend_block);
  task.input = task.base_input = static_cast<char*>(data);
  task.output = task.base_output = static_cast<char*>(data);
  task.direction = direction;
  aa_fw_context section;
  if (nxr_aa_fw_enter(&section, section_name, 0) != 0) return -1;
  const nxrapi_entries* hooks = d->threading;
  // A hook set on the descriptor takes the place of the library's own team function; both are
  // called with the same arguments.
  team_fn team = hooks != nullptr && hooks->ttl_parallel_team != nullptr
                     ? reinterpret_cast<team_fn>(hooks->ttl_parallel_team)
                     : ttl_parallel_team;
  const int status = team(d->thread_count, run_task, &task, nullptr, nullptr, nullptr);
  nxr_aa_fw_leave(&section);
  return status;
}

}  // namespace

extern "C" {

NXR_EXPORT int nxr_ao_fft_compute_fwd(dfti_descriptor* d, void* data, void*, void*, void*) {
  return compute(d, data, forward_worker, "DftiComputeForward");
}

NXR_EXPORT int nxr_ao_fft_compute_inv(dfti_descriptor* d, void* data, void*, void*, void*) {
  return compute(d, data, backward_worker, "DftiComputeBackward");
}

NXR_EXPORT int nxr_ao_fft_detach(const bkd_record* record, dfti_descriptor* d) {
  // A descriptor now held by another backend is refused and left untouched.
  if (d->active_backend != record) return DFTI_STATUS_INTERNAL_ERROR;
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  release_plan(static_cast<ao_fft_plan*>(d->backend_block));
  d->backend_block = nullptr;
  return 0;
}

NXR_EXPORT int nxr_ao_fft_commit(const bkd_record* record, dfti_descriptor* d) {
  // Unless this backend already holds the descriptor without a block, whatever was committed
  // before is undone first, so its plan is not lost when backend_block is overwritten.
  if (!(d->active_backend == record && d->backend_block == nullptr)) d->uncommit(d);
  const precision_traits& traits = traits_of(d);
  if (!qualifies(d, traits)) return declines;
  // Nothing is made, counted or loaded while offload is not asked for.
  if (nxr_aa_fw_is_disabled()) return offload_unavailable;

  d->active_backend = record;
  d->backend_block = nullptr;
  // Zeroed memory lets fail_commit run from any later step: null sub-descriptors, no cards and
  // zero handles are all skipped by release_plan.
  auto* plan = static_cast<ao_fft_plan*>(nxr_serv_calloc(1, sizeof(ao_fft_plan), 64));
  if (plan == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  d->backend_block = plan;
  const iotensor_item& length = d->committed_lengths.items[0];
  const iotensor_item& batch = d->committed_batch.items[0];
  plan->n = length.n;
  plan->input_stride = length.is;
  plan->output_stride = length.os;
  plan->total = plan->count = batch.n;
  plan->input_distance = batch.is;
  plan->output_distance = batch.os;

  int status = make_sub(d, plan, traits, traits.group, &plan->batch);
  if (status == 0) status = make_sub(d, plan, traits, 1, &plan->single);
  if (status != 0) return fail_commit(d, status);

  // The device count includes the host. It can also be 0 when no selection was made, which gives
  // -1 and is refused by the next test.
  plan->cards = nxr_ueaa_get_device_count() - 1;
  plan->chunk = 0;
  if (plan->cards < 1) return fail_commit(d, offload_unavailable);
  if (!choose_chunk(plan, traits)) return fail_commit(d, offload_unavailable);

  aa_fw_context section;
  if (nxr_aa_fw_enter(&section, "DftiCreateDescriptor", 0) != 0)
    return fail_commit(d, offload_unavailable);
  status = make_remote_plans(plan, d);
  nxr_aa_fw_leave(&section);
  if (status != 0) return fail_commit(d, status);

  // The compute entries are set only after everything else has succeeded, so a failed commit
  // installs none of them.
  d->compute_forward = nxr_ao_fft_compute_fwd;
  d->compute_backward = nxr_ao_fft_compute_inv;
  d->commit_status = DFTI_VAL_COMMITTED;
  d->data_pointer_count = 1;
  return 0;
}

// A const object at namespace scope has internal linkage by default; these declarations make the
// two records visible to other files.
NXR_EXPORT extern const bkd_record nxr_dft_avx_aofft_sc1d;
NXR_EXPORT extern const bkd_record nxr_dft_avx_aofft_dc1d;
// Both records use the same functions, which take the precision from the descriptor.
const bkd_record nxr_dft_avx_aofft_sc1d = {nxr_ao_fft_commit, nxr_ao_fft_detach};
const bkd_record nxr_dft_avx_aofft_dc1d = {nxr_ao_fft_commit, nxr_ao_fft_detach};

}  // extern "C"
