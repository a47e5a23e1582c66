// The straight-line backends of the 128-bit builds (bkd2_z: double 2 and 4
// points; bkd2_c: single 2, 4 and 8; bkd3_c: single 16, 32 and 64; bkd3_z:
// double 8 to 128), in the build this run forces: the
// acceptance test condition by condition through the test hook, the
// accepted transforms against the long-double oracle, which record the
// commit walk picks, that a declined descriptor keeps what it held, and the
// kernels of def, sv and sv3 (reached through each build's record) bit for
// bit alike, in place like out of place, at any element alignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

// Takes each straight-line backend through three stages: whether its record accepts a
// configuration, which kernels the interface's own commit installs, and what those kernels return
// when called directly through the descriptor's compute slots. A small table of record names,
// precisions and lengths drives the acceptance, walk and cross-build loops, so these cover the
// same ground. Results are held against the long-double oracle within an error bound, while
// agreement between builds, placements and alignments is compared byte by byte. In the tests that
// call a record's commit themselves, the descriptor is committed through the interface first and
// then handed to the record, which overwrites the slots or answers 101. The later tests ask the
// fallback records directly and follow the descriptor's node list, comparing kernel slots with
// symbols looked up by name.
constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

// Fields not named here keep the defaults of Configuration. The decline cases rely on that: they
// start from a configuration the record would take and alter one field, so a refusal can have one
// cause only.
Configuration complex_case(int precision, std::size_t n, bool forward, bool in_place = false) {
  Configuration c;
  c.precision = precision;
  c.domain = DFTI_VAL_COMPLEX;
  c.lengths = {n};
  c.forward = forward;
  c.in_place = in_place;
  return c;
}

// One row serves as the list of lengths a record must accept and as the range its kernels are run
// over. The stack arrays in run_kernels hold 128 points, so a longer length in a row needs larger
// arrays there.
struct Table {
  const char* record;
  int precision;
  std::vector<long> lengths;
};
// Rows of the same precision share no length. The walk test depends on it: it expects the walk's
// kernels to equal those of the row's own record, which two records claiming one length could not
// both satisfy unless they installed the same functions.
const Table tables[] = {
    {"bkd2_z", d, {2, 4}},
    {"bkd2_c", s, {2, 4, 8}},
    {"bkd3_c", s, {16, 32, 64}},
    {"bkd3_z", d, {8, 16, 32, 64, 128}}};

// Every length of each table, both directions, in and out of place.
TEST(Pow2Backends, AcceptTheirLengthsAndComputeTheTransform) {
  Random random;
  // The trace attaches the generator's description to each failure below it, since the input
  // differs with the generator and the case name alone does not tell what was transformed.
  SCOPED_TRACE(random.describe());
  // The rows hold 2 + 3 + 3 + 5 = 13 lengths; with two directions and two placements that makes 52
  // transforms.
  for (const Table& table : tables) {
    const int precision = table.precision;
    for (long n : table.lengths) {
      for (bool forward : {true, false}) {
        for (bool in_place : {false, true}) {
          const Configuration c = complex_case(precision, std::size_t(n), forward, in_place);
          const std::string name = std::string(table.record) + ": " + c.describe();
          // An empty optional means that the build has no record of this name, which is a
          // different failure from a record that was asked and declined. It has to stop the test,
          // as the next lines dereference it.
          std::optional<RecordCommit> commit = commit_through(c, table.record);
          ASSERT_TRUE(commit.has_value()) << name << ": no such record in this build";
          ASSERT_TRUE(commit->accepted()) << name << ": status " << commit->status();
          const dfti_descriptor* descriptor = commit->descriptor();
          EXPECT_EQ(descriptor->commit_status, DFTI_VAL_COMMITTED) << name;
          // In place the input array is also the output, so one data pointer is expected from the
          // caller; out of place there are two.
          EXPECT_EQ(descriptor->data_pointer_count, in_place ? 1 : 2) << name;
          // Accepting leaves both fields null here, because the record was asked directly and its
          // kernels hang on the compute slots alone. That is why the walk test recognises these
          // backends by their compute functions and not by active_backend.
          EXPECT_EQ(descriptor->active_backend, nullptr) << name;
          EXPECT_EQ(descriptor->backend_block, nullptr) << name;
          const std::vector<LongComplex> input = random_input(c, random);
          // The input is LongComplex in both precisions, so the template argument is what tells
          // the check how large an error to allow. The length n goes in as the number of points of
          // the transform.
          if (precision == d)
            expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), n);
          else expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), n);
        }
      }
    }
  }
}

// Despite the name, an entry may also expect acceptance: accepted is true where a field is altered
// that the record must not look at. The record name points to a string literal, so the entry does
// not own it.
struct Decline {
  std::string name;
  Configuration configuration;
  bool accepted;
  const char* record;
};

