/*
 * Turns a table of cases into DFTI descriptors, runs each case forward and backward, and judges
 * the bytes that come back, either against long-double results or against another run. A full run
 * passes through compute twice, and each pass creates, commits, computes and frees its own
 * descriptor; committed_forward and forward_through split that path so that one committed handle
 * can serve many computations. Data stays untyped bytes until a check views it in the case's
 * precision. Failing calls are collected as text and handed back with the results, so the running
 * code makes no test assertion itself.
 */
#include "transform_cases.h"

#include <complex>
#include <cstring>
#include <functional>
#include <numeric>
#include <span>
#include <tuple>

#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test::concurrency {
namespace {

std::vector<std::size_t> sizes_of(const std::vector<long>& lengths) {
  // Each long is converted to std::size_t, so the lengths must not be negative.
  return {lengths.begin(), lengths.end()};
}

long product(const std::vector<long>& lengths) {
  // The seed is 1L because std::accumulate keeps its running value in the seed's type; a plain 1
  // would cut the product down to int. An empty list gives 1.
  return std::accumulate(lengths.begin(), lengths.end(), 1L, std::multiplies<long>());
}

// Elements of one transform on the conjugate-even side of a real case.
long half_count(const std::vector<long>& lengths) {
  // Only the last length is halved, and the division comes first because it is exact. For 8x6x4
  // this is 192 / 4 * 3 = 144 complex values.
  return product(lengths) / lengths.back() * (lengths.back() / 2 + 1);
}

// Row-major strides with a zero offset, as DFTI_CFG_*_STRIDES takes them.
std::vector<long> dense_strides(std::vector<long> lengths) {
  // One entry more than the rank: entry 0 is the offset and entry d + 1 belongs to dimension d.
  // Lengths 6, 5, 4 give 0, 20, 4, 1.
  std::vector<long> strides(lengths.size() + 1, 0);
  long stride = 1;
  // The test comes before the decrement, so the body sees rank - 1 down to 0 and the unsigned
  // index is never used after it wraps.
  for (std::size_t d = lengths.size(); d-- > 0;) {
    strides[d + 1] = stride;
    stride *= lengths[d];
  }
  return strides;
}

// Collects the first failing call of a run.
struct Calls {
  std::string failure;
  // Later failures are dropped because they may merely follow from the first one.
  void check(long status, const char* what) {
    if (status != 0 && failure.empty())
      failure = std::string(what) + " answered status " + std::to_string(status);
  }
};

// A descriptor of the case, configured for one direction (the call's input
// side differs between the directions of a real case) but not committed.
dfti_descriptor* create(const TransformCase& c, bool forward, bool in_place, Calls& calls) {
  dfti_descriptor* handle = nullptr;
  const int precision = c.single ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  const int domain = c.real ? DFTI_VAL_REAL : DFTI_VAL_COMPLEX;
  const long rank = long(c.lengths.size());
  // Rank 1 passes the length itself, higher ranks a pointer to the lengths.
  const long status = rank == 1
                          ? DftiCreateDescriptor(&handle, precision, domain, rank, c.lengths[0])
                          : DftiCreateDescriptor(&handle, precision, domain, rank, c.lengths.data());
  calls.check(status, "DftiCreateDescriptor");
  // Null is returned only when creation fails. A setting that fails later is just recorded in
  // `calls`, and the caller still gets a handle it has to free.
  if (status != 0) return nullptr;
  calls.check(DftiSetValue(handle, DFTI_CFG_PLACEMENT,
                           in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)),
              "DftiSetValue(placement)");
  if (c.avoid_workspace)
    calls.check(DftiSetValue(handle, DFTI_CFG_WORKSPACE, int(DFTI_VAL_AVOID)),
                "DftiSetValue(workspace)");
  // Distances count elements of their own side, reals or complex values. For a real case of length
  // 128, the forward direction has 128 on the input side and 65 on the output side; backward swaps
  // them.
  long input_distance = product(c.lengths), output_distance = input_distance;
  if (c.real) {
    calls.check(DftiSetValue(handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)),
                "DftiSetValue(conjugate-even storage)");
    std::vector<long> half_lengths = c.lengths;
    half_lengths.back() = half_lengths.back() / 2 + 1;
    // The two sides step differently between rows: for 12x10 the real side has strides 0, 10, 1
    // and the half side 0, 6, 1, the latter in complex elements.
    std::vector<long> real_side = dense_strides(c.lengths), half_side = dense_strides(half_lengths);
    calls.check(DftiSetValue(handle, DFTI_CFG_INPUT_STRIDES,
                             forward ? real_side.data() : half_side.data()),
                "DftiSetValue(input strides)");
    calls.check(DftiSetValue(handle, DFTI_CFG_OUTPUT_STRIDES,
                             forward ? half_side.data() : real_side.data()),
                "DftiSetValue(output strides)");
    (forward ? output_distance : input_distance) = half_count(c.lengths);
  }
  if (c.count > 1) {
    calls.check(DftiSetValue(handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, c.count),
                "DftiSetValue(number of transforms)");
    calls.check(DftiSetValue(handle, DFTI_CFG_INPUT_DISTANCE, input_distance),
                "DftiSetValue(input distance)");
    // In place there is a single buffer, so the input distance alone describes it.
    if (!in_place)
      calls.check(DftiSetValue(handle, DFTI_CFG_OUTPUT_DISTANCE, output_distance),
                  "DftiSetValue(output distance)");
  }
  return handle;
}

