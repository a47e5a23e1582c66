// Commit: the walk over a backend list (who wins, what a failing or empty
// list answers), the normalised dimension and batch lists, the pairing
// check of in-place real transforms, and that nothing committed earlier
// outlives a recommit.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "dft/interface/test_backends.h"
#include "service/memory.h"

namespace nxr::test::interface {
namespace {

// The service also writes a block count, which is dropped here; the byte total alone is enough to
// detect a leak when it is taken before and after a descriptor's life.
int64_t held_bytes() {
  int32_t count = 0;
  return nxr_serv_mem_stat(&count);
}

// Copies the counted array into a vector, which lets gtest compare whole lists, sizes included, in
// one expectation.
std::vector<iotensor_item> items(const Iotensor& t) { return {t.items, t.items + t.count}; }

// An answer of 0 accepts, 100 declines, and other codes are failures that do not stop the walk.
// With no acceptance the last answer decides the status: {100, 9, 100} ends on a decline and gives
// 3, while {100, 100, 9} ends on a failure and gives that 9.
struct WalkCase {
  const char* what;
  std::vector<int> answers;  // one backend per answer, in list order
  long status;
  int owner;  // index of the accepting backend, -1 none
  int asked;  // how many backends were asked
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

const WalkCase walk_cases[] = {
    {"first_accepts", {0, 0}, 0, 0, 1},
    {"declines_then_accepts", {100, 0, 0}, 0, 1, 2},
    {"failure_then_accepts", {1, 100, 0}, 0, 2, 3},
    {"all_decline", {100, 100, 100}, 3, -1, 3},
    {"empty_list", {}, 3, -1, 0},
    // The fallback fails, the backend after it declines: nobody could serve.
    {"failure_then_decline", {100, 9, 100}, 3, -1, 3},
    {"last_fails", {100, 100, 9}, 9, -1, 3},
    {"last_fails_out_of_memory", {100, 1}, 1, -1, 2},
    {"private_decline_code_last", {101}, 101, -1, 1},
};

// The instantiation prefix names this suite Lists/Walk. That keeps it apart from the plain
// TEST(Walk, ...) cases below, which use a different fixture class; gtest rejects two fixture
// classes under one suite name.
class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, FirstAcceptingBackendOwnsTheDescriptor) {
  const WalkCase& c = GetParam();
  // The list holds addresses of records inside the backends. Owning each backend through a pointer
  // keeps those addresses fixed while the vector grows.
  std::vector<std::unique_ptr<TestBackend>> backends;
  std::vector<const bkd_record*> entries;
  for (int answer : c.answers) {
    backends.push_back(std::make_unique<TestBackend>(answer));
    entries.push_back(&backends.back()->record);
  }
  // A null entry ends the list, so the empty_list case is this entry alone.
  entries.push_back(nullptr);
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 64), 0);
  // The descriptor now refers to the local vector, which therefore has to outlive every use of the
  // descriptor, the free at the end included.
  d->backend_list = entries.data();
  EXPECT_EQ(DftiCommitDescriptor(d), c.status);
  int asked = 0;
  // The sum shows that the walk stops at the first acceptance: for {100, 0, 0} it is 2, and the
  // third backend is never asked.
  for (auto& backend : backends) asked += backend->commits;
  EXPECT_EQ(asked, c.asked);
  int status = 0;
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_COMMIT_STATUS, &status), 0);
  if (c.owner >= 0) {
    EXPECT_EQ(d->active_backend, &backends[c.owner]->record);
    EXPECT_EQ(status, DFTI_VAL_COMMITTED);
    // A new descriptor starts with 0 data pointers, so the 1 was put there by the accepted commit.
    EXPECT_EQ(d->data_pointer_count, 1);
  } else {
    EXPECT_EQ(d->active_backend, nullptr);
    EXPECT_EQ(status, DFTI_VAL_UNCOMMITTED);
    EXPECT_EQ(d->compute_forward, nullptr);
  }
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  // Holds for refused walks too: a backend that declined or failed must not leave a block behind.
  EXPECT_EQ(live_blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, Walk, ::testing::ValuesIn(walk_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Every list ends in the general fallback, which takes what the
// specialised backends leave, in both precisions.
TEST(Walk, ProductionListsEndInTheFallback) {
  const long lengths[] = {4, 6};
  for (int precision : {35, 36})
    for (int domain : {32, 33}) {
      // One descriptor comes from a one-dimensional creator and one from the general creator,
      // which makes the multi-dimensional kind. Over two precisions and two domains that walks
      // eight descriptors through their own lists.
      dfti_descriptor* one = nullptr;
      dfti_descriptor* several = nullptr;
      ASSERT_EQ(precision == 35 ? DftiCreateDescriptor_s_1d(&one, domain, 16)
                                : DftiCreateDescriptor_d_1d(&one, domain, 16), 0);
      ASSERT_EQ(DftiCreateDescriptor(&several, precision, domain, 2L, lengths), 0);
      EXPECT_EQ(DftiCommitDescriptor(one), 0) << precision << " " << domain;
      EXPECT_EQ(DftiCommitDescriptor(several), 0) << precision << " " << domain;
      EXPECT_EQ(DftiFreeDescriptor(&one), 0);
      EXPECT_EQ(DftiFreeDescriptor(&several), 0);
    }
}

TEST(Walk, NobodyAcceptingLeavesThePreviousOwnerInPlace) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 64), 0);
  TestBackend first;
  TestBackend refuser(100);
  BackendList accepting{&first};
  BackendList declining{&refuser};
  accepting.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // A placement change drops the committed state but leaves the owner and its block attached. The
  // commit that fails next must not touch them either.
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
  declining.install(d);
  EXPECT_EQ(DftiCommitDescriptor(d), 3);
  EXPECT_EQ(d->active_backend, &first.record);
  EXPECT_NE(d->backend_block, nullptr);
  EXPECT_EQ(d->commit_status, DFTI_VAL_UNCOMMITTED);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  // The single detach comes from the free; neither the setting nor the refused commit caused one.
  EXPECT_EQ(first.detaches, 1);
  EXPECT_EQ(live_blocks(), 0);
}