// The conditions of the acceptance test, one at a time, on a length the
// table holds.
std::vector<Decline> declines() {
  std::vector<Decline> all;
  // By default an entry expects a refusal from the small table's record of its precision; the
  // other table's record has to be named.
  auto add = [&](std::string name, Configuration c, bool accepted = false,
                 const char* record = nullptr) {
    // The choice follows the configuration's precision: the first entry, double with length 8,
    // goes to bkd2_z, whose lengths end at 4.
    if (!record) record = c.precision == d ? "bkd2_z" : "bkd2_c";
    all.push_back({std::move(name), std::move(c), accepted, record});
  };
  // These seven entries vary the length alone. They test the seam between the tables from both
  // sides: double 8 is refused by bkd2_z and double 4 by bkd3_z, single 16 by bkd2_c and single 8
  // by bkd3_c. The rest lie past the last length or, like 12, between two of them.
  add("double length 8 is the next table's", complex_case(d, 8, true));
  add("single length 16 is the next table's", complex_case(s, 16, true));
  add("single length 8 is the smaller table's", complex_case(s, 8, true), false, "bkd3_c");
  add("single length 128 is in no table", complex_case(s, 128, true), false, "bkd3_c");
  add("double length 4 is the smaller table's", complex_case(d, 4, true), false, "bkd3_z");
  add("double length 256 is in no table", complex_case(d, 256, true), false, "bkd3_z");
  add("double length 12 is in no table", complex_case(d, 12, false), false, "bkd3_z");
  {
    // The length is the largest that bkd3_z holds, so the number of transforms is the one reason
    // left to refuse.
    Configuration c = complex_case(d, 128, true);
    c.transforms = 2;
    add("bkd3_z: two transforms", c, false, "bkd3_z");
  }
  {
    // The direction is backward on purpose: together with the forward scale 2 further down, a
    // scale other than 1 is tried in both directions.
    Configuration c = complex_case(d, 64, false);
    c.scale = 0.5;
    add("bkd3_z: backward scale 0.5", c, false, "bkd3_z");
  }
  {
    Configuration c = complex_case(d, 16, true);
    c.input_strides = {2};
    add("bkd3_z: input stride 2", c, false, "bkd3_z");
  }
  {
    // In place the input strides describe the single array, so the record accepts whatever the
    // output strides say. The same value out of place, tried on bkd2_z below, has to be refused.
    Configuration c = complex_case(d, 32, true, true);
    c.output_strides = {2};
    add("bkd3_z: output stride 2 in place is not examined", c, true, "bkd3_z");
  }
  {
    Configuration c = complex_case(s, 32, true);
    c.transforms = 3;
    add("bkd3_c: three transforms", c, false, "bkd3_c");
  }
  {
    // The offset counterpart of the stride case above, in single precision and backward: an output
    // offset of 2 must not stop the commit when there is no separate output.
    Configuration c = complex_case(s, 64, false, true);
    c.output_offset = 2;
    add("bkd3_c: output offset in place", c, true, "bkd3_c");
  }
  // Length 1 lies below the smallest table entry, and 12 falls between 8 and 16 without being a
  // power of two.
  add("length 1", complex_case(d, 1, true));
  add("length 12", complex_case(s, 12, true));
  {
    // Length 4 is in both small tables, so precision alone makes bkd2_z refuse. The test below
    // recognises this entry by its text and swaps the record in; if the two strings drifted apart,
    // the entry would go to bkd2_c, which accepts single length 4, and the expected 101 would not
    // come.
    Configuration c = complex_case(d, 4, true);
    c.precision = s;  // asked of the other precision's record below
    add("the other precision", c);
  }
  {
    Configuration c = complex_case(d, 4, true);
    c.scale = 2.0;
    add("forward scale 2", c);
  }
  {
    Configuration c = complex_case(s, 4, false);
    c.scale = 0.5;
    add("backward scale 0.5", c);
  }
  {
    Configuration c = complex_case(d, 2, true);
    c.transforms = 2;
    add("two transforms", c);
  }
  {
    Configuration c = complex_case(s, 8, true);
    c.input_strides = {2};
    add("input stride 2", c);
  }
  {
    // The same stride of 2 that is accepted in place is refused here, because a separate output
    // array would really be written with it.
    Configuration c = complex_case(d, 4, true);
    c.output_strides = {2};
    add("output stride 2 out of place", c);
  }
  {
    // Tried in one placement only, whereas the output offset is tried in both: it matters out of
    // place and is passed over in place.
    Configuration c = complex_case(d, 4, true);
    c.input_offset = 1;
    add("input offset 1", c);
  }
  {
    Configuration c = complex_case(s, 4, true);
    c.output_offset = 1;
    add("output offset 1 out of place", c);
  }
  {
    // Differs from the refused offset case above in placement and precision; bkd2_z holds length
    // 4, so acceptance shows that the offset was not looked at.
    Configuration c = complex_case(d, 4, true, true);
    c.output_offset = 1;
    add("output offset 1 in place is not examined", c, true);
  }
  return all;
}

TEST(Pow2Backends, DeclineWhatTheTestExcludes) {
  for (const Decline& decline : declines()) {
    const Configuration& c = decline.configuration;
    // "the other precision" asks the double record with a single descriptor.
    const char* record = decline.name == "the other precision" ? "bkd2_z" : decline.record;
    std::optional<RecordCommit> commit = commit_through(c, record);
    ASSERT_TRUE(commit.has_value());
    const std::string name = decline.name + " (" + record + ": " + c.describe() + ")";
    // Separates a refusal by the record from a commit that stopped before it. Without this check a
    // configuration turned down earlier could be mistaken for one the acceptance test excludes.
    ASSERT_TRUE(commit->reached_record()) << name << ": status " << commit->status();
    if (decline.accepted) {
      EXPECT_TRUE(commit->accepted()) << name << ": status " << commit->status();
      continue;
    }
    // 101 is the status by which a record declines a descriptor; any other nonzero status would
    // mean that something else went wrong, so the exact value is compared.
    EXPECT_EQ(commit->status(), 101) << name;
    // A refusal must not leave the descriptor marked as committed, or a compute call could go
    // ahead with slots that nobody filled.
    EXPECT_NE(commit->descriptor()->commit_status, DFTI_VAL_COMMITTED) << name;
  }
}

// A one-dimensional complex descriptor made through the interface, in the
// build this run forces (the generic creator makes the multi-dimensional
// kind, whose list holds no straight-line backend).
struct Descriptor {
  dfti_descriptor* handle = nullptr;
  // The check is EXPECT and not ASSERT because googletest's fatal assertions cannot be used in a
  // constructor. A failed creation therefore does not end the test here; it is reported and the
  // caller goes on.
  Descriptor(int precision, long n) {
    EXPECT_EQ(precision == DFTI_VAL_DOUBLE
                  ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_COMPLEX, n)
                  : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_COMPLEX, n),
              0);
  }
  // Each object frees its own handle, on early returns from a failed ASSERT as well. Hand objects
  // on by address, as the walk test does with its pair, so that one handle keeps one owner.
  ~Descriptor() { DftiFreeDescriptor(&handle); }
};

// Takes the build's tag as an argument, so that one process can fetch the records of def, sv and
// sv3 in turn and not just those of the build under test. A null result means that the build has
// no such record.
const bkd_record* record_in(std::string_view tag, const char* name) {
  return build_symbol<const bkd_record>("dft", tag, name);
}

// The walk offers a descriptor to bkd3 first, then bkd2: the lengths of the
// bkd2 tables end up with the kernels bkd2's own commit installs.
TEST(Pow2Backends, TheWalkPicksThemForTheirLengths) {
  const Build& build = build_under_test();
  for (const Table& table : tables) {
    const int precision = table.precision;
    for (long n : table.lengths) {
      for (int placement : {DFTI_VAL_INPLACE, DFTI_VAL_NOT_INPLACE}) {
        // Two descriptors with equal settings: walked is committed by the interface alone, direct
        // is then given to the record by hand. If the walk chose another backend, the compute
        // slots of the two differ.
        Descriptor walked(precision, n), direct(precision, n);
        // The placement is set before either commit, since it is part of what the walk and the
        // record judge, and on both descriptors so that the comparison stays like for like.
        for (Descriptor* one : {&walked, &direct})
          ASSERT_EQ(DftiSetValue(one->handle, DFTI_CFG_PLACEMENT, placement), 0);
        ASSERT_EQ(DftiCommitDescriptor(walked.handle), 0);
        ASSERT_EQ(DftiCommitDescriptor(direct.handle), 0);
        const bkd_record* record = record_in(build.tag, table.record);
        ASSERT_NE(record, nullptr);
        // This second commit overwrites whatever the walk installed in direct, so its slots now
        // hold this record's kernels for certain.
        ASSERT_EQ(record->commit(record, direct.handle), 0);
        EXPECT_EQ(walked.handle->compute_forward, direct.handle->compute_forward) << n;
        EXPECT_EQ(walked.handle->compute_backward, direct.handle->compute_backward) << n;
        // The directions must be separate functions even at two points, where both compute a + b
        // and a - b and equal results could not reveal a slot filled with the wrong kernel.
        EXPECT_NE(walked.handle->compute_forward, walked.handle->compute_backward) << n;
        // Committing again without changes installs the same kernels.
        ASSERT_EQ(DftiCommitDescriptor(walked.handle), 0);
        EXPECT_EQ(walked.handle->compute_forward, direct.handle->compute_forward) << n;
      }
    }
  }
}

