// Creating descriptors, their layout and defaults, the order conversions
// of lengths and strides, the methods behind names, scales and thread
// limits, compute's pointer checks, handles that are not descriptors, and
// the release of everything a committed descriptor owns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "dft/interface/test_backends.h"
#include "kit/builds.h"
#include "service/memory.h"
#include "service/service.h"

namespace nxr::test::interface {
namespace {

// Tests compare this total before and after an operation. The block count the service also reports
// is not needed.
int64_t held_bytes() {
  int32_t count = 0;
  return nxr_serv_mem_stat(&count);
}

// Turns the counted array into a vector, so that a wrong number of items fails the comparison as
// well as a wrong item.
std::vector<iotensor_item> items(const Iotensor& t) { return {t.items, t.items + t.count}; }

// The list a descriptor of the kind gets from the build this process runs.
const bkd_record* const* kind_list(const char* creator, int rank) {
  // The creators exist once per processor build. Taking the build detected for this process gives
  // the same lists that the public functions use.
  const auto build = find_build(nxr_serv_cpu_detect());
  EXPECT_TRUE(build.has_value());
  dfti_descriptor* d = nullptr;
  const long lengths[] = {16, 16};
  // The two families of creators have different signatures: a length by value for one dimension, a
  // rank with an array otherwise. The lengths do not matter here, because only the list is wanted.
  if (rank == 1) {
    auto* create = build_symbol<int(dfti_descriptor**, long)>("dft", build->tag, creator);
    EXPECT_EQ(create(&d, 16), 0);
  } else {
    auto* create =
        build_symbol<int(dfti_descriptor**, int, const long*)>("dft", build->tag, creator);
    EXPECT_EQ(create(&d, 2, lengths), 0);
  }
  // Read before destroy releases the descriptor. Callers compare just this address: descriptors of
  // one kind carry the same list, which identifies the kind.
  const bkd_record* const* list = d->backend_list;
  d->destroy(d);
  return list;
}

struct CreateCase {
  const char* what;
  std::function<long(dfti_descriptor**)> create;
  long status;
  const char* kind_creator;  // creator whose list the descriptor must carry
  // Selects the creator's signature in kind_list: 1 for the one-dimensional form, anything else
  // for the array form. A general descriptor of one dimension has 2 here, because the general
  // creator makes the multi-dimensional kind at every rank.
  int kind_rank;
  int precision, domain;
  std::vector<long> lengths;  // row-major, as read back
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.what; }

// The refused dimension 8 is also passed this array of three, so the rank has to be rejected
// before any length is read.
const long two_three_five[] = {2, 3, 5};
// In both bad arrays the first length is valid, which catches a check that looks at the first
// entry alone.
const long with_zero[] = {4, 0};
const long with_negative[] = {4, -2};

// A value out of range, be it rank, length, precision or domain, answers 2, and a missing array
// answers 3. Refused cases leave the kind and the read-back fields empty, as the test returns
// before using them.
const CreateCase create_cases[] = {
    {"general_one_dimension_is_multi_kind",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 1L, 64L); },
     0,
     "dfti_create_dcmd",
     2,
     36,
     32,
     {64}},
    {"general_three_dimensions",
     [](auto h) { return DftiCreateDescriptor(h, 35, 33, 3L, two_three_five); },
     0,
     "dfti_create_srmd",
     2,
     35,
     33,
     {2, 3, 5}},
    {"double_1d_is_1d_kind",
     [](auto h) { return DftiCreateDescriptor_d_1d(h, 32, 64); },
     0,
     "dfti_create_dc1d",
     1,
     36,
     32,
     {64}},
    {"single_real_1d",
     [](auto h) { return DftiCreateDescriptor_s_1d(h, 33, 7); },
     0,
     "dfti_create_sr1d",
     1,
     35,
     33,
     {7}},
    {"double_real_1d",
     [](auto h) { return DftiCreateDescriptor_d_1d(h, 33, 9); },
     0,
     "dfti_create_dr1d",
     1,
     36,
     33,
     {9}},
    {"single_complex_1d",
     [](auto h) { return DftiCreateDescriptor_s_1d(h, 32, 5); },
     0,
     "dfti_create_sc1d",
     1,
     35,
     32,
     {5}},
    {"single_md",
     [](auto h) { return DftiCreateDescriptor_s_md(h, 32, 3, two_three_five); },
     0,
     "dfti_create_scmd",
     2,
     35,
     32,
     {2, 3, 5}},
    {"double_real_md",
     [](auto h) { return DftiCreateDescriptor_d_md(h, 33, 3, two_three_five); },
     0,
     "dfti_create_drmd",
     2,
     36,
     33,
     {2, 3, 5}},
    {"general_dimension_8",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 8L, two_three_five); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_dimension_0",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 0L, two_three_five); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_length_0",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 1L, 0L); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_length_negative",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 1L, -8L); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_null_lengths",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 2L, static_cast<long*>(nullptr)); },
     3,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_precision_34",
     [](auto h) { return DftiCreateDescriptor(h, 34, 32, 1L, 8L); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_domain_31",
     [](auto h) { return DftiCreateDescriptor(h, 36, 31, 1L, 8L); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_zero_among_lengths",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 2L, with_zero); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"general_negative_among_lengths",
     [](auto h) { return DftiCreateDescriptor(h, 36, 32, 2L, with_negative); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_dimension_0",
     [](auto h) { return DftiCreateDescriptor_d_md(h, 32, 0, two_three_five); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_dimension_8",
     [](auto h) { return DftiCreateDescriptor_s_md(h, 32, 8, two_three_five); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_null_lengths",
     [](auto h) { return DftiCreateDescriptor_d_md(h, 32, 2, nullptr); },
     3,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_domain_34",
     [](auto h) { return DftiCreateDescriptor_s_md(h, 34, 3, two_three_five); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_zero_length",
     [](auto h) { return DftiCreateDescriptor_d_md(h, 32, 2, with_zero); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"md_negative_length",
     [](auto h) { return DftiCreateDescriptor_s_md(h, 33, 2, with_negative); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"1d_length_0",
     [](auto h) { return DftiCreateDescriptor_d_1d(h, 32, 0); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"1d_length_negative",
     [](auto h) { return DftiCreateDescriptor_s_1d(h, 32, -1); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
    {"1d_domain_36",
     [](auto h) { return DftiCreateDescriptor_d_1d(h, 36, 8); },
     2,
     nullptr,
     0,
     0,
     0,
     {}},
};

class Create : public ::testing::TestWithParam<CreateCase> {};

TEST_P(Create, AnswersAndMakesTheKind) {
  const CreateCase& c = GetParam();
  const int64_t before = held_bytes();
  // Gives the handle a valid address that is not null, so a null handle after a refusal can only
  // have been written by the creator.
  dfti_descriptor stand_in{};
  dfti_descriptor* d = &stand_in;  // a failed creation must clear it
  EXPECT_EQ(c.create(&d), c.status);
  if (c.status != 0) {
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(held_bytes(), before) << "a refused creation allocated";
    return;
  }
  ASSERT_NE(d, nullptr);
  // Pointer equality is intended: it shows that the public function chose the expected kind, not
  // just a list with equal entries.
  EXPECT_EQ(d->backend_list, kind_list(c.kind_creator, c.kind_rank));
  int precision = 0, domain = 0;
  long dimension = 0;
  EXPECT_EQ(DftiGetValue(d, DFTI_CFG_PRECISION, &precision), 0);
  EXPECT_EQ(DftiGetValue(d, DFTI_CFG_FORWARD_DOMAIN, &domain), 0);
  EXPECT_EQ(DftiGetValue(d, DFTI_CFG_DIMENSION, &dimension), 0);
  EXPECT_EQ(precision, c.precision);
  EXPECT_EQ(domain, c.domain);
  // Fatal on purpose: the lengths are read next into a vector sized from the case, and a larger
  // dimension would write past its end.
  ASSERT_EQ(dimension, long(c.lengths.size()));
  std::vector<long> lengths(c.lengths.size());
  EXPECT_EQ(DftiGetValue(d, DFTI_CFG_LENGTHS, lengths.data()), 0);
  EXPECT_EQ(lengths, c.lengths);
  // Kept fastest first.
  for (size_t i = 0; i < c.lengths.size(); ++i)
    EXPECT_EQ(d->lengths.items[i].n, c.lengths[c.lengths.size() - 1 - i]);
  // The threading hooks of the build are filled by creation.
  ASSERT_NE(d->threading, nullptr);
  EXPECT_NE(d->threading->getDynamic, nullptr);
  EXPECT_NE(d->threading->getCacheSize0, nullptr);
  EXPECT_NE(d->threading->isSequentialNXR, nullptr);
  // The library runs sequentially, so the hook reports one thread.
  EXPECT_EQ(d->threading->getMaxThreadsDFT(), 1);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  // Freeing clears the caller's handle as well as releasing the memory.
  EXPECT_EQ(d, nullptr);
  EXPECT_EQ(held_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Functions, Create, ::testing::ValuesIn(create_cases),
                         [](const auto& info) { return std::string(info.param.what); });

// Here the place to store the handle is missing, which is a null pointer error (3) and not a bad
// value (2).
TEST(Create, NullHandlePointerIsRefused) {
  const long lengths[] = {4, 4};
  EXPECT_EQ(DftiCreateDescriptor(nullptr, 36, 32, 1L, 8L), 3);
  EXPECT_EQ(DftiCreateDescriptor_s_md(nullptr, 32, 2, lengths), 3);
  EXPECT_EQ(DftiCreateDescriptor_d_md(nullptr, 32, 2, lengths), 3);
  EXPECT_EQ(DftiCreateDescriptor_s_1d(nullptr, 32, 8), 3);
  EXPECT_EQ(DftiCreateDescriptor_d_1d(nullptr, 32, 8), 3);
}

TEST(Layout, FourByEightHoldsFastestFirstWithPackedStrides) {
  const long lengths[] = {4, 8};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&d, 32, 2, lengths), 0);
  // The last row-major length, 8, is contiguous and gets stride 1; the 4 steps over whole rows and
  // gets stride 8. Creation fills the committed list with the same items, before any commit.
  const std::vector<iotensor_item> expected = {{8, 1, 1}, {4, 8, 8}};
  EXPECT_EQ(items(d->lengths), expected);
  EXPECT_EQ(items(d->committed_lengths), expected);
  EXPECT_EQ(items(d->batch), (std::vector<iotensor_item>{{1, 0, 0}}));
  EXPECT_EQ(std::string(d->name), "MAIN_DESC");
  EXPECT_EQ(d->commit_status, DFTI_VAL_UNCOMMITTED);
  EXPECT_EQ(d->forward_scale, 1.0);
  EXPECT_EQ(d->backward_scale, 1.0);
  EXPECT_EQ(d->magic, 0x00544644);
  // On a little-endian machine 0x00544644 is stored as the bytes 44 46 54 00, the text DFT with
  // its terminator, which is why four bytes are compared.
  EXPECT_EQ(std::memcmp(&d->magic, "DFT", 4), 0);
  EXPECT_EQ(d->rank, 2);
  // Zero means that no limit was set. Reading the setting still answers 1, as the thread limit
  // test shows.
  EXPECT_EQ(d->thread_limit, 0);
  EXPECT_EQ(d->number_of_transforms, 1);
  EXPECT_EQ(d->data_pointer_count, 0);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Layout, StridesTurnBetweenRowMajorAndFastestFirst) {
  const long lengths[] = {2, 3, 5};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_s_md(&d, 32, 3, lengths), 0);
  // The first entry is the offset and the rest follow the lengths, slowest first. For 2x3x5 the
  // strides 15, 5, 1 are the packed ones; the output doubles each of them and starts at 7.
  const long input[] = {0, 15, 5, 1};
  const long output[] = {7, 30, 10, 2};
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, input), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, output), 0);
  EXPECT_EQ(d->input_offset, 0);
  EXPECT_EQ(d->output_offset, 7);
  // Both directions end up in one item per length: 5 has strides 1 and 2, 3 has 5 and 10, 2 has 15
  // and 30. The offsets are kept outside the list.
  EXPECT_EQ(items(d->lengths), (std::vector<iotensor_item>{{5, 1, 2}, {3, 5, 10}, {2, 15, 30}}));
  long back[4] = {};
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_INPUT_STRIDES, back), 0);
  // Reading back must restore the caller's order and put the offset in front again.
  EXPECT_EQ(std::vector<long>(back, back + 4), std::vector<long>(input, input + 4));
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_OUTPUT_STRIDES, back), 0);
  EXPECT_EQ(std::vector<long>(back, back + 4), std::vector<long>(output, output + 4));
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Name, LongTextKeepsTenBytesAndReadsBackNine) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 16), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_DESCRIPTOR_NAME, "abcdefghijkl"), 0);
  // All ten bytes hold text here, which leaves no room for a terminator. Compare d->name by
  // length, since a string function could run past it.
  EXPECT_EQ(std::memcmp(d->name, "abcdefghij", 10), 0);
  char name[16];
  // The filler makes every byte written by the read visible: nine characters and a terminator take
  // indexes 0 to 9, and index 10 must still be z.
  std::memset(name, 'z', sizeof name);
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_DESCRIPTOR_NAME, name), 0);
  EXPECT_EQ(std::string(name), "abcdefghi");
  EXPECT_EQ(name[10], 'z');
  // A short name is padded with zero bytes.
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_DESCRIPTOR_NAME, "ab"), 0);
  // Checks all ten bytes, because leftovers of the longer name would otherwise survive behind the
  // two letters.
  EXPECT_EQ(std::memcmp(d->name, "ab\0\0\0\0\0\0\0\0", 10), 0);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Scale, SinglePrecisionReadsAFloatAndDoubleADouble) {
  dfti_descriptor* single = nullptr;
  dfti_descriptor* twice = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_s_1d(&single, 32, 8), 0);
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&twice, 32, 8), 0);
  ASSERT_EQ(DftiSetValue(single, DFTI_CFG_FORWARD_SCALE, 0.1), 0);
  ASSERT_EQ(DftiSetValue(twice, DFTI_CFG_BACKWARD_SCALE, 0.1), 0);
  // The target's type must match the descriptor's precision: the read writes a float for single
  // and a double for double precision.
  float f = 0;
  double x = 0;
  ASSERT_EQ(DftiGetValue(single, DFTI_CFG_FORWARD_SCALE, &f), 0);
  ASSERT_EQ(DftiGetValue(twice, DFTI_CFG_BACKWARD_SCALE, &x), 0);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(x, 0.1);
  // The descriptor keeps the double a single-precision caller passed.
  EXPECT_EQ(single->forward_scale, 0.1);
  EXPECT_EQ(DftiFreeDescriptor(&single), 0);
  EXPECT_EQ(DftiFreeDescriptor(&twice), 0);
}

