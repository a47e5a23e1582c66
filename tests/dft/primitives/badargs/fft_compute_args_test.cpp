// Power-of-two FFT specs in caller memory of exactly the reported sizes:
// spec memory and init buffer of exactly GetSize's bytes from a misaligned
// address, a work buffer of exactly GetBufSize's bytes, and every
// transform of the kind out of place and in place on misaligned guarded
// arrays, over the orders where the routing changes (straight-line
// kernels, in-cache cores, the init buffer from order 11, the separate
// bit-reversal pass and the large transform). Nothing may be
// written outside any of the arrays, and every output element is written.
// The split transforms are also given each of their four arrays NULL.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

constexpr int null_pointer = -8;

using GetSize = int(int, int, int, int32_t*, int32_t*, int32_t*);
using Init = int(void**, int, int, int, uint8_t*, uint8_t*);
using BufSize = int(const void*, int32_t*);
using Transform = int(const void*, void*, const void*, uint8_t*);
using InPlace = int(void*, const void*, uint8_t*);
using Split = int(const void*, const void*, void*, void*, const void*, uint8_t*);

const GuardOptions misaligned{Interior::never_written, Alignment::misaligned};

// A spec of one kind and order in guarded caller memory of exact sizes.
struct ExactSpec {
  // Runs the three setup steps in the order they depend on: the sizes, then Init in blocks of
  // those sizes, then the work size asked of the finished spec. If a routine is missing it returns
  // early with everything still null, so callers must check spec before going on.
  ExactSpec(const Build& build, const std::string& kind, int order, int flag, std::string line)
      : line(std::move(line)) {
    auto get_size = routine<GetSize>(build, "dft", "kvqsFFTGetSize_" + kind);
    auto init = routine<Init>(build, "dft", "kvqsFFTInit_" + kind);
    auto buf_size = routine<BufSize>(build, "dft", "kvqsFFTGetBufSize_" + kind);
    if (!get_size || !init || !buf_size) return;
    int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
    // The parameter line has the same name as the member and has already been moved from, so the
    // text must be read through this->line.
    EXPECT_EQ(get_size(order, flag, 0, &spec_bytes, &init_bytes, &work_bytes), 0) << this->line;
    // Held by pointer because the sizes are known only after the query above, too late for the
    // member initialisers.
    memory = std::make_unique<GuardedBuffer<unsigned char>>(std::size_t(spec_bytes), misaligned);
    scratch = std::make_unique<GuardedBuffer<unsigned char>>(std::size_t(init_bytes), misaligned);
    // Init hands back the handle through its first argument. Transforms must be given that handle,
    // not the start of the memory block.
    EXPECT_EQ(init(&spec, order, flag, 0, memory->data(), scratch->data()), 0) << this->line;
    EXPECT_TRUE(scratch->guards_intact()) << this->line << ": init buffer";
    int32_t needed = -1;
    if (spec) {
      EXPECT_EQ(buf_size(spec, &needed), 0) << this->line;
    }
    // Created even when no work memory is needed or Init gave no handle, with zero bytes then.
    // check() relies on this: whenever memory is set, work is set too.
    work = std::make_unique<GuardedBuffer<unsigned char>>(std::size_t(needed > 0 ? needed : 0), misaligned);
    work_pointer = needed > 0 ? work->data() : nullptr;
  }
  // Call it after the last transform, so that it covers writes by Init as well as by every
  // transform run with this spec. The init buffer is not looked at again, because it was checked
  // in the constructor and is not passed to a transform.
  void check() const {
    if (!memory) return;
    EXPECT_TRUE(memory->guards_intact()) << line << ": spec memory";
    EXPECT_TRUE(work->guards_intact()) << line << ": work buffer";
  }
  std::string line;
  void* spec = nullptr;
  uint8_t* work_pointer = nullptr;
  std::unique_ptr<GuardedBuffer<unsigned char>> memory, scratch, work;
};