// Commit, reconfigure and recommit through every kind of change, with the
// same backend and with another one: every block and node made on the way
// is released exactly once.
TEST(Walk, RecommitsLeakNothing) {
  const int64_t before = held_bytes();
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 64), 0);
  TestBackend a, b;
  BackendList list_a{&a}, list_b{&b};
  // Hangs an extra node behind the root for the next commit to release. It overwrites d->next, so
  // call it only after a commit has cleared that link. A failing ASSERT inside returns from the
  // lambda, not from the test.
  auto chain = [&] {
    const long length = 5;
    ASSERT_EQ(nxr_dft_dfti_create_node(&d->next, 36, 32, 1, &length), 0);
  };
  list_a.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  chain();
  ASSERT_EQ(DftiCommitDescriptor(d), 0);  // same backend again: its old block goes
  EXPECT_EQ(a.detaches, 1);
  EXPECT_EQ(d->next, nullptr);
  // Light means the block stays attached until the next commit replaces it, whereas the full
  // changes further down detach at once.
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);  // light
  chain();
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  EXPECT_EQ(a.detaches, 2);
  list_b.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);  // another backend takes over
  EXPECT_EQ(a.detaches, 3);
  EXPECT_EQ(d->active_backend, &b.record);
  const long strides[] = {0, 2};
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, strides), 0);  // full
  // Already 1 before the recommit: new strides invalidate the plan immediately. The scale change
  // below does the same and brings the count to 2.
  EXPECT_EQ(b.detaches, 1);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, 2.0), 0);  // full
  EXPECT_EQ(b.detaches, 2);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // Six commits succeeded and five blocks were detached, three by a and two by b, which leaves the
  // block of the last commit.
  EXPECT_EQ(live_blocks(), 1);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  EXPECT_EQ(live_blocks(), 0);
  EXPECT_EQ(held_bytes(), before);
}

