// The large one-dimensional real backends (par_1d_r2c_s, par_1d_r2c_d) in
// the build this run forces, committed through a walk over the record alone
// (in the AVX-512 builds the even-length real backend stands before it): forward and backward against FFTW 3 in long
// double, CCS, CCE and PERM, in and out of place, with offsets and guard
// zones, for lengths whose decimation has m1 even and odd, h even and odd,
// m2 = 2 (no row pairs) and m1 = m2/2 (the square path, taken only on
// 64-byte aligned arrays); thread teams of 2 to 4 through the real-team
// hooks, which also give the square tiles several owners; the acceptance
// rules and thresholds; scales; refused memory in compute (one member of a
// team failing included) and in commit; recommit. The 2^24 + 2 double
// length on one thread is slow and apart.
#include <gtest/gtest.h>

#include <atomic>
#include <complex>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/backend_hook.h"
#include "kit/kit.h"
#include "kit/team_hooks.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

// ---- Refusable allocator ---------------------------------------------------
// The allocator hook is read only until the library's first call, so it is
// installed before main; armed, it refuses the countdown-th allocation of at
// least `least` bytes from then on (every one when `every` is set).
void* (*system_malloc)(size_t) = nullptr;
std::atomic<long> countdown{0};
std::atomic<bool> refuse_every{false};
std::atomic<size_t> least{0};

void* refusing_malloc(size_t size) {
  if (size >= least.load() && countdown.load() > 0) {
    const long left = countdown.fetch_sub(1);
    if (left == 1) {
      if (refuse_every.load()) countdown.store(1);
      return nullptr;
    }
  }
  return system_malloc(size);
}

struct HookInstaller {
  HookInstaller() {
    system_malloc = i_malloc;
    i_malloc = refusing_malloc;
  }
} hook_installer;

void refuse_nth(long n, bool every = false, size_t smallest = 0) {
  refuse_every.store(every);
  least.store(smallest);
  countdown.store(n);
}
void grant_all() {
  countdown.store(0);
  refuse_every.store(false);
}

// ---- Cases -----------------------------------------------------------------

constexpr int s = DFTI_VAL_SINGLE, d = DFTI_VAL_DOUBLE;
constexpr PackedFormat served_formats[] = {PackedFormat::ccs, PackedFormat::cce, PackedFormat::perm};

std::string record_of(int precision) { return precision == d ? "par_1d_r2c_d" : "par_1d_r2c_s"; }

const bkd_record* record(const std::string& name) {
  return build_symbol<const bkd_record>("dft", build_under_test().tag, name);
}

// The head of the plan the backend keeps as the descriptor's private block.
struct plan_head {
  std::int32_t packed_format;
  std::int32_t placement;
  std::uint64_t m1;
  std::uint64_t m2;
};

struct Case {
  int precision = d;
  std::size_t n = 16384;
  PackedFormat format = PackedFormat::ccs;
  bool forward = true;
  bool in_place = false;
  // 0: a descriptor that decided on two threads, its team run by the
  // sequential library's hooks as one thread (the public thread limit is
  // 1 in this library, so the limit is set on the record itself);
  // 1: the sequential library as it is; more: a real team of that many.
  int team = 0;
  long input_offset = 0, output_offset = 0;
  Alignment alignment = Alignment::aligned;
  double scale = 1;

  std::string describe() const {
    std::string text = record_of(precision) + " n " + std::to_string(n) + " " + format_name(format) +
                       (forward ? " forward" : " backward") + (in_place ? " in place" : " out of place");
    if (team != 1) text += team == 0 ? " thread limit 2" : " team " + std::to_string(team);
    if (input_offset != 0 || output_offset != 0)
      text += " offsets " + std::to_string(input_offset) + "/" + std::to_string(output_offset);
    if (alignment == Alignment::misaligned) text += " misaligned";
    if (scale != 1) text += " scale " + std::to_string(scale);
    return text + " build " + std::string(build_under_test().tag);
  }
  bool complex_side() const { return format == PackedFormat::cce; }
  std::size_t spectrum_reals() const { return packed_real_count(format, n); }
  std::size_t input_reals() const { return forward ? n : spectrum_reals(); }
  std::size_t output_reals() const { return forward ? spectrum_reals() : n; }
  // Offsets in reals: a complex spectrum side counts complex elements.
  std::size_t input_start() const {
    return std::size_t(input_offset) * (!forward && complex_side() ? 2 : 1);
  }
  std::size_t output_start() const {
    if (in_place && !complex_side()) return input_start();
    return std::size_t(output_offset) * (forward && complex_side() ? 2 : 1);
  }
};

