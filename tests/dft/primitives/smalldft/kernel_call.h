// Calling one straight-line kernel of one build through its exported
// address, for the tests of the generated kernel families: the kernel's
// function type by data kind, a run inside guard zones (in place or out of
// place, aligned or not) and the long-double oracle in the same
// arrangement as the run's output.
//
// Arrangement of inputs and outputs: interleaved data as 2n values (re, im
// pairs), split data as n real parts then n imaginary parts, real data as
// n values (samples, or the Perm arrangement of a half spectrum).
#ifndef NXR_TESTS_SMALLDFT_KERNEL_CALL_H
#define NXR_TESTS_SMALLDFT_KERNEL_CALL_H

#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"

namespace nxr::test::kernel_call {

enum class Kind { interleaved, split, real };

template <class T>
using Interleaved = void(const T*, T*);
template <class T>
using InterleavedScaled = void(const T*, T*, T);
template <class T>
using Split = void(const T*, const T*, T*, T*);
template <class T>
using SplitScaled = void(const T*, const T*, T*, T*, T);
// Real kernels share the interleaved signature.
template <class T>
using Real = Interleaved<T>;
template <class T>
using RealScaled = InterleavedScaled<T>;

inline std::size_t value_count(Kind kind, int n) { return kind == Kind::real ? n : 2 * n; }

// Runs one kernel on `input` and returns its output. Guards surround every
// array and must stay intact; out of place the input must stay untouched;
// in place runs on one buffer.
template <class T>
std::vector<T> run(void* kernel, Kind kind, int n, const std::vector<T>& input, bool scaled,
                   T factor, bool in_place, Alignment alignment, const std::string& what) {
  const GuardOptions options{Interior::never_written, alignment, 0};
  const std::size_t count = value_count(kind, n);
  std::vector<T> output(count);
  if (kind == Kind::split) {
    GuardedBuffer<T> src_re(n, options), src_im(n, options), dst_re(n, options), dst_im(n, options);
    std::memcpy(src_re.data(), input.data(), n * sizeof(T));
    std::memcpy(src_im.data(), input.data() + n, n * sizeof(T));
    T* out_re = in_place ? src_re.data() : dst_re.data();
    T* out_im = in_place ? src_im.data() : dst_im.data();
    if (scaled)
      reinterpret_cast<SplitScaled<T>*>(kernel)(src_re.data(), src_im.data(), out_re, out_im, factor);
    else
      reinterpret_cast<Split<T>*>(kernel)(src_re.data(), src_im.data(), out_re, out_im);
    for (auto* buffer : {&src_re, &src_im, &dst_re, &dst_im})
      EXPECT_TRUE(buffer->guards_intact()) << what;
    if (!in_place) {
      EXPECT_EQ(0, std::memcmp(src_re.data(), input.data(), n * sizeof(T))) << what << ": input changed";
      EXPECT_EQ(0, std::memcmp(src_im.data(), input.data() + n, n * sizeof(T))) << what << ": input changed";
    }
    std::memcpy(output.data(), out_re, n * sizeof(T));
    std::memcpy(output.data() + n, out_im, n * sizeof(T));
  } else {
    GuardedBuffer<T> src(count, options), dst(count, options);
    std::memcpy(src.data(), input.data(), count * sizeof(T));
    T* out = in_place ? src.data() : dst.data();
    if (scaled)
      reinterpret_cast<InterleavedScaled<T>*>(kernel)(src.data(), out, factor);
    else
      reinterpret_cast<Interleaved<T>*>(kernel)(src.data(), out);
    EXPECT_TRUE(src.guards_intact()) << what;
    EXPECT_TRUE(dst.guards_intact()) << what;
    if (!in_place) {
      EXPECT_EQ(0, std::memcmp(src.data(), input.data(), count * sizeof(T))) << what << ": input changed";
    }
    std::memcpy(output.data(), out, count * sizeof(T));
  }
  return output;
}

// The oracle in the same arrangement as run()'s output. Real data: forward
// (direction -1) takes samples to Perm, inverse takes Perm to samples; a
// kernel of 1 or 2 points is its own inverse and is checked as forward.
template <class T>
std::vector<long double> oracle(Kind kind, int n, int direction, const std::vector<T>& input,
                                long double factor) {
  if (kind == Kind::real) {
    if (direction < 0 || n <= 2) return naive_real_forward(input, PackedFormat::perm, factor);
    return naive_real_backward(input, n, PackedFormat::perm, factor);
  }
  std::vector<std::complex<T>> x(n);
  for (int k = 0; k < n; ++k)
    x[k] = kind == Kind::split ? std::complex<T>(input[k], input[n + k])
                               : std::complex<T>(input[2 * k], input[2 * k + 1]);
  const auto y = naive_dft(x, direction, factor);
  std::vector<long double> out(2 * n);
  for (int k = 0; k < n; ++k) {
    const int re = kind == Kind::split ? k : 2 * k;
    const int im = kind == Kind::split ? n + k : 2 * k + 1;
    out[re] = y[k].real();
    out[im] = y[k].imag();
  }
  return out;
}

}  // namespace nxr::test::kernel_call

#endif
