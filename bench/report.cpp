// The benchmark report of tools/run-bench: descriptor-interface transforms,
// forward, out of place, against FFTW 3 (FFTW_MEASURE, one thread) on the same
// data, the two sides alternating in one process (bench_common.h). Each case
// answers the ratio of our time to FFTW's and the relative error of our result
// against FFTW's; each group, per precision, the geometric mean and the worst
// ratio. Markdown on stdout.
//
//   bench_report [--groups=complex,real,batch,multi,split,engine] [--precisions=double,single]
//                [--budget=SECONDS] [--wisdom=PATH]
//
// --budget is the timing budget of one case (0.25 s by default); the largest
// cases take fewer alternating rounds than it allows, never fewer than seven.
// --wisdom keeps FFTW's plans in PATH.double and PATH.single from one run to
// the next: FFTW_MEASURE then plans the largest cases once, not every run,
// which keeps a full run within minutes.
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/batch_engine_case.h"
#include "bench/bench_common.h"
#include "common/build_traits.h"
#include "nxr_dfti.h"
#include "service/service.h"

namespace {

using nxr::bench::Fftw;
using nxr::bench::FftwArray;

// A case our side could not run: the descriptor status (or -1 when FFTW could
// not plan it).
struct Refused : std::runtime_error {
  // The sign decides how measure() words the failure: a negative status prints the message alone,
  // any other is appended, so a commit that returned 3 reads "commit: status 3".
  long status;
  Refused(const std::string& what, long code) : std::runtime_error(what), status(code) {}
};

// Turns a nonzero status into an exception, so a constructor or error() stops at the first failing
// call; measure() catches it and the run goes on with the next case.
void check(long status, const char* what) {
  if (status != 0) throw Refused(what, status);
}

// Relative 2-norm error of `ours` against `theirs` over `count` reals.
template <class T> double relative_error(const T* ours, const T* theirs, std::size_t count) {
  // Both sums run in long double, so that where it is wider than double the rounding of the sum
  // stays below the errors being measured. With ours {3, 4} and theirs {3, 5} the sums are 1 and
  // 34, and the result is about 0.17.
  long double difference = 0, norm = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // Casting one operand is enough: the other is promoted, and the subtraction itself is done in
    // long double.
    const long double d = static_cast<long double>(ours[i]) - theirs[i];
    difference += d * d;
    norm += static_cast<long double>(theirs[i]) * theirs[i];
  }
  // An all-zero reference has no norm to divide by, so the absolute error is returned instead:
  // ours {3, 4} against zeros gives 5.
  return norm > 0 ? static_cast<double>(std::sqrt(difference / norm)) : static_cast<double>(std::sqrt(difference));
}

// The layout of a case: row-major `lengths`, `howmany` transforms; dense
// (elements adjacent, transforms one after the other) or, in one dimension,
// columns of a matrix (elements `howmany` apart, transforms adjacent).
struct Shape {
  std::vector<int> lengths;
  int howmany = 1;
  bool columns = false;

  // For 1000 transforms of length 64, element k of transform t lies at 1000 k + t in columns and
  // at 64 t + k when dense. stride() gives the factor of k and distance() the factor of t.
  int stride() const { return columns ? howmany : 1; }
  std::size_t points() const { return nxr::bench::product(lengths); }
  // The extent is passed in because the two sides of a real transform differ: for length 64 the
  // dense input distance is 64 reals, the output distance 33 complex values. Columns lie one
  // element apart on either side.
  long distance(const std::vector<int>& extent) const {
    return columns ? 1 : static_cast<long>(nxr::bench::product(extent));
  }
  // Offset 0, then the strides of `extent` laid out as this shape lays out lengths.
  std::vector<long> strides(const std::vector<int>& extent) const {
    std::vector<long> result(extent.size() + 1, 0);
    long stride = this->stride();
    // Runs from the last dimension to the first, since the last one varies fastest; the test
    // before the decrement keeps the unsigned index from passing zero. Extent {32, 32, 17} gives
    // {0, 544, 17, 1}.
    for (std::size_t k = extent.size(); k-- > 0;) {
      result[k + 1] = stride;
      stride *= extent[k];
    }
    return result;
  }
};