// A declined descriptor keeps what an earlier commit gave it; split
// storage and the inner descriptors of the four-step split are declined.
TEST(Pow2Backends, ADeclinedDescriptorKeepsWhatItHeld) {
  const Build& build = build_under_test();
  const bkd_record* record = record_in(build.tag, "bkd2_z");
  ASSERT_NE(record, nullptr);
  {
    // Double length 8 belongs to bkd3_z, so the ordinary commit succeeds while bkd2_z, asked
    // afterwards, declines.
    Descriptor held(d, 8);
    ASSERT_EQ(DftiCommitDescriptor(held.handle), 0);
    // Both values are read before the record is asked. The descriptor is live at that point, and a
    // record that wrote to it before deciding would leave a working descriptor with the wrong
    // kernels.
    const compute_fn forward = held.handle->compute_forward;
    const bkd_record* active = held.handle->active_backend;
    EXPECT_EQ(record->commit(record, held.handle), 101);
    EXPECT_EQ(held.handle->compute_forward, forward);
    EXPECT_EQ(held.handle->active_backend, active);
    EXPECT_EQ(held.handle->commit_status, DFTI_VAL_COMMITTED);
  }
  {
    // Length 4 is in the table and the interface's own commit succeeds, so the split storage is
    // what the record turns down.
    Descriptor split(d, 4);
    ASSERT_EQ(DftiSetValue(split.handle, DFTI_CFG_COMPLEX_STORAGE, DFTI_VAL_REAL_REAL), 0);
    ASSERT_EQ(DftiCommitDescriptor(split.handle), 0);
    EXPECT_EQ(record->commit(record, split.handle), 101);
  }
  {
    Descriptor inner(d, 4);
    ASSERT_EQ(DftiCommitDescriptor(inner.handle), 0);
    // The flag is set by hand on an ordinary committed descriptor, which avoids building a whole
    // four-step transform. Everything else about the descriptor is acceptable to the record, so
    // the 101 can come from this bit alone.
    inner.handle->path_flags |= dfti_path_four_inner;
    EXPECT_EQ(record->commit(record, inner.handle), 101);
  }
}

// Complex data as interleaved reals: element k has its real part at index 2k and its imaginary
// part at 2k + 1, so n points take 2n values.
template <class T>
using Values = std::vector<T>;