// Commits, computes and frees; `output` is nullptr in place.
void compute(const TransformCase& c, bool forward, void* input, void* output, Calls& calls) {
  // A null output decides two things that must agree: the placement set here and the one-pointer
  // form of the compute call below.
  dfti_descriptor* handle = create(c, forward, output == nullptr, calls);
  if (!handle) return;
  // The commit's own status is kept apart from `calls`, which may already hold an earlier failure.
  // A failed commit skips the computation but still reaches the free below.
  const long committed = DftiCommitDescriptor(handle);
  calls.check(committed, "DftiCommitDescriptor");
  if (committed == 0) {
    long status;
    if (output)
      status = forward ? DftiComputeForward(handle, input, output)
                       : DftiComputeBackward(handle, input, output);
    else
      status = forward ? DftiComputeForward(handle, input) : DftiComputeBackward(handle, input);
    calls.check(status, forward ? "DftiComputeForward" : "DftiComputeBackward");
  }
  calls.check(DftiFreeDescriptor(&handle), "DftiFreeDescriptor");
}

// The span points into the vector, which must outlive it and not be resized. The size is in whole
// elements: 1024 bytes are 64 complex doubles.
template <class T>
std::span<const T> view(const std::vector<unsigned char>& bytes) {
  return {reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T)};
}

// T has to match the case's precision, as the bytes are reinterpreted without a check. The
// backward reference is computed from the library's own forward result, not from the reference
// one, so rounding in the forward step is not charged to the backward step.
template <class T>
::testing::AssertionResult check_oracle(const TransformCase& c,
                                        const std::vector<unsigned char>& input,
                                        const CaseResult& result) {
  using Complex = std::complex<T>;
  const std::vector<std::size_t> lengths = sizes_of(c.lengths);
  // The size of one transform, without the batch: 64 for the batch of 8 at length 64. The batch
  // count goes into the layout only.
  const std::size_t n = std::size_t(product(c.lengths));
  const Layout layout = dense_layout(lengths, std::size_t(c.count));
  if (!c.real) {
    const auto forward = fftwl_dft(view<Complex>(input).data(), layout, forward_sign);
    auto verdict = within_bound<T>(c.name + " forward", view<Complex>(result.forward), forward, n);
    if (!verdict) return verdict;
    const auto backward =
        fftwl_dft(view<Complex>(result.forward).data(), layout, backward_sign);
    return within_bound<T>(c.name + " backward", view<Complex>(result.backward), backward, n);
  }
  const auto forward = fftwl_real_forward(view<T>(input).data(), layout);
  auto verdict = within_bound<T>(c.name + " forward", view<Complex>(result.forward), forward, n);
  if (!verdict) return verdict;
  // The half layout cannot tell the real length by itself, since 44 and 45 both give 23 complex
  // values; the full lengths are therefore passed along with it.
  const Layout half = dense_layout(half_lengths(lengths), std::size_t(c.count));
  const auto backward = fftwl_real_backward(view<Complex>(result.forward).data(), half, lengths);
  return within_bound<T>(c.name + " backward", view<T>(result.backward), backward, n);
}

