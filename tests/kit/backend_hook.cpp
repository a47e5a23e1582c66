/*
 * Turns a Configuration into a DFTI descriptor, commits that descriptor through one chosen backend
 * record, runs it, and computes the expected answer independently. Dense long-double input is
 * scattered into guarded buffers of the tested precision, transformed, checked for stray writes
 * and gathered back to dense order. The oracle takes the same dense input and returns the same
 * dense order, so the two results compare element by element. Both sides derive their lengths from
 * the same helpers, so a change to the half-spectrum rule reaches both. Record names are looked up
 * under the tag of the build under test, which is fixed at first use.
 */
#include "kit/backend_hook.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <sstream>

#include "kit/fftw_oracle.h"
#include "kit/guard_zone.h"
#include "kit/naive_dft.h"
#include "nxr_dfti.h"
#include "service/service.h"

namespace nxr::test {
namespace {

// The naive oracle answers transforms of up to naive_limit points, and
// one-dimensional prime lengths up to prime_naive_limit; FFTW 3 in long
// double answers the rest. The naive sum costs n^2 compensated terms: at
// 4096 points a batch of a dozen took seconds, most of the backend tests'
// time.
constexpr std::size_t naive_limit = 1024;
constexpr std::size_t prime_naive_limit = 4096;

// Trial division up to the square root. naive_answers checks the size limit first, so n is at most
// 4096 there and the divisor stops at 64.
bool is_prime(std::size_t n) {
  if (n < 2) return false;
  for (std::size_t divisor = 2; divisor * divisor <= n; ++divisor)
    if (n % divisor == 0) return false;
  return true;
}

// points is the size of one transform, not of the batch. A line of 4093 points is prime and stays
// with the naive sum, while one of 2048 points goes to FFTW.
bool naive_answers(const std::vector<std::size_t>& lengths, std::size_t points) {
  if (points <= naive_limit) return true;
  return lengths.size() == 1 && points <= prime_naive_limit && is_prime(points);
}

bool is_real(const Configuration& c) { return c.domain == DFTI_VAL_REAL; }

// A real forward input is the real line's when it holds reals only (a
// complex line would add imaginary parts a caller gave).
bool real_line_answers(const Configuration& c, const std::vector<LongComplex>& values) {
  // A backward input is taken as a conjugate-even half, whose imaginary parts are legitimate, so
  // its values are not inspected.
  if (!c.forward) return true;
  for (const LongComplex& value : values)
    if (value.imag() != 0) return false;
  return true;
}

// Lengths of the call's input and output sides.
std::vector<std::size_t> input_lengths(const Configuration& c) {
  // Only the complex side of a real transform is halved, and only in its last dimension: lengths 8
  // by 6 become 8 by 4.
  return is_real(c) && !c.forward ? half_lengths(c.lengths) : c.lengths;
}
std::vector<std::size_t> output_lengths(const Configuration& c) {
  return is_real(c) && c.forward ? half_lengths(c.lengths) : c.lengths;
}

// Builds one side's layout and always fills in its distance, which configure relies on when it
// dereferences it. Empty strides keep the dense ones, and a distance of 0 counts as not given.
Layout side_layout(const std::vector<std::size_t>& lengths, std::size_t transforms,
                   const std::vector<std::ptrdiff_t>& strides, std::ptrdiff_t offset,
                   std::ptrdiff_t distance) {
  Layout layout = dense_layout(lengths, transforms);
  if (!strides.empty()) layout.strides = strides;
  layout.offset = offset;
  layout.distance = distance != 0 ? distance : layout.effective_distance();
  if (distance == 0 && !strides.empty()) {
    // Dense transforms one after the other, each as far as its farthest element.
    std::ptrdiff_t span = 1;
    // With lengths 4 by 3 and strides 8 and 2 the span is 1 + 3*8 + 2*2 = 29, so the next
    // transform starts just past the last element of this one. Negative strides count by
    // magnitude, since they reach equally far the other way. Each length must be at least 1,
    // because the subtraction is unsigned.
    const std::vector<std::ptrdiff_t> effective = layout.effective_strides();
    for (std::size_t d = 0; d < lengths.size(); ++d)
      span += std::ptrdiff_t(lengths[d] - 1) * (effective[d] < 0 ? -effective[d] : effective[d]);
    layout.distance = span;
  }
  return layout;
}

// The descriptor's strides parameter: offset, then one stride per dimension.
std::vector<long> stride_parameter(const Layout& layout) {
  // The offset must come first: offset 5 with strides 8 and 1 gives 5, 8, 1.
  std::vector<long> values{long(layout.offset)};
  for (const std::ptrdiff_t stride : layout.effective_strides()) values.push_back(long(stride));
  return values;
}

// Creates the descriptor and applies the whole configuration without committing it. The caller
// must free the handle even after a nonzero status, because a setting can fail once the descriptor
// exists.
long configure(const Configuration& c, dfti_descriptor** handle) {
  std::vector<long> lengths(c.lengths.begin(), c.lengths.end());
  // DFTI takes a single length by value but several lengths through a pointer. These are variable
  // arguments, which the compiler does not convert, so the casts to long and int here and below
  // have to match what the library reads.
  long status = lengths.size() == 1
                    ? DftiCreateDescriptor(handle, c.precision, c.domain, 1, lengths[0])
                    : DftiCreateDescriptor(handle, c.precision, c.domain, long(lengths.size()),
                                           lengths.data());
  if (status != 0) return status;
  // Keeps the first failure. Later settings are still attempted, but their results cannot hide it.
  auto set = [&](long result) {
    if (status == 0) status = result;
  };
  set(DftiSetValue(*handle, DFTI_CFG_PLACEMENT,
                   c.in_place ? int(DFTI_VAL_INPLACE) : int(DFTI_VAL_NOT_INPLACE)));
  if (is_real(c))
    set(DftiSetValue(*handle, DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)));
  set(DftiSetValue(*handle, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(c.transforms)));
  const Layout in = c.input_layout(), out = c.output_layout();
  const std::vector<long> in_strides = stride_parameter(in), out_strides = stride_parameter(out);
  set(DftiSetValue(*handle, DFTI_CFG_INPUT_STRIDES, in_strides.data()));
  // A real transform in place keeps two views of its array, each with its own strides.
  if (!c.in_place || is_real(c))
    set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_STRIDES, out_strides.data()));
  // Distances matter only between transforms of a batch. In place, the input distance serves both
  // sides.
  if (c.transforms > 1) {
    set(DftiSetValue(*handle, DFTI_CFG_INPUT_DISTANCE, long(*in.distance)));
    if (!c.in_place) set(DftiSetValue(*handle, DFTI_CFG_OUTPUT_DISTANCE, long(*out.distance)));
  }
  set(DftiSetValue(*handle, c.forward ? DFTI_CFG_FORWARD_SCALE : DFTI_CFG_BACKWARD_SCALE,
                   c.scale));
  if (c.other_scale != 1)
    set(DftiSetValue(*handle, c.forward ? DFTI_CFG_BACKWARD_SCALE : DFTI_CFG_FORWARD_SCALE,
                     c.other_scale));
  return status;
}