// Owns one descriptor handle from creation to release. The constructor leaves it uncommitted: a
// case adds its storage setting and, where it needs one, its layout, and then commits, since
// settings take effect through the commit.
class Descriptor {
 public:
  Descriptor(int precision, int domain, const std::vector<int>& lengths) {
    std::vector<long> sizes(lengths.begin(), lengths.end());
    // A single length is passed by value, several as a pointer to an array, as the DFTI interface
    // expects. The dimension and the lengths are long in both forms.
    check(sizes.size() == 1
              ? DftiCreateDescriptor(&handle_, precision, domain, 1L, sizes[0])
              : DftiCreateDescriptor(&handle_, precision, domain, long(sizes.size()), sizes.data()),
          "create");
    // Out of place, so that the input is still intact for the next round and for FFTW, which reads
    // the same array.
    check(DftiSetValue(handle_, DFTI_CFG_PLACEMENT, int(DFTI_VAL_NOT_INPLACE)), "placement");
  }
  ~Descriptor() { DftiFreeDescriptor(&handle_); }
  // A copy would hold the same handle, and both destructors would free it.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  // The layouts of both sides, `input` and `output` the extents of the arrays.
  void lay_out(const Shape& shape, const std::vector<int>& input, const std::vector<int>& output) {
    // Each side takes its strides from its own extent, in units of that side's element type: reals
    // on the input of a real transform, complex values on its output.
    std::vector<long> in = shape.strides(input), out = shape.strides(output);
    check(DftiSetValue(handle_, DFTI_CFG_INPUT_STRIDES, in.data()), "input strides");
    check(DftiSetValue(handle_, DFTI_CFG_OUTPUT_STRIDES, out.data()), "output strides");
    // A single transform has no neighbour, so its count and distances stay at the descriptor's
    // defaults; the strides above are set in either case.
    if (shape.howmany > 1) {
      check(DftiSetValue(handle_, DFTI_CFG_NUMBER_OF_TRANSFORMS, long(shape.howmany)), "transforms");
      check(DftiSetValue(handle_, DFTI_CFG_INPUT_DISTANCE, shape.distance(input)), "input distance");
      check(DftiSetValue(handle_, DFTI_CFG_OUTPUT_DISTANCE, shape.distance(output)), "output distance");
    }
  }
  // The handle is lent for settings and compute calls; this object still frees it.
  dfti_descriptor* get() { return handle_; }

 private:
  dfti_descriptor* handle_ = nullptr;
};

template <class T> constexpr int precision_of() { return sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE; }

// One case, both sides planned on the same input: ours() and fftw() are what
// is timed; error() compares the results of one run of each.
class Case {
 public:
  // Virtual because measure() destroys each case through a pointer to this base.
  virtual ~Case() = default;
  virtual void ours() = 0;
  virtual void fftw() = 0;
  // Called once before timing. In the descriptor cases it also checks the status of the compute
  // call, which ours() drops; a case that cannot compute therefore ends here and is never timed.
  virtual double error() = 0;
};