TEST(ThreadLimit, OneUncommittedAndAtMostOneCommitted) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  long limit = 0;
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_THREAD_LIMIT, &limit), 0);
  // The stored limit is still 0 at this point; an uncommitted descriptor answers 1 regardless.
  EXPECT_EQ(limit, 1);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_THREAD_LIMIT, 6L), 0);
  // The request for 6 is accepted with status 0 and cut down to the one thread available.
  EXPECT_EQ(d->thread_limit, 1);  // sequential library
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // After a commit the answer depends on the thread count too, but never exceeds one: a count of 4
  // reads as 1, and a count of 0 reads as 0.
  d->thread_count = 4;  // as a threaded commit would decide
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_THREAD_LIMIT, &limit), 0);
  EXPECT_EQ(limit, 1);
  d->thread_count = 0;
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_THREAD_LIMIT, &limit), 0);
  EXPECT_EQ(limit, 0);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Storage, ComplexConjugateEvenStorageSelectsTheCceFormatAlongTheChain) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 33, 8), 0);
  const long node_length = 4;
  // Attaches a second node by hand, because the setting has to reach the nodes behind the root and
  // not the root alone. Freeing the root releases this node too.
  ASSERT_EQ(nxr_dft_dfti_create_node(&d->next, 36, 33, 1, &node_length), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_CONJUGATE_EVEN_STORAGE, 39), 0);
  int format = 0;
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_PACKED_FORMAT, &format), 0);
  EXPECT_EQ(format, DFTI_VAL_CCE_FORMAT);
  EXPECT_EQ(d->next->packed_format, DFTI_VAL_CCE_FORMAT);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(CopyNode, CopiesTheConfigurationButNoPlan) {
  const long lengths[] = {6, 10};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&d, 33, 2, lengths), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, 0.5), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, 3L), 0);
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_DESTROY_INPUT, 51), 0);
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  // Committing first gives the original a plan, an owner and compute functions, so their absence
  // from the copy means something.
  ASSERT_EQ(DftiCommitDescriptor(d), 0);

  dfti_descriptor* copy = nullptr;
  ASSERT_EQ(d->methods->copy_node(d, &copy), 0);
  EXPECT_EQ(copy->placement, 44);
  EXPECT_EQ(copy->forward_scale, 0.5);
  EXPECT_EQ(copy->number_of_transforms, 3);
  EXPECT_EQ(copy->option_flags, d->option_flags);
  // The list is shared by address, whereas the length items further down are duplicated.
  EXPECT_EQ(copy->backend_list, d->backend_list);
  EXPECT_EQ(copy->magic, d->magic);
  // The copy's status is a plain 0, not the uncommitted value that a newly created descriptor
  // carries.
  EXPECT_EQ(copy->commit_status, 0);
  EXPECT_EQ(copy->compute_forward, nullptr);
  EXPECT_EQ(copy->active_backend, nullptr);
  // The name is left out as well: ten zero bytes instead of the original's default text.
  EXPECT_EQ(std::memcmp(copy->name, "\0\0\0\0\0\0\0\0\0\0", 10), 0);
  // Separate storage is what allows the copy and the original to be destroyed independently.
  EXPECT_NE(copy->lengths.items, d->lengths.items);
  EXPECT_EQ(items(copy->lengths), items(d->lengths));
  EXPECT_EQ(items(copy->committed_batch), items(d->committed_batch));
  copy->destroy(copy);
  EXPECT_EQ(backend.detaches, 0) << "the copy must not own the original's plan";
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  EXPECT_EQ(live_blocks(), 0);
}