// The stand-in list of the normalising commit: its one record notes that
// the walk was reached and refuses.
struct Refuser {
  // Must stay the first member: refuse receives a pointer to this record and casts it back to the
  // enclosing Refuser.
  bkd_record record;
  bool reached;
};

// Casting away const is valid because the constructor of RecordCommit makes its Refuser as a
// non-const local object.
int refuse(const bkd_record* record, dfti_descriptor*) {
  reinterpret_cast<Refuser*>(const_cast<bkd_record*>(record))->reached = true;
  return dfti_backend_declines;
}

// "legacy_dc1d" of "nxr_dft_<tag>_legacy_dc1d".
std::string record_name(const bkd_record* record) {
  // Asks the dynamic linker which symbol holds the record and strips the build's prefix, so
  // nxr_dft_avx2_legacy_dc1d becomes legacy_dc1d. A record without such an exported symbol is
  // named by its address, so that messages can still tell it apart.
  Dl_info info{};
  const std::string prefix = build_symbol_name("dft", build_under_test().tag, "");
  if (dladdr(record, &info) && info.dli_sname && std::strncmp(info.dli_sname, prefix.c_str(),
                                                               prefix.size()) == 0)
    return info.dli_sname + prefix.size();
  std::ostringstream text;
  text << "record at " << static_cast<const void*>(record);
  return text.str();
}

