// DFT spec transforms called with bad arguments, and specs that live in
// caller memory of exactly the reported sizes. Every transform checks its
// spec handle, its kind and its arrays before it touches the destination:
// -8 for a NULL handle or array, -17 for a spec of another kind, and the
// destination keeps every bit. Specs built by Init from a misaligned
// address into memory of exactly GetSize's bytes, and transforms given work
// buffers of exactly GetBufSize's bytes, write nothing outside those blocks
// or outside their source and destination arrays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

constexpr int null_pointer = -8, kind_error = -17;

using GetSize = int(int32_t, int, int, int32_t*, int32_t*, int32_t*);
using Init = int(int32_t, int, int, void*, void*);
using InitAlloc = int(void**, int32_t, int, int);
using Free = int(void*);
using BufSize = int(const void*, int32_t*);
using Transform = int(const void*, void*, const void*, uint8_t*);
using Split = int(const void*, const void*, void*, void*, const void*, uint8_t*);

// Picks the type suffix from the width of Real, so one template body can compose the exported
// names for both precisions. With float, interleaved is "32fc" (complex values as adjacent pairs)
// and plain is "32f", which the split-complex and the real kinds share.
template <class Real> struct Names {
  static constexpr const char* interleaved = sizeof(Real) == 4 ? "32fc" : "64fc";
  static constexpr const char* plain = sizeof(Real) == 4 ? "32f" : "64f";
};

// An allocated spec, released with its own kind's Free.
struct OwnedSpec {
  // Looks up both routines by name and builds a spec with flag 8. A missing routine or a failing
  // init is recorded as a test failure but does not stop the test, so spec can still be nullptr
  // afterwards and users must check it before use.
  OwnedSpec(const Build& build, const std::string& init_alloc, const std::string& free, int32_t length)
      : release(routine<Free>(build, "dft", free)) {
    if (auto make = routine<InitAlloc>(build, "dft", init_alloc)) {
      EXPECT_EQ(make(&spec, length, 8, 0), 0) << row_name(build, init_alloc, std::to_string(length));
    }
  }
  // Releases only what was really built. The handle is owned by this one object: a copy would hold
  // the same pointer and release it a second time, so keep these as plain locals.
  ~OwnedSpec() {
    if (spec && release) release(spec);
  }
  void* spec = nullptr;
  Free* release;
};

