// Every configuration parameter number, and numbers that are none: what
// setting it answers and does to a committed descriptor (stays committed,
// light uncommit that keeps the plan, full uncommit that releases it),
// whether the value reaches the nodes of a chain, and what reading it
// answers, writes (type and size) and holds by default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "dft/interface/test_backends.h"

namespace nxr::test::interface {
namespace {

// Selects the C type with which set() passes the argument, so a row can exercise the type its
// parameter expects.
enum class Arg { none, int32, int64, real, strides, text, null_pointer };
enum class After { committed, light, full };

// One call of DftiSetValue on a committed descriptor. Status and after are independent: "placement
// 45" is refused with 3 and still costs the commit, while "input strides NULL" is refused with 3
// and leaves the descriptor committed.
struct SetCase {
  const char* what;
  int domain;  // 32 complex, 33 real
  int parameter;
  Arg arg;
  long value;                       // int32 and int64 arguments
  double real;                      // real arguments
  long status;                      // answer of DftiSetValue
  After after;                      // state of a descriptor that was committed
  // When this is null, neither the root's value nor the node's is checked; the row then tests only
  // the status and the state.
  int32_t dfti_descriptor::*field;  // where an accepted value lands, if anywhere
  bool along_chain;                 // the value also reaches node 1
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.what; }

// NaN compares unequal to every number, itself included, so a scale set to NaN is expected to
// count as changed and to release the plan.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// A typed null member pointer, which the test can check with a plain if before it is applied to a
// descriptor.
constexpr int32_t dfti_descriptor::*no_field = nullptr;

// Descriptor: double precision, row-major lengths 3 x 5, committed through
// a test backend, with one chain node behind it.
const SetCase set_cases[] = {
    {"domain is fixed", 32, 0, Arg::int32, 33, 0, 3, After::light, no_field, false},
    {"dimension is read only", 32, 1, Arg::int64, 3, 0, 3, After::committed, no_field, false},
    {"lengths are read only", 32, 2, Arg::strides, 0, 0, 3, After::committed, no_field, false},
    {"precision is fixed", 32, 3, Arg::int32, 35, 0, 3, After::light, no_field, false},
    {"forward scale unchanged", 32, 4, Arg::real, 0, 1.0, 0, After::committed, no_field, false},
    {"forward scale changed", 32, 4, Arg::real, 0, 0.5, 0, After::full, no_field, false},
    {"forward scale NaN", 32, 4, Arg::real, 0, nan, 0, After::full, no_field, false},
    {"backward scale unchanged", 32, 5, Arg::real, 0, 1.0, 0, After::committed, no_field, false},
    {"backward scale changed", 32, 5, Arg::real, 0, 0.25, 0, After::full, no_field, false},
    {"number 6 is no parameter", 32, 6, Arg::int32, 0, 0, 3, After::committed, no_field, false},
    {"transforms", 32, 7, Arg::int64, 12, 0, 0, After::light, no_field, false},
    {"transforms negative, unchecked", 32, 7, Arg::int64, -4, 0, 0, After::light, no_field, false},
    {"complex storage interleaved", 32, 8, Arg::int32, 39, 0, 0, After::light,
     &dfti_descriptor::complex_storage, true},
    {"complex storage split", 32, 8, Arg::int32, 42, 0, 0, After::light,
     &dfti_descriptor::complex_storage, true},
    {"complex storage 40", 32, 8, Arg::int32, 40, 0, 6, After::light, no_field, false},
    {"complex storage 41", 32, 8, Arg::int32, 41, 0, 6, After::light, no_field, false},
    {"complex storage 43", 32, 8, Arg::int32, 43, 0, 3, After::light, no_field, false},
    {"real storage 42", 33, 9, Arg::int32, 42, 0, 0, After::light, &dfti_descriptor::real_storage,
     true},
    {"real storage 41", 33, 9, Arg::int32, 41, 0, 6, After::light, no_field, false},
    {"real storage 39", 33, 9, Arg::int32, 39, 0, 3, After::light, no_field, false},
    {"real storage 40", 33, 9, Arg::int32, 40, 0, 3, After::light, no_field, false},
    {"conjugate-even 39", 33, 10, Arg::int32, 39, 0, 0, After::light,
     &dfti_descriptor::conjugate_even_storage, true},
    {"conjugate-even 40", 33, 10, Arg::int32, 40, 0, 0, After::light,
     &dfti_descriptor::conjugate_even_storage, true},
    {"conjugate-even 41", 33, 10, Arg::int32, 41, 0, 6, After::light, no_field, false},
    {"conjugate-even 42", 33, 10, Arg::int32, 42, 0, 6, After::light, no_field, false},
    {"conjugate-even 44", 33, 10, Arg::int32, 44, 0, 3, After::light, no_field, false},
    {"placement in place", 32, 11, Arg::int32, 43, 0, 0, After::light, &dfti_descriptor::placement,
     true},
    {"placement out of place", 32, 11, Arg::int32, 44, 0, 0, After::light,
     &dfti_descriptor::placement, true},
    {"placement 45", 32, 11, Arg::int32, 45, 0, 3, After::light, no_field, false},
    {"placement negative int", 32, 11, Arg::int32, -1, 0, 3, After::light, no_field, false},
    {"input strides", 32, 12, Arg::strides, 0, 0, 0, After::full, no_field, false},
    {"input strides NULL", 32, 12, Arg::null_pointer, 0, 0, 3, After::committed, no_field, false},
    {"output strides", 32, 13, Arg::strides, 0, 0, 0, After::full, no_field, false},
    {"output strides NULL", 32, 13, Arg::null_pointer, 0, 0, 3, After::committed, no_field, false},
    {"input distance", 32, 14, Arg::int64, 64, 0, 0, After::light, no_field, false},
    {"output distance", 32, 15, Arg::int64, -64, 0, 0, After::light, no_field, false},
    {"number 16 is no parameter", 32, 16, Arg::int32, 0, 0, 3, After::committed, no_field, false},
    {"workspace allow", 32, 17, Arg::int32, 51, 0, 0, After::light, &dfti_descriptor::workspace,
     false},
    {"workspace avoid, root only", 32, 17, Arg::int32, 52, 0, 0, After::light,
     &dfti_descriptor::workspace, false},
    {"workspace none", 32, 17, Arg::int32, 53, 0, 3, After::light, no_field, false},
    {"ordering ordered", 32, 18, Arg::int32, 48, 0, 0, After::light, &dfti_descriptor::ordering,
     true},
    {"ordering scrambled, complex", 32, 18, Arg::int32, 49, 0, 0, After::light,
     &dfti_descriptor::ordering, true},
    {"ordering scrambled, real", 33, 18, Arg::int32, 49, 0, 6, After::light, no_field, false},
    {"ordering 50", 32, 18, Arg::int32, 50, 0, 6, After::light, no_field, false},
    {"ordering 47", 32, 18, Arg::int32, 47, 0, 3, After::light, no_field, false},
    {"transpose is fixed", 32, 19, Arg::int32, 53, 0, 3, After::light, no_field, false},
    {"name", 32, 20, Arg::text, 0, 0, 0, After::committed, no_field, false},
    {"name NULL", 32, 20, Arg::null_pointer, 0, 0, 3, After::committed, no_field, false},
    {"packed format CCS", 33, 21, Arg::int32, 54, 0, 0, After::light,
     &dfti_descriptor::packed_format, true},
    {"packed format CCE", 33, 21, Arg::int32, 57, 0, 0, After::light,
     &dfti_descriptor::packed_format, true},
    {"packed format 53", 33, 21, Arg::int32, 53, 0, 3, After::light, no_field, false},
    {"packed format 58", 33, 21, Arg::int32, 58, 0, 3, After::light, no_field, false},
    {"commit status is read only", 32, 22, Arg::int32, 30, 0, 3, After::light, no_field, false},
    {"version is read only", 32, 23, Arg::strides, 0, 0, 3, After::committed, no_field, false},
    {"number 24 is no parameter", 32, 24, Arg::int32, 0, 0, 3, After::committed, no_field, false},
    {"number 25 is no parameter", 32, 25, Arg::int32, 0, 0, 3, After::committed, no_field, false},
    {"user threads", 32, 26, Arg::int64, 4, 0, 0, After::light, &dfti_descriptor::user_threads,
     true},
    {"user threads negative fits", 32, 26, Arg::int64, -5, 0, 0, After::light,
     &dfti_descriptor::user_threads, true},
    {"user threads 2^32", 32, 26, Arg::int64, 1L << 32, 0, 3, After::light, no_field, false},
    {"thread limit", 32, 27, Arg::int64, 8, 0, 0, After::light, no_field, false},
    {"thread limit negative", 32, 27, Arg::int64, -1, 0, 3, After::light, no_field, false},
    {"destroy input allow", 32, 28, Arg::int32, 51, 0, 0, After::light, no_field, false},
    {"destroy input avoid", 32, 28, Arg::int32, 52, 0, 0, After::light, no_field, false},
    {"destroy input 50", 32, 28, Arg::int32, 50, 0, 3, After::light, no_field, false},
    {"number 29", 32, 29, Arg::int32, 0, 0, 3, After::committed, no_field, false},
    {"number 1000", 32, 1000, Arg::int64, 0, 0, 3, After::committed, no_field, false},
    {"number -1", 32, -1, Arg::int32, 0, 0, 3, After::committed, no_field, false},
};

// Makes the call with the argument type the row names. The strides array also stands in as the
// pointer argument of the rows for the read-only lengths and version.
long set(dfti_descriptor* d, const SetCase& c, const long* strides) {
  switch (c.arg) {
    case Arg::int32:
      // The row holds a long, so it is narrowed here to hand over an int, as these parameters
      // expect.
      return DftiSetValue(d, c.parameter, int(c.value));
    case Arg::int64:
      // Passed as a full long, which lets the row with 1L << 32 show that a thread count too large
      // for the int32_t field is refused rather than cut down to 0.
      return DftiSetValue(d, c.parameter, c.value);
    case Arg::real:
      return DftiSetValue(d, c.parameter, c.real);
    case Arg::strides:
      return DftiSetValue(d, c.parameter, strides);
    case Arg::text:
      return DftiSetValue(d, c.parameter, "renamed");
    case Arg::null_pointer:
      // The cast gives the null argument pointer type and width, which a bare 0 would not have.
      return DftiSetValue(d, c.parameter, static_cast<void*>(nullptr));
    case Arg::none:
      break;
  }
  return -1;
}

class SetParameter : public ::testing::TestWithParam<SetCase> {};

// Commits a descriptor through a test backend, hangs one node behind it, makes the call of the row
// and then compares status, plan and chain with what the row says. The backend's counters tell a
// light uncommit, with no detach, from a full one, with exactly one.
TEST_P(SetParameter, AnswersAndLeavesTheDescriptorAsSaid) {
  const SetCase& c = GetParam();
  const long lengths[] = {3, 5};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_md(&d, c.domain, 2, lengths), 0);
  TestBackend backend;
  BackendList list{&backend};
  // The list has to be in place before the commit, so that the test backend takes the descriptor
  // and its counters and record can be checked afterwards.
  list.install(d);
  ASSERT_EQ(DftiCommitDescriptor(d), 0);
  // A node behind the root, as the fallback's chain would have it.
  const long node_length = 3;
  // The node is written straight into d->next, so it belongs to the root's chain; a full uncommit
  // is expected to release it and set the link back to NULL.
  ASSERT_EQ(nxr_dft_dfti_create_node(&d->next, d->precision, d->forward_domain, 1, &node_length),
            0);
  d->next->prev = d;
  // Read before the call, as the reference for settings that must stay at the root. In "workspace
  // avoid, root only" the root ends with 52 while the node must still hold this value.
  const int32_t node_before = c.field ? d->next->*c.field : 0;

