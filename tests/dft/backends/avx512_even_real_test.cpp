// The even-length real backends (even_real_f64, even_real_f32) of the
// AVX-512 builds: the acceptance table, the transforms against the
// long-double oracle out of place (with offsets and guard zones) and in
// place (the real at n zeroed backward, n + 1 untouched), CCS and CCE,
// real thread teams, and the misaligned pointer.
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"

namespace nxr::test {
namespace {

// Exercises one backend record per precision, looked up by name in the build under test; where the
// build has none, the tests skip. The out-of-place cases commit through the record directly, while
// the in-place ones use the public calls and then check that the commit chose this very record.
// Both compare their results with a long-double reference. The remaining tests cover
// configurations the record must decline and a pointer its compute function must refuse. The two
// constants here select the record name and, in the tests, the matching floating type.
constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;

const char* record_of(int precision) { return precision == d ? "even_real_f64" : "even_real_f32"; }

// Null when the build lists no such record, which the tests take as the sign to skip. The address
// itself matters too: it is compared with a descriptor's active backend to prove which backend was
// chosen.
const bkd_record* record(int precision) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, record_of(precision));
}

// `n` is the number of reals in both directions, also backward, where the input is n/2 + 1 complex
// values.
Configuration real_1d(int precision, std::size_t n, bool forward) {
  Configuration c;
  c.precision = precision;
  c.domain = DFTI_VAL_REAL;
  c.lengths = {n};
  c.forward = forward;
  return c;
}

template <class T>
void expect_close(const std::string& name, const std::vector<LongComplex>& got,
                  const std::vector<LongComplex>& want, std::size_t n) {
  expect_within_bound<T>(name, got, want, n);
}

struct Case {
  // Also becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  std::string name;
  Configuration c;
};

std::vector<Case> out_of_place_cases() {
  std::vector<Case> all;
  // 4098 and 8194 are the first even lengths above 4096 and 8192, which the decline table below
  // expects to be turned away.
  for (const bool forward : {true, false}) {
    const std::string dir = forward ? "_forward" : "_backward";
    all.push_back({"double_4098" + dir, real_1d(d, 4098, forward)});
    // m = 2051 odd: no middle pair.
    all.push_back({"double_4102" + dir, real_1d(d, 4102, forward)});
    all.push_back({"single_8194" + dir, real_1d(s, 8194, forward)});
    // Here m = 50000 is even, so the pairing of k with m - k meets itself at 25000. The shorter
    // lengths above have odd halves: 2049, 2051 and 4097.
    all.push_back({"double_100000" + dir, real_1d(d, 100000, forward)});
    all.push_back({"single_100000" + dir, real_1d(s, 100000, forward)});
  }
  {
    Configuration c = real_1d(d, 6000, true);
    // The two offsets differ, so using one side's offset on the other would shift the data and
    // show up.
    c.input_offset = 3;
    c.output_offset = 2;
    all.push_back({"double_6000_offsets_forward", c});
  }
  {
    Configuration c = real_1d(s, 9000, false);
    c.input_offset = 5;
    c.output_offset = 1;
    all.push_back({"single_9000_offsets_backward", c});
  }
  return all;
}

class EvenReal : public ::testing::TestWithParam<Case> {};