// A walk list holding only the precision's large real record.
const bkd_record* const* alone(int precision) {
  static const bkd_record* const double_list[2] = {record(record_of(d)), nullptr};
  static const bkd_record* const single_list[2] = {record(record_of(s)), nullptr};
  return precision == d ? double_list : single_list;
}

// A committed one-dimensional real descriptor, or nullptr with a failure.
dfti_descriptor* make_descriptor(const Case& c, long* commit_status = nullptr) {
  dfti_descriptor* handle = nullptr;
  long status = c.precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_REAL, long(c.n))
                                 : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_REAL, long(c.n));
  if (status != 0) {
    ADD_FAILURE() << c.describe() << ": create " << status;
    return nullptr;
  }
  const int storage = c.complex_side() ? DFTI_VAL_COMPLEX_COMPLEX : DFTI_VAL_COMPLEX_REAL;
  status = DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, storage);
  if (status == 0 && !c.complex_side())
    status = DftiSetValue(handle, DFTI_CFG_PACKED_FORMAT,
                          c.format == PackedFormat::ccs ? int(DFTI_VAL_CCS_FORMAT) : int(DFTI_VAL_PERM_FORMAT));
  if (status == 0)
    status = DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                          c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE));
  const long in_strides[2] = {c.input_offset, 1}, out_strides[2] = {c.output_offset, 1};
  if (status == 0) status = DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES, in_strides);
  if (status == 0) status = DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES, out_strides);
  if (status == 0 && c.scale != 1)
    status = DftiSetValue(handle, c.forward ? DFTI_CFG_FORWARD_SCALE : DFTI_CFG_BACKWARD_SCALE, c.scale);
  if (status == 0 && c.team == 0) handle->thread_limit = 2;
  if (status == 0 && c.team > 1) use_team_hooks(handle, c.team);
  // The walk over this record alone: in the AVX-512 builds the even-length
  // real backend stands first and takes the unscaled CCS and CCE cases.
  if (status == 0) handle->backend_list = alone(c.precision);
  if (status == 0) status = DftiCommitDescriptor(handle);
  if (commit_status != nullptr) *commit_status = status;
  if (status != 0) {
    if (commit_status == nullptr) ADD_FAILURE() << c.describe() << ": setup or commit " << status;
    DftiFreeDescriptor(&handle);
    return nullptr;
  }
  return handle;
}

// The data of the cases of one length, direction and scale, and the
// oracle's answer for it: the formats, placements, offsets and teams of a
// length differ only in where the same values are laid out, and the
// long-double oracle was most of this test's time. Kept per test (keyed on
// its random stream), so a test run alone draws the same data.
template <class T>
struct OracleData {
  std::uint64_t stream = 0;
  std::size_t n = 0;
  double scale = 0;
  std::vector<T> reals;                   // forward input
  std::vector<LongComplex> half;          // its spectrum, unpacked
  std::vector<std::complex<T>> spectrum;  // backward input
  std::vector<long double> back;          // its transform
};

template <class T>
const OracleData<T>& oracle_data(const Case& c, Random& random) {
  static OracleData<T> kept[2];
  OracleData<T>& data = kept[c.forward ? 0 : 1];
  if (data.stream == random.seed() && data.n == c.n && data.scale == c.scale) return data;
  data = {};
  data.stream = random.seed();
  data.n = c.n;
  data.scale = c.scale;
  if (c.forward) {
    data.reals = random.reals<T>(c.n);
    data.half = fftwl_real_forward(data.reals.data(), dense_layout({c.n}), c.scale);
  } else {
    data.spectrum = random.complexes<T>(c.n / 2 + 1);
    data.back = fftwl_real_backward(data.spectrum.data(), dense_layout({c.n / 2 + 1}), {c.n}, c.scale);
  }
  return data;
}