  // The first entry is the offset, then comes one stride per dimension. For lengths 3 x 5, element
  // (i, j) lies at 2 + 10 * i + 2 * j, so the last one is at 2 + 20 + 8 = 30.
  const long strides[] = {2, 10, 2};
  EXPECT_EQ(set(d, c, strides), c.status);

  int status = 0;
  // The state is read through the public call, then checked against the descriptor's own fields
  // below, so the reported status and the plan cannot disagree unnoticed.
  ASSERT_EQ(DftiGetValue(d, DFTI_CFG_COMMIT_STATUS, &status), 0);
  switch (c.after) {
    // Covers refused calls that change nothing, and also accepted ones: setting a scale to the 1.0
    // it already has, or renaming the descriptor.
    case After::committed:
      EXPECT_EQ(status, DFTI_VAL_COMMITTED);
      EXPECT_NE(d->compute_forward, nullptr);
      EXPECT_EQ(d->active_backend, &backend.record);
      EXPECT_NE(d->next, nullptr);
      break;
    case After::light:
      // Not computable, but the plan stays until the next commit.
      EXPECT_EQ(status, DFTI_VAL_UNCOMMITTED);
      EXPECT_EQ(d->compute_forward, nullptr);
      EXPECT_EQ(d->compute_backward, nullptr);
      EXPECT_EQ(d->active_backend, &backend.record);
      EXPECT_NE(d->backend_block, nullptr);
      // A light uncommit must not reach the backend: its block stays attached and is given back
      // later, here by DftiFreeDescriptor.
      EXPECT_EQ(backend.detaches, 0);
      EXPECT_NE(d->next, nullptr);
      break;
    case After::full:
      EXPECT_EQ(status, DFTI_VAL_UNCOMMITTED);
      EXPECT_EQ(d->compute_forward, nullptr);
      // The test backend's detach does not clear active_backend itself, so this holds only if the
      // library resets it after detaching.
      EXPECT_EQ(d->active_backend, nullptr);
      EXPECT_EQ(backend.detaches, 1);
      EXPECT_EQ(d->next, nullptr);
      break;
  }
  if (c.field) {
    EXPECT_EQ(d->*c.field, c.value);
    // A full uncommit takes the node away, so it is looked at only while the chain is still there.
    if (d->next) {
      // With along_chain the node must hold the new value too, otherwise the one it had before the
      // call. "user threads negative fits" expects -5 in both places.
      EXPECT_EQ(d->next->*c.field, c.along_chain ? int32_t(c.value) : node_before);
    }
  }
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  // After a light uncommit the free has to detach the backend, and after a full one there must be
  // nothing left to release. The counter is shared by the whole process, so a block leaked by one
  // case also fails the cases that follow it.
  EXPECT_EQ(live_blocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Parameters, SetParameter, ::testing::ValuesIn(set_cases),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           // GoogleTest accepts only letters, digits and underscores in names, so
                           // "user threads 2^32" becomes user_threads_2_32. Two rows that differ
                           // only in punctuation would end up with the same name.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// What reading a parameter of a fresh descriptor answers and writes.
enum class Written { nothing, int32, int64, float32, float64, lengths, strides, name, version };

// One read from a descriptor that was never committed, which is why parameter 22 is expected to
// answer 31. The written kind decides both how many bytes may change and how they are interpreted.
struct GetCase {
  int parameter;
  int precision;
  long status;
  Written written;
  // Integer kinds read value[0], so their rows need at least one entry; lengths and strides
  // compare the whole vector.
  std::vector<long> value;  // expected contents (integers), or empty
  double real;              // expected scale
};

void PrintTo(const GetCase& c, std::ostream* os) {
  *os << "parameter " << c.parameter << (c.precision == 35 ? " single" : " double");
}

// Descriptor: complex, row-major lengths 3 x 5, every setting at its default.
const GetCase get_cases[] = {
    {0, 36, 0, Written::int32, {32}, 0},         {1, 36, 0, Written::int64, {2}, 0},
    {2, 36, 0, Written::lengths, {3, 5}, 0},     {3, 36, 0, Written::int32, {36}, 0},
    {3, 35, 0, Written::int32, {35}, 0},         {4, 36, 0, Written::float64, {}, 1.0},
    {4, 35, 0, Written::float32, {}, 1.0},       {5, 36, 0, Written::float64, {}, 1.0},
    {5, 35, 0, Written::float32, {}, 1.0},       {6, 36, 3, Written::nothing, {}, 0},
    {7, 36, 0, Written::int64, {1}, 0},          {8, 36, 0, Written::int32, {39}, 0},
    {9, 36, 0, Written::int32, {42}, 0},         {10, 36, 0, Written::int32, {40}, 0},
    {11, 36, 0, Written::int32, {43}, 0},        {12, 36, 0, Written::strides, {0, 5, 1}, 0},
    {13, 36, 0, Written::strides, {0, 5, 1}, 0}, {14, 36, 0, Written::int64, {0}, 0},
    {15, 36, 0, Written::int64, {0}, 0},         {16, 36, 3, Written::nothing, {}, 0},
    {17, 36, 0, Written::int32, {51}, 0},        {18, 36, 0, Written::int32, {48}, 0},
    {19, 36, 0, Written::int32, {53}, 0},        {20, 36, 0, Written::name, {}, 0},
    {21, 36, 0, Written::int32, {54}, 0},        {22, 36, 0, Written::int32, {31}, 0},
    {23, 36, 0, Written::version, {}, 0},        {24, 36, 3, Written::nothing, {}, 0},
    {25, 36, 3, Written::nothing, {}, 0},        {26, 36, 0, Written::int64, {1}, 0},
    {27, 36, 0, Written::int64, {1}, 0},         {28, 36, 0, Written::int32, {52}, 0},
    {29, 36, 3, Written::nothing, {}, 0},        {-1, 36, 3, Written::nothing, {}, 0},
    {1 << 20, 36, 3, Written::nothing, {}, 0},
};

// The exact number of bytes a read may touch. The test demands that everything after them is
// unchanged, so a size too small here fails a correct read and one too large hides an overrun.
size_t bytes_written(Written w) {
  switch (w) {
    case Written::nothing:
      return 0;
    case Written::int32:
    case Written::float32:
      return 4;
    case Written::int64:
    case Written::float64:
      return 8;
    case Written::lengths:
      return 2 * sizeof(long);
    case Written::strides:
      // One entry more than the two dimensions, because the offset comes first: the default for 3
      // x 5 is {0, 5, 1}.
      return 3 * sizeof(long);
    case Written::name:
      // Nine characters of "MAIN_DESC" and the terminating zero.
      return 10;
    case Written::version:
      return 198;
  }
  return 0;
}

class GetParameter : public ::testing::TestWithParam<GetCase> {};

// Reads one parameter into a patterned buffer, checks first that nothing beyond the expected size
// changed and then decodes the bytes. A refused number has size 0, so all 512 bytes must keep the
// pattern.
TEST_P(GetParameter, AnswersWritesTheTypeAndHoldsTheDefault) {
  const GetCase& c = GetParam();
  const long lengths[] = {3, 5};
  dfti_descriptor* d = nullptr;
  ASSERT_EQ(c.precision == 35 ? DftiCreateDescriptor_s_md(&d, 32, 2, lengths)
                              : DftiCreateDescriptor_d_md(&d, 32, 2, lengths),
            0);

  // Non-zero, so that stray zero bytes show up. If a 64-bit 32 were written where an int32 is due,
  // bytes 4 to 7 would turn from 0xA5 to 0; if only 32 bits were written for an int64, the
  // leftover 0xA5 bytes would spoil the value.
  constexpr unsigned char fill = 0xA5;
  std::vector<unsigned char> buffer(512, fill);
  EXPECT_EQ(DftiGetValue(d, c.parameter, buffer.data()), c.status);
  const size_t size = bytes_written(c.written);
  for (size_t i = size; i < buffer.size(); ++i)
    ASSERT_EQ(buffer[i], fill) << "byte " << i << " written beyond the result";

  // The sample only supplies the type. Copying the bytes avoids reading the char buffer through a
  // pointer of another type.
  auto as = [&](auto sample) {
    std::memcpy(&sample, buffer.data(), sizeof sample);
    return sample;
  };
  switch (c.written) {
    case Written::int32:
      EXPECT_EQ(as(int32_t{}), c.value[0]);
      break;
    case Written::int64:
      EXPECT_EQ(as(int64_t{}), c.value[0]);
      break;
    case Written::float32:
      // Exact comparison is right here, since the default scale 1.0 has an exact representation in
      // both precisions.
      EXPECT_EQ(as(float{}), float(c.real));
      break;
    case Written::float64:
      EXPECT_EQ(as(double{}), c.real);
      break;
    case Written::lengths:
    case Written::strides: {
      std::vector<long> got(c.value.size());
      std::memcpy(got.data(), buffer.data(), got.size() * sizeof(long));
      EXPECT_EQ(got, c.value);
      break;
    }
    case Written::name:
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), "MAIN_DESC");
      break;
    case Written::version:
      // Index 197 is the last of the 198 bytes and must be the terminator, which also ends the
      // string built from the buffer on the next line.
      EXPECT_EQ(buffer[197], 0);
      EXPECT_NE(std::string(reinterpret_cast<char*>(buffer.data())).find("Version"),
                std::string::npos);
      break;
    case Written::nothing:
      break;
  }
  // A NULL result pointer is refused, never written through.
  const long null_status = DftiGetValue(d, c.parameter, static_cast<void*>(nullptr));
  // Checked for each row, so unknown numbers and readable parameters must give the same answer to
  // a NULL result.
  EXPECT_EQ(null_status, DFTI_STATUS_INCONSISTENT_CONFIGURATION);
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
}

INSTANTIATE_TEST_SUITE_P(Parameters, GetParameter, ::testing::ValuesIn(get_cases),
                         [](const auto& info) {
                           // A minus sign is not allowed in a test name, so -1 becomes
                           // minus_1_double. The precision suffix keeps apart the rows for 3, 4
                           // and 5, which occur once in each precision.
                           const int p = info.param.parameter;
                           return (p < 0 ? "minus_" + std::to_string(-p) : std::to_string(p)) +
                                  (info.param.precision == 35 ? "_single" : "_double");
                         });

}  // namespace
}  // namespace nxr::test::interface