TEST_P(EvenReal, OutOfPlace) {
  const Case& test = GetParam();
  const Configuration& c = test.c;
  if (record(c.precision) == nullptr) GTEST_SKIP() << "build lists no record";
  const std::string name = std::string(record_of(c.precision)) + " " + test.name + ": " + c.describe();
  std::optional<RecordCommit> commit = commit_through(c, record_of(c.precision));
  // Checked before the value is dereferenced below; an empty optional means there was no commit to
  // look at.
  ASSERT_TRUE(commit.has_value());
  ASSERT_EQ(commit->status(), 0) << name;
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<LongComplex> input = random_input(c, random);
  const std::vector<LongComplex> got = commit->run(input);
  const std::vector<LongComplex> want = oracle_transform(c, input);
  if (c.precision == d)
    expect_close<double>(name, got, want, c.lengths[0]);
  else
    expect_close<float>(name, got, want, c.lengths[0]);
  // For real input of even length, the first value is the plain sum and the last the sum with
  // alternating signs. Neither has an imaginary part, hence the comparison with exact zero instead
  // of an error bound.
  if (c.forward) {
    // The ends of the spectrum come out exactly real.
    EXPECT_EQ(got.front().imag(), 0) << name;
    EXPECT_EQ(got.back().imag(), 0) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EvenReal, ::testing::ValuesIn(out_of_place_cases()),
                         [](const auto& info) { return info.param.name; });

// In place through the public interface: n + 2 reals, forward then
// backward, each against the oracle; the format is CCS or CCE.
struct InPlace {
  std::string name;
  int precision;
  std::size_t n;
  // Anything other than CCS takes the CCE branch, which leaves the packed format at its default.
  int format;
  // With 1, no team hooks are installed.
  int threads;
};

// T must be the type that belongs to test.precision, since the descriptor gets raw T pointers. The
// function returns void because the ASSERT macros leave it with a bare return.
template <class T>
void run_in_place(const InPlace& test) {
  const std::size_t n = test.n, m = n / 2;
  const std::string name = std::string(record_of(test.precision)) + " " + test.name + " build " +
                           std::string(build_under_test().tag);
  dfti_descriptor* h = nullptr;
  ASSERT_EQ(test.precision == d ? DftiCreateDescriptor_d_1d(&h, DFTI_VAL_REAL, long(n))
                                : DftiCreateDescriptor_s_1d(&h, DFTI_VAL_REAL, long(n)),
            0);
  // Both formats lay out the n + 2 reals of a 1-D spectrum as pairs of real and imaginary part, so
  // the indexing 2k and 2k + 1 below serves either one.
  if (test.format == DFTI_VAL_CCS_FORMAT) {
    ASSERT_EQ(DftiSetValue(h, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_REAL)), 0);
    ASSERT_EQ(DftiSetValue(h, DFTI_CFG_PACKED_FORMAT, int(DFTI_VAL_CCS_FORMAT)), 0);
  } else {
    ASSERT_EQ(DftiSetValue(h, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)), 0);
  }
  if (test.threads > 1) use_team_hooks(h, test.threads);
  ASSERT_EQ(DftiCommitDescriptor(h), 0) << name;
  // Another backend could also give correct numbers; without this check the test might pass
  // without running the record at all.
  ASSERT_EQ(h->active_backend, record(test.precision)) << name;
  // Read after the commit, so only teams started by the computations count.
  const std::uint64_t before = threaded_team_calls();

  Random random;
  SCOPED_TRACE(random.describe());
  // Forward.
  Configuration fc = real_1d(test.precision, n, true);
  const std::vector<LongComplex> x = random_input(fc, random);
  // Room for m + 1 complex values: n = 4098 gives m = 2049 and 2050 pairs, or 4100 reals.
  std::vector<T> data(n + 2);
  for (std::size_t i = 0; i < n; ++i) data[i] = T(x[i].real());
  std::vector<LongComplex> widened(n);
  // The reference gets the values after rounding to T, exactly as the library sees them; otherwise
  // the narrowing would count as transform error. The copy must be made before the call, which
  // overwrites `data`.
  for (std::size_t i = 0; i < n; ++i) widened[i] = LongComplex(data[i], 0);
  ASSERT_EQ(DftiComputeForward(h, data.data()), 0) << name;
  std::vector<LongComplex> got(m + 1);
  for (std::size_t k = 0; k <= m; ++k) got[k] = LongComplex(data[2 * k], data[2 * k + 1]);
  expect_close<T>(name + " forward", got, oracle_transform(fc, widened), n);

  // Backward: the imaginary parts of X[0] and X[m] are ignored; the real
  // at n becomes 0 and the one at n + 1 keeps its value.
  Configuration bc = real_1d(test.precision, n, false);
  const std::vector<LongComplex> half = random_input(bc, random);
  for (std::size_t k = 0; k <= m; ++k) {
    data[2 * k] = T(half[k].real());
    data[2 * k + 1] = T(half[k].imag());
  }
  // These slots are the imaginary parts of X[0] and X[m], since 2m + 1 = n + 1. They are nonzero
  // so that a backend using them would miss the reference, and both values are exact in float as
  // well as double.
  data[1] = T(0.25);
  data[n + 1] = T(0.75);
  std::vector<LongComplex> spectrum(m + 1);
  for (std::size_t k = 0; k <= m; ++k) spectrum[k] = LongComplex(data[2 * k], data[2 * k + 1]);
  // The reference must not see the two planted values, so they are cleared in its copy only;
  // `data` keeps them for the call.
  spectrum[0].imag(0);
  spectrum[m].imag(0);
  ASSERT_EQ(DftiComputeBackward(h, data.data()), 0) << name;
  std::vector<LongComplex> reals(n);
  for (std::size_t i = 0; i < n; ++i) reals[i] = LongComplex(data[i], 0);
  expect_close<T>(name + " backward", reals, oracle_transform(bc, spectrum), n);
  // This slot held the real part of X[m] going in.
  EXPECT_EQ(data[n], T(0)) << name;
  EXPECT_EQ(data[n + 1], T(0.75)) << name;
  // Tests the thread count the descriptor ended up with, not the one asked for, so a commit that
  // settled on one thread does not fail here.
  if (h->thread_count > 1) {
    EXPECT_GT(threaded_team_calls(), before) << name << ": no team ran";
  }
  DftiFreeDescriptor(&h);
}