// The name is put together before `lengths` is moved into the case. Length 128 with a batch of 4
// reads "real single n=128 batch 4".
TransformCase make_case(bool single, bool real, std::vector<long> lengths, long count = 1,
                        bool avoid_workspace = false) {
  std::string name = std::string(real ? "real" : "complex") + (single ? " single" : " double");
  for (std::size_t d = 0; d < lengths.size(); ++d)
    name += (d ? "x" : " n=") + std::to_string(lengths[d]);
  if (count > 1) name += " batch " + std::to_string(count);
  if (avoid_workspace) name += " workspace avoided";
  return {name, single, real, std::move(lengths), count, avoid_workspace};
}

}  // namespace

const std::vector<TransformCase>& transform_cases() {
  // A function-local static is initialised once even if several threads arrive together, and the
  // returned reference stays valid for later calls.
  static const std::vector<TransformCase> cases = {
      make_case(false, false, {1024}),
      make_case(false, false, {360}),
      make_case(false, false, {97}),
      make_case(false, false, {16, 12}),
      make_case(false, false, {6, 5, 4}),
      make_case(false, false, {65536}, 1, true),
      make_case(true, false, {2048}),
      make_case(true, false, {101}),
      make_case(true, false, {64}, 8),
      make_case(true, false, {10, 9}),
      make_case(false, true, {512}),
      make_case(false, true, {1000}),
      make_case(false, true, {103}),
      make_case(false, true, {12, 10}),
      make_case(true, true, {256}),
      make_case(true, true, {45}),
      make_case(true, true, {128}, 4),
      make_case(true, true, {8, 6, 4}),
  };
  return cases;
}

std::vector<unsigned char> make_input(const TransformCase& c, std::uint64_t stream) {
  Random random(stream);
  // Counts scalars, not elements: complex 16x12 in double has 192 * 2 = 384 values, or 3072 bytes.
  const std::size_t values = std::size_t(product(c.lengths) * c.count) * (c.real ? 1 : 2);
  std::vector<unsigned char> bytes(values * (c.single ? sizeof(float) : sizeof(double)));
  if (c.single)
    random.fill(std::span<float>(reinterpret_cast<float*>(bytes.data()), values));
  else
    random.fill(std::span<double>(reinterpret_cast<double*>(bytes.data()), values));
  return bytes;
}

CaseResult run_case(const TransformCase& c, const std::vector<unsigned char>& input) {
  const std::size_t scalar = c.single ? sizeof(float) : sizeof(double);
  // The half side can be larger than the real input. Real single 128 with a batch of 4 needs 65 *
  // 4 * 2 * 4 = 2080 bytes against 2048 for the input.
  const std::size_t half_side = std::size_t(half_count(c.lengths) * c.count) * 2 * scalar;
  CaseResult result;
  Calls calls;
  // The library writes through a raw pointer, so the vector must have its full size before the
  // call.
  result.forward.assign(c.real ? half_side : input.size(), 0);
  // The input is shared by every thread of a test: a library that wrote to
  // it out of place would be seen as a race (and as a changed input).
  compute(c, true, const_cast<unsigned char*>(input.data()), result.forward.data(), calls);
  if (c.real) {
    // Out of place, so the forward result stays for the comparison.
    std::vector<unsigned char> spectrum = result.forward;
    result.backward.assign(input.size(), 0);
    compute(c, false, spectrum.data(), result.backward.data(), calls);
  } else {
    // The backward transform overwrites this copy, which leaves `forward` intact for the
    // comparisons.
    result.backward = result.forward;
    compute(c, false, result.backward.data(), nullptr, calls);
  }
  // The backward run is not skipped when the forward one fails. Both share `calls`, so the text
  // still names the earliest failure.
  result.failure = calls.failure;
  return result;
}

