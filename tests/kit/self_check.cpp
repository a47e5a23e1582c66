/*
 * Checks a transform, given as a function, by properties that relate its outputs to its inputs, so
 * no second transform is needed as a reference. Each property builds an input, runs the transform,
 * and passes the result and the prediction to a common comparison, which records only failures.
 * The output for one random input comes out of the linearity check and is reused by the shift
 * checks, so linearity has to run first. Real domains narrow the random data to reals or
 * conjugate-even halves, with real weights.
 */
#include "kit/self_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "kit/naive_dft.h"

namespace nxr::test {
namespace {

// An empty list gives 1, the empty product.
std::size_t product(const std::vector<std::size_t>& lengths) {
  std::size_t n = 1;
  for (const std::size_t length : lengths) n *= length;
  return n;
}

// Row-major multi-index of a flat position.
std::vector<std::size_t> unflatten(std::size_t flat, const std::vector<std::size_t>& shape) {
  std::vector<std::size_t> index(shape.size());
  // The test-then-decrement form visits index 0 and stops without letting the unsigned d wrap. For
  // shape {3, 4, 5}, flat 17 gives 17 % 5 = 2, then 3 % 4 = 3, then 0: index {0, 3, 2}.
  for (std::size_t d = shape.size(); d-- > 0;) {
    index[d] = flat % shape[d];
    flat /= shape[d];
  }
  return index;
}

// Inverse of unflatten by Horner's scheme: {0, 3, 2} in {3, 4, 5} gives 0, then 3, then 3 * 5 + 2
// = 17.
std::size_t flatten(const std::vector<std::size_t>& index, const std::vector<std::size_t>& shape) {
  std::size_t flat = 0;
  for (std::size_t d = 0; d < shape.size(); ++d) flat = flat * shape[d] + index[d];
  return flat;
}

// Elements between neighbours along dimension d of a row-major shape.
std::size_t stride_of(const std::vector<std::size_t>& shape, std::size_t d) {
  // For shape {3, 4, 5} the strides are 20, 5 and 1; the last dimension skips the loop.
  std::size_t stride = 1;
  for (std::size_t e = d + 1; e < shape.size(); ++e) stride *= shape[e];
  return stride;
}

// exp(sign 2 pi i sum_d a_d b_d / n_d) for b at a flat position of `shape`,
// each factor exact to long double.
LongComplex ramp(const std::vector<std::size_t>& a, std::size_t flat,
                 const std::vector<std::size_t>& shape, const std::vector<std::size_t>& lengths,
                 int sign) {
  LongComplex value = 1;
  // The position is split by `shape`, but the phase uses `lengths`: on a half side the last extent
  // is n/2+1 while the period is still n.
  for (std::size_t d = lengths.size(); d-- > 0;) {
    const std::size_t b = flat % shape[d];
    flat /= shape[d];
    // Reducing the product modulo n keeps the angle within one turn: a = 5, b = 3, n = 8 gives 15
    // % 8 = 7.
    value *= unit_root(std::int64_t(a[d] * b % lengths[d]), std::int64_t(lengths[d]), sign);
  }
  return value;
}

class Checker {
 public:
  Checker(const SelfCheckProblem& problem, const SelfCheckRun& run, Random& random)
      : p_(problem),
        run_(run),
        random_(random),
        in_shape_(self_check_input_lengths(problem)),
        out_shape_(self_check_output_lengths(problem)),
        in_count_(product(in_shape_)),
        out_count_(product(out_shape_)),
        points_(product(problem.lengths)) {}