template <class Real> void complex_exact(const Build& build, int order, int flag) {
  const std::string kind = sizeof(Real) == 4 ? "C_32fc" : "C_64fc";
  const std::string line = row_name(build, "kvqsFFT " + kind, "order " + std::to_string(order) + " flag " + std::to_string(flag));
  ExactSpec spec(build, kind, order, flag, line);
  if (!spec.spec) return;
  // Counts Real elements, two for each complex point: order 3 is 8 points, so 2 << 3 = 16
  // elements, and order 0 gives 2.
  const std::size_t count = std::size_t(2) << order;
  for (const char* stem : {"Fwd_CToC_", "Inv_CToC_"}) {
    // substr(2) drops the leading "C_", so kind "C_32fc" gives kvqsFFTFwd_CToC_32fc, and the
    // in-place routine adds "_I" to that.
    const std::string name = std::string("kvqsFFT") + stem + kind.substr(2);
    auto transform = routine<Transform>(build, "dft", name);
    auto in_place = routine<InPlace>(build, "dft", name + "_I");
    if (!transform || !in_place) continue;
    GuardedBuffer<Real> source(count, {Interior::zero, Alignment::misaligned}), destination(count, misaligned);
    // The remainder is cast to int before 2 is taken away, because in the unsigned index type 0 -
    // 2 would wrap to a huge number. The values run from -2 to 2.
    for (std::size_t i = 0; i < count; ++i) source[i] = Real(int(i % 5) - 2);
    EXPECT_EQ(transform(source.data(), destination.data(), spec.spec, spec.work_pointer), 0) << line << " " << name;
    // Uses the source as its array and overwrites it, so it has to come after the out-of-place
    // call. The source guards checked below therefore cover both calls.
    EXPECT_EQ(in_place(source.data(), spec.spec, spec.work_pointer), 0) << line << " " << name << "_I";
    EXPECT_TRUE(destination.guards_intact()) << line << " " << name;
    EXPECT_TRUE(destination.all_written()) << line << " " << name;
    EXPECT_TRUE(source.guards_intact()) << line << " " << name << "_I";
  }
  spec.check();
}

template <class Real> void split_exact(const Build& build, int order) {
  const std::string kind = sizeof(Real) == 4 ? "C_32f" : "C_64f";
  const std::string line = row_name(build, "kvqsFFT " + kind, "order " + std::to_string(order));
  ExactSpec spec(build, kind, order, 8, line);
  if (!spec.spec) return;
  // Elements in each separate array, one per point, so half the interleaved count: order 3 gives 8
  // here and 16 there.
  const std::size_t count = std::size_t(1) << order;
  for (const char* stem : {"Fwd_CToC_", "Inv_CToC_"}) {
    const std::string name = std::string("kvqsFFT") + stem + kind.substr(2);
    auto transform = routine<Split>(build, "dft", name);
    if (!transform) continue;
    GuardedBuffer<Real> source{count, {Interior::zero, Alignment::misaligned}};
    GuardedBuffer<Real> real_part{count, misaligned}, imaginary_part{count, misaligned};
    // The spec and work buffer are valid in these calls, so the one NULL array is the only reason
    // to refuse. They must run before the good call, since the count after the loop expects both
    // destinations to be untouched.
    for (int null_at = 0; null_at < 4; ++null_at) {
      void* arrays[4] = {source.data(), source.data(), real_part.data(), imaginary_part.data()};
      arrays[null_at] = nullptr;
      EXPECT_EQ(transform(arrays[0], arrays[1], arrays[2], arrays[3], spec.spec, spec.work_pointer), null_pointer)
          << line << " " << name << ": array " << null_at << " NULL";
    }
    EXPECT_EQ(real_part.count_unwritten() + imaginary_part.count_unwritten(), 2 * count) << line << " " << name;
    // The same arrays with nothing NULL: the call must now succeed and fill both parts, whose
    // guards and contents are checked next.
    EXPECT_EQ(transform(source.data(), source.data(), real_part.data(), imaginary_part.data(), spec.spec,
                        spec.work_pointer),
              0)
        << line << " " << name;
    EXPECT_TRUE(real_part.guards_intact() && imaginary_part.guards_intact()) << line << " " << name;
    EXPECT_TRUE(real_part.all_written() && imaginary_part.all_written()) << line << " " << name;
  }
  spec.check();
}