// Runs the transform in precision T and gathers the result as long double. The descriptor must
// already be committed with the same configuration, as the buffers are sized from its layouts.
template <class T>
std::vector<LongComplex> run_as(const Configuration& c, dfti_descriptor* d,
                                const std::vector<LongComplex>& input) {
  using Complex = std::complex<T>;
  // Extents count elements of each side's own type, so a complex side needs two T per element: an
  // extent of 64 takes 128 values.
  const Layout in_layout = c.input_layout(), out_layout = c.output_layout();
  const bool real_in = is_real(c) && c.forward, real_out = is_real(c) && !c.forward;
  // Buffers of T, complex values as pairs.
  const std::size_t in_width = real_in ? 1 : 2, out_width = real_out ? 1 : 2;
  Guarded<T> in(in_layout.extent() * in_width);
  if (real_in) {
    std::vector<long double> reals(input.size());
    for (std::size_t i = 0; i < input.size(); ++i) reals[i] = input[i].real();
    scatter<T>(reals, in.data(), in_layout);
  } else {
    scatter<T>(input, reinterpret_cast<Complex*>(in.data()), in_layout);
  }
  // Taken after the scatter and before the compute call, so the copy holds both the input and the
  // sentinel around it.
  const std::vector<T> kept = in.store;
  Guarded<T> out(c.in_place ? 0 : out_layout.extent() * out_width);
  const std::vector<T> out_kept = out.store;
  long status;
  // In place the result overwrites the input, so only the positions outside the layout can be
  // compared with the copy.
  if (c.in_place) {
    status = c.forward ? DftiComputeForward(d, in.data()) : DftiComputeBackward(d, in.data());
    expect_untouched_outside(c.describe(), in, kept, in_layout, in_width);
  } else {
    status = c.forward ? DftiComputeForward(d, in.data(), out.data())
                       : DftiComputeBackward(d, in.data(), out.data());
    // Comparing bytes rather than values lets a NaN match itself and tells negative zero from
    // zero.
    EXPECT_TRUE(std::memcmp(kept.data(), in.store.data(), kept.size() * sizeof(T)) == 0)
        << c.describe() << ": the out-of-place input changed";
    expect_untouched_outside(c.describe(), out, out_kept, out_layout, out_width);
  }
  // A fatal assertion cannot be used in a function that returns a value, so after a failed compute
  // the buffer is still gathered and returned.
  EXPECT_EQ(status, 0) << c.describe() << ": compute";
  const T* result = c.in_place ? in.data() : out.data();
  if (real_out) {
    const std::vector<long double> reals = gather(result, out_layout);
    return std::vector<LongComplex>(reals.begin(), reals.end());
  }
  return gather(reinterpret_cast<const Complex*>(result), out_layout);
}

}  // namespace

std::string Configuration::kind() const {
  std::string name = precision == DFTI_VAL_DOUBLE ? "d" : "s";
  name += domain == DFTI_VAL_REAL ? "r" : "c";
  name += lengths.size() == 1 ? "1d" : "md";
  return name;
}

// Printed in failure messages. The output layout is left out in place, where it equals the
// input's, and other_scale is not printed at all.
std::string Configuration::describe() const {
  std::ostringstream text;
  text << kind() << (forward ? " forward " : " backward ") << "input "
       << input_layout().describe();
  if (!in_place) text << " output " << output_layout().describe();
  text << (in_place ? " in place" : " out of place");
  if (scale != 1) text << " scale " << scale;
  text << " build " << build_under_test().tag;
  return text.str();
}

Layout Configuration::input_layout() const {
  return side_layout(input_lengths(*this), transforms, input_strides, input_offset,
                     input_distance);
}

// In place the output strides, offset and distance of the configuration are ignored.
Layout Configuration::output_layout() const {
  if (in_place) return input_layout();
  return side_layout(output_lengths(*this), transforms, output_strides, output_offset,
                     output_distance);
}

SelfCheckProblem Configuration::self_check_problem() const {
  SelfCheckProblem problem;
  problem.lengths = lengths;
  problem.howmany = transforms;
  problem.domain = !is_real(*this) ? SelfCheckDomain::complex
                   : forward       ? SelfCheckDomain::real_forward
                                   : SelfCheckDomain::real_backward;
  problem.sign = forward ? forward_sign : backward_sign;
  problem.scale = scale;
  // The epsilon is that of the computed precision; the long-double type of the gathered values
  // would give far too small a bound.
  problem.epsilon = precision == DFTI_VAL_DOUBLE ? std::numeric_limits<double>::epsilon()
                                                 : std::numeric_limits<float>::epsilon();
  return problem;
}

// Chosen once per process, so later changes to the environment have no effect. A forced tag that
// matches no row falls back to detection, and a detected code without a row falls back to the
// first build of the table.
const Build& build_under_test() {
  static const Build build = [] {
    if (auto forced = forced_build()) return *forced;
    return find_build(nxr_serv_cpu_detect()).value_or(all_builds[0]);
  }();
  return build;
}