class EvenRealInPlace : public ::testing::TestWithParam<InPlace> {};

TEST_P(EvenRealInPlace, ForwardAndBackward) {
  const InPlace& test = GetParam();
  if (record(test.precision) == nullptr) GTEST_SKIP() << "build lists no record";
  if (test.precision == d)
    run_in_place<double>(test);
  else
    run_in_place<float>(test);
}

// The team sizes do not divide m evenly: 50000 by 3, 10001 by 4 and 2051 by 2 each leave a
// remainder, so equal shares are impossible.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvenRealInPlace,
    ::testing::Values(InPlace{"double_4098_cce", d, 4098, DFTI_VAL_CCE_FORMAT, 1},
                      InPlace{"double_4102_ccs", d, 4102, DFTI_VAL_CCS_FORMAT, 1},
                      InPlace{"single_8194_ccs", s, 8194, DFTI_VAL_CCS_FORMAT, 1},
                      InPlace{"single_100000_cce", s, 100000, DFTI_VAL_CCE_FORMAT, 1},
                      InPlace{"double_100000_ccs_team3", d, 100000, DFTI_VAL_CCS_FORMAT, 3},
                      InPlace{"single_20002_cce_team4", s, 20002, DFTI_VAL_CCE_FORMAT, 4},
                      InPlace{"double_4102_cce_team2", d, 4102, DFTI_VAL_CCE_FORMAT, 2}),
    [](const auto& info) { return info.param.name; });

// What the acceptance table turns away.
TEST(EvenRealDeclines, Table) {
  struct Decline {
    std::string name;
    int precision;
    std::size_t n;
    // Null when the length alone is the reason to decline; otherwise it alters a descriptor of an
    // otherwise eligible length.
    void (*change)(dfti_descriptor*);
  };
  const Decline declines[] = {
      {"double_4096", d, 4096, nullptr},
      {"single_8192", s, 8192, nullptr},
      {"double_odd", d, 5001, nullptr},
      {"double_pack", d, 6000, [](dfti_descriptor* h) { h->packed_format = DFTI_VAL_PACK_FORMAT; }},
      {"single_perm", s, 9000, [](dfti_descriptor* h) { h->packed_format = DFTI_VAL_PERM_FORMAT; }},
      {"double_scrambled", d, 6000, [](dfti_descriptor* h) { h->ordering = DFTI_VAL_BACKWARD_SCRAMBLED; }},
      {"double_forward_scale", d, 6000, [](dfti_descriptor* h) { h->forward_scale = 0.5; }},
      {"single_backward_scale", s, 9000, [](dfti_descriptor* h) { h->backward_scale = 0.5; }},
      {"double_two_transforms", d, 6000, [](dfti_descriptor* h) { h->number_of_transforms = 2; }},
  };
  for (const Decline& test : declines) {
    const bkd_record* own = record(test.precision);
    // The skip leaves the whole test, not just this entry, at the first precision without a
    // record.
    if (own == nullptr) GTEST_SKIP() << "build lists no record";
    std::optional<RecordCommit> commit = commit_through(real_1d(test.precision, test.n, true), record_of(test.precision));
    ASSERT_TRUE(commit.has_value());
    dfti_descriptor* h = commit->descriptor();
    if (test.change != nullptr) {
      // The field is changed directly on the descriptor and the record's commit called again by
      // hand, so the answer is the record's own and no other backend can step in. 100 is its
      // status for declining, as opposed to 0 for accepting.
      test.change(h);
      EXPECT_EQ(own->commit(own, h), 100) << test.name;
    } else {
      EXPECT_EQ(commit->status(), 100) << test.name;
    }
  }
}

// A data pointer that is not a whole real is refused before anything is
// touched.
TEST(EvenRealCompute, MisalignedPointer) {
  const bkd_record* own = record(d);
  if (own == nullptr) GTEST_SKIP() << "build lists no record";
  dfti_descriptor* h = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&h, DFTI_VAL_REAL, 4098L), 0);
  ASSERT_EQ(DftiCommitDescriptor(h), 0);
  // Makes sure that the function pointer called below was set up by this record.
  ASSERT_EQ(h->active_backend, own);
  // The transform spans 4100 reals and the pointer starts 4 bytes in, so one extra double keeps
  // the whole span inside the storage.
  std::vector<double> storage(4101, 1.5);
  void* odd = reinterpret_cast<char*>(storage.data()) + 4;
  // Called through the descriptor's own pointer, so the status comes straight from the backend.
  EXPECT_EQ(h->compute_forward(h, odd, nullptr, nullptr, nullptr), 1);
  // Each element is checked, so even a partial write before the refusal would be noticed.
  for (const double v : storage) ASSERT_EQ(v, 1.5);
  DftiFreeDescriptor(&h);
}

}  // namespace
}  // namespace nxr::test
