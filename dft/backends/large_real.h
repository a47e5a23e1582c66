// The large one-dimensional real backends (par_1d_r2c_s, par_1d_r2c_d):
// one real transform of even length N >= 16384 with unit strides, its
// spectrum in CCS, CCE or PERM, when the descriptor decided on two threads
// or more, or N is beyond what one thread does better otherwise. The plan
// is large_real_plan.h, the compute large_real_passes.h.
#ifndef NXR_DFT_BACKENDS_LARGE_REAL_H
#define NXR_DFT_BACKENDS_LARGE_REAL_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/large_real_passes.h"
#include "dft/backends/large_real_plan.h"

namespace NXR_BUILD_NS::backend::large_real {

template <class Real>
struct records {
  using plan_t = plan<Real>;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  // One thread takes lengths above these; powers of two have their own.
  static constexpr int64_t single_thread_limit = sizeof(Real) == 8 ? int64_t(1) << 24 : int64_t(1) << 25;
  static constexpr int64_t single_thread_limit_pow2 =
      sizeof(Real) == 8 ? int64_t(1) << 26 : int64_t(1) << 27;

  static void release(plan_t* p) { release_plan(p); }

  static bool packed_format_served(const dfti_descriptor* d) {
    const int32_t format = d->packed_format;
    // Complex elements on the spectrum side are written as CCE whatever the
    // packed format says (the library's other real paths read them so);
    // the PERM layout there would place the values wrongly.
    if (d->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX)
      return format == DFTI_VAL_CCE_FORMAT || format == DFTI_VAL_CCS_FORMAT;
    return format == DFTI_VAL_CCE_FORMAT || format == DFTI_VAL_PERM_FORMAT ||
           format == DFTI_VAL_CCS_FORMAT;
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_REAL || d->precision != precision) return false;
    if (!packed_format_served(d)) return false;
    if (!single_transform(d) || d->number_of_transforms != 1) return false;
    if (d->committed_lengths.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    const int64_t n = dimension.n;
    if (n % 2 != 0 || n < 16384) return false;
    const bool power_of_two = (n & (n - 1)) == 0;
    const int64_t limit = power_of_two ? single_thread_limit_pow2 : single_thread_limit;
    if (d->thread_count < 2 && n <= limit) return false;
    // The primitive transforms take 32-bit lengths.
    const factors f = factorise(uint64_t(n));
    return f.m1 <= uint64_t(INT32_MAX) && f.m2 <= uint64_t(INT32_MAX);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    const int status = build_plan<Real>(d);
    if (status != 0) return abandon(d, release, status);
    install(d, passes<Real>::template compute<true>, passes<Real>::template compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend::large_real

#endif