// Builds one spec of each of the four kinds with the same length and precision, so a spec passed
// to the wrong transform differs from the right one in kind alone. Each routine then gets calls
// with a single bad argument, which ties the returned status to that argument.
template <class Real> void bad_transform_calls(const Build& build, int32_t length) {
  const std::string c = Names<Real>::interleaved, r = Names<Real>::plain;
  OwnedSpec complex(build, "kvqsDFTInitAlloc_C_" + c, "kvqsDFTFree_C_" + c, length);
  OwnedSpec split(build, "kvqsDFTInitAlloc_C_" + r, "kvqsDFTFree_C_" + r, length);
  OwnedSpec real(build, "kvqsDFTInitAlloc_R_" + r, "kvqsDFTFree_R_" + r, length);
  OwnedSpec out_of_order(build, "kvqsDFTOutOrdInitAlloc_C_" + c, "kvqsDFTOutOrdFree_C_" + c, length);
  // A nullptr in the table below would turn a row's "another kind" call into a NULL spec call and
  // change the status it expects, so the table runs only when all four specs exist.
  if (!complex.spec || !split.spec || !real.spec || !out_of_order.spec) return;

  // Two-array transforms: the transform spec object they take and one of another kind.
  const struct { std::string name; void* own; void* other; } rows[] = {
      {"kvqsDFTFwd_CToC_" + c, complex.spec, real.spec},
      {"kvqsDFTInv_CToC_" + c, complex.spec, split.spec},
      {"kvqsDFTOutOrdFwd_CToC_" + c, out_of_order.spec, complex.spec},
      {"kvqsDFTOutOrdInv_CToC_" + c, out_of_order.spec, complex.spec},
      {"kvqsDFTFwd_RToPerm_" + r, real.spec, complex.spec},
      {"kvqsDFTFwd_RToPack_" + r, real.spec, split.spec},
      {"kvqsDFTFwd_RToCCS_" + r, real.spec, out_of_order.spec},
      {"kvqsDFTInv_PermToR_" + r, real.spec, complex.spec},
      {"kvqsDFTInv_PackToR_" + r, real.spec, complex.spec},
      {"kvqsDFTInv_CCSToR_" + r, real.spec, complex.spec},
  };
  // One size that fits every row: 2N for interleaved complex data and up to N + 2 for CCS. For
  // length 17 this gives 36 elements, against 34 for the complex rows and 18 for CCS.
  const std::size_t count = 2 * std::size_t(length) + 2;
  for (const auto& row : rows) {
    auto transform = routine<Transform>(build, "dft", row.name);
    if (!transform) continue;
    // Both arrays serve all four calls of the row. Because the destination is not renewed between
    // calls, a stray write in the first call also fails the untouched checks of the calls after
    // it.
    GuardedBuffer<Real> source(count, {Interior::zero}), destination(count);
    const struct { const char* what; const void* src; void* dst; const void* spec; int status; } calls[] = {
        {"NULL spec", source.data(), destination.data(), nullptr, null_pointer},
        {"NULL source", nullptr, destination.data(), row.own, null_pointer},
        {"NULL destination", source.data(), nullptr, row.own, null_pointer},
        {"spec of another kind", source.data(), destination.data(), row.other, kind_error},
    };
    for (const auto& call : calls) {
      const std::string line = row_name(build, row.name, std::to_string(length) + ", " + call.what);
      // The work buffer is nullptr in every call, so the status has to come from the argument
      // checks alone. For the wrong-kind call that means -17 must be returned even though no work
      // buffer was supplied.
      EXPECT_EQ(transform(call.src, call.dst, call.spec, nullptr), call.status) << line;
      EXPECT_EQ(destination.count_unwritten(), count) << line << ": destination written";
      EXPECT_TRUE(destination.guards_intact()) << line;
    }
  }
  // The split transforms take separate real and imaginary arrays, six arguments in all, so they
  // cannot go through the table above. Only the suffix tells their names apart:
  // kvqsDFTFwd_CToC_32f is split, kvqsDFTFwd_CToC_32fc is interleaved.
  for (const std::string& name : {"kvqsDFTFwd_CToC_" + r, "kvqsDFTInv_CToC_" + r}) {
    auto transform = routine<Split>(build, "dft", name);
    if (!transform) continue;
    GuardedBuffer<Real> source(std::size_t(length), {Interior::zero});
    GuardedBuffer<Real> real_part{std::size_t(length)}, imaginary_part{std::size_t(length)};
    for (int null_at = 0; null_at < 4; ++null_at) {
      // Rebuilt on each pass so that exactly one entry is NULL: positions 0 and 1 are the source
      // parts, 2 and 3 the destination parts. The same zeroed array stands in for both source
      // parts, since these calls are expected to be refused before any computing.
      const void* arrays[4] = {source.data(), source.data(), real_part.data(), imaginary_part.data()};
      arrays[null_at] = nullptr;
      EXPECT_EQ(transform(arrays[0], arrays[1], const_cast<void*>(arrays[2]), const_cast<void*>(arrays[3]),
                          split.spec, nullptr),
                null_pointer)
          << row_name(build, name, "array " + std::to_string(null_at) + " NULL");
    }
    EXPECT_EQ(transform(source.data(), source.data(), real_part.data(), imaginary_part.data(), nullptr, nullptr),
              null_pointer)
        << row_name(build, name, "NULL spec");
    EXPECT_EQ(transform(source.data(), source.data(), real_part.data(), imaginary_part.data(), complex.spec,
                        nullptr),
              kind_error)
        << row_name(build, name, "interleaved spec");
    // Checked once after all six refused calls. Neither part can count more than N unwritten
    // elements, so the sum reaches 2N only if both are untouched; for length 8 that is 8 + 8 = 16.
    EXPECT_EQ(real_part.count_unwritten() + imaginary_part.count_unwritten(), 2 * std::size_t(length))
        << row_name(build, name, "destination written");
  }
}

// Lengths over every method: straight-line kernels, powers of two, the
// prime-factor plan, direct tables and the chirp convolution.
TEST(DftComputeArguments, BadCallsLeaveTheDestination) {
  for_each_build([&](const Build& build) {
    for (const int32_t length : {8, 17, 1000, 1024, 4099}) {
      bad_transform_calls<float>(build, length);
      bad_transform_calls<double>(build, length);
    }
  });
}