  // Meant to be called once per Checker, since returning the report moves it out of the member.
  SelfCheckReport check() {
    impulse();
    const std::vector<LongComplex> x = random_input();
    const std::vector<LongComplex> fx = linearity(x);
    for (std::size_t d = 0; d < p_.lengths.size(); ++d) {
      // A dimension of length 1 has no shift other than zero. For longer ones the drawn shift lies
      // in 1 to n-1, so it never reduces to the identity.
      if (p_.lengths[d] < 2) continue;
      time_shift(x, fx, d, 1 + random_.below(p_.lengths[d] - 1));
      // Real transforms skip this check: the ramp would make real input complex, and a half input
      // would lose its conjugate symmetry.
      if (p_.domain == SelfCheckDomain::complex)
        frequency_shift(x, fx, d, 1 + random_.below(p_.lengths[d] - 1));
    }
    return std::move(report_);
  }

 private:
  bool real_input() const { return p_.domain == SelfCheckDomain::real_forward; }
  bool half_input() const { return p_.domain == SelfCheckDomain::real_backward; }
  bool half_output() const { return p_.domain == SelfCheckDomain::real_forward; }

  void compare(const std::string& property, const std::vector<LongComplex>& got,
               const std::vector<LongComplex>& want, long double factor) {
    const ErrorReport report = relative_l2_error(got, want);
    // The logarithm is floored at 1 so that tiny transforms keep a usable bound; 2^18 points give
    // a factor of 18.
    const long double log_n = points_ > 1 ? std::log2(static_cast<long double>(points_)) : 1.0L;
    const long double bound = factor * p_.epsilon * std::max(1.0L, log_n);
    // Written as a negated <= so that a NaN error counts as a failure; a plain > would let it
    // through.
    if (report.size_mismatch || report.not_finite || !(report.error <= bound))
      report_.failures.push_back({property, report, bound});
  }

  std::vector<LongComplex> run(const std::vector<LongComplex>& input) { return run_(input); }

  std::vector<LongComplex> random_input() {
    std::vector<LongComplex> values(p_.howmany * in_count_);
    for (LongComplex& value : values) {
      // Drawn into a variable first because the order of evaluating two constructor arguments is
      // unspecified, and the same seed should give the same data with every compiler.
      const long double real = random_.uniform();
      value = real_input() ? LongComplex(real, 0) : LongComplex(real, random_.uniform());
    }
    if (half_input()) make_conjugate_even(values, p_.lengths, p_.howmany);
    return values;
  }

  // Weights stay real in both real domains: a complex weight would turn real input complex, or
  // break the conjugate symmetry of a half.
  LongComplex random_weight() {
    const long double real = random_.uniform();
    return real_input() || half_input() ? LongComplex(real, 0)
                                        : LongComplex(real, random_.uniform());
  }

  // Each transform of the batch gets an impulse of its own amplitude and
  // place; a backward real transform gets the half whose output is that
  // impulse.
  void impulse() {
    std::vector<LongComplex> input(p_.howmany * in_count_), want(p_.howmany * out_count_);
    for (std::size_t b = 0; b < p_.howmany; ++b) {
      const LongComplex amplitude = random_weight();
      const std::vector<std::size_t> at = unflatten(random_.below(points_), p_.lengths);
      if (half_input()) {
        // This ramp has the sign opposite to the transform's. At `at` the phases cancel and all
        // points_ terms add up, while at every other point they sum to zero, hence the factor
        // points_ in the expected value.
        for (std::size_t flat = 0; flat < in_count_; ++flat)
          input[b * in_count_ + flat] =
              amplitude * ramp(at, flat, in_shape_, p_.lengths, -p_.sign);
        want[b * out_count_ + flatten(at, out_shape_)] =
            amplitude * p_.scale * static_cast<long double>(points_);
      } else {
        // The rest of the input stays zero, so the output is this one point's phase ramp times
        // amplitude and scale.
        input[b * in_count_ + flatten(at, in_shape_)] = amplitude;
        for (std::size_t flat = 0; flat < out_count_; ++flat)
          want[b * out_count_ + flat] =
              amplitude * p_.scale * ramp(at, flat, out_shape_, p_.lengths, p_.sign);
      }
    }
    compare("impulse", run(input), want, p_.bound_factor);
  }