// Complex to complex, with one extent for both sides. FFTW and the descriptor read the same input_
// and write to arrays of their own, so error() can compare the two outputs after a run of each.
template <class T> class ComplexCase : public Case {
 public:
  explicit ComplexCase(const Shape& shape)
      : count_(shape.points() * std::size_t(shape.howmany)), input_(count_), theirs_(count_), mine_(count_),
        descriptor_(precision_of<T>(), DFTI_VAL_COMPLEX, shape.lengths) {
    auto* in = reinterpret_cast<typename Fftw<T>::Complex*>(input_.data());
    auto* out = reinterpret_cast<typename Fftw<T>::Complex*>(theirs_.data());
    // FFTW gets the layout lay_out() later gives the descriptor: 100 columns of length 1024 mean
    // stride 100 and distance 1, the dense batch stride 1 and distance 1024. If the two differed,
    // error() would compare unlike elements.
    plan_ = Fftw<T>::complex_strided(int(shape.lengths.size()), shape.lengths.data(), shape.howmany, in, out,
                                     shape.stride(), int(shape.distance(shape.lengths)), FFTW_FORWARD);
    if (!plan_) throw Refused("FFTW could not plan", -1);
    // Filled only after planning, because FFTW_MEASURE overwrites the arrays it plans on. The
    // count is doubled since each complex value is two reals.
    nxr::bench::fill_data(reinterpret_cast<T*>(input_.data()), 2 * count_);
    descriptor_.lay_out(shape, shape.lengths, shape.lengths);
    // The commit comes last: a setting changed after it would need another commit before the
    // descriptor could compute.
    check(DftiCommitDescriptor(descriptor_.get()), "commit");
  }
  // The plan is destroyed in the body, before the members and thus before the arrays it points to
  // are released.
  ~ComplexCase() override { Fftw<T>::destroy(plan_); }

  void ours() override { DftiComputeForward(descriptor_.get(), input_.data(), mine_.data()); }
  void fftw() override { Fftw<T>::execute(plan_); }
  double error() override {
    check(DftiComputeForward(descriptor_.get(), input_.data(), mine_.data()), "compute");
    fftw();
    return relative_error(reinterpret_cast<T*>(mine_.data()), reinterpret_cast<T*>(theirs_.data()), 2 * count_);
  }

 private:
  // Declared ahead of the arrays because members are initialised in declaration order and the
  // arrays take their size from it.
  std::size_t count_;
  FftwArray<std::complex<T>, T> input_, theirs_, mine_;
  Descriptor descriptor_;
  typename Fftw<T>::Plan plan_ = nullptr;
};

// Real input, conjugate-even output (the last length n/2+1) as complex values.
template <class T> class RealCase : public Case {
 public:
  explicit RealCase(const Shape& shape)
      : halves_(half_lengths(shape.lengths)), real_count_(shape.points() * std::size_t(shape.howmany)),
        half_count_(nxr::bench::product(halves_) * std::size_t(shape.howmany)), input_(real_count_),
        theirs_(half_count_), mine_(half_count_), descriptor_(precision_of<T>(), DFTI_VAL_REAL, shape.lengths) {
    auto* out = reinterpret_cast<typename Fftw<T>::Complex*>(theirs_.data());
    // Two distances are passed since the sides differ: a dense batch of length 64 steps by 64
    // reals on input and by 33 complex values on output.
    plan_ = Fftw<T>::forward_strided(int(shape.lengths.size()), shape.lengths.data(), shape.howmany, input_.data(),
                                     out, shape.stride(), int(shape.distance(shape.lengths)),
                                     int(shape.distance(halves_)));
    if (!plan_) throw Refused("FFTW could not plan", -1);
    // As in ComplexCase, the data must follow the planning. One input array serves both sides
    // because an out-of-place r2c leaves its input unchanged.
    nxr::bench::fill_data(input_.data(), real_count_);
    // Asks for the halves as complex values, the form FFTW's r2c writes; without matching storage
    // the comparison in error() would have no meaning.
    check(DftiSetValue(descriptor_.get(), DFTI_CFG_CONJUGATE_EVEN_STORAGE, int(DFTI_VAL_COMPLEX_COMPLEX)),
          "conjugate-even storage");
    descriptor_.lay_out(shape, shape.lengths, halves_);
    check(DftiCommitDescriptor(descriptor_.get()), "commit");
  }
  ~RealCase() override { Fftw<T>::destroy(plan_); }

  void ours() override { DftiComputeForward(descriptor_.get(), input_.data(), mine_.data()); }
  void fftw() override { Fftw<T>::execute(plan_); }
  double error() override {
    check(DftiComputeForward(descriptor_.get(), input_.data(), mine_.data()), "compute");
    fftw();
    return relative_error(reinterpret_cast<T*>(mine_.data()), reinterpret_cast<T*>(theirs_.data()),
                          2 * half_count_);
  }

 private:
  // Works on its own copy and needs at least one length. Only the last one shrinks, with integer
  // division: {64, 64} becomes {64, 33}, and an odd 17 becomes 9.
  static std::vector<int> half_lengths(std::vector<int> lengths) {
    lengths.back() = lengths.back() / 2 + 1;
    return lengths;
  }
  // The declaration order carries the initialisation: halves_ feeds half_count_, and the two
  // counts size the arrays below. Moving halves_ down would read it before it exists.
  std::vector<int> halves_;
  std::size_t real_count_, half_count_;
  FftwArray<T, T> input_;
  FftwArray<std::complex<T>, T> theirs_, mine_;
  Descriptor descriptor_;
  typename Fftw<T>::Plan plan_ = nullptr;
};