// One spec of exactly GetSize's bytes at a misaligned address, one init
// buffer and one work buffer of exactly their sizes; forward then inverse.
template <class Real> void exact_sizes(const Build& build, bool real, int32_t length, int flag) {
  // Selects the routine family: with float, real gives names such as kvqsDFTGetSize_R_32f and
  // complex gives kvqsDFTGetSize_C_32fc. The real kind is run through the CCS pair of transforms,
  // the complex kind through CToC.
  const std::string suffix = real ? Names<Real>::plain : Names<Real>::interleaved;
  const std::string kind = real ? "R_" : "C_";
  const std::string line = row_name(build, "kvqsDFTInit_" + kind + suffix,
                                    std::to_string(length) + " flag " + std::to_string(flag));
  auto get_size = routine<GetSize>(build, "dft", "kvqsDFTGetSize_" + kind + suffix);
  auto init = routine<Init>(build, "dft", "kvqsDFTInit_" + kind + suffix);
  auto buf_size = routine<BufSize>(build, "dft", "kvqsDFTGetBufSize_" + kind + suffix);
  auto forward = routine<Transform>(build, "dft", real ? "kvqsDFTFwd_RToCCS_" + suffix : "kvqsDFTFwd_CToC_" + suffix);
  auto inverse = routine<Transform>(build, "dft", real ? "kvqsDFTInv_CCSToR_" + suffix : "kvqsDFTInv_CToC_" + suffix);
  if (!get_size || !init || !buf_size || !forward || !inverse) return;
  int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
  // A failed ASSERT returns from this function only, so the caller's loops go on with the next
  // length. It has to stop here, because the buffers below are sized from these numbers.
  ASSERT_EQ(get_size(length, flag, 0, &spec_bytes, &init_bytes, &work_bytes), 0) << line;
  const GuardOptions misaligned{Interior::never_written, Alignment::misaligned};
  GuardedBuffer<unsigned char> spec(std::size_t(spec_bytes), misaligned), scratch(std::size_t(init_bytes), misaligned);
  ASSERT_EQ(init(length, flag, 0, spec.data(), scratch.data()), 0) << line;
  EXPECT_TRUE(spec.guards_intact()) << line << ": spec memory";
  EXPECT_TRUE(scratch.guards_intact()) << line << ": init buffer";
  int32_t needed = -1;
  ASSERT_EQ(buf_size(spec.data(), &needed), 0) << line;
  EXPECT_LE(needed, work_bytes) << line << ": GetBufSize above GetSize's work size";
  // Sized from what the finished spec asks for, not from the estimate GetSize gave before it
  // existed. The estimate may be larger, and using it would hide a transform that writes past the
  // smaller figure.
  GuardedBuffer<unsigned char> work(std::size_t(needed > 0 ? needed : 0), misaligned);
  // A spec that asks for no work memory gets nullptr, so the transforms must also succeed without
  // a buffer in that case.
  uint8_t* work_pointer = needed > 0 ? work.data() : nullptr;

  // Real CCS holds N + 2 (even N) or N + 1 (odd N) values; complex data 2N.
  const std::size_t time_count = real ? std::size_t(length) : 2 * std::size_t(length);
  // For real data the last term drops one element when the length is odd: 30 gives 32, 15 gives 16
  // and 1 gives 2.
  const std::size_t spectrum_count = real ? std::size_t(length) + 2 - length % 2 : time_count;
  GuardedBuffer<Real> signal(time_count, {Interior::zero, Alignment::misaligned});
  // Fills the signal with the repeating run -3 to 3, small integers that both precisions hold
  // exactly. The remainder is converted to Real before the subtraction; subtracting in the
  // unsigned index type would wrap below zero.
  for (std::size_t i = 0; i < time_count; ++i) signal[i] = Real(i % 7) - Real(3);
  // Guards reveal only writes outside the array, so a copy is needed to notice a transform that
  // changes its source in place.
  std::vector<Real> kept(signal.begin(), signal.end());
  GuardedBuffer<Real> spectrum(spectrum_count, misaligned), back(time_count, misaligned);
  // The spectrum written here is the input of the inverse. The result is not compared with the
  // signal: these calls check status, bounds and that each output element was written, not
  // numerical accuracy.
  EXPECT_EQ(forward(signal.data(), spectrum.data(), spec.data(), work_pointer), 0) << line;
  EXPECT_EQ(inverse(spectrum.data(), back.data(), spec.data(), work_pointer), 0) << line;
  EXPECT_TRUE(std::memcmp(kept.data(), signal.data(), time_count * sizeof(Real)) == 0) << line << ": source written";
  EXPECT_TRUE(spectrum.guards_intact()) << line << ": spectrum";
  EXPECT_TRUE(spectrum.all_written()) << line << ": spectrum";
  EXPECT_TRUE(back.guards_intact()) << line << ": inverse output";
  EXPECT_TRUE(back.all_written()) << line << ": inverse output";
  EXPECT_TRUE(work.guards_intact()) << line << ": work buffer";
  // The same guards were checked right after Init; this second look covers writes made through the
  // spec by the two transforms.
  EXPECT_TRUE(spec.guards_intact()) << line << ": spec memory after compute";
}

// Each build gets 11 complex and 11 real lengths, under two flags and in two precisions, which
// makes 88 runs. Length 1 is the smallest case: two values for complex data, one real value with a
// two-value CCS spectrum.
TEST(DftComputeArguments, CallerMemoryOfExactlyTheReportedSizes) {
  const int32_t complex_lengths[] = {1, 7, 16, 17, 53, 96, 127, 298, 1000, 1024, 4099};
  const int32_t real_lengths[] = {1, 2, 15, 30, 34, 35, 102, 106, 1000, 1024, 4099};
  for_each_build([&](const Build& build) {
    for (const int flag : {8, 4}) {
      for (const int32_t length : complex_lengths) {
        exact_sizes<float>(build, false, length, flag);
        exact_sizes<double>(build, false, length, flag);
      }
      for (const int32_t length : real_lengths) {
        exact_sizes<float>(build, true, length, flag);
        exact_sizes<double>(build, true, length, flag);
      }
    }
  });
}

}  // namespace
}  // namespace nxr::test::badargs