  std::vector<LongComplex> linearity(const std::vector<LongComplex>& x) {
    const std::vector<LongComplex> y = random_input();
    const LongComplex a = random_weight(), b = random_weight();
    std::vector<LongComplex> z(x.size());
    for (std::size_t i = 0; i < z.size(); ++i) z[i] = a * x[i] + b * y[i];
    const std::vector<LongComplex> fx = run(x), fy = run(y);
    std::vector<LongComplex> want(fx.size());
    // Stops at the shorter result so that runs returning different sizes don't index past the end
    // of fy.
    for (std::size_t i = 0; i < want.size() && i < fy.size(); ++i) want[i] = a * fx[i] + b * fy[i];
    compare("linearity", run(z), want, 2 * p_.bound_factor);
    // Handed back so that the shift checks needn't transform x again.
    return fx;
  }

  // Moves data of `shape` by +shift along dimension d: out[j] = in[j - shift].
  std::vector<LongComplex> shifted(const std::vector<LongComplex>& values,
                                   const std::vector<std::size_t>& shape, std::size_t d,
                                   std::size_t shift) const {
    const std::size_t count = product(shape), stride = stride_of(shape, d);
    std::vector<LongComplex> out(values.size());
    for (std::size_t b = 0; b < p_.howmany; ++b)
      for (std::size_t flat = 0; flat < count; ++flat) {
        const std::size_t j = flat / stride % shape[d];
        // Adding before subtracting keeps the unsigned result from wrapping. In shape {3, 4} with
        // d = 0 and shift 2, flat 9 has j = 2 and stride 4, so it moves to 9 + 1 * 4 - 8 = 5.
        const std::size_t moved = flat + ((j + shift) % shape[d]) * stride - j * stride;
        out[b * count + moved] = values[b * count + flat];
      }
    return out;
  }

  // Multiplies data of `shape` by exp(sign 2 pi i shift k_d / n_d).
  std::vector<LongComplex> ramped(const std::vector<LongComplex>& values,
                                  const std::vector<std::size_t>& shape, std::size_t d,
                                  std::size_t shift, int sign) const {
    const std::size_t count = product(shape), stride = stride_of(shape, d);
    // Taken from the logical lengths, not from `shape`: a half of last length 8 stores 5 bins, yet
    // its phase repeats every 8.
    const std::size_t n = p_.lengths[d];
    std::vector<LongComplex> out(values.size());
    for (std::size_t b = 0; b < p_.howmany; ++b)
      for (std::size_t flat = 0; flat < count; ++flat) {
        const std::size_t k = flat / stride % shape[d];
        out[b * count + flat] = values[b * count + flat] *
                                unit_root(std::int64_t(shift * k % n), std::int64_t(n), sign);
      }
    return out;
  }

  std::string named(const char* property, std::size_t d, std::size_t shift) const {
    // The property name comes first because callers may match a failure by its prefix, as the
    // planted-fault tests do with "time shift".
    return std::string(property) + " along dimension " + std::to_string(d) + " by " +
           std::to_string(shift);
  }

  void time_shift(const std::vector<LongComplex>& x, const std::vector<LongComplex>& fx,
                  std::size_t d, std::size_t shift) {
    // The cyclic shift is applied on the side with full lengths, here the output; a half with
    // n/2+1 bins can't be rotated modulo n.
    if (half_input()) {
      // The output moves when the half is multiplied by the opposite ramp.
      compare(named("time shift", d, shift), run(ramped(x, in_shape_, d, shift, -p_.sign)),
              shifted(fx, out_shape_, d, shift), 2 * p_.bound_factor);
      return;
    }
    compare(named("time shift", d, shift), run(shifted(x, in_shape_, d, shift)),
            ramped(fx, out_shape_, d, shift, p_.sign), 2 * p_.bound_factor);
  }