// One-dimensional complex data in split storage (real and imaginary parts in
// arrays of their own).
template <class T> class SplitCase : public Case {
 public:
  // Takes one transform of one length: howmany and columns are not read, and lay_out() is not
  // called, so the descriptor keeps its default contiguous layout.
  explicit SplitCase(const Shape& shape)
      : count_(shape.points()), real_in_(count_), imaginary_in_(count_), real_theirs_(count_),
        imaginary_theirs_(count_), real_mine_(count_), imaginary_mine_(count_),
        descriptor_(precision_of<T>(), DFTI_VAL_COMPLEX, shape.lengths) {
    plan_ = Fftw<T>::split(shape.lengths[0], 1, real_in_.data(), imaginary_in_.data(), real_theirs_.data(),
                           imaginary_theirs_.data());
    if (!plan_) throw Refused("FFTW could not plan", -1);
    nxr::bench::fill_data(real_in_.data(), count_, 1);
    nxr::bench::fill_data(imaginary_in_.data(), count_, 2);
    // Makes the compute call take four arrays instead of two: real input, imaginary input, real
    // output, imaginary output. It has to be set before the commit.
    check(DftiSetValue(descriptor_.get(), DFTI_CFG_COMPLEX_STORAGE, int(DFTI_VAL_REAL_REAL)), "split storage");
    check(DftiCommitDescriptor(descriptor_.get()), "commit");
  }
  ~SplitCase() override { Fftw<T>::destroy(plan_); }

  void ours() override {
    DftiComputeForward(descriptor_.get(), real_in_.data(), imaginary_in_.data(), real_mine_.data(),
                       imaginary_mine_.data());
  }
  void fftw() override { Fftw<T>::execute(plan_); }
  double error() override {
    check(DftiComputeForward(descriptor_.get(), real_in_.data(), imaginary_in_.data(), real_mine_.data(),
                             imaginary_mine_.data()),
          "compute");
    fftw();
    // The parts are joined, real first, so that one norm covers the whole complex result. Separate
    // errors would overweight a part that happens to be small.
    std::vector<T> mine(2 * count_), theirs(2 * count_);
    std::copy(real_mine_.data(), real_mine_.data() + count_, mine.begin());
    std::copy(imaginary_mine_.data(), imaginary_mine_.data() + count_, mine.begin() + std::ptrdiff_t(count_));
    std::copy(real_theirs_.data(), real_theirs_.data() + count_, theirs.begin());
    std::copy(imaginary_theirs_.data(), imaginary_theirs_.data() + count_,
              theirs.begin() + std::ptrdiff_t(count_));
    return relative_error(mine.data(), theirs.data(), 2 * count_);
  }

 private:
  std::size_t count_;
  FftwArray<T, T> real_in_, imaginary_in_, real_theirs_, imaginary_theirs_, real_mine_, imaginary_mine_;
  Descriptor descriptor_;
  typename Fftw<T>::Plan plan_ = nullptr;
};

// The batch engine's cases run in double only; `in_place` serves them alone.
enum class Kind { complex, real, split, engine };