// Runs one case and checks it against FFTW 3 in long double: the output
// range within the bound, CCS and CCE imaginary parts of X[0] and X[N/2]
// exactly zero, nothing else of the array changed, an out-of-place input
// bit for bit as it was, the guard zones intact.
template <class T>
void check(const Case& c, Random& random) {
  const std::string name = c.describe();
  SCOPED_TRACE(name);
  dfti_descriptor* handle = make_descriptor(c);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(handle->active_backend, record(record_of(c.precision))) << name << ": another backend";
  const std::size_t n = c.n;
  const OracleData<T>& data = oracle_data<T>(c, random);
  std::vector<T> input(c.input_reals());
  std::vector<long double> packed_want;
  if (c.forward) {
    input = data.reals;
    packed_want = pack_spectrum(data.half, n, c.format);
  } else {
    std::vector<LongComplex> wide(data.spectrum.begin(), data.spectrum.end());
    const std::vector<long double> packed = pack_spectrum(wide, n, c.format);
    for (std::size_t i = 0; i < packed.size(); ++i) input[i] = T(packed[i]);
    // The slots CCS and CCE keep for Im X[0] and Im X[N/2] are not read.
    if (c.format != PackedFormat::perm) {
      input[1] = T(0.75);
      input[n + 1] = T(-0.5);
    }
  }
  const std::vector<long double>& want = c.forward ? packed_want : data.back;
  const std::size_t in_start = c.input_start(), out_start = c.output_start();
  const std::size_t in_end = in_start + c.input_reals(), out_end = out_start + c.output_reals();
  const GuardOptions options{Interior::never_written, c.alignment};
  GuardedBuffer<T> first(c.in_place ? std::max(in_end, out_end) : in_end, options);
  GuardedBuffer<T> second(c.in_place ? 0 : out_end, options);
  std::copy(input.begin(), input.end(), first.data() + in_start);
  GuardedBuffer<T>& out = c.in_place ? first : second;
  const std::vector<T> in_before(first.begin(), first.end()), out_before(out.begin(), out.end());
  const long status = c.forward ? (c.in_place ? DftiComputeForward(handle, first.data())
                                              : DftiComputeForward(handle, first.data(), second.data()))
                                : (c.in_place ? DftiComputeBackward(handle, first.data())
                                              : DftiComputeBackward(handle, first.data(), second.data()));
  ASSERT_EQ(status, 0);
  // Measured where it lies: a long-double copy of every result cost as much
  // as the measure.
  const std::span<const T> got(out.data() + out_start, out_end - out_start);
  expect_within_bound<T>(name, got, want, n);
  if (c.forward && c.format != PackedFormat::perm) {
    EXPECT_EQ(got[1], T(0)) << "Im X[0]";
    EXPECT_EQ(got[n + 1], T(0)) << "Im X[N/2]";
  }
  EXPECT_TRUE(first.guards_intact());
  EXPECT_TRUE(second.guards_intact());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (i >= out_start && i < out_end) continue;
    if (std::memcmp(out.data() + i, out_before.data() + i, sizeof(T)) != 0) {
      ADD_FAILURE() << "element " << i << " outside the output was written";
      break;
    }
  }
  if (!c.in_place) {
    EXPECT_EQ(std::memcmp(first.data(), in_before.data(), in_end * sizeof(T)), 0) << "input changed";
  }
  DftiFreeDescriptor(&handle);
}

void run(const Case& c, Random& random) {
  if (c.precision == d)
    check<double>(c, random);
  else
    check<float>(c, random);
}

// m1 x m2 for the lengths below (m1 even and odd, h = m2/2 even and odd,
// m2 = 2, m1 = h).
const std::size_t lengths[] = {16384, 30000, 2 * 3 * 5 * 7 * 11 * 13 * 17, 524288, 131074};