// Runs the kernels that build's record installs: out of place, in place,
// in place on an array 8 bytes (double) or 4 bytes (single) off a 16-byte
// boundary, and out of place from an aligned input to such an output; all
// must agree bit for bit.
template <class T>
Values<T> run_kernels(const bkd_record* record, int precision, long n, bool forward,
                      const Values<T>& x) {
  // The placement is set on the first descriptor only; the second relies on the DFTI default,
  // which is in place.
  Descriptor out_of_place(precision, n), in_place(precision, n);
  EXPECT_EQ(DftiSetValue(out_of_place.handle, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE), 0);
  EXPECT_EQ(DftiCommitDescriptor(out_of_place.handle), 0);
  EXPECT_EQ(DftiCommitDescriptor(in_place.handle), 0);
  // The interface's commit installed kernels of the build this run forces; the record's commit
  // replaces them with those of its own build. This is how kernels of several builds are run in
  // one process.
  EXPECT_EQ(record->commit(record, out_of_place.handle), 0);
  EXPECT_EQ(record->commit(record, in_place.handle), 0);
  // Reads the slot at the moment of the call, so it has to be used after the record's commit has
  // filled both directions.
  auto slot = [&](dfti_descriptor* descriptor) {
    return forward ? descriptor->compute_forward : descriptor->compute_backward;
  };
  const std::size_t count = x.size();
  // Room for 128 points and for the shift by one element: at n = 128 the shifted view uses indices
  // 1 to 256 of 264. The 16-byte alignment of the array is what makes the shifted address reliably
  // misaligned.
  alignas(16) T area[2 * 128 + 8] = {};
  alignas(16) T input_area[2 * 128] = {};
  // The output starts at -5, so an element the kernel failed to write keeps that value and would
  // not match the in-place result below.
  Values<T> input = x, output(count, T(-5));
  EXPECT_EQ(
      slot(out_of_place.handle)(out_of_place.handle, input.data(), output.data(), nullptr, nullptr),
      0);
  // The out-of-place kernel may not use its input as scratch. Bytes are compared, here and below,
  // because == treats 0 and -0 as equal and never matches NaN, which the special-value case sends
  // through this function.
  EXPECT_EQ(std::memcmp(input.data(), x.data(), count * sizeof(T)), 0) << "input written";
  Values<T> data = x;
  EXPECT_EQ(slot(in_place.handle)(in_place.handle, data.data(), nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::memcmp(data.data(), output.data(), count * sizeof(T)), 0) << "in place differs";
  // One element past a 16-byte boundary is 8 bytes off in double and 4 in single. An SSE load or
  // store that requires alignment would fault at such an address.
  T* shifted = area + 1;
  // The input is copied afresh, since the in-place kernel overwrites what it reads and each run
  // must start from x.
  std::memcpy(shifted, x.data(), count * sizeof(T));
  EXPECT_EQ(slot(in_place.handle)(in_place.handle, shifted, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(std::memcmp(shifted, output.data(), count * sizeof(T)), 0) << "misaligned differs";
  std::memcpy(input_area, x.data(), count * sizeof(T));
  EXPECT_EQ(slot(out_of_place.handle)(out_of_place.handle, input_area, shifted, nullptr, nullptr),
            0);
  EXPECT_EQ(std::memcmp(shifted, output.data(), count * sizeof(T)), 0)
      << "misaligned output differs";
  // The out-of-place result stands for all four runs. The checks above are not fatal, so a
  // mismatch is reported and the caller still gets values to compare.
  return output;
}

// The bkd3 kernels: the backward kernel is the forward one conjugated, bit
// for bit.
template <class T>
void expect_conjugated_forward(const bkd_record* record, int precision, long n,
                               const Values<T>& x, const Values<T>& backward,
                               const std::string& name) {
  // Uses the identity backward(x) = conj(forward(conj(x))). Odd indices hold the imaginary parts,
  // and changing a sign is exact, so the two conjugations add no rounding. Equality to the last
  // bit then requires both kernels to perform the same operations with mirrored signs.
  Values<T> conjugated = x;
  for (std::size_t k = 1; k < conjugated.size(); k += 2) conjugated[k] = -conjugated[k];
  Values<T> mirrored = run_kernels(record, precision, n, true, conjugated);
  // Zeros change sign here too, and the byte comparison sees it, so the signs of zero imaginary
  // parts have to mirror as well.
  for (std::size_t k = 1; k < mirrored.size(); k += 2) mirrored[k] = -mirrored[k];
  EXPECT_EQ(std::memcmp(mirrored.data(), backward.data(), backward.size() * sizeof(T)), 0)
      << name << ": not the conjugated forward kernel";
}

// def = sv = sv3 bit for bit, each build's record installing its own
// kernels; the exact small cases; N = 2 forward equals backward.
TEST(Pow2Backends, KernelsAgreeAcrossBuildsBitForBit) {
  // These hold the first result seen for each case, one map per precision. The first build able to
  // run sets the reference, and the later ones are compared with it.
  std::map<std::string, Values<double>> first_d;
  std::map<std::string, Values<float>> first_s;
  for (const char* tag : {"def", "sv", "sv3"}) {
    // Under emulation of an older processor only some of them can run.
    if (!can_run(*find_build(tag))) continue;
    for (const Table& table : tables) {
      const int precision = table.precision;
      const bkd_record* record = record_in(tag, table.record);
      ASSERT_NE(record, nullptr) << tag;
      for (long n : table.lengths) {
        for (bool forward : {true, false}) {
          // The key leaves out the build's tag, so that the builds meet at the same entry; the tag
          // goes into the name for messages only.
          const std::string key = std::string(table.record) + " " + std::to_string(n) +
                                  (forward ? " forward" : " backward");
          const std::string name = std::string(tag) + " " + key;
          // The seed depends on length and direction but not on the build: 64 points forward gives
          // 100 * 64 + 1 = 6401 each time. Different input per build would make the bitwise
          // comparison meaningless.
          Random random(100 * n + forward);
          if (precision == d) {
            Values<double> x = random.reals<double>(2 * n);
            const Values<double> y = run_kernels(record, precision, n, forward, x);
            // try_emplace stores y only when the key is new. Otherwise fresh is false, place
            // points to the earlier build's result, and the two are compared.
            const auto [place, fresh] = first_d.try_emplace(key, y);
            if (!fresh) {
              EXPECT_EQ(std::memcmp(place->second.data(), y.data(), y.size() * sizeof(double)), 0)
                  << name;
            }
            // The helper wants the backward output as its reference, which is what y holds when
            // forward is false.
            if (!forward && std::string(table.record) == "bkd3_z")
              expect_conjugated_forward(record, precision, n, x, y, name);
          } else {
            Values<float> x = random.reals<float>(2 * n);
            const Values<float> y = run_kernels(record, precision, n, forward, x);
            const auto [place, fresh] = first_s.try_emplace(key, y);
            if (!fresh) {
              EXPECT_EQ(std::memcmp(place->second.data(), y.data(), y.size() * sizeof(float)), 0)
                  << name;
            }
            if (!forward && std::string(table.record) == "bkd3_c")
              expect_conjugated_forward(record, precision, n, x, y, name);
          }
        }
      }
    }
    // The 4-point transforms of (0, 1, 0, 0) and the 8-point impulse at 1.
    const bkd_record* z = record_in(tag, "bkd2_z");
    // An impulse at element 1 gives e^(-2 pi i k / 4), that is 1, -i, -1, i, written as the pairs
    // (1, 0), (0, -1), (-1, 0), (0, 1). The template argument is spelled out because it cannot be
    // deduced from a braced list.
    EXPECT_EQ(run_kernels<double>(z, d, 4, true, {0, 0, 1, 0, 0, 0, 0, 0}),
              (Values<double>{1, 0, 0, -1, -1, 0, 0, 1}))
        << tag;
    // Backward the exponent changes sign, so only the two imaginary entries flip: 1, i, -1, -i.
    EXPECT_EQ(run_kernels<double>(z, d, 4, false, {0, 0, 1, 0, 0, 0, 0, 0}),
              (Values<double>{1, 0, 0, 1, -1, 0, 0, -1}))
        << tag;
    const bkd_record* c = record_in(tag, "bkd2_c");
    Values<float> impulse(16, 0.0f);
    // Index 2 is the real part of element 1, so the outputs step by an eighth of a turn: element 1
    // is (h, -h) at y[2] and y[3], element 2 is -i at y[4] and y[5], element 3 is (-h, -h), and
    // element 4 is -1 at y[8].
    impulse[2] = 1;
    const Values<float> y = run_kernels(c, s, 8, true, impulse);
    // The square root of one half as a float. The checks are exact, so the literal has to be the
    // very value the kernel multiplies by.
    const float h = 0.70710677f;
    EXPECT_EQ(y[2], h) << tag;
    EXPECT_EQ(y[3], -h) << tag;
    EXPECT_EQ(y[4], 0.0f) << tag;
    EXPECT_EQ(y[5], -1.0f) << tag;
    EXPECT_EQ(y[6], -h) << tag;
    EXPECT_EQ(y[7], -h) << tag;
    EXPECT_EQ(y[8], -1.0f) << tag;
    Random random(7);
    // Four reals make two points. Both directions yield the sum and the difference, because the
    // only factors at N = 2 are 1 and -1.
    const Values<float> pair = random.reals<float>(4);
    EXPECT_EQ(run_kernels(c, s, 2, true, pair), run_kernels(c, s, 2, false, pair)) << tag;
    // NaN and infinity pass through; the kernels still return 0.
    Values<double> special = {std::numeric_limits<double>::infinity(), 0, 1, 2, 3, 4, 5,
                              std::numeric_limits<double>::quiet_NaN()};
    // The NaN is the imaginary part of element 3. Output element 0 is the plain sum of the inputs,
    // so its imaginary part, out[1], is 0 + 2 + 4 + NaN.
    const Values<double> out = run_kernels(z, d, 4, true, special);
    EXPECT_TRUE(std::isnan(out[1])) << tag;
  }
}

// The exact cases of bkd3_z in every SSE build: impulses, constants and the
// alternating sequence give exact values; at 128 points the backward result
// is the forward one mirrored (k -> 128 - k), bit for bit; NaN spreads.
TEST(Pow2Backends, DoubleStraightLineKernelsExactCases) {
  using Pairs = std::vector<std::complex<double>>;
  // Wraps run_kernels for complex vectors, so each exact case is also run in place and misaligned.
  // Copying raw memory works because std::complex<double> is laid out as its real part followed by
  // its imaginary part.
  auto run = [](const bkd_record* record, long n, bool forward, const Pairs& x) {
    const std::size_t count = static_cast<std::size_t>(n);
    Values<double> values(2 * count);
    std::memcpy(values.data(), x.data(), values.size() * sizeof(double));
    const Values<double> y = run_kernels(record, d, n, forward, values);
    Pairs out(count);
    for (std::size_t k = 0; k < count; ++k) out[k] = {y[2 * k], y[2 * k + 1]};
    return out;
  };
  for (const char* tag : {"def", "sv", "sv3"}) {
    if (!can_run(*find_build(tag))) continue;
    const bkd_record* record = record_in(tag, "bkd3_z");
    ASSERT_NE(record, nullptr) << tag;
    for (long n : {8, 16, 32, 64, 128}) {
      const std::string name = std::string(tag) + " " + std::to_string(n);
      const std::size_t count = static_cast<std::size_t>(n);
      Pairs impulse(count), ones(count, 1.0), alternating(count);
      impulse[0] = 1;
      // The sequence 1, -1, 1, ... is the wave of frequency N/2, so its transform has a single
      // nonzero element there; for N = 8 that is the value 8 at index 4.
      for (std::size_t k = 0; k < count; ++k) alternating[k] = k % 2 ? -1.0 : 1.0;
      for (bool forward : {true, false}) {
        // An impulse at element 0 meets the factor 1 in each output, so the result is all ones in
        // both directions.
        EXPECT_EQ(run(record, n, forward, impulse), Pairs(count, 1.0)) << name;
        Pairs sum(count), half(count);
        // With constant input, element 0 adds up N ones while the others cancel. The comparison by
        // == lets a cancelled sum be either 0 or -0.
        sum[0] = double(n);
        half[count / 2] = double(n);
        EXPECT_EQ(run(record, n, forward, ones), sum) << name;
        EXPECT_EQ(run(record, n, forward, alternating), half) << name;
      }
    }
    // An impulse at element 1: e^(-+2 pi i k / N), exact at the quarters.
    for (long n : {64, 128}) {
      const std::string name = std::string(tag) + " " + std::to_string(n);
      Pairs impulse(static_cast<std::size_t>(n));
      impulse[1] = 1;
      const Pairs forward = run(record, n, true, impulse);
      const Pairs backward = run(record, n, false, impulse);
      // At k = N/4 the angle is a quarter turn, giving -i forward and i backward. For 64 points q
      // is 16, for 128 it is 32.
      const std::size_t q = std::size_t(n / 4);
      EXPECT_EQ(forward[q], std::complex<double>(0, -1)) << name;
      EXPECT_EQ(forward[2 * q], std::complex<double>(-1, 0)) << name;
      EXPECT_EQ(forward[3 * q], std::complex<double>(0, 1)) << name;
      EXPECT_EQ(backward[q], std::complex<double>(0, 1)) << name;
      EXPECT_EQ(backward[3 * q], std::complex<double>(0, -1)) << name;
      if (n == 128) {
        const double h = 0.7071067811865476;
        // Element 16 of 128 is an eighth of a turn, hence equal magnitudes in both parts.
        EXPECT_EQ(forward[16], std::complex<double>(h, -h)) << name;
        // cos(2 pi / 128) and cos(2 pi 31 / 128), the stored constants.
        EXPECT_EQ(forward[1], std::complex<double>(0.9987954562051724, -0.049067674327418015))
            << name;
      }
    }
    Random random(128);
    Pairs x(128);
    for (auto& v : x) v = {random.uniform(), random.uniform()};
    const Pairs forward = run(record, 128, true, x), backward = run(record, 128, false, x);
    // One flag gathers all 128 comparisons, so that a broken kernel gives one message and not a
    // flood of them.
    bool mirrored = true;
    for (std::size_t k = 0; k < 128; ++k) {
      // Replacing k by N - k in the forward exponent turns it into the backward one. The remainder
      // maps k = 0 to itself, as 128 would lie past the end, while k = 1 pairs with 127.
      const std::complex<double> a = backward[k], b = forward[(128 - k) % 128];
      mirrored = mirrored && std::memcmp(&a, &b, sizeof a) == 0;
    }
    EXPECT_TRUE(mirrored) << tag << ": backward 128 is not the forward one mirrored";
    // Each output sums over all the inputs, so one NaN must reach every element. Either part may
    // carry it: at k = 0 the factor is 1, and a NaN real part shows in the real part alone.
    x[77] = {std::numeric_limits<double>::quiet_NaN(), 0};
    for (const std::complex<double>& v : run(record, 128, true, x))
      EXPECT_TRUE(std::isnan(v.real()) || std::isnan(v.imag())) << tag;
  }
}

// Single-complex nodes of 2 and 4 points that reach the fallback run the
// complex codelets when the first dimension has unit strides, whatever the
// number of transforms, the scale or the ordering; other lengths keep the
// general kernel.
TEST(Pow2Backends, SmallComplexNodesOfTheFallbackRunCodelets) {
  const Build& build = build_under_test();
  Random random;
  SCOPED_TRACE(random.describe());
  // The expectations are keyed by node length and their number is compared with the number of
  // nodes, so the lengths within one case have to differ; a 4 x 4 case could not be expressed.
  struct Case {
    std::string name;
    Configuration configuration;
    // node length -> whether its slots hold the codelets
    std::map<std::size_t, bool> codelets;
  };
  std::vector<Case> cases;
  {
    // Three transforms and a scale are each grounds for the straight-line records to decline, yet
    // the fallback's node still gets its codelets.
    Configuration c = complex_case(s, 4, true, true);
    c.transforms = 3;
    c.scale = 0.5;
    cases.push_back({"4 points, three transforms", c, {{4, true}}});
  }
  {
    Configuration c = complex_case(s, 2, false);
    c.scale = 1.0 / 3;
    cases.push_back({"2 points, scaled", c, {{2, true}}});
  }
  {
    Configuration c = complex_case(s, 8, true);
    c.transforms = 2;
    cases.push_back({"8 points", c, {{8, false}}});
  }
  {
    // complex_case makes one dimension; the lengths are then replaced, which keeps its other
    // settings for the two-dimensional case.
    Configuration c = complex_case(s, 4, true);
    c.lengths = {4, 2};
    c.scale = 0.125;
    cases.push_back({"4 x 2", c, {{4, true}, {2, true}}});
  }
  {
    // The choice is made node by node: within one descriptor the 8-point node keeps the general
    // kernel while the 2-point node runs a codelet.
    Configuration c = complex_case(s, 4, false);
    c.lengths = {8, 2};
    cases.push_back({"8 x 2", c, {{8, false}, {2, true}}});
  }
  {
    // Elements along the length-2 dimension lie 2 apart and its rows 4 apart. Both nodes lose
    // their codelets although both lengths have them, because the test on the first dimension
    // decides for the whole descriptor.
    Configuration c = complex_case(s, 4, true);
    c.lengths = {4, 2};
    c.input_strides = {4, 2};
    cases.push_back({"4 x 2, first stride 2", c, {{4, false}, {2, false}}});
  }
  for (const Case& one : cases) {
    const Configuration& c = one.configuration;
    const std::string name = one.name + ": " + c.describe();
    const std::string record = c.lengths.size() == 1 ? "legacy_sc1d" : "legacy_scmd";
    std::optional<RecordCommit> commit = commit_through(c, record);
    ASSERT_TRUE(commit.has_value()) << name;
    ASSERT_TRUE(commit->accepted()) << name << ": status " << commit->status();
    std::size_t nodes = 0;
    // The descriptor is itself the first node, and the others follow through next. The count made
    // along the way is needed after the loop.
    for (const dfti_descriptor* node = commit->descriptor(); node; node = node->next, ++nodes) {
      const auto expected = one.codelets.find(std::size_t(node->length));
      ASSERT_NE(expected, one.codelets.end()) << name << ": node of length " << node->length;
      const std::string n = std::to_string(node->length);
      const auto forward = build_symbol<int(void*, void*, dfti_descriptor*, void*)>(
          "dft", build.tag, "xc_f" + n + "_1df");
      const auto backward = build_symbol<int(void*, void*, dfti_descriptor*, void*)>(
          "dft", build.tag, "xc_f" + n + "_1db");
      // The null check comes first because the lookup may find no symbol for a length; an empty
      // slot and a missing codelet would otherwise compare equal and count as bound.
      const bool bound = node->kernel_c_forward != nullptr && node->kernel_c_forward == forward &&
                         node->kernel_c_backward == backward;
      EXPECT_EQ(bound, expected->second) << name << ": node of length " << n;
      if (expected->second) {
        // A node that runs a codelet takes no special path and asks for no work space, so
        // leftovers of the general set-up in these fields are an error.
        EXPECT_EQ(node->spec_path, 0) << name;
        EXPECT_EQ(node->work_size, 0) << name;
      }
    }
    // The loop checks the nodes it meets; this catches a list that ended too early.
    EXPECT_EQ(nodes, one.codelets.size()) << name;
    const std::vector<LongComplex> input = random_input(c, random);
    // The error bound needs the size of the whole transform, for example 4 * 2 = 8 points.
    std::size_t points = 1;
    for (std::size_t length : c.lengths) points *= length;
    expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), points);
  }
}

// Real nodes that reach the fallback run the real codelets (2 to 64
// points; 32 at rank 2 and more in single precision) when the first
// dimension has unit strides, with the PERM-input flag set out of place at
// rank 2 and more in CCS and CCE; conjugate-even storage in PACK or PERM
// keeps the general kernel, whose row order the routines follow there.
TEST(Pow2Backends, RealNodesOfTheFallbackRunCodelets) {
  const Build& build = build_under_test();
  struct Case {
    std::string name;
    // The defaults describe a double transform out of place with conjugate-even storage in CCE, so
    // the rows below name only what departs from that. Designated initialisers have to follow the
    // order of declaration, which a new field must respect.
    int precision = DFTI_VAL_DOUBLE;
    std::vector<long> lengths;  // row-major, the last the first dimension
    int storage = DFTI_VAL_COMPLEX_COMPLEX;
    int format = DFTI_VAL_CCE_FORMAT;
    int placement = DFTI_VAL_NOT_INPLACE;
    // Used on both sides of the transform: in reals on the real side and in complex elements on
    // the other.
    long first_stride = 1;
    // node length -> (codelets bound, PERM-input flag)
    std::map<long, std::pair<bool, int>> nodes;
  };
  const int cr = DFTI_VAL_COMPLEX_REAL, ccs = DFTI_VAL_CCS_FORMAT;
  // Neighbouring rows often differ in one setting, and the change in expectation shows its effect.
  // Single 4 x 8 CCS has flag 1 out of place and 0 in place; double 4 x 8 PACK binds codelets with
  // complex-real storage but not with the conjugate-even default.
  const std::vector<Case> cases = {
      {.name = "double 64", .precision = d, .lengths = {64}, .nodes = {{64, {true, 0}}}},
      {.name = "single 64", .precision = s, .lengths = {64}, .nodes = {{64, {true, 0}}}},
      {.name = "single 128", .precision = s, .lengths = {128}, .nodes = {{128, {false, 0}}}},
      {.name = "single 64 stride 2", .precision = s, .lengths = {64}, .first_stride = 2,
       .nodes = {{64, {false, 0}}}},
      {.name = "double 48", .precision = d, .lengths = {48}, .nodes = {{48, {false, 0}}}},
      {.name = "double 2 CCS in place", .precision = d, .lengths = {2}, .storage = cr,
       .format = ccs, .placement = DFTI_VAL_INPLACE, .nodes = {{2, {true, 0}}}},
      {.name = "single 4 x 32", .precision = s, .lengths = {4, 32},
       .nodes = {{32, {true, 1}}, {4, {true, 1}}}},
      {.name = "single 4 x 64", .precision = s, .lengths = {4, 64},
       .nodes = {{64, {false, 0}}, {4, {true, 1}}}},
      {.name = "double 8 x 64", .precision = d, .lengths = {8, 64},
       .nodes = {{64, {true, 1}}, {8, {true, 1}}}},
      {.name = "single 4 x 8 CCS", .precision = s, .lengths = {4, 8}, .storage = cr,
       .format = ccs, .nodes = {{8, {true, 1}}, {4, {true, 1}}}},
      {.name = "single 4 x 8 CCS in place", .precision = s, .lengths = {4, 8}, .storage = cr,
       .format = ccs, .placement = DFTI_VAL_INPLACE, .nodes = {{8, {true, 0}}, {4, {true, 0}}}},
      {.name = "double 4 x 8 PACK", .precision = d, .lengths = {4, 8}, .storage = cr,
       .format = DFTI_VAL_PACK_FORMAT, .nodes = {{8, {true, 0}}, {4, {true, 0}}}},
      {.name = "double 4 x 8 PERM", .precision = d, .lengths = {4, 8}, .storage = cr,
       .format = DFTI_VAL_PERM_FORMAT, .nodes = {{8, {true, 0}}, {4, {true, 0}}}},
      {.name = "double 4 x 8 conjugate-even PACK", .precision = d, .lengths = {4, 8},
       .format = DFTI_VAL_PACK_FORMAT, .nodes = {{8, {false, 0}}, {4, {false, 0}}}},
      {.name = "double 2 x 4 x 16", .precision = d, .lengths = {2, 4, 16},
       .nodes = {{16, {true, 1}}, {4, {true, 1}}, {2, {true, 1}}}},
      {.name = "double 2 x 4 x 16 stride 2", .precision = d, .lengths = {2, 4, 16},
       .first_stride = 2, .nodes = {{16, {false, 0}}, {4, {false, 0}}, {2, {false, 0}}}},
  };

  for (const Case& one : cases) {
    const bool single = one.precision == s;
    const std::string name = one.name;
    dfti_descriptor* handle = nullptr;
    const long rank = long(one.lengths.size());
    // The last argument is variadic and its meaning hangs on the rank: for one dimension the
    // length is passed by value, for more a pointer to the array of lengths.
    ASSERT_EQ(rank == 1 ? DftiCreateDescriptor(&handle, one.precision, DFTI_VAL_REAL, 1,
                                               one.lengths[0])
                        : DftiCreateDescriptor(&handle, one.precision, DFTI_VAL_REAL, rank,
                                               one.lengths.data()),
              0)
        << name;
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, one.storage), 0) << name;
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PACKED_FORMAT, one.format), 0) << name;
    ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT, one.placement), 0) << name;
    if (one.first_stride != 1) {
      // Dense rows of the first dimension spread by the stride on both sides.
      std::vector<long> real(std::size_t(rank) + 1), complex(std::size_t(rank) + 1);
      // Slot 0 of a stride array is the offset, and slot k belongs to dimension k; hence rank + 1
      // entries.
      real[0] = complex[0] = 0;
      long real_step = one.first_stride, complex_step = one.first_stride;
      // Works from the last dimension, whose elements lie closest together, towards the first. For
      // 2 x 4 x 16 with stride 2 the real strides come out as 2, then 2 * 18 = 36, then 36 * 4 =
      // 144, and the complex ones as 2, 2 * 9 = 18 and 72.
      for (long k = rank; k >= 1; --k) {
        real[std::size_t(k)] = real_step;
        complex[std::size_t(k)] = complex_step;
        const long n = one.lengths[std::size_t(k - 1)];
        // Only the innermost row is widened: n reals become n / 2 + 1 complex elements, which take
        // n + 2 reals.
        real_step *= k == rank ? n + 2 : n;
        complex_step *= k == rank ? n / 2 + 1 : n;
      }
      // Input is the real side and output the complex side, as for a forward transform; the rows
      // with a stride are all out of place.
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, real.data()), 0) << name;
      ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, complex.data()), 0) << name;
    }
    ASSERT_EQ(DftiCommitDescriptor(handle), 0) << name;
    const std::string kind = std::string(single ? "s" : "d") + (rank == 1 ? "r1d" : "rmd");
    // The joined name is a temporary that lives to the end of the full expression, long enough for
    // the lookup that reads its characters.
    const bkd_record* legacy = record_in(build.tag, ("legacy_" + kind).c_str());
    ASSERT_NE(legacy, nullptr) << name;
    // The walk may have given the descriptor to an earlier backend; the
    // fallback is asked directly.
    ASSERT_EQ(legacy->commit(legacy, handle), 0) << name;
    std::size_t nodes = 0;
    for (const dfti_descriptor* node = handle; node; node = node->next, ++nodes) {
      const auto expected = one.nodes.find(long(node->length));
      ASSERT_NE(expected, one.nodes.end()) << name << ": node of length " << node->length;
      const std::string n = std::to_string(node->length);
      const std::string prefix = std::string(single ? "xs" : "xd") + "_f" + n;
      const auto forward = build_symbol<int(void*, void*, dfti_descriptor*, void*)>(
          "dft", build.tag, prefix + "_1df");
      const auto backward = build_symbol<int(void*, void*, dfti_descriptor*, void*)>(
          "dft", build.tag, prefix + "_1db");
      // Single and double codelets sit in separate slots of the node, so the precision decides
      // which pair is compared.
      const node_kernel_fn slot_forward = single ? node->kernel_s_forward : node->kernel_d_forward;
      const node_kernel_fn slot_backward =
          single ? node->kernel_s_backward : node->kernel_d_backward;
      // As with the complex nodes, a failed lookup must not match an empty slot. Both directions
      // are required, since a node with one codelet and one general kernel would be half set up.
      const bool bound = forward != nullptr && slot_forward == forward && slot_backward == backward;
      EXPECT_EQ(bound, expected->second.first) << name << ": node of length " << n;
      // Here the field is checked both ways: 0 with codelets and 1 with the general kernel.
      EXPECT_EQ(node->spec_path, bound ? 0 : 1) << name << ": node of length " << n;
      if (bound) {
        // The flag is compared only where codelets are bound; in the rows that expect none, the 0
        // is just a placeholder.
        EXPECT_EQ(node->perm_rows, expected->second.second) << name << ": " << n;
      }
      EXPECT_EQ(node->commit_status, DFTI_VAL_COMMITTED) << name;
    }
    EXPECT_EQ(nodes, one.nodes.size()) << name;
    DftiFreeDescriptor(&handle);
  }
}