// Compute reads as many data pointers as the committed backend asked for.
struct ComputeCase {
  const char* what;
  int pointers;  // data_pointer_count the backend sets
  int given;     // non-NULL pointers passed, then a NULL
  long status;
};

void PrintTo(const ComputeCase& c, std::ostream* os) { *os << c.what; }

// A null among the first data_pointer_count pointers answers 3: with four expected and three
// given, the fourth is the null that is found.
const ComputeCase compute_cases[] = {
    {"interleaved_in_place", 1, 1, 0},
    {"interleaved_out_of_place", 2, 2, 0},
    {"out_of_place_second_missing", 2, 1, 3},
    {"split_out_of_place", 4, 4, 0},
    {"split_out_of_place_third_missing", 4, 2, 3},
    {"split_out_of_place_fourth_missing", 4, 3, 3},
    {"first_missing", 1, 0, 3},
};

class Compute : public ::testing::TestWithParam<ComputeCase> {};

TEST_P(Compute, ChecksAndPassesTheDataPointers) {
  const ComputeCase& c = GetParam();
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  TestBackend backend(0, c.pointers);
  BackendList list{&backend};
  list.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  int data[4];
  // Slots that are not filled stay null, which is how the missing pointers of a case are produced.
  // Four are passed on every call, whatever the backend asked for.
  void* p[5] = {};
  // Each pointer has its own address, so a swapped order would show up in the backend's record.
  for (int i = 0; i < c.given; ++i) p[i] = &data[i];
  EXPECT_EQ(DftiComputeForward(d, p[0], p[1], p[2], p[3]), c.status);
  EXPECT_EQ(DftiComputeBackward(d, p[0], p[1], p[2], p[3]), c.status);
  if (c.status == 0) {
    EXPECT_EQ(backend.forward_calls, 1);
    EXPECT_EQ(backend.backward_calls, 1);
    // Slots beyond the requested count must reach the backend as null: with two pointers, entries
    // 2 and 3 are empty.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(backend.last_data[i], i < c.pointers ? p[i] : nullptr);
  } else {
    // The check comes before the backend's functions are entered, in both directions.
    EXPECT_EQ(backend.forward_calls + backend.backward_calls, 0);
  }
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

INSTANTIATE_TEST_SUITE_P(Pointers, Compute, ::testing::ValuesIn(compute_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Compute, UncommittedAnswersTwoBeforeReadingFurtherPointers) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  int data = 0;
  EXPECT_EQ(DftiComputeForward(d, &data), 2);
  EXPECT_EQ(DftiComputeBackward(d, &data), 2);
  // A null first pointer takes precedence over the missing commit: 3, not 2.
  EXPECT_EQ(DftiComputeForward(d, nullptr), 3);
  // Committed for four pointers, then a setting: the call below passes one.
  TestBackend backend(0, 4);
  BackendList list{&backend};
  list.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // This drops the committed state while the backend's request for four pointers is still on
  // record. The state has to be tested before that count is used.
  ASSERT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
  EXPECT_EQ(DftiComputeForward(d, &data), 2);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Handles, WhatIsNoDescriptorIsRefusedBeforeAnyCall) {
  // With no method table behind it, any call through this object would jump to null, so the 5 has
  // to come from the magic check.
  dfti_descriptor foreign{};  // zero magic, no tables
  dfti_descriptor* d = &foreign;
  int value = 0;
  EXPECT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 5);
  EXPECT_EQ(DftiGetValue(d, DFTI_CFG_PLACEMENT, &value), 5);
  EXPECT_EQ(DftiCommitDescriptor(d), 5);
  EXPECT_EQ(DftiComputeForward(d, &value), 5);
  EXPECT_EQ(DftiComputeBackward(d, &value), 5);
  EXPECT_EQ(DftiFreeDescriptor(&d), 5);
  // A refused free must leave the caller's handle as it was.
  EXPECT_EQ(d, &foreign);
  // This entry point takes the handle, the parameter and the value by address, which is why each
  // needs a variable.
  const long parameter = DFTI_CFG_PLACEMENT, placement = 44;
  EXPECT_EQ(nxr_dft_dfti_set_value_intval(&d, &parameter, &placement), 5);

  dfti_descriptor* none = nullptr;
  EXPECT_EQ(DftiSetValue(none, DFTI_CFG_PLACEMENT, 44), 5);
  EXPECT_EQ(DftiGetValue(none, DFTI_CFG_PLACEMENT, &value), 5);
  EXPECT_EQ(DftiCommitDescriptor(none), 5);
  EXPECT_EQ(DftiComputeForward(none, &value), 5);
  EXPECT_EQ(DftiFreeDescriptor(&none), 5);
  // A null handle is not a descriptor and answers 5; a null pointer to the handle answers 3. The
  // setter below makes the same distinction.
  EXPECT_EQ(DftiFreeDescriptor(nullptr), 3);
  EXPECT_EQ(nxr_dft_dfti_set_value_intval(nullptr, &parameter, &placement), 3);
  EXPECT_EQ(nxr_dft_dfti_set_value_intval(&none, &parameter, &placement), 5);
}