TEST(LargeReal, EveryFormatAgainstTheOracle) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const std::size_t n : lengths)
      for (const PackedFormat format : served_formats)
        for (const bool forward : {true, false})
          for (const bool in_place : {false, true}) {
            Case c;
            c.precision = precision;
            c.n = n;
            c.format = format;
            c.forward = forward;
            c.in_place = in_place;
            if (!in_place && n != 524288) {
              c.input_offset = 3;
              c.output_offset = 5;
            }
            run(c, random);
          }
}

// 2^19: m1 = h = 512, the square path on aligned arrays (in place both
// directions, out of place the forward), the general path one element off.
TEST(LargeReal, SquareAndGeneralPathsAgree) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const bool forward : {true, false})
      for (const bool in_place : {false, true}) {
        Case c;
        c.precision = precision;
        c.n = 524288;
        c.format = PackedFormat::perm;
        c.forward = forward;
        c.in_place = in_place;
        c.alignment = Alignment::misaligned;
        run(c, random);
      }
  // m1 = h = 104: 13 tiles of 8 in single precision (an odd tile count), 26
  // of 4 in double.
  for (const int precision : {d, s})
    for (const bool forward : {true, false}) {
      Case c;
      c.precision = precision;
      c.n = 2 * 104 * 104;
      c.forward = forward;
      c.in_place = true;
      run(c, random);
    }
}

// In place with complex spectrum elements, the real and complex views may
// start at different places of the array (offsets in the ratio the library
// allows either way).
TEST(LargeReal, InPlaceComplexViewsWithOffsets) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const bool forward : {true, false})
      for (const std::pair<long, long>& offsets : {std::pair<long, long>{2, 1}, std::pair<long, long>{1, 2}}) {
        Case c;
        c.precision = precision;
        c.n = 30000;
        c.format = PackedFormat::cce;
        c.forward = forward;
        c.in_place = true;
        c.input_offset = offsets.first;
        c.output_offset = offsets.second;
        run(c, random);
      }
}

TEST(LargeReal, RealTeams) {
  Random random;
  SCOPED_TRACE(random.describe());
  const std::uint64_t before = threaded_team_calls();
  struct Shape {
    std::size_t n;
    PackedFormat format;
  };
  // 2^19 on 2 and 4 threads divides the tiles, on 3 it takes the general
  // path; 131074 has no row pairs at all; 510510 splits odd pair counts.
  const Shape shapes[] = {{524288, PackedFormat::cce},
                          {131074, PackedFormat::ccs},
                          {2 * 3 * 5 * 7 * 11 * 13 * 17, PackedFormat::perm}};
  for (const int precision : {d, s})
    for (const Shape& shape : shapes)
      for (const int team : {2, 3, 4})
        for (const bool forward : {true, false})
          for (const bool in_place : {false, true}) {
            Case c;
            c.precision = precision;
            c.n = shape.n;
            c.format = shape.format;
            c.forward = forward;
            c.in_place = in_place;
            c.team = team;
            run(c, random);
          }
  EXPECT_GT(threaded_team_calls() - before, 0u);
}

TEST(LargeReal, Scales) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const PackedFormat format : served_formats)
      for (const bool forward : {true, false}) {
        Case c;
        c.precision = precision;
        c.n = 30000;
        c.format = format;
        c.forward = forward;
        c.scale = forward ? 0.5 : 1.0 / 30000;
        c.team = forward ? 3 : 0;
        run(c, random);
      }
}

// ---- Acceptance ------------------------------------------------------------

const plan_head* head_of(const dfti_descriptor* handle) {
  return static_cast<const plan_head*>(handle->backend_block);
}

