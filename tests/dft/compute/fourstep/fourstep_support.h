// Helpers of the four-step tests: the precision traits of a case, the
// oracle call and the record's view of a committed node.
#ifndef NXR_TESTS_FOURSTEP_FOURSTEP_SUPPORT_H
#define NXR_TESTS_FOURSTEP_FOURSTEP_SUPPORT_H

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/commit/commit_support.h"

namespace nxr::test::fourstep {

// The four-step record as the library lays it out (the library's header is
// per-build code and cannot be included here).
struct data_1d_via_2d {
  int64_t n1;
  int64_t n2;
  int64_t ld1;
  int64_t ld2;
  dfti_descriptor* inner1;
  dfti_descriptor* inner2;
  void* twiddles;
  int32_t mode;
  int32_t lock;
  int32_t busy;
  void* buffer;
};

using kernel_fn = int(void*, void*, dfti_descriptor*, void*);
using setup_fn = int(dfti_descriptor*, dfti_descriptor*);

template <class T>
struct precision_of;

template <>
struct precision_of<double> {
  static constexpr int value = DFTI_VAL_DOUBLE;
  static constexpr const char* name = "double";
  static constexpr const char* letter = "xz";
  static node_kernel_fn forward(const dfti_descriptor* d) { return d->kernel_z_forward; }
  static node_kernel_fn backward(const dfti_descriptor* d) { return d->kernel_z_backward; }
  static void set_node_scale(dfti_descriptor* d, bool forward, double scale) {
    (forward ? d->node_forward_scale : d->node_backward_scale) = scale;
  }
};

template <>
struct precision_of<float> {
  static constexpr int value = DFTI_VAL_SINGLE;
  static constexpr const char* name = "single";
  static constexpr const char* letter = "xc";
  static node_kernel_fn forward(const dfti_descriptor* d) { return d->kernel_c_forward; }
  static node_kernel_fn backward(const dfti_descriptor* d) { return d->kernel_c_backward; }
  static void set_node_scale(dfti_descriptor* d, bool forward, double scale) {
    (forward ? d->node_forward_scale_f : d->node_backward_scale_f) = float(scale);
  }
};

// This build's copy of a four-step routine of the precision, e.g.
// tagged_four_step<double>("_1d_via_2d_f") is xz_1d_via_2d_f.
template <class T, class Function = kernel_fn>
Function* tagged_four_step(const std::string& rest) {
  return commit::tagged<Function>((std::string(precision_of<T>::letter) + rest).c_str());
}

// The exact transform of x (long-double FFTW), scaled; sign -1 forward.
template <class T>
std::vector<LongComplex> oracle(const std::vector<std::complex<T>>& x, int sign,
                                long double scale) {
  return fftwl_dft(x, {x.size()}, sign, scale);
}

inline const data_1d_via_2d* record_of(const dfti_descriptor* node) {
  return static_cast<const data_1d_via_2d*>(node->four_step);
}

// A complex 1-D descriptor on the general fallback with the workspace
// setting given, not yet committed.
template <class T>
commit::Settings settings_for(long n, int placement, long transforms = 1) {
  commit::Settings s;
  s.precision = precision_of<T>::value;
  s.lengths = {n};
  s.placement = placement;
  s.transforms = transforms;
  if (transforms > 1) {
    s.input_distance = n;
    s.output_distance = n;
  }
  return s;
}

inline void set_workspace(commit::FallbackDescriptor& d, int workspace) {
  EXPECT_EQ(DftiSetValue(d.get(), DFTI_CFG_WORKSPACE, workspace), 0);
}

}  // namespace nxr::test::fourstep

#endif
