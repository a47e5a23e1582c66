// Split-complex gathers and scatters: the real-part and the imaginary-part
// arrays share one layout and take the same path one after the other, so
// each is the move of one real array between the caller's layout and the
// work rows:
//   - one sequence: a strided run against a contiguous row, vectorised on
//     the row;
//   - adjacent sequences (distance 1): the values of all sequences at one
//     element index lie side by side, and register transposes move them
//     across the sequences;
//   - anything else: sequence by sequence as strided runs.
#include <cstdint>

#include "dft/layout/real_grid.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

template <class S>
void gather_part(int64_t n, int64_t m, S* work, int64_t ld, const S* user, int64_t stride,
                 int64_t dist) {
  if (m == 1) {
    gather_run(n, work, user, stride);
  } else if (dist == 1) {
    // Rows of the user grid are element indices, its columns sequences.
    transpose_real_copy(n, m, user, stride, work, ld);
  } else {
    for (int64_t j = 0; j < m; ++j) gather_run(n, work + j * ld, user + j * dist, stride);
  }
}

template <class S>
void scatter_part(int64_t n, int64_t m, const S* work, int64_t ld, S* user, int64_t stride,
                  int64_t dist) {
  if (m == 1) {
    scatter_run(n, work, user, stride);
  } else if (dist == 1) {
    transpose_real_copy(m, n, work, ld, user, stride);
  } else {
    for (int64_t j = 0; j < m; ++j) scatter_run(n, work + j * ld, user + j * dist, stride);
  }
}

// The adjacent-sequence moves of the single-precision routines.
void ref_gather_ss_ss(int64_t n, int64_t m, float* wre, float* wim, int64_t ld, const float* ure,
                      const float* uim, int64_t stride) {
  gather_part(n, m, wre, ld, ure, stride, 1);
  gather_part(n, m, wim, ld, uim, stride, 1);
}

void ref_scatter_ss_ss(int64_t n, int64_t m, const float* wre, const float* wim, int64_t ld,
                       float* ure, float* uim, int64_t stride) {
  scatter_part(n, m, wre, ld, ure, stride, 1);
  scatter_part(n, m, wim, ld, uim, stride, 1);
}

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(gather_ss_ss)(int64_t n, int64_t m, float* work_re, float* work_im, int64_t ld,
                           const float* user_re, const float* user_im, int64_t stride,
                           int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (m > 1 && dist == 1) {
    ref_gather_ss_ss(n, m, work_re, work_im, ld, user_re, user_im, stride);
    return;
  }
  gather_part(n, m, work_re, ld, user_re, stride, dist);
  gather_part(n, m, work_im, ld, user_im, stride, dist);
}

void NXR_DFT(scatter_ss_ss)(int64_t n, int64_t m, const float* work_re, const float* work_im,
                            int64_t ld, float* user_re, float* user_im, int64_t stride,
                            int64_t dist) {
  if (n <= 0 || m <= 0) return;
  if (m > 1 && dist == 1) {
    ref_scatter_ss_ss(n, m, work_re, work_im, ld, user_re, user_im, stride);
    return;
  }
  scatter_part(n, m, work_re, ld, user_re, stride, dist);
  scatter_part(n, m, work_im, ld, user_im, stride, dist);
}

void NXR_DFT(gather_dd_dd)(int64_t n, int64_t m, double* work_re, double* work_im, int64_t ld,
                           const double* user_re, const double* user_im, int64_t stride,
                           int64_t dist) {
  if (n <= 0 || m <= 0) return;
  gather_part(n, m, work_re, ld, user_re, stride, dist);
  gather_part(n, m, work_im, ld, user_im, stride, dist);
}

void NXR_DFT(scatter_dd_dd)(int64_t n, int64_t m, const double* work_re, const double* work_im,
                            int64_t ld, double* user_re, double* user_im, int64_t stride,
                            int64_t dist) {
  if (n <= 0 || m <= 0) return;
  scatter_part(n, m, work_re, ld, user_re, stride, dist);
  scatter_part(n, m, work_im, ld, user_im, stride, dist);
}

}  // extern "C"