// The name labels the table row and, for the worst cases, the summary; kind picks the class in
// make_case().
struct Entry {
  std::string name;
  Kind kind;
  Shape shape;
  bool in_place = false;
};

// The batch engine's whole-batch entries (double inverse) through the
// report's case form.
class EngineCase : public Case {
 public:
  // Only the first length is passed on, so an engine shape has to be one-dimensional. The class is
  // no template; make_case() offers it to the double run alone.
  EngineCase(const Shape& shape, bool in_place) : case_(shape.lengths[0], shape.howmany, shape.columns, in_place) {}
  void ours() override { case_.ours(); }
  void fftw() override { case_.fftw(); }
  double error() override { return case_.error(); }

 private:
  nxr::bench::BatchEngineCase case_;
};

// The key is what --groups matches; the title heads the section and the summary row.
struct Group {
  std::string key, title;
  std::vector<Entry> entries;
};

// Gives "64×64" for a grid and "64 ×1000 columns" for a batch of columns; a dense batch has no
// suffix.
std::string shape_name(const Shape& shape) {
  std::string text;
  for (std::size_t k = 0; k < shape.lengths.size(); ++k) text += (k ? "×" : "") + std::to_string(shape.lengths[k]);
  if (shape.howmany > 1) text += " ×" + std::to_string(shape.howmany) + (shape.columns ? " columns" : "");
  return text;
}

std::vector<Group> all_groups() {
  std::vector<int> one_dimensional;
  // The powers of two from 2^4 to 2^22, nineteen lengths.
  for (int n = 16; n <= (1 << 22); n *= 2) one_dimensional.push_back(n);
  // 70, 80, 144, 240 and 384 stand for the composite lengths between the
  // usual ones: radices 5 and 7 mixed, a leaf of 16 under one other
  // factor, a factor 3 over a power of two.
  for (int n : {60, 100, 360, 1000, 6000, 100000, 70, 80, 144, 240, 384, 17, 101, 10007})
    one_dimensional.push_back(n);
  Group complex{"complex", "Complex 1-D", {}}, real{"real", "Real 1-D", {}};
  for (int n : one_dimensional) {
    complex.entries.push_back({std::to_string(n), Kind::complex, {{n}, 1, false}});
    real.entries.push_back({std::to_string(n), Kind::real, {{n}, 1, false}});
  }
  Group batch{"batch", "Batches (1-D)", {}};
  // Two kinds, two layouts and two sizes make eight entries; the tag's trailing space separates it
  // from the shape.
  for (const auto& [kind, tag] : {std::pair{Kind::complex, "complex "}, std::pair{Kind::real, "real "}})
    for (bool columns : {false, true})
      for (const auto& [n, howmany] : {std::pair{64, 1000}, std::pair{1024, 100}}) {
        const Shape shape{{n}, howmany, columns};
        batch.entries.push_back({tag + shape_name(shape), kind, shape});
      }
  Group multi{"multi", "2-D and 3-D", {}};
  const std::vector<std::vector<int>> grids = {{64, 64},     {100, 100},    {256, 256},   {1000, 1000},
                                               {32, 32, 32}, {64, 64, 64}, {100, 100, 100}};
  for (const auto& [kind, tag] : {std::pair{Kind::complex, "complex "}, std::pair{Kind::real, "real "}})
    for (const auto& lengths : grids) {
      const Shape shape{lengths, 1, false};
      multi.entries.push_back({tag + shape_name(shape), kind, shape});
    }
  Group split{"split", "Split storage (complex 1-D)", {}};
  for (int n : {16, 256, 4096, 65536, 1 << 20, 1000, 100000, 10007})
    split.entries.push_back({std::to_string(n), Kind::split, {{n}, 1, false}});
  Group engine{"engine", "Batch engine (sv3 code, double inverse, whole-batch entries; single: none)", {}};
  for (const auto& [n, howmany] : {std::pair{64, 1000}, std::pair{20, 10000}, std::pair{128, 1000},
                                    std::pair{100, 10000}, std::pair{1024, 100}})
    for (bool columns : {true, false})
      for (bool in_place : {false, true}) {
        // Five sizes, two layouts and two placements make twenty entries. The dense ones are
        // marked here, as in "20 ×10000 contiguous in place", because shape_name() marks columns
        // only.
        const Shape shape{{n}, howmany, columns};
        engine.entries.push_back({shape_name(shape) + (columns ? "" : " contiguous") + (in_place ? " in place" : ""),
                                  Kind::engine, shape, in_place});
      }
  return {complex, real, batch, multi, split, engine};
}