// Real transforms whose nodes run codelets, computed through the fallback
// in guarded arrays with a scale, against the long-double oracle.
TEST(Pow2Backends, RealCodeletTransformsThroughTheFallback) {
  Random random;
  SCOPED_TRACE(random.describe());
  struct Case {
    int precision;
    std::vector<std::size_t> lengths;
    std::size_t transforms;
  };
  // Single 4 x 64 is a mixed case: by the node table above its 64-point node runs the general
  // kernel and its 4-point node a codelet, so the two must fit together on the same data.
  const Case cases[] = {{d, {64}, 3}, {s, {32}, 2}, {d, {2}, 1},  {s, {8, 32}, 1},
                        {s, {4, 64}, 1}, {d, {16, 64}, 2}, {d, {2, 4, 8}, 1}};
  for (const Case& one : cases) {
    for (bool forward : {true, false}) {
      Configuration c;
      c.precision = one.precision;
      c.domain = DFTI_VAL_REAL;
      c.lengths = one.lengths;
      c.transforms = one.transforms;
      c.forward = forward;
      // Powers of two scale without rounding, so the error bound is spent on the transform itself,
      // and neither value is 1, so a scale left out would show.
      c.scale = forward ? 0.5 : 0.25;
      const std::string name = c.describe();
      // The name is built from precision and rank: single 8 x 32 asks legacy_srmd, double 64 asks
      // legacy_dr1d.
      const std::string record = std::string("legacy_") + (one.precision == s ? "s" : "d") +
                                 (one.lengths.size() == 1 ? "r1d" : "rmd");
      std::optional<RecordCommit> commit = commit_through(c, record);
      ASSERT_TRUE(commit.has_value()) << name;
      ASSERT_TRUE(commit->accepted()) << name << ": status " << commit->status();
      const std::vector<LongComplex> input = random_input(c, random);
      std::size_t points = 1;
      for (std::size_t length : c.lengths) points *= length;
      if (one.precision == d)
        expect_within_bound<double>(name, commit->run(input), oracle_transform(c, input), points);
      else
        expect_within_bound<float>(name, commit->run(input), oracle_transform(c, input), points);
    }
  }
}

