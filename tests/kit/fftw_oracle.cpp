/*
 * Computes reference complex, real-to-complex and complex-to-real transforms with FFTW, in long
 * double or float. Each public function first copies the caller's elements into a private buffer
 * at the same positions, then hands that buffer by value to one of three shared templates. Those
 * describe strides and batch to FFTW, plan, execute, multiply by the scale and return a dense
 * result. Because FFTW only ever sees the private copy, a transform may run in place or destroy
 * its input without the caller's data changing. The buffer is filled before planning, which relies
 * on a planning mode that leaves the arrays alone.
 */
#include "kit/fftw_oracle.h"

#include <fftw3.h>

#include <algorithm>
#include <stdexcept>

namespace nxr::test {

namespace {

// One name per FFTW operation, for the two precisions the kit may use.
template <class R> struct Fftw;

// The shared templates reach FFTW only through these member names, so both specialisations must
// offer the same set with the same argument order.
template <> struct Fftw<long double> {
  using Complex = fftwl_complex;
  using Plan = fftwl_plan;
  using Dim = fftwl_iodim64;
  static Plan dft(int rank, const Dim* dims, int batch_rank, const Dim* batch, Complex* in,
                  Complex* out, int sign) {
    // FFTW_ESTIMATE picks a plan without touching the arrays. A measuring mode would overwrite
    // `in`, which already holds the data at this point.
    return fftwl_plan_guru64_dft(rank, dims, batch_rank, batch, in, out, sign, FFTW_ESTIMATE);
  }
  static Plan r2c(int rank, const Dim* dims, int batch_rank, const Dim* batch, long double* in,
                  Complex* out) {
    return fftwl_plan_guru64_dft_r2c(rank, dims, batch_rank, batch, in, out, FFTW_ESTIMATE);
  }
  static Plan c2r(int rank, const Dim* dims, int batch_rank, const Dim* batch, Complex* in,
                  long double* out) {
    // The input may be used as scratch space, since the caller of this function passes a private
    // copy and never reads it again.
    return fftwl_plan_guru64_dft_c2r(rank, dims, batch_rank, batch, in, out,
                                     FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  }
  static void execute(Plan plan) { fftwl_execute(plan); }
  static void destroy(Plan plan) { fftwl_destroy_plan(plan); }
};

template <> struct Fftw<float> {
  using Complex = fftwf_complex;
  using Plan = fftwf_plan;
  using Dim = fftwf_iodim64;
  static Plan dft(int rank, const Dim* dims, int batch_rank, const Dim* batch, Complex* in,
                  Complex* out, int sign) {
    return fftwf_plan_guru64_dft(rank, dims, batch_rank, batch, in, out, sign, FFTW_ESTIMATE);
  }
  static Plan r2c(int rank, const Dim* dims, int batch_rank, const Dim* batch, float* in,
                  Complex* out) {
    return fftwf_plan_guru64_dft_r2c(rank, dims, batch_rank, batch, in, out, FFTW_ESTIMATE);
  }
  static Plan c2r(int rank, const Dim* dims, int batch_rank, const Dim* batch, Complex* in,
                  float* out) {
    return fftwf_plan_guru64_dft_c2r(rank, dims, batch_rank, batch, in, out,
                                     FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  }
  static void execute(Plan plan) { fftwf_execute(plan); }
  static void destroy(Plan plan) { fftwf_destroy_plan(plan); }
};

// Ties a plan's lifetime to a scope, so it is destroyed after execution even if something throws.
// A null plan throws from the constructor, in which case the destructor does not run and never
// sees null. Copying is deleted because two owners would destroy the same plan twice.
template <class R> struct PlanOwner {
  typename Fftw<R>::Plan plan;
  explicit PlanOwner(typename Fftw<R>::Plan made) : plan(made) {
    if (!plan) throw std::runtime_error("FFTW 3 could not plan the oracle transform");
  }
  ~PlanOwner() { Fftw<R>::destroy(plan); }
  PlanOwner(const PlanOwner&) = delete;
  PlanOwner& operator=(const PlanOwner&) = delete;
};

// Guru dimensions: input strides and distance from the layout, output dense
// row-major over `output_lengths` (the logical lengths, or the half lengths
// of a real forward transform).
template <class R>
void describe(const Layout& input, const std::vector<std::size_t>& output_lengths,
              std::vector<typename Fftw<R>::Dim>& dims, typename Fftw<R>::Dim& batch) {
  // `n` is taken from the input layout, while output strides grow from the last dimension
  // backwards by `output_lengths`. For a real forward transform of lengths {4, 6} the output
  // lengths are {4, 4}: n is 4 and 6, os is 4 and 1, and step ends at 16, which becomes the
  // distance between outputs of the batch.
  const std::vector<std::ptrdiff_t> input_strides = input.effective_strides();
  dims.resize(input.rank());
  std::ptrdiff_t step = 1;
  for (std::size_t d = input.rank(); d-- > 0;) {
    dims[d].n = static_cast<std::ptrdiff_t>(input.lengths[d]);
    dims[d].is = input_strides[d];
    dims[d].os = step;
    step *= static_cast<std::ptrdiff_t>(output_lengths[d]);
  }
  batch.n = static_cast<std::ptrdiff_t>(input.howmany);
  batch.is = input.effective_distance();
  batch.os = step;
}

// Takes the input by value because the same vector may be transformed in place and handed back as
// the result.
template <class R>
std::vector<std::complex<R>> complex_transform(std::vector<std::complex<R>> input,
                                               const Layout& layout, int sign, R scale) {
  if (layout.rank() == 0) throw std::invalid_argument("FFTW oracle: rank 0");
  using F = Fftw<R>;
  std::vector<typename F::Dim> dims;
  typename F::Dim batch;
  describe<R>(layout, layout.lengths, dims, batch);
  // A dense input already lies where the dense answer goes: transformed in
  // place, the copy is the answer, and no second vector of the size of the
  // batch is allocated, cleared and faulted in (512 MB at 2^24 points).
  const bool in_place = layout.offset == 0 && batch.is == batch.os &&
                        std::all_of(dims.begin(), dims.end(),
                                    [](const typename F::Dim& dim) { return dim.is == dim.os; });
  std::vector<std::complex<R>> output;
  // Left empty when working in place; `result` then refers to `input`, and both FFTW pointers are
  // equal because the offset is 0.
  if (!in_place) output.resize(layout.count() * layout.howmany);
  std::vector<std::complex<R>>& result = in_place ? input : output;
  // The standard lets an array of std::complex<R> be accessed as pairs of R, which is the form of
  // FFTW's complex type. The offset is applied here because the guru dimensions carry only
  // strides.
  auto* in = reinterpret_cast<typename F::Complex*>(input.data() + layout.offset);
  auto* out = reinterpret_cast<typename F::Complex*>(result.data());
  PlanOwner<R> owner(F::dft(static_cast<int>(dims.size()), dims.data(), 1, &batch, in, out, sign));
  F::execute(owner.plan);
  // FFTW's transforms are unnormalised, so any scaling is a separate pass afterwards, skipped when
  // it would change nothing.
  if (scale != 1)
    for (auto& value : result) value *= scale;
  // `result` is a reference, so returning it without std::move would copy the whole vector.
  return std::move(result);
}

template <class R>
std::vector<std::complex<R>> real_forward(std::vector<R> input, const Layout& layout, R scale) {
  using F = Fftw<R>;
  // Only the output uses the halved lengths; FFTW still needs the full real lengths as the
  // transform size.
  const std::vector<std::size_t> halves = half_lengths(layout.lengths);
  std::vector<typename F::Dim> dims;
  typename F::Dim batch;
  describe<R>(layout, halves, dims, batch);
  std::size_t half_count = 1;
  for (std::size_t length : halves) half_count *= length;
  // With real lengths {4, 6} and a batch of 3 this is 4 * 4 * 3 = 48 complex values.
  std::vector<std::complex<R>> output(half_count * layout.howmany);
  PlanOwner<R> owner(F::r2c(static_cast<int>(dims.size()), dims.data(), 1, &batch,
                            input.data() + layout.offset,
                            reinterpret_cast<typename F::Complex*>(output.data())));
  F::execute(owner.plan);
  if (scale != 1)
    for (auto& value : output) value *= scale;
  return output;
}

template <class R>
std::vector<R> real_backward(std::vector<std::complex<R>> input, const Layout& half_layout,
                             const std::vector<std::size_t>& real_lengths, R scale) {
  using F = Fftw<R>;
  // The real lengths must be given separately because halving loses parity: 4 and 5 both become 3.
  // Comparing the vectors also rejects a different rank, so the loop below can index the strides
  // by the real dimensions.
  if (half_layout.lengths != half_lengths(real_lengths))
    throw std::invalid_argument("FFTW oracle: half layout does not match the real lengths");
  const std::vector<std::ptrdiff_t> strides = half_layout.effective_strides();
  // `describe` does not fit here, as it would take n from the layout, whose last length is the
  // halved one. Input strides count complex elements and output strides count reals.
  std::vector<typename F::Dim> dims(real_lengths.size());
  std::ptrdiff_t step = 1;
  for (std::size_t d = real_lengths.size(); d-- > 0;) {
    dims[d].n = static_cast<std::ptrdiff_t>(real_lengths[d]);
    dims[d].is = strides[d];
    dims[d].os = step;
    step *= static_cast<std::ptrdiff_t>(real_lengths[d]);
  }
  typename F::Dim batch;
  batch.n = static_cast<std::ptrdiff_t>(half_layout.howmany);
  batch.is = half_layout.effective_distance();
  batch.os = step;
  // After the loop `step` is the product of the real lengths, the size of one dense output: 24 for
  // {4, 6}.
  std::vector<R> output(static_cast<std::size_t>(step) * half_layout.howmany);
  PlanOwner<R> owner(F::c2r(static_cast<int>(dims.size()), dims.data(), 1, &batch,
                            reinterpret_cast<typename F::Complex*>(input.data() + half_layout.offset),
                            output.data()));
  F::execute(owner.plan);
  if (scale != 1)
    for (auto& value : output) value *= scale;
  return output;
}

// Copies the layout's elements (only those) into a zeroed buffer.
template <class Value, class Out>
std::vector<Out> copy_region(const Value* input, const Layout& layout) {
  // Sized by the layout's extent rather than its element count, so that the same offset, strides
  // and distance remain valid in the copy. Gaps between elements stay zero, and the caller's
  // values there are never read.
  std::vector<Out> buffer(layout.extent());
  for_each_position(layout, [&](std::size_t, std::ptrdiff_t at) { buffer[at] = Out(input[at]); });
  return buffer;
}

}  // namespace

template <class T>
std::vector<LongComplex> fftwl_dft(const std::complex<T>* input, const Layout& layout, int sign,
                                   long double scale) {
  // The element type is converted during the copy, so the transform itself runs entirely in long
  // double whatever T is.
  return complex_transform<long double>(copy_region<std::complex<T>, LongComplex>(input, layout),
                                        layout, sign, scale);
}

std::vector<std::complex<float>> fftwf_dft(const std::complex<float>* input, const Layout& layout,
                                           int sign, float scale) {
  // The copy keeps float here, so planning, execution and scaling all stay in single precision.
  return complex_transform<float>(
      copy_region<std::complex<float>, std::complex<float>>(input, layout), layout, sign, scale);
}

template <class T>
std::vector<LongComplex> fftwl_real_forward(const T* input, const Layout& real_layout,
                                            long double scale) {
  return real_forward<long double>(copy_region<T, long double>(input, real_layout),
                                   real_layout, scale);
}

std::vector<std::complex<float>> fftwf_real_forward(const float* input, const Layout& real_layout,
                                                    float scale) {
  return real_forward<float>(copy_region<float, float>(input, real_layout), real_layout, scale);
}

template <class T>
std::vector<long double> fftwl_real_backward(const std::complex<T>* half, const Layout& half_layout,
                                             const std::vector<std::size_t>& real_lengths,
                                             long double scale) {
  // The copy follows the half layout, since that is what the input holds; the real lengths matter
  // only to the plan and the output.
  return real_backward<long double>(copy_region<std::complex<T>, LongComplex>(half, half_layout),
                                    half_layout, real_lengths, scale);
}

std::vector<float> fftwf_real_backward(const std::complex<float>* half, const Layout& half_layout,
                                       const std::vector<std::size_t>& real_lengths, float scale) {
  return real_backward<float>(
      copy_region<std::complex<float>, std::complex<float>>(half, half_layout), half_layout,
      real_lengths, scale);
}

// The kit serves float, double and long double data.
template std::vector<LongComplex> fftwl_dft<float>(const std::complex<float>*, const Layout&, int, long double);
// The template bodies are visible only in this source file, so each element type needs its own
// explicit instantiation here. A test using another type would compile against the header and then
// fail to link.
template std::vector<LongComplex> fftwl_dft<double>(const std::complex<double>*, const Layout&, int, long double);
template std::vector<LongComplex> fftwl_dft<long double>(const LongComplex*, const Layout&, int, long double);
template std::vector<LongComplex> fftwl_real_forward<float>(const float*, const Layout&, long double);
template std::vector<LongComplex> fftwl_real_forward<double>(const double*, const Layout&, long double);
template std::vector<LongComplex> fftwl_real_forward<long double>(const long double*, const Layout&, long double);
template std::vector<long double> fftwl_real_backward<float>(const std::complex<float>*, const Layout&, const std::vector<std::size_t>&, long double);
template std::vector<long double> fftwl_real_backward<double>(const std::complex<double>*, const Layout&, const std::vector<std::size_t>&, long double);
template std::vector<long double> fftwl_real_backward<long double>(const LongComplex*, const Layout&, const std::vector<std::size_t>&, long double);

}  // namespace nxr::test