dfti_descriptor* committed_forward(const TransformCase& c, long user_threads,
                                   std::string& failure) {
  Calls calls;
  dfti_descriptor* handle = create(c, true, false, calls);
  if (handle) {
    // Part of the configuration, so it has to come before the commit.
    calls.check(DftiSetValue(handle, DFTI_NUMBER_OF_USER_THREADS, user_threads),
                "DftiSetValue(user threads)");
    calls.check(DftiCommitDescriptor(handle), "DftiCommitDescriptor");
  }
  // Any failed call, even a mere setting, gives up the descriptor. The return below relies on the
  // free call clearing the handle through the pointer it gets.
  if (!calls.failure.empty() && handle) DftiFreeDescriptor(&handle);
  failure = calls.failure;
  return handle;
}

// Output and call record are local, so concurrent callers share only the handle and the input.
// `failure` is overwritten on each call, with an empty text on success, so each thread needs a
// string of its own.
std::vector<unsigned char> forward_through(dfti_descriptor* handle, const TransformCase& c,
                                           const std::vector<unsigned char>& input,
                                           std::string& failure) {
  const std::size_t scalar = c.single ? sizeof(float) : sizeof(double);
  std::vector<unsigned char> output(
      c.real ? std::size_t(half_count(c.lengths) * c.count) * 2 * scalar : input.size(), 0);
  Calls calls;
  calls.check(DftiComputeForward(handle, const_cast<unsigned char*>(input.data()), output.data()),
              "DftiComputeForward");
  failure = calls.failure;
  return output;
}

::testing::AssertionResult matches_oracle(const TransformCase& c,
                                          const std::vector<unsigned char>& input,
                                          const CaseResult& result) {
  // After a failed call the buffers may still hold their initial zeros, so the numbers are not
  // compared.
  if (!result.failure.empty())
    return ::testing::AssertionFailure() << c.name << ": " << result.failure;
  return c.single ? check_oracle<float>(c, input, result) : check_oracle<double>(c, input, result);
}

::testing::AssertionResult same_bits(const CaseResult& got, const CaseResult& want) {
  // Two runs that failed with the same text are not yet equal; their bytes are compared as well.
  if (got.failure != want.failure)
    return ::testing::AssertionFailure() << "calls: \"" << got.failure << "\" where the one-thread "
                                         << "run had \"" << want.failure << "\"";
  for (const auto& [what, a, b] : {std::tuple{"forward", &got.forward, &want.forward},
                                   std::tuple{"backward", &got.backward, &want.backward}}) {
    // The sizes must agree first, because memcmp below reads a->size() bytes from both.
    if (a->size() != b->size())
      return ::testing::AssertionFailure() << what << " result has " << a->size() << " bytes, not "
                                           << b->size();
    // Comparing bytes is stricter than comparing numbers: 0.0 and -0.0 count as different here.
    if (std::memcmp(a->data(), b->data(), a->size()) != 0) {
      // The search needs no bound, since memcmp has just found a difference.
      std::size_t i = 0;
      while ((*a)[i] == (*b)[i]) ++i;
      return ::testing::AssertionFailure() << what << " result differs from the one-thread run "
                                           << "first at byte " << i;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace nxr::test::concurrency