TEST(LargeReal, Factorisation) {
  struct Split {
    std::size_t n;
    std::uint64_t m1, m2;
  };
  const Split splits[] = {{16384, 128, 128},     {32768, 128, 256},   {18432, 96, 192},
                          {30000, 100, 300},     {100000, 500, 200},  {204800, 320, 640},
                          {510510, 273, 1870},   {524288, 512, 1024}, {1048576, 512, 2048},
                          {67108864, 512, 131072}, {131074, 65537, 2}};
  for (const int precision : {d, s})
    for (const Split& split : splits) {
      Case c;
      c.precision = precision;
      c.n = split.n;
      dfti_descriptor* handle = make_descriptor(c);
      ASSERT_NE(handle, nullptr) << c.describe();
      ASSERT_EQ(handle->active_backend, record(record_of(precision))) << c.describe();
      EXPECT_EQ(head_of(handle)->m1, split.m1) << c.describe();
      EXPECT_EQ(head_of(handle)->m2, split.m2) << c.describe();
      DftiFreeDescriptor(&handle);
    }
}

// Which configurations the record takes, committed through the public walk
// (taken: this record owns the descriptor) or asked directly.
TEST(LargeReal, AcceptanceAndThresholds) {
  struct Rule {
    const char* name;
    int precision;
    std::size_t n;
    int threads;  // 1: no thread limit; 2: thread limit 2
    bool taken;
  };
  const Rule rules[] = {
      {"16384 on one thread", d, 16384, 1, false},
      {"16384 on two", d, 16384, 2, true},
      {"16382 below the least length", d, 16382, 2, false},
      {"odd length", d, 16385, 2, false},
      {"double 2^26 on one thread", d, std::size_t(1) << 26, 1, false},
      {"double 2^27 on one thread", d, std::size_t(1) << 27, 1, true},
      {"double 2^24 + 2 on one thread", d, (std::size_t(1) << 24) + 2, 1, true},
      {"double 2^24 on one thread", d, std::size_t(1) << 24, 1, false},
      {"single 2^27 on one thread", s, std::size_t(1) << 27, 1, false},
      {"single 2^28 on one thread", s, std::size_t(1) << 28, 1, true},
      {"single 2^25 + 2 on one thread", s, (std::size_t(1) << 25) + 2, 1, true},
      {"single 2^24 + 2 on one thread", s, (std::size_t(1) << 24) + 2, 1, false},
  };
  for (const Rule& rule : rules) {
    dfti_descriptor* handle = nullptr;
    ASSERT_EQ(rule.precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_REAL, long(rule.n))
                                  : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_REAL, long(rule.n)),
              0);
    if (rule.threads == 2) handle->thread_limit = 2;
    const bkd_record* own = record(record_of(rule.precision));
    // A walk over this record alone, so that no other backend commits a
    // plan of these lengths.
    const bkd_record* const alone[2] = {own, nullptr};
    const bkd_record* const* list = handle->backend_list;
    handle->backend_list = alone;
    const long status = DftiCommitDescriptor(handle);
    handle->backend_list = list;
    if (rule.taken) {
      EXPECT_EQ(status, 0) << rule.name;
      EXPECT_EQ(handle->active_backend, own) << rule.name;
      EXPECT_EQ(handle->commit_status, DFTI_VAL_COMMITTED) << rule.name;
      EXPECT_EQ(handle->data_pointer_count, 1) << rule.name;  // in place
    } else {
      EXPECT_NE(status, 0) << rule.name;
      EXPECT_EQ(handle->active_backend, nullptr) << rule.name;
    }
    DftiFreeDescriptor(&handle);
  }
}