// Ends in one of three states: configuration failed, normalisation failed before the walk, or the
// record was asked. Only the last sets reached_, and only then is status_ the record's own answer.
RecordCommit::RecordCommit(const Configuration& configuration, const bkd_record* record,
                           std::string name)
    : configuration_(configuration), name_(std::move(name)) {
  status_ = configure(configuration_, &descriptor_);
  if (status_ != 0) return;
  Refuser refuser{{refuse, nullptr}, false};
  const bkd_record* const stand_in[] = {&refuser.record, nullptr};
  const bkd_record* const* list = descriptor_->backend_list;
  descriptor_->backend_list = stand_in;
  status_ = descriptor_->methods->commit(descriptor_);
  descriptor_->backend_list = list;
  // Without a visit to the refuser, status_ keeps the error that stopped the commit. Otherwise
  // that status only reflects the refusal and is replaced below.
  if (!refuser.reached) return;
  reached_ = true;
  status_ = record->commit(record, descriptor_);
}

RecordCommit::~RecordCommit() {
  if (descriptor_) DftiFreeDescriptor(&descriptor_);
}

// Clearing the source's pointer leaves one owner to free the descriptor. A function from runner()
// holds the address of the object it came from, so take it only after the last move.
RecordCommit::RecordCommit(RecordCommit&& other) noexcept
    : configuration_(std::move(other.configuration_)),
      name_(std::move(other.name_)),
      descriptor_(other.descriptor_),
      status_(other.status_),
      reached_(other.reached_) {
  other.descriptor_ = nullptr;
}

// Call this only when accepted() holds; the status is not checked here.
std::vector<LongComplex> RecordCommit::run(const std::vector<LongComplex>& input) const {
  if (configuration_.precision == DFTI_VAL_DOUBLE)
    return run_as<double>(configuration_, descriptor_, input);
  return run_as<float>(configuration_, descriptor_, input);
}

std::optional<RecordCommit> commit_through(const Configuration& configuration,
                                           std::string_view record) {
  // An empty result means only that the symbol was not found. A record that declines still yields
  // a RecordCommit, with the answer in its status.
  const auto* found = build_symbol<const bkd_record>("dft", build_under_test().tag, record);
  if (!found) return std::nullopt;
  return RecordCommit(configuration, found, std::string(record));
}

std::vector<RecordCommit> commit_through_each(const Configuration& configuration) {
  std::vector<RecordCommit> commits;
  // The probe is configured only to learn which list its kind walks. It is never committed, and it
  // is freed after the loop that reads the list through it.
  dfti_descriptor* probe = nullptr;
  if (configure(configuration, &probe) != 0 || !probe) {
    ADD_FAILURE() << configuration.describe() << ": cannot configure";
    if (probe) DftiFreeDescriptor(&probe);
    return commits;
  }
  for (const bkd_record* const* entry = probe->backend_list; entry && *entry; ++entry)
    commits.emplace_back(configuration, *entry, record_name(*entry));
  DftiFreeDescriptor(&probe);
  return commits;
}