// The committed lists a backend sees.
struct NormaliseCase {
  const char* what;
  int domain;
  int placement;
  std::vector<long> lengths;        // row-major
  std::vector<long> input_strides;  // row-major with the offset first; empty: packed
  std::vector<long> output_strides;
  long transforms, input_distance, output_distance;
  // Items are {length, input stride, output stride}, fastest dimension first. The batch item is
  // {transforms, input distance, output distance}.
  std::vector<iotensor_item> committed_lengths;
  std::vector<iotensor_item> committed_batch;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.what; }

// Lengths {4, 8} with strides {0, 8, 1} become {8, 1, ...} then {4, 8, ...}. In place, the output
// side takes the input's values, so strides 16 and 2 or a distance of 32 disappear. Complex lists
// are sorted by input stride: {3, 5} with strides 1 and 3 puts the 3 first, while a real
// descriptor keeps the 5 first. A single transform has the batch {1, 0, 0}.
const NormaliseCase normalise_cases[] = {
    {"in_place_complex_ignores_output_strides",
     32,
     43,
     {4, 8},
     {0, 8, 1},
     {0, 16, 2},
     1,
     0,
     0,
     {{8, 1, 1}, {4, 8, 8}},
     {{1, 0, 0}}},
    {"out_of_place_complex_keeps_output_strides",
     32,
     44,
     {4, 8},
     {0, 8, 1},
     {0, 16, 2},
     1,
     0,
     0,
     {{8, 1, 2}, {4, 8, 16}},
     {{1, 0, 0}}},
    {"unit_length_removed",
     32,
     43,
     {4, 1, 8},
     {0, 8, 8, 1},
     {},
     1,
     0,
     0,
     {{8, 1, 1}, {4, 8, 8}},
     {{1, 0, 0}}},
    {"all_unit_lengths_keep_one", 32, 43, {1, 1, 1}, {}, {}, 1, 0, 0, {{1, 1, 1}}, {{1, 0, 0}}},
    {"complex_sorted_by_input_stride",
     32,
     44,
     {3, 5},
     {0, 1, 3},
     {0, 5, 1},
     1,
     0,
     0,
     {{3, 1, 5}, {5, 3, 1}},
     {{1, 0, 0}}},
    {"real_keeps_given_order",
     33,
     44,
     {3, 5},
     {0, 1, 3},
     {0, 5, 1},
     1,
     0,
     0,
     {{5, 3, 1}, {3, 1, 5}},
     {{1, 0, 0}}},
    {"batch_item_kept", 32, 44, {16}, {}, {}, 4, 16, 32, {{16, 1, 1}}, {{4, 16, 32}}},
    {"in_place_batch_uses_input_distance",
     32,
     43,
     {16},
     {},
     {},
     4,
     16,
     32,
     {{16, 1, 1}},
     {{4, 16, 16}}},
};

class Normalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, CommittedListsAsTheBackendSeesThem) {
  const NormaliseCase& c = GetParam();
  dfti_descriptor* d = nullptr;
  // The general creator takes the length itself for one dimension and a pointer to the lengths for
  // more.
  if (c.lengths.size() == 1)
    ASSERT_EQ(DftiCreateDescriptor(&d, 36, c.domain, 1L, c.lengths[0]), 0);
  else
    ASSERT_EQ(DftiCreateDescriptor(&d, 36, c.domain, long(c.lengths.size()), c.lengths.data()), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, c.placement), 0);
  // Skipping the call leaves the packed strides that creation computed.
  if (!c.input_strides.empty()) {
    ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, c.input_strides.data()), 0);
  }
  if (!c.output_strides.empty()) {
    ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, c.output_strides.data()), 0);
  }
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.transforms), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, c.input_distance), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_DISTANCE, c.output_distance), 0);
  // 0.1 has no exact binary form, so its float and double values differ. The checks below can
  // therefore tell whether each copy of the scale was rounded to its own type.
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, 0.1), 0);
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  EXPECT_EQ(items(d->committed_lengths), c.committed_lengths);
  EXPECT_EQ(items(d->committed_batch), c.committed_batch);
  EXPECT_EQ(d->committed_rank, int(c.committed_lengths.size()));
  // The root's scalar fields repeat the first committed item, the fastest dimension, and the next
  // three repeat the batch item.
  EXPECT_EQ(d->length, c.committed_lengths[0].n);
  EXPECT_EQ(d->input_stride, c.committed_lengths[0].is);
  EXPECT_EQ(d->output_stride, c.committed_lengths[0].os);
  EXPECT_EQ(d->number_of_transforms, c.committed_batch[0].n);
  EXPECT_EQ(d->input_distance, c.committed_batch[0].is);
  EXPECT_EQ(d->output_distance, c.committed_batch[0].os);
  EXPECT_EQ(d->node_forward_scale, 0.1);
  EXPECT_EQ(d->node_forward_scale_f, 0.1f);
  EXPECT_EQ(d->node_backward_scale, 1.0);
  EXPECT_EQ(d->thread_count, 1);
  EXPECT_EQ(d->dynamic, 0);
  // The caller's settings are untouched by normalisation.
  EXPECT_EQ(d->lengths.count, int(c.lengths.size()));
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, Normalise, ::testing::ValuesIn(normalise_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// An in-place real transform with complex conjugate-even elements must have
// one side exactly twice the other.
struct PairingCase {
  const char* what;
  int placement, storage;
  std::vector<long> lengths, input_strides, output_strides;  // row-major, offset first
  long transforms, input_distance, output_distance;
  long status;
};

void PrintTo(const PairingCase& c, std::ostream* os) { *os << c.what; }

// One complex element covers two reals, so matching positions differ by a factor of two: offsets 2
// and 1 pair up in either direction, 1 and 1 do not, and 0 pairs with 0. Distances count only for
// several transforms, hence 10 and 10 pass with one and fail with four. In two dimensions strides
// 8 and 4 pair up, while the fastest stride stays 1 on both sides.
const PairingCase pairing_cases[] = {
    {"offsets_0_0", 43, 39, {8}, {0, 1}, {0, 1}, 1, 0, 0, 0},
    {"offsets_1_1", 43, 39, {8}, {1, 1}, {1, 1}, 1, 0, 0, 3},
    {"offsets_2_1_input_twice", 43, 39, {8}, {2, 1}, {1, 1}, 1, 0, 0, 0},
    {"offsets_1_2_output_twice", 43, 39, {8}, {1, 1}, {2, 1}, 1, 0, 0, 0},
    {"distances_10_5", 43, 39, {8}, {0, 1}, {0, 1}, 4, 10, 5, 0},
    {"distances_10_10", 43, 39, {8}, {0, 1}, {0, 1}, 4, 10, 10, 3},
    {"distances_ignored_for_one_transform", 43, 39, {8}, {0, 1}, {0, 1}, 1, 10, 10, 0},
    {"out_of_place_not_checked", 44, 39, {8}, {1, 1}, {1, 1}, 1, 0, 0, 0},
    {"packed_storage_not_checked", 43, 40, {8}, {1, 1}, {1, 1}, 1, 0, 0, 0},
    {"non_unit_stride_not_checked", 43, 39, {8}, {1, 2}, {1, 2}, 1, 0, 0, 0},
    {"two_dimensions_input_twice", 43, 39, {4, 6}, {0, 8, 1}, {0, 4, 1}, 1, 0, 0, 0},
    {"two_dimensions_unpaired", 43, 39, {4, 6}, {0, 8, 1}, {0, 8, 1}, 1, 0, 0, 3},
};

class Pairing : public ::testing::TestWithParam<PairingCase> {};

// Settings that do not pair are still accepted one by one; the check runs at commit, when both
// sides are known.
TEST_P(Pairing, RealInPlaceSidesPairUp) {
  const PairingCase& c = GetParam();
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&d, 33, long(c.lengths.size()), c.lengths.data()), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, c.placement), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_CONJUGATE_EVEN_STORAGE, c.storage), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, c.input_strides.data()), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, c.output_strides.data()), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.transforms), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, c.input_distance), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_DISTANCE, c.output_distance), 0);
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  EXPECT_EQ(DftiCommitDescriptor(d), c.status);
  // Refused before any backend is asked.
  EXPECT_EQ(backend.commits, c.status == 0 ? 1 : 0);
  // A descriptor refused at commit must still be freed by its caller.
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Pairing, ::testing::ValuesIn(pairing_cases),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace nxr::test::interface