TEST(Handles, FreeingAWrongMagicFreesNothing) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  const int64_t held = held_bytes();
  d->magic = 0x12345678;
  // A second handle keeps d usable for repairing the magic afterwards. Once the successful free
  // has cleared handle, d still holds the old address and must not be followed.
  dfti_descriptor* handle = d;
  EXPECT_EQ(DftiFreeDescriptor(&handle), 5);
  EXPECT_EQ(handle, d);
  // Equal totals show that the refusal released nothing, not even part of the descriptor.
  EXPECT_EQ(held_bytes(), held);
  d->magic = 0x00544644;
  EXPECT_EQ(DftiFreeDescriptor(&handle), 0);
  EXPECT_EQ(handle, nullptr);
  EXPECT_LT(held_bytes(), held);
}

TEST(Handles, CommitWithoutACommitMethodIsAnInternalError) {
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 8), 0);
  const dfti_methods* methods = d->methods;
  // The original table is reached through a pointer to const, so a private copy is changed and the
  // descriptor is pointed at it.
  dfti_methods without_commit = *methods;
  without_commit.commit = nullptr;
  d->methods = &without_commit;
  EXPECT_EQ(DftiCommitDescriptor(d), 7);
  // The real table goes back before the free, and before the local copy goes out of scope.
  d->methods = methods;
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