TEST(LargeReal, Declines) {
  struct Decline {
    const char* name;
    long (*change)(dfti_descriptor*);
  };
  const Decline declines[] = {
      {"PACK", [](dfti_descriptor* h) { return DftiSetValue(h, DFTI_CFG_PACKED_FORMAT, int(DFTI_VAL_PACK_FORMAT)); }},
      {"complex elements with the PERM format",
       [](dfti_descriptor* h) {
         long status = DftiSetValue(h, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX));
         return status != 0 ? status : DftiSetValue(h, DFTI_CFG_PACKED_FORMAT, int(DFTI_VAL_PERM_FORMAT));
       }},
      {"two transforms",
       [](dfti_descriptor* h) {
         long status = DftiSetValue(h, DFTI_CFG_NUMBER_OF_TRANSFORMS, 2L);
         if (status == 0) status = DftiSetValue(h, DFTI_CFG_INPUT_DISTANCE, 20000L);
         return status != 0 ? status : DftiSetValue(h, DFTI_CFG_OUTPUT_DISTANCE, 20000L);
       }},
      {"input stride 2",
       [](dfti_descriptor* h) {
         const long strides[2] = {0, 2};
         return DftiSetValue(h, DFTI_CFG_INPUT_STRIDES, strides);
       }},
      {"output stride 2",
       [](dfti_descriptor* h) {
         const long strides[2] = {0, 2};
         return DftiSetValue(h, DFTI_CFG_OUTPUT_STRIDES, strides);
       }},
  };
  for (const int precision : {d, s})
    for (const Decline& decline : declines) {
      dfti_descriptor* handle = nullptr;
      ASSERT_EQ(precision == d ? DftiCreateDescriptor_d_1d(&handle, DFTI_VAL_REAL, 16384L)
                               : DftiCreateDescriptor_s_1d(&handle, DFTI_VAL_REAL, 16384L),
                0);
      handle->thread_limit = 2;
      ASSERT_EQ(decline.change(handle), 0) << decline.name;
      const long status = DftiCommitDescriptor(handle);
      EXPECT_NE(handle->active_backend, record(record_of(precision)))
          << decline.name << ": commit status " << status;
      DftiFreeDescriptor(&handle);
    }
  // A complex descriptor, a two-dimensional real one and the other
  // precision, asked directly.
  const long sizes[2] = {128, 128};
  dfti_descriptor* complex_handle = nullptr;
  dfti_descriptor* plane = nullptr;
  ASSERT_EQ(DftiCreateDescriptor_d_1d(&complex_handle, DFTI_VAL_COMPLEX, 16384L), 0);
  ASSERT_EQ(DftiCreateDescriptor(&plane, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, 2, sizes), 0);
  for (dfti_descriptor* handle : {complex_handle, plane}) {
    handle->thread_limit = 2;
    ASSERT_EQ(DftiCommitDescriptor(handle), 0);
  }
  const bkd_record* own = record("par_1d_r2c_d");
  EXPECT_EQ(own->commit(own, complex_handle), 100);
  EXPECT_EQ(own->commit(own, plane), 100);
  EXPECT_EQ(own->detach(own, plane), 7);
  Case c;
  dfti_descriptor* handle = make_descriptor(c);
  ASSERT_NE(handle, nullptr);
  const bkd_record* other = record("par_1d_r2c_s");
  EXPECT_EQ(other->commit(other, handle), 100);
  EXPECT_EQ(handle->active_backend, own);
  DftiFreeDescriptor(&handle);
  DftiFreeDescriptor(&complex_handle);
  DftiFreeDescriptor(&plane);
}

// ---- Memory ----------------------------------------------------------------

std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

TEST(LargeReal, RecommitKeepsOnePlan) {
  Case c;
  c.in_place = true;
  dfti_descriptor* handle = make_descriptor(c);
  ASSERT_NE(handle, nullptr);
  const std::int64_t committed = held_bytes();
  for (int again = 0; again < 3; ++again) {
    ASSERT_EQ(DftiCommitDescriptor(handle), 0);
    EXPECT_EQ(handle->active_backend, record(record_of(c.precision)));
    EXPECT_EQ(held_bytes(), committed) << "recommit " << again;
  }
  Random random;
  check<double>(c, random);
  DftiFreeDescriptor(&handle);
}

