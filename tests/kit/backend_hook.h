// Commits a descriptor configuration through one backend record of the
// build under test, or through each record of its kind's list in turn, so
// that every backend that accepts a configuration is checked, not only the
// first of the walk. Test-only: it reaches the descriptor's list through
// the internal descriptor record; the library has no such switch.
//
// A record is committed the way the walk would offer it the descriptor:
// commit first normalises the configuration against a stand-in list whose
// one record refuses, then the record itself is asked with the kind's own
// list back in place (backends that make inner descriptors hand them that
// list).
#ifndef NXR_TESTS_KIT_BACKEND_HOOK_H
#define NXR_TESTS_KIT_BACKEND_HOOK_H

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"
#include "kit/layout.h"
#include "kit/self_check.h"

namespace nxr::test {

// One direction of a transform as a caller configures it. Lengths are
// row-major; strides (one per dimension, in elements of each side's own
// type) and distances of 0 or empty mean dense. The input is the real side
// of a forward real transform and the conjugate-even side (complex
// elements, last length n/2+1) of a backward one. In place only for complex
// transforms; the output then shares the input's layout.
struct Configuration {
  int precision = DFTI_VAL_DOUBLE;
  int domain = DFTI_VAL_COMPLEX;
  bool forward = true;
  std::vector<std::size_t> lengths;
  std::size_t transforms = 1;
  bool in_place = false;
  std::vector<std::ptrdiff_t> input_strides, output_strides;
  std::ptrdiff_t input_offset = 0, output_offset = 0;
  std::ptrdiff_t input_distance = 0, output_distance = 0;
  double scale = 1;
  // The scale of the direction not computed (it still decides which
  // backends accept).
  double other_scale = 1;

  // "dc1d forward lengths 64 howmany 3 distance 70 ... out of place scale 0.5"
  std::string describe() const;
  // "sc1d", "drmd", ...: the kind whose list the descriptor walks.
  std::string kind() const;
  Layout input_layout() const;
  Layout output_layout() const;
  SelfCheckProblem self_check_problem() const;
};

// The build this run computes in: the forced one, else the detected one.
const Build& build_under_test();

// A descriptor configured in the build under test and committed through one
// record. Owns the descriptor.
class RecordCommit {
 public:
  RecordCommit(const Configuration& configuration, const bkd_record* record, std::string name);
  ~RecordCommit();
  RecordCommit(RecordCommit&& other) noexcept;
  RecordCommit(const RecordCommit&) = delete;
  RecordCommit& operator=(const RecordCommit&) = delete;
  RecordCommit& operator=(RecordCommit&&) = delete;

  const std::string& record() const { return name_; }
  // The record's answer: 0 accepted, 100 or 101 declined, else a failure;
  // or the status with which creation, configuration or the normalisation
  // before the walk refused (reached_record() is false then).
  long status() const { return status_; }
  bool reached_record() const { return reached_; }
  bool accepted() const { return reached_ && status_ == 0; }
  bool declined() const { return reached_ && (status_ == 100 || status_ == 101); }
  dfti_descriptor* descriptor() const { return descriptor_; }

  // Runs the committed transform on dense data of the configuration's
  // input side and returns the dense output side, after scattering into the
  // configured layout; the rest of each buffer and a guard zone on either
  // side hold a sentinel that the transform must leave alone, and an
  // out-of-place input must come back bit for bit.
  std::vector<LongComplex> run(const std::vector<LongComplex>& input) const;
  SelfCheckRun runner() const {
    return [this](const std::vector<LongComplex>& input) { return run(input); };
  }

 private:
  Configuration configuration_;
  std::string name_;
  dfti_descriptor* descriptor_ = nullptr;
  long status_ = 0;
  bool reached_ = false;
};

// Commits through the build's record of that name ("legacy_dc1d"); nullopt
// when the build carries no such record.
std::optional<RecordCommit> commit_through(const Configuration& configuration,
                                           std::string_view record);
// Commits through every record of the kind's list of the build, in walk
// order, each on a descriptor of its own.
std::vector<RecordCommit> commit_through_each(const Configuration& configuration);

// The oracle's answer for dense input: the naive long-double transform up
// to 1024 points per transform (prime lengths up to 4096), FFTW 3 in long
// double above.
std::vector<LongComplex> oracle_transform(const Configuration& configuration,
                                          const std::vector<LongComplex>& input);
// The same rule for one dense one-dimensional complex transform.
template <class T>
std::vector<LongComplex> oracle_dft(const std::vector<std::complex<T>>& input, int sign,
                                    long double scale = 1);
// Random dense input of the configuration's input side (a conjugate-even
// half for a backward real transform).
std::vector<LongComplex> random_input(const Configuration& configuration, Random& random);

}  // namespace nxr::test

#endif