  void frequency_shift(const std::vector<LongComplex>& x, const std::vector<LongComplex>& fx,
                       std::size_t d, std::size_t shift) {
    // F(x e^{sign 2 pi i s j/n})[k] = F(x)[k + s]: the output moves by -s.
    compare(named("frequency shift", d, shift), run(ramped(x, in_shape_, d, shift, p_.sign)),
            shifted(fx, out_shape_, d, p_.lengths[d] - shift), 2 * p_.bound_factor);
  }

  // These three are references, so the problem, the function and the generator must outlive the
  // Checker.
  const SelfCheckProblem& p_;
  const SelfCheckRun& run_;
  Random& random_;
  // Members are initialised in declaration order, so the shapes must stay ahead of the counts
  // computed from them.
  const std::vector<std::size_t> in_shape_, out_shape_;
  const std::size_t in_count_, out_count_, points_;
  SelfCheckReport report_;
};

}  // namespace

void make_conjugate_even(std::vector<LongComplex>& halves, const std::vector<std::size_t>& lengths,
                         std::size_t howmany) {
  const std::vector<std::size_t> shape = half_lengths(lengths);
  const std::size_t count = product(shape);
  // Needs at least one length; with none the subtraction would wrap.
  const std::size_t last = lengths.size() - 1;
  for (std::size_t b = 0; b < howmany; ++b) {
    LongComplex* v = halves.data() + b * count;
    for (std::size_t flat = 0; flat < count; ++flat) {
      const std::vector<std::size_t> k = unflatten(flat, shape);
      // Other columns have their mirrors in the half that isn't stored, so they are free. For n =
      // 8 only columns 0 and 4 go on; for odd n only column 0 does.
      if (k[last] != 0 && 2 * k[last] != lengths[last]) continue;
      std::vector<std::size_t> mirror = k;
      // The modulo keeps index 0 at 0. The last index needs no change, as 0 and n/2 are their own
      // mirrors.
      for (std::size_t d = 0; d < last; ++d) mirror[d] = (lengths[d] - k[d]) % lengths[d];
      const std::size_t other = flatten(mirror, shape);
      // Each pair is settled once, from its lower position.
      if (other < flat) continue;
      // Averaging treats both values alike: 1+2i and 3+4i become 2-i and 2+i.
      const LongComplex mean = (v[flat] + std::conj(v[other])) / 2.0L;
      v[flat] = other == flat ? LongComplex(mean.real(), 0) : mean;
      v[other] = std::conj(v[flat]);
    }
  }
}

std::vector<std::size_t> self_check_input_lengths(const SelfCheckProblem& problem) {
  return problem.domain == SelfCheckDomain::real_backward ? half_lengths(problem.lengths)
                                                          : problem.lengths;
}

std::vector<std::size_t> self_check_output_lengths(const SelfCheckProblem& problem) {
  return problem.domain == SelfCheckDomain::real_forward ? half_lengths(problem.lengths)
                                                         : problem.lengths;
}

std::string SelfCheckReport::describe() const {
  std::ostringstream text;
  text.precision(4);
  for (const SelfCheckFailure& failure : failures) {
    text << failure.property << ": ";
    // The size and finiteness cases come first because the error figure means little in either of
    // them.
    if (failure.report.size_mismatch)
      text << "result of the wrong size";
    else if (failure.report.not_finite)
      text << "non-finite value";
    else
      text << "relative L2 error " << double(failure.report.error) << " > bound "
           << double(failure.bound);
    text << " (worst element " << failure.report.worst_index << ")\n";
  }
  return text.str();
}

SelfCheckReport self_check(const SelfCheckProblem& problem, const SelfCheckRun& run,
                           Random& random) {
  // The temporary Checker keeps only references to the arguments, and they outlive this
  // expression.
  return Checker(problem, run, random).check();
}

::testing::AssertionResult passes_self_check(std::string_view case_name,
                                             const SelfCheckProblem& problem,
                                             const SelfCheckRun& run, Random& random) {
  const SelfCheckReport report = self_check(problem, run, random);
  if (report.passed()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << case_name << " self-check:\n"
                                       << report.describe() << random.describe();
}

}  // namespace nxr::test