template <class Real> void real_exact(const Build& build, int order, int flag) {
  const std::string kind = sizeof(Real) == 4 ? "R_32f" : "R_64f";
  const std::string precision = kind.substr(2);
  const std::string line = row_name(build, "kvqsFFT " + kind, "order " + std::to_string(order) + " flag " + std::to_string(flag));
  ExactSpec spec(build, kind, order, flag, line);
  if (!spec.spec) return;
  const std::size_t n = std::size_t(1) << order;
  // Perm and Pack hold N values, CCS N + 2 (N + 1 for N = 1).
  const std::size_t ccs = n + 2 - n % 2;
  // Input and output lengths in Real elements. They differ only for CCS: at order 3 the forward
  // transform reads 8 and writes 10, and the inverse reads 10 and writes 8. At order 0 the
  // spectrum has 1 + 2 - 1 = 2 elements.
  const struct { const char* stem; std::size_t in, out; } rows[] = {
      {"Fwd_RToPerm_", n, n}, {"Fwd_RToPack_", n, n}, {"Fwd_RToCCS_", n, ccs},
      {"Inv_PermToR_", n, n}, {"Inv_PackToR_", n, n}, {"Inv_CCSToR_", ccs, n},
  };
  for (const auto& row : rows) {
    const std::string name = std::string("kvqsFFT") + row.stem + precision;
    auto transform = routine<Transform>(build, "dft", name);
    auto in_place = routine<InPlace>(build, "dft", name + "_I");
    if (!transform || !in_place) continue;
    GuardedBuffer<Real> source(row.in, {Interior::zero, Alignment::misaligned}), destination(row.out, misaligned);
    // The inverse transforms get this same pattern rather than a real spectrum, which is enough
    // because no output value is compared.
    for (std::size_t i = 0; i < row.in; ++i) source[i] = Real(int(i % 5) - 2);
    EXPECT_EQ(transform(source.data(), destination.data(), spec.spec, spec.work_pointer), 0) << line << " " << name;
    EXPECT_TRUE(destination.guards_intact()) << line << " " << name;
    EXPECT_TRUE(destination.all_written()) << line << " " << name;
    // In place the array holds the longer of input and output.
    GuardedBuffer<Real> data(std::max(row.in, row.out), {Interior::zero, Alignment::misaligned});
    // Only the input part is filled. For the forward CCS transform at order 3 the array has 10
    // elements, of which the first 8 are set and the last 2 stay zero until the transform writes
    // its longer result.
    for (std::size_t i = 0; i < row.in; ++i) data[i] = Real(int(i % 5) - 2);
    EXPECT_EQ(in_place(data.data(), spec.spec, spec.work_pointer), 0) << line << " " << name << "_I";
    EXPECT_TRUE(data.guards_intact()) << line << " " << name << "_I";
  }
  spec.check();
}

// Orders 0 to 12 are lengths 1 to 4096, all run with two flags for the complex and real kinds. The
// split kind runs on a few orders only, with the single flag that split_exact fixes.
TEST(FftComputeArguments, CallerMemoryOfExactlyTheReportedSizes) {
  for_each_build([&](const Build& build) {
    for (int order = 0; order <= 12; ++order)
      for (const int flag : {8, 2}) {
        complex_exact<float>(build, order, flag);
        complex_exact<double>(build, order, flag);
        real_exact<float>(build, order, flag);
        real_exact<double>(build, order, flag);
      }
    for (const int order : {0, 3, 6, 7, 11}) {
      split_exact<float>(build, order);
      split_exact<double>(build, order);
    }
  });
}

// Where the builds leave the in-cache cores for the separate bit-reversal
// pass and the blocked large transform.
TEST(FftComputeArguments, LargeOrdersOfExactlyTheReportedSizes) {
  for_each_build([&](const Build& build) {
    for (const int order : {15, 16, 17, 18, 19}) {
      complex_exact<float>(build, order, 8);
      complex_exact<double>(build, order, 8);
      // One order higher than the complex run so that the arrays match in size: a complex
      // transform of order 15 and a real one of order 16 both hold 65536 Real elements. The real
      // runs thus reach order 20.
      real_exact<float>(build, order + 1, 8);
      real_exact<double>(build, order + 1, 8);
    }
    for (const int order : {17, 18}) {
      split_exact<float>(build, order);
      split_exact<double>(build, order);
    }
  });
}

}  // namespace
}  // namespace nxr::test::badargs
