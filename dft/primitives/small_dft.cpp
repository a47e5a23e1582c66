// Small lengths of the any-length DFT spec, both precisions: every length
// from 1 to 16 runs the generated straight-line kernel of its table row
// (complex, split and real), so src may equal dst.
#include "dft/primitives/small_dft.h"

#include <utility>

#include "dft/primitives/primitives.h"
#include "dft/primitives/small_fft.h"
#include "primitives/small_dft_32f.h"
#include "primitives/small_dft_64f.h"
#include "primitives/small_real_dft_32f.h"
#include "primitives/small_real_dft_64f.h"

namespace NXR_BUILD_NS {
namespace small_dft {
namespace {

// The generated kernel tables of one precision, row n at index n - 1.
template <class Real>
struct kernel_tables;
// References to the generated arrays, so indexing one reaches the table itself with no copy. The
// c_ tables take interleaved data, the cr_ tables separate real and imaginary arrays, the r_
// tables real transforms; each _scaled table's kernels take the factor as an extra last argument.
template <>
struct kernel_tables<float> {
  static constexpr auto& c_fwd = small_dft_32f::tbl_cDFTfwd_small;
  static constexpr auto& c_inv = small_dft_32f::tbl_cDFTinv_small;
  static constexpr auto& c_fwd_scaled = small_dft_32f::tbl_cDFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_dft_32f::tbl_cDFTinv_small_scale;
  static constexpr auto& cr_fwd = small_dft_32f::tbl_crDFTfwd_small;
  static constexpr auto& cr_inv = small_dft_32f::tbl_crDFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_dft_32f::tbl_crDFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_dft_32f::tbl_crDFTinv_small_scale;
  static constexpr auto& r_fwd = small_real_dft_32f::tbl_rDFTfwd_small;
  static constexpr auto& r_inv = small_real_dft_32f::tbl_rDFTinv_small;
  static constexpr auto& r_fwd_scaled = small_real_dft_32f::tbl_rDFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_real_dft_32f::tbl_rDFTinv_small_scale;
};
// Member names must match those of the float specialisation, because the templates below pick the
// precision only through kernel_tables<Real>.
template <>
struct kernel_tables<double> {
  static constexpr auto& c_fwd = small_dft_64f::tbl_cDFTfwd_small;
  static constexpr auto& c_inv = small_dft_64f::tbl_cDFTinv_small;
  static constexpr auto& c_fwd_scaled = small_dft_64f::tbl_cDFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_dft_64f::tbl_cDFTinv_small_scale;
  static constexpr auto& cr_fwd = small_dft_64f::tbl_crDFTfwd_small;
  static constexpr auto& cr_inv = small_dft_64f::tbl_crDFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_dft_64f::tbl_crDFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_dft_64f::tbl_crDFTinv_small_scale;
  static constexpr auto& r_fwd = small_real_dft_64f::tbl_rDFTfwd_small;
  static constexpr auto& r_inv = small_real_dft_64f::tbl_rDFTinv_small;
  static constexpr auto& r_fwd_scaled = small_real_dft_64f::tbl_rDFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_real_dft_64f::tbl_rDFTinv_small_scale;
};

// One length's kernel as a bound route: a committed descriptor calls it on
// every compute, where the length dispatch of complex() and its extra call
// cost as much as a 4-point kernel. The pointer test stays, as on every
// bound route.
template <class Real, bool Forward, bool Scaled, int N>
int bound_length(const void* record, const void* src, void* dst, uint8_t*) {
  using kernels = kernel_tables<Real>;
  // Tested before the kernel runs, so a failing call leaves dst untouched. The record is not
  // tested here.
  if (src == nullptr || dst == nullptr) return nxr::primitives::kvq_null_pointer;
  const auto* source = static_cast<const Real*>(src);
  auto* destination = static_cast<Real*>(dst);
  // Scaling, direction and length are all template arguments, so no choice is left for run time: N
  // = 5 calls entry 4 of one table. Only the scaled form reads the record, which must then be a
  // dft_spec of the same Real; its factor is fetched again on each call.
  if constexpr (Scaled)
    (Forward ? kernels::c_fwd_scaled : kernels::c_inv_scaled)[N - 1](
        source, destination, static_cast<const nxr::primitives::dft_spec<Real>*>(record)->factor);
  else
    (Forward ? kernels::c_fwd : kernels::c_inv)[N - 1](source, destination);
  return nxr::primitives::kvq_ok;
}

// Turns a run-time length into a function compiled for that length. It indexes without a range
// check, so the caller must have limited n to the lengths in the sequence.
template <class Real, bool Forward, bool Scaled, int... Lengths>
constexpr bound_transform::complex_fn bound_row(int32_t n, std::integer_sequence<int, Lengths...>) {
  // The sequence counts from 0, hence the + 1: for 0 to 15 the array holds the routes of lengths 1
  // to 16, and routes[k] serves length k + 1.
  constexpr bound_transform::complex_fn routes[] = {bound_length<Real, Forward, Scaled, Lengths + 1>...};
  return routes[n - 1];
}

// Every length's kernels of both directions, as the short routes' records;
// made at the first commit that binds one.
template <class Real>
const bound_transform::short_kernels<Real>* short_kernel_table() {
  using kernels = kernel_tables<Real>;
  // The array is wrapped in a struct because a lambda can return a struct by value but not a bare
  // array.
  struct table {
    bound_transform::short_kernels<Real> rows[largest];
  };
  // A function-local static is built once per Real, even if several threads arrive together, and
  // lasts until the program ends, so pointers into its rows can be kept as records.
  static const table made = [] {
    table t{};
    // Row k pairs both directions of length k + 1. The braces fill by position, forward first, and
    // short_route picks the member by name, so swapping the two would swap the directions.
    for (int32_t k = 0; k < largest; ++k) t.rows[k] = {kernels::c_fwd[k], kernels::c_inv[k]};
    return t;
  }();
  return made.rows;
}

}  // namespace

// The returned record is a row of the static kernel table, not the spec: n = 12 gives row 11. The
// row holds both directions, and the chosen short_route instantiation decides which one runs.
template <class Real>
bound_transform::complex_binding bound_unscaled(int32_t n, bool forward) {
  // A pair of nulls tells the caller that no short route exists. The test must precede the row
  // arithmetic below.
  if (n < 1 || n > largest) return {nullptr, nullptr};
  return {forward ? bound_transform::short_route<Real, true> : bound_transform::short_route<Real, false>,
          short_kernel_table<Real>() + (n - 1)};
}

// Unlike bound_unscaled, the route returned here has the length compiled in and expects the spec
// itself as its record when scaled.
template <class Real>
bound_transform::complex_fn bound_complex(int32_t n, bool forward, bool scaled) {
  // Null for a length without a kernel; bound_row relies on this test for its index.
  if (n < 1 || n > largest) return nullptr;
  const auto lengths = std::make_integer_sequence<int, largest>();
  // The run-time flags become template arguments here, so each of the four combinations has its
  // own row of routes.
  if (forward)
    return scaled ? bound_row<Real, true, true>(n, lengths) : bound_row<Real, true, false>(n, lengths);
  return scaled ? bound_row<Real, false, true>(n, lengths) : bound_row<Real, false, false>(n, lengths);
}

// Neither n nor the pointers are checked: n must lie in 1 to 16, since n - 1 indexes the table
// directly.
template <class Real>
void complex(int32_t n, bool forward, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  // The pointer alone selects the table, so a scale pointing at 1.0 still runs the scaled kernel.
  if (scale != nullptr)
    (forward ? kernels::c_fwd_scaled : kernels::c_inv_scaled)[n - 1](src, dst, *scale);
  else
    (forward ? kernels::c_fwd : kernels::c_inv)[n - 1](src, dst);
}

// Same selection and same precondition on n as complex(), with the real and imaginary parts in
// separate arrays.
template <class Real>
void split(int32_t n, bool forward, const Real* src_re, const Real* src_im, Real* dst_re,
           Real* dst_im, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (scale != nullptr)
    (forward ? kernels::cr_fwd_scaled : kernels::cr_inv_scaled)[n - 1](src_re, src_im, dst_re,
                                                                       dst_im, *scale);
  else
    (forward ? kernels::cr_fwd : kernels::cr_inv)[n - 1](src_re, src_im, dst_re, dst_im);
}

// Real lengths run the straight-line real kernels of their table row, the
// powers of two included.
template <class Real>
void real_forward(int32_t n, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (scale != nullptr)
    kernels::r_fwd_scaled[n - 1](src, dst, *scale);
  else
    kernels::r_fwd[n - 1](src, dst);
}

template <class Real>
void real_inverse(int32_t n, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (scale != nullptr)
    kernels::r_inv_scaled[n - 1](src, dst, *scale);
  else
    kernels::r_inv[n - 1](src, dst);
}

// The header only declares these templates, so callers in other source files link against the
// instantiations listed here; a new Real type needs its own lines.
template void complex<float>(int32_t, bool, const float*, float*, const float*);
template void complex<double>(int32_t, bool, const double*, double*, const double*);
template void split<float>(int32_t, bool, const float*, const float*, float*, float*, const float*);
template void split<double>(int32_t, bool, const double*, const double*, double*, double*,
                            const double*);
template void real_forward<float>(int32_t, const float*, float*, const float*);
template void real_forward<double>(int32_t, const double*, double*, const double*);
template void real_inverse<float>(int32_t, const float*, float*, const float*);
template void real_inverse<double>(int32_t, const double*, double*, const double*);
template bound_transform::complex_fn bound_complex<float>(int32_t, bool, bool);
template bound_transform::complex_fn bound_complex<double>(int32_t, bool, bool);
template bound_transform::complex_binding bound_unscaled<float>(int32_t, bool);
template bound_transform::complex_binding bound_unscaled<double>(int32_t, bool);

}  // namespace small_dft

namespace bound_transform {

// One function serves all short lengths, because the length is already fixed by the kernel
// pointers in the record. Only the direction is a template argument.
template <class Real, bool Forward>
int short_route(const void* record, const void* src, void* dst, uint8_t*) {
  if (src == nullptr || dst == nullptr) return nxr::primitives::kvq_null_pointer;
  // The record must be a row made for the same Real, as bound_unscaled pairs them; the cast cannot
  // detect a mismatch.
  const auto* kernels = static_cast<const short_kernels<Real>*>(record);
  (Forward ? kernels->forward : kernels->inverse)(static_cast<const Real*>(src), static_cast<Real*>(dst));
  return nxr::primitives::kvq_ok;
}

template int short_route<float, true>(const void*, const void*, void*, uint8_t*);
template int short_route<float, false>(const void*, const void*, void*, uint8_t*);
template int short_route<double, true>(const void*, const void*, void*, uint8_t*);
template int short_route<double, false>(const void*, const void*, void*, uint8_t*);

}  // namespace bound_transform
}  // namespace NXR_BUILD_NS