// When ran is false only failure has meaning; times and error keep their initial values and must
// not enter a mean.
struct Result {
  bool ran = false;
  std::string failure;
  nxr::bench::PairTimes times;
  double error = 0;
};

template <class T> std::unique_ptr<Case> make_case(const Entry& entry) {
  switch (entry.kind) {
    case Kind::complex: return std::make_unique<ComplexCase<T>>(entry.shape);
    case Kind::real: return std::make_unique<RealCase<T>>(entry.shape);
    case Kind::split: return std::make_unique<SplitCase<T>>(entry.shape);
    case Kind::engine:
      // The constexpr test drops the engine branch for float, which then reaches the throw. main()
      // prints a dash for those entries without calling measure().
      if constexpr (sizeof(T) == 8) return std::make_unique<EngineCase>(entry.shape, entry.in_place);
      throw Refused("double only", -1);
  }
  return nullptr;
}

template <class T> Result measure(const Entry& entry, double budget) {
  Result result;
  try {
    // Built inside the try block, since allocation, planning and commit all happen in the
    // constructor. The case dies with the block, so one case's arrays are gone before the next is
    // built.
    std::unique_ptr<Case> c = make_case<T>(entry);
    result.error = c->error();
    auto ours = [&c] { c->ours(); };
    auto rival = [&c] { c->fftw(); };
    result.times = nxr::bench::interleaved_times(ours, rival, budget);
    result.ran = true;
  } catch (const Refused& refused) {
    // Refused derives from runtime_error, so its handler has to stand before the general one or
    // the status would be lost. bad_alloc is not a runtime_error and needs a handler of its own.
    result.failure = refused.status < 0 ? refused.what()
                                        : std::string(refused.what()) + ": status " + std::to_string(refused.status);
  } catch (const std::bad_alloc&) {
    result.failure = "out of memory";
  } catch (const std::runtime_error& error) {
    result.failure = error.what();
  }
  return result;
}

std::string microseconds(double ns) {
  char text[32];
  const double us = ns * 1e-3;
  // Fewer decimals as the time grows: 2500 ns prints as 2.500, 123456 ns as 123.5 and 2000000 ns
  // as 2000.
  std::snprintf(text, sizeof text, us < 10 ? "%.3f" : us < 1000 ? "%.1f" : "%.0f", us);
  return text;
}

std::string fixed(double value, const char* format) {
  char text[32];
  // The format must hold exactly one conversion, for a double.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Summary {
  std::size_t ran = 0, failed = 0;
  double log_sum = 0, worst = 0, worst_error = 0;
  std::string worst_case, worst_error_case;

  void add(const std::string& name, const Result& result) {
    if (!result.ran) {
      ++failed;
      return;
    }
    ++ran;
    // Summing logarithms gives the geometric mean, in which opposite ratios cancel: 0.5 and 2
    // average to 1, where an arithmetic mean would say 1.25. Ratios must be positive.
    log_sum += std::log(result.times.ratio);
    if (result.times.ratio > worst) worst = result.times.ratio, worst_case = name;
    // With >= even an error of exactly zero names a case; on a tie the later one stands.
    if (result.error >= worst_error) worst_error = result.error, worst_error_case = name;
  }
  // Zero when nothing ran, which avoids dividing by zero; a group whose cases all failed still
  // gets its summary row.
  double geometric_mean() const { return ran ? std::exp(log_sum / double(ran)) : 0; }
};