// A one-dimensional real transform of codelet length through the public
// entries, CCE, with offsets: the direct call must see each view moved by
// its own offset (reals on the real side, complex elements on the other),
// in place the output offset as well; results against the long-double DFT,
// and in place bit for bit as out of place.
template <class T>
void real_offsets_case(long n, bool forward, bool in_place, long input_offset, long output_offset) {
  const std::string name = std::string(sizeof(T) == 4 ? "single" : "double") + " real " +
                           std::to_string(n) + (forward ? " forward" : " backward") +
                           (in_place ? " in place" : " out of place") + " offsets " +
                           std::to_string(input_offset) + ", " + std::to_string(output_offset);
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, sizeof(T) == 4 ? s : d, DFTI_VAL_REAL, 1, n), 0) << name;
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                         int(in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE)),
            0);
  // Slot 0 holds the offset in units of that side, slot 1 the unit stride that the codelets need.
  long in_strides[2] = {input_offset, 1}, out_strides[2] = {output_offset, 1};
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, in_strides), 0) << name;
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, out_strides), 0) << name;
  ASSERT_EQ(DftiCommitDescriptor(handle), 0) << name;
  // Units of each side: reals, or complex elements (two reals).
  const long in_unit = forward ? 1 : 2, out_unit = forward ? 2 : 1;
  // A full spectrum takes 2 * half reals, and both offsets are counted double since either may be
  // in complex elements. For n = 8 with offsets 1 and 3 this is 10 + 8 + 8 = 26, while the view
  // reaching furthest, the spectrum at offset 3, ends at 6 + 10 = 16.
  const long half = n / 2 + 1, size = 2 * half + 2 * (input_offset + output_offset) + 8;
  // The value is exact in float and double, so untouched elements can be compared with ==.
  const T guard = T(-777.25);
  std::vector<T> a(std::size_t(size), guard), b(std::size_t(size), guard);
  T* const in = a.data() + input_offset * in_unit;
  // In place the result is a second view into the input array, at its own offset; the array b is
  // then not read.
  T* const out = (in_place ? a.data() : b.data()) + output_offset * out_unit;
  std::vector<std::complex<long double>> spectrum(static_cast<std::size_t>(half));
  std::vector<long double> reals(static_cast<std::size_t>(n));
  // The values are multiples of one eighth and small, so both precisions hold them exactly, and
  // the quadratic term keeps the sequence from being symmetric.
  for (long j = 0; j < n; ++j) reals[std::size_t(j)] = 0.25L + 0.5L * j - 0.125L * j * j;
  // A real sequence has a real first element in its spectrum and, for even n, a real middle one,
  // so those imaginary parts are zero. For n = 8 they are k = 0 and k = 4, while k = 1 is (-0.5,
  // 0.75).
  for (long k = 0; k < half; ++k) spectrum[std::size_t(k)] = {0.5L - k, k == 0 || 2 * k == n ? 0 : 0.75L * k};
  if (forward) {
    for (long j = 0; j < n; ++j) in[j] = T(reals[std::size_t(j)]);
  } else {
    for (long k = 0; k < half; ++k) {
      in[2 * k] = T(spectrum[std::size_t(k)].real());
      in[2 * k + 1] = T(spectrum[std::size_t(k)].imag());
    }
  }
  const long double pi = 3.141592653589793238462643383279502884L;
  std::vector<LongComplex> want, got;
  if (forward) {
    for (long k = 0; k < half; ++k) {
      std::complex<long double> sum = 0;
      for (long j = 0; j < n; ++j)
        sum += (long double)T(reals[std::size_t(j)]) * std::polar(1.0L, -2 * pi * j * k / n);
      want.push_back(sum);
    }
  } else {
    for (long j = 0; j < n; ++j) {
      long double sum = 0;
      for (long k = 0; k < n; ++k) {
        // Only the first half of the spectrum is stored; the rest follows from symmetry. For n =
        // 8, k = 5 reads element 3 and conjugates it. The imaginary parts then cancel over the
        // sum, so adding up the real parts is enough.
        const long m = k < half ? k : n - k;
        std::complex<long double> v(T(spectrum[std::size_t(m)].real()), T(spectrum[std::size_t(m)].imag()));
        if (k >= half) v = std::conj(v);
        sum += (v * std::polar(1.0L, 2 * pi * j * k / n)).real();
      }
      want.push_back(sum);
    }
  }
  ASSERT_EQ(forward ? DftiComputeForward(handle, a.data(), b.data())
                    : DftiComputeBackward(handle, a.data(), b.data()),
            0)
      << name;
  if (forward) {
    for (long k = 0; k < half; ++k) got.push_back({(long double)out[2 * k], (long double)out[2 * k + 1]});
  } else {
    for (long j = 0; j < n; ++j) got.push_back((long double)out[j]);
  }
  // No scale is set and the DFTI defaults are 1, so the plain sums above are the right reference
  // in both directions.
  expect_within_bound<T>(name, got, want, std::size_t(n));
  // Nothing before the views is touched.
  const long in_start = input_offset * in_unit, out_start = output_offset * out_unit;
  // In place both views lie in a, so the guard can only be expected below the lower of the two
  // starts. Out of place each array is checked up to its own view.
  for (long i = 0; i < (in_place ? std::min(in_start, out_start) : in_start); ++i)
    EXPECT_EQ(a[std::size_t(i)], guard) << name;
  for (long i = 0; !in_place && i < out_start; ++i) EXPECT_EQ(b[std::size_t(i)], guard) << name;
  DftiFreeDescriptor(&handle);
}