TEST(Release, DestroyingACommittedRootFreesChainBlockAndRecordOnce) {
  const int64_t before = held_bytes();
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&d, 32, 12), 0);
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // A chain of three nodes behind the root.
  dfti_descriptor* node = d;
  // Builds root, 3, 5, 7, linked both ways. The root alone was committed, so one detach is
  // expected for the whole chain of four.
  for (long length : {3L, 5L, 7L}) {
    ASSERT_EQ(nxr_dft_dfti_create_node(&node->next, 36, 32, 1, &length), 0);
    node->next->prev = node;
    node = node->next;
  }
  EXPECT_GT(held_bytes(), before);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  EXPECT_EQ(backend.detaches, 1);
  EXPECT_EQ(live_blocks(), 0);
  // Returning to the starting total covers the nodes and their item lists, which the backend's own
  // block count does not see.
  EXPECT_EQ(held_bytes(), before);
}

TEST(ServiceWrappers, AlignedBlocksAndOneThread) {
  // Requests below 64 are raised to 64, so 0 and 16 are both checked against 64, while 128 and
  // 4096 apply as given.
  for (int alignment : {0, 16, 64, 128, 4096}) {
    const size_t size = 1000;
    // The first spelling takes its arguments by value and the other three by address. The free
    // functions follow the same split, and each block goes back through the spelling that made it.
    void* blocks[4] = {NXR_malloc(size, alignment), NXR_MALLOC(&size, &alignment),
                       nxr_malloc(&size, &alignment), nxr_malloc_(&size, &alignment)};
    const uintptr_t expected = alignment < 64 ? 64 : uintptr_t(alignment);
    for (void* block : blocks) {
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % expected, 0u) << alignment;
      // Writes the full requested size, to show that alignment did not shorten the usable block.
      std::memset(block, 1, size);
    }
    NXR_free(blocks[0]);
    NXR_FREE(&blocks[1]);
    nxr_free(&blocks[2]);
    nxr_free_(&blocks[3]);
  }
  const int domain = 2;
  EXPECT_EQ(NXR_Domain_Get_Max_Threads(domain), 1);
  EXPECT_EQ(NXR_DOMAIN_GET_MAX_THREADS(&domain), 1);
  EXPECT_EQ(nxr_domain_get_max_threads(&domain), 1);
  EXPECT_EQ(nxr_domain_get_max_threads_(&domain), 1);
}

}  // namespace
}  // namespace nxr::test::interface