std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream stream(text);
  // Empty items are skipped: "complex,,real," yields two.
  for (std::string item; std::getline(stream, item, ',');)
    if (!item.empty()) items.push_back(item);
  return items;
}

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  // The first three fields are the averages over 1, 5 and 15 minutes. If the file cannot be read,
  // the strings stay empty and the report goes on.
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

const char* build_tag(int code) {
  const nxr::builds::row* build = nxr::builds::find(code);
  return build ? build->tag.data() : "none";
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--groups=complex,real,batch,multi,split,engine] [--precisions=double,single] "
               "[--budget=SECONDS] [--wisdom=PATH]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Group> groups = all_groups();
  std::set<std::string> wanted_groups, wanted_precisions = {"double", "single"};
  // Every group is wanted until --groups replaces the set.
  for (const auto& group : groups) wanted_groups.insert(group.key);
  double budget = 0.25;
  std::string wisdom;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Returns the text after the option's prefix, or null if the argument is another option. The
    // pointer goes into argv, so it outlives the local string.
    auto value = [&](const char* option) -> const char* {
      const std::size_t length = std::strlen(option);
      return argument.compare(0, length, option) == 0 ? argv[i] + length : nullptr;
    };
    if (const char* list = value("--groups=")) {
      wanted_groups.clear();
      for (const auto& item : split_list(list)) {
        bool known = false;
        for (const auto& group : groups) known = known || group.key == item;
        if (!known) return usage(argv[0]);
        wanted_groups.insert(item);
      }
    } else if (const char* list = value("--precisions=")) {
      wanted_precisions.clear();
      for (const auto& item : split_list(list)) {
        if (item != "double" && item != "single") return usage(argv[0]);
        wanted_precisions.insert(item);
      }
    } else if (const char* path = value("--wisdom=")) {
      wisdom = path;
    } else if (const char* seconds = value("--budget=")) {
      char* end = nullptr;
      budget = std::strtod(seconds, &end);
      // Rejects text without a number, trailing characters as in "0.5s", and zero or negative
      // budgets; the negated comparison also catches NaN.
      if (end == seconds || *end != '\0' || !(budget > 0)) return usage(argv[0]);
    } else {
      return usage(argv[0]);
    }
  }
  const bool doubles = wanted_precisions.count("double") > 0, singles = wanted_precisions.count("single") > 0;

  // Saved after every group, so that an interrupted run keeps what it planned.
  auto save_wisdom = [&wisdom] {
    if (wisdom.empty()) return;
    Fftw<double>::export_wisdom((wisdom + ".double").c_str());
    Fftw<float>::export_wisdom((wisdom + ".single").c_str());
  };
  // Read before the first case is built, because wisdom helps only plans made after it. The flag
  // itself just chooses the header's wording; on a first run without files it is false and
  // save_wisdom() creates them.
  const bool wise = !wisdom.empty() && Fftw<double>::import_wisdom((wisdom + ".double").c_str()) &&
                    Fftw<float>::import_wisdom((wisdom + ".single").c_str());

  // The steady clock measures the run, unaffected by changes to the system time; the calendar
  // clock below only dates the report.
  const auto start = std::chrono::steady_clock::now();
  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  // The library settles its build at the first commit; ask it then.
  {
    dfti_descriptor* probe = nullptr;
    if (DftiCreateDescriptor(&probe, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 1L, 16L) == 0)
      DftiCommitDescriptor(probe);
    DftiFreeDescriptor(&probe);
  }
  const int code = nxr_serv_get_cpu_type(0);
  const char* forced = std::getenv("NXR_DEBUG_CPU_TYPE");
  std::printf("# Benchmark report\n\n");
  std::printf("- date: %s; load average at start: %s\n", date, load_average().c_str());
  // The temporary string lives until the printf call ends, so its c_str() is valid there. An empty
  // variable counts as detected.
  std::printf("- processor build: %s (code %d, %s)\n", build_tag(code), code,
              forced && *forced ? (std::string("forced by NXR_DEBUG_CPU_TYPE=") + forced).c_str() : "detected");
  std::printf("- rival: fftw_version %s, from %s\n", nxr::bench::rival_version().c_str(),
              nxr::bench::rival_origin().c_str());
  std::printf("- descriptor interface, forward, out of place, one thread; FFTW_MEASURE; the two sides\n"
              "  alternate in one process (median of rounds); timing budget %.2f s per case; FFTW's\n"
              "  plans %s\n",
              budget, wise ? ("from the wisdom of earlier runs (" + wisdom + ")").c_str() : "measured in this run");
  std::printf("- ratio = our time / FFTW's time (below 1: we are faster); error = relative 2-norm\n"
              "  difference of our result from FFTW's\n");
  // Flushed here and after each row, because redirected output is buffered: progress shows at once
  // and an interrupted run keeps its finished rows.
  std::fflush(stdout);

  struct Line {
    std::string title;
    Summary double_summary, single_summary;
  };
  std::vector<Line> lines;
  for (const auto& group : groups) {
    // The loop follows the order of all_groups(), so the order given in --groups does not matter.
    if (!wanted_groups.count(group.key)) continue;
    Line line{group.title, {}, {}};
    std::printf("\n## %s\n\n", group.title.c_str());
    // Each precision adds four columns. Header, rule and rows must agree on that, or the Markdown
    // table breaks.
    std::printf("| case |%s%s\n", doubles ? " double: ours µs | FFTW µs | ratio | error |" : "",
                singles ? " single: ours µs | FFTW µs | ratio | error |" : "");
    std::printf("|---|%s%s\n", doubles ? "--:|--:|--:|--:|" : "", singles ? "--:|--:|--:|--:|" : "");
    std::fflush(stdout);
    auto cells = [](const Result& result) {
      // The failure text takes the first of the four cells and the other three stay empty.
      if (!result.ran) return " " + result.failure + " | | | |";
      return " " + microseconds(result.times.ours_ns) + " | " + microseconds(result.times.fftw_ns) + " | " +
             fixed(result.times.ratio, "%.2f") + " | " + fixed(result.error, "%.1e") + " |";
    };
    for (const auto& entry : group.entries) {
      std::string row = "| " + entry.name + " |";
      if (doubles) {
        const Result result = measure<double>(entry, budget);
        line.double_summary.add(entry.name, result);
        row += cells(result);
      }
      if (singles && entry.kind == Kind::engine) {
        // Nothing is added to the summary, so both its counts stay zero and the final table leaves
        // this line out.
        row += " — | | | |";
      } else if (singles) {
        const Result result = measure<float>(entry, budget);
        line.single_summary.add(entry.name, result);
        row += cells(result);
      }
      std::printf("%s\n", row.c_str());
      std::fflush(stdout);
    }
    lines.push_back(line);
    save_wisdom();
  }

  std::printf("\n## Summary\n\n| group | precision | geometric mean | worst (case) | largest error (case) | not run |\n"
              "|---|---|--:|--:|--:|--:|\n");
  for (const auto& line : lines) {
    for (const auto& [name, summary] :
         {std::pair{"double", &line.double_summary}, std::pair{"single", &line.single_summary}}) {
      // The name is a plain character pointer, so one side becomes a std::string to compare the
      // text rather than addresses.
      if ((name == std::string("double") && !doubles) || (name == std::string("single") && !singles)) continue;
      // A group with no case in this precision (the batch engine in single).
      if (summary->ran == 0 && summary->failed == 0) continue;
      std::printf("| %s | %s | %.2f | %.2f (%s) | %.1e (%s) | %zu |\n", line.title.c_str(), name,
                  summary->geometric_mean(), summary->worst, summary->worst_case.c_str(), summary->worst_error,
                  summary->worst_error_case.c_str(), summary->failed);
    }
  }
  // Covers planning and the error runs as well as the timed rounds, so it exceeds the sum of the
  // budgets' share.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("\nWall time %.0f s; load average at the end: %s\n", seconds, load_average().c_str());
  return 0;
}