// Each allocation of the commit refused in turn: 1 with nothing of the
// plan left and the descriptor uncommitted, until the commit succeeds.
TEST(LargeReal, RefusedCommitLeavesNothing) {
  for (const int precision : {d, s}) {
    Case c;
    c.precision = precision;
    c.n = 30000;
    dfti_descriptor* handle = make_descriptor(c);
    ASSERT_NE(handle, nullptr);
    const bkd_record* own = record(record_of(precision));
    ASSERT_EQ(own->detach(own, handle), 0);
    const std::int64_t bare = held_bytes();
    long status = 1;
    for (long nth = 1; nth < 200 && status != 0; ++nth) {
      refuse_nth(nth);
      status = own->commit(own, handle);
      grant_all();
      if (status == 0) break;
      EXPECT_EQ(status, 1) << "allocation " << nth;
      EXPECT_EQ(handle->backend_block, nullptr) << "allocation " << nth;
      EXPECT_NE(handle->commit_status, DFTI_VAL_COMMITTED) << "allocation " << nth;
      EXPECT_EQ(held_bytes(), bare) << "allocation " << nth;
    }
    EXPECT_EQ(status, 0);
    DftiFreeDescriptor(&handle);
  }
}

// Scratch, work areas and column buffers refused, alone or one member of a
// team: the call answers 1 and the in-place data is bit for bit as it was;
// with memory again the same descriptor computes correctly.
TEST(LargeReal, RefusedComputeLeavesDataIntact) {
  struct Refusal {
    int team;
    long nth;
    bool every;
  };
  // Alone (the first buffer is the pools' record of the calling thread,
  // which they fall back from): the scratch block, then the column
  // buffers. In a team of three: every allocation, then the second and
  // third (one member's buffers while the others got theirs).
  const Refusal refusals[] = {{0, 2, false}, {0, 3, false}, {3, 1, true}, {3, 2, false}, {3, 3, false}};
  Random random;
  SCOPED_TRACE(random.describe());
  for (const int precision : {d, s})
    for (const Refusal& refusal : refusals)
      for (const bool forward : {true, false}) {
        Case c;
        c.precision = precision;
        c.n = 30000;
        c.forward = forward;
        c.in_place = true;
        c.team = refusal.team;
        const std::string name = c.describe() + " refusing allocation " + std::to_string(refusal.nth);
        dfti_descriptor* handle = make_descriptor(c);
        ASSERT_NE(handle, nullptr) << name;
        const std::size_t count = c.spectrum_reals();
        std::vector<double> values(count);
        random.fill(std::span<double>(values));
        std::vector<unsigned char> data(count * (precision == d ? 8 : 4));
        for (std::size_t i = 0; i < count; ++i) {
          if (precision == d) {
            std::memcpy(data.data() + 8 * i, &values[i], 8);
          } else {
            const float v = float(values[i]);
            std::memcpy(data.data() + 4 * i, &v, 4);
          }
        }
        const std::vector<unsigned char> before = data;
        nxr_serv_free_buffers();
        // Blocks below 1 KiB are the buffer pools' own records, which they
        // fall back from to plain blocks.
        refuse_nth(refusal.nth, refusal.every, 1024);
        const long status = forward ? DftiComputeForward(handle, data.data())
                                    : DftiComputeBackward(handle, data.data());
        grant_all();
        EXPECT_EQ(status, 1) << name;
        EXPECT_TRUE(data == before) << name << ": data changed by a call that failed";
        EXPECT_EQ(forward ? DftiComputeForward(handle, data.data()) : DftiComputeBackward(handle, data.data()), 0)
            << name;
        DftiFreeDescriptor(&handle);
      }
}

// ---- Slow ------------------------------------------------------------------

// 2^24 + 2 = 2 x 3 x 2796203 in double on one thread (m1 = 3, m2 =
// 5592406): above the single-thread threshold, so the public walk takes it
// without any thread limit.
TEST(LargeRealSlow, TwoPowerTwentyFourPlusTwo) {
  Random random;
  SCOPED_TRACE(random.describe());
  for (const PackedFormat format : served_formats)
    for (const bool forward : {true, false}) {
      Case c;
      c.n = (std::size_t(1) << 24) + 2;
      c.format = format;
      c.forward = forward;
      c.in_place = format == PackedFormat::perm;
      c.team = 1;
      run(c, random);
    }
}

}  // namespace
}  // namespace nxr::test