std::vector<LongComplex> oracle_transform(const Configuration& c,
                                          const std::vector<LongComplex>& input) {
  const int sign = c.forward ? forward_sign : backward_sign;
  const long double scale = c.scale;
  const std::vector<std::size_t> out_lengths = output_lengths(c);
  // All three count elements of one transform. For a forward real transform of 4 by 6, points and
  // in_count are 24 and out_count is 4*4 = 16.
  std::size_t points = 1, out_count = 1, in_count = 1;
  for (const std::size_t length : c.lengths) points *= length;
  for (const std::size_t length : out_lengths) out_count *= length;
  for (const std::size_t length : input_lengths(c)) in_count *= length;
  // A complex batch above the naive limit is one FFTW call on the caller's
  // vector: copying each transform out and the results back cost more than
  // FFTW's own work at millions of points.
  if (!is_real(c) && !naive_answers(c.lengths, points))
    return fftwl_dft(input.data(), dense_layout(c.lengths, c.transforms), sign, scale);
  std::vector<LongComplex> output;
  output.reserve(c.transforms * out_count);
  for (std::size_t b = 0; b < c.transforms; ++b) {
    std::vector<LongComplex> full(input.begin() + std::ptrdiff_t(b * in_count),
                                  input.begin() + std::ptrdiff_t((b + 1) * in_count));
    // A forward line with nonzero imaginary parts fails this test and takes the general complex
    // path below, which keeps them.
    if (is_real(c) && c.lengths.size() == 1 && naive_answers(c.lengths, points) &&
        real_line_answers(c, full)) {
      // The kit's real lines: a quarter of a complex line's work.
      if (c.forward) {
        std::vector<long double> reals(full.size());
        for (std::size_t i = 0; i < full.size(); ++i) reals[i] = full[i].real();
        const std::vector<LongComplex> half = naive_real_dft(reals, sign, scale);
        output.insert(output.end(), half.begin(), half.end());
      } else {
        // The full length has to be passed along, since a half of 5 elements can belong to 8
        // points or to 9.
        for (const long double value : naive_hermitian_dft(full, points, sign, scale))
          output.push_back(value);
      }
      continue;
    }
    if (is_real(c) && !c.forward) {
      // The whole spectrum from its conjugate-even half.
      const std::vector<std::size_t> half = input_lengths(c);
      std::vector<LongComplex> whole(points);
      // Rebuilds element k from the stored half, or from the conjugate of element -k. For lengths
      // 4 by 6 the half is 4 by 4; flat 11 is k = (1, 5), its mirror is (3, 1), and so it is the
      // conjugate of full[3*4 + 1] = full[13].
      for (std::size_t flat = 0; flat < points; ++flat) {
        std::size_t rest = flat, mirror = 0, direct = 0, scale_h = 1, scale_m = 1;
        bool stored = true;
        std::vector<std::size_t> k(c.lengths.size());
        for (std::size_t d = c.lengths.size(); d-- > 0;) {
          k[d] = rest % c.lengths[d];
          rest /= c.lengths[d];
        }
        // Only the last dimension is cut, so its index alone decides. When the element is not
        // stored, direct is meaningless and is not read.
        stored = k.back() < half.back();
        for (std::size_t d = c.lengths.size(); d-- > 0;) {
          // The outer modulo keeps index 0 as its own mirror instead of sending it to the length
          // itself.
          const std::size_t m = (c.lengths[d] - k[d]) % c.lengths[d];
          direct += k[d] * scale_h;
          mirror += m * scale_m;
          scale_h *= half[d];
          scale_m *= half[d];
        }
        whole[flat] = stored ? full[direct] : std::conj(full[mirror]);
      }
      full = std::move(whole);
    }
    std::vector<LongComplex> result =
        naive_answers(c.lengths, points)
            ? naive_dft_md(std::span<const LongComplex>(full), c.lengths, sign, scale)
            : fftwl_dft(full, c.lengths, sign, scale);
    if (is_real(c) && c.forward) {
      // Picks the stored half out of the full spectrum by reading flat in the output lengths and
      // indexing with the full ones. For 4 by 6, flat 9 is (2, 1) in the 4 by 4 half and comes
      // from result[2*6 + 1] = result[13].
      for (std::size_t flat = 0; flat < out_count; ++flat) {
        std::size_t rest = flat, index = 0, stride = 1;
        for (std::size_t d = c.lengths.size(); d-- > 0;) {
          index += (rest % out_lengths[d]) * stride;
          rest /= out_lengths[d];
          stride *= c.lengths[d];
        }
        output.push_back(result[index]);
      }
    } else if (is_real(c)) {
      // A conjugate-even spectrum has a real transform, so the imaginary part dropped here is only
      // rounding.
      for (const LongComplex& value : result) output.push_back(value.real());
    } else {
      output.insert(output.end(), result.begin(), result.end());
    }
  }
  return output;
}

template <class T>
std::vector<LongComplex> oracle_dft(const std::vector<std::complex<T>>& input, int sign,
                                    long double scale) {
  if (naive_answers({input.size()}, input.size())) return naive_dft(input, sign, scale);
  return fftwl_dft(input, {input.size()}, sign, scale);
}

// The template is defined in this source file, so other files can link only against these two
// precisions.
template std::vector<LongComplex> oracle_dft<float>(const std::vector<std::complex<float>>&, int,
                                                    long double);
template std::vector<LongComplex> oracle_dft<double>(const std::vector<std::complex<double>>&, int,
                                                     long double);

// A backward real batch of 3 transforms of 8 points draws 3*5 = 15 complex values. The real part
// is drawn in its own statement before the imaginary one, which fixes the order of the random
// sequence.
std::vector<LongComplex> random_input(const Configuration& c, Random& random) {
  std::size_t count = c.transforms;
  for (const std::size_t length : input_lengths(c)) count *= length;
  std::vector<LongComplex> values(count);
  for (LongComplex& value : values) {
    const long double real = random.uniform();
    value = is_real(c) && c.forward ? LongComplex(real, 0) : LongComplex(real, random.uniform());
  }
  // Some elements are their own mirror, such as index 0 and, for an even line, n/2, and must be
  // real. The full lengths are passed because the halved ones no longer show whether n was even.
  if (is_real(c) && !c.forward) make_conjugate_even(values, c.lengths, c.transforms);
  return values;
}

}  // namespace nxr::test