TEST(Pow2Backends, RealCodeletsThroughTheEntriesWithOffsets) {
  // Out of place the same numbers serve both directions, so they shift by different amounts: an
  // output offset of 3 moves the view by 6 reals forward and by 3 backward.
  struct Place {
    bool in_place;
    long input_offset, output_offset;
  };
  // In place both views must start at one address: the offsets count
  // reals and complex elements, (2, 1) forward and (1, 2) backward.
  const Place places[] = {{false, 0, 0}, {false, 0, 3}, {false, 2, 0}, {false, 1, 3},
                          {true, 0, 0},  {true, 2, 1},  {true, 4, 2}};
  for (const Place& p : places)
    for (const long n : {2L, 8L})
      for (const bool forward : {true, false}) {
        // Backward the complex side is the input, so the pair is swapped in place. (2, 1) becomes
        // 1 complex element in and 2 reals out, both 2 reals from the start of the array.
        const long in = p.in_place && !forward ? p.output_offset : p.input_offset;
        const long out = p.in_place && !forward ? p.input_offset : p.output_offset;
        // A failed ASSERT inside leaves that one call, so the other cases still run; 7 places, 2
        // lengths, 2 directions and 2 precisions make 56.
        real_offsets_case<double>(n, forward, p.in_place, in, out);
        real_offsets_case<float>(n, forward, p.in_place, in, out);
      }
}

}  // namespace
}  // namespace nxr::test
