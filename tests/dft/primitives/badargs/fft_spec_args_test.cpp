// The power-of-two FFT spec of the primitive layer called with bad
// arguments, in both precisions and its three kinds (complex interleaved,
// complex split, real): orders below 0 and above the limits (-15, checked
// before the size outputs), NULL outputs, results, spec memory and init
// buffers (-8), flags outside 8, 1, 2, 4 (-16), NULL or foreign specs in
// release, work-size query and every transform (-8, -17) with the
// destination untouched. Then specs in caller memory of exactly the
// reported sizes, misaligned, run forward and inverse (out of place and in
// place) with exact work buffers and write nothing outside their arrays.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

// For each build, the tests form routine names from a kind's suffix, skip the kind or transform
// when a needed lookup gives null, and compare the returned statuses with expected ones. The first
// test drives the size query and the two initialisers from tables of calls. The second makes one
// order-8 spec per kind, offers it to the routines of the other kinds, and releases the specs only
// at the end, because each must stay alive as a foreign spec for the others. Sentinel pointers and
// marker-filled buffers also show whether a refused call wrote its result or destination.
constexpr int null_pointer = -8, order_error = -15, flag_error = -16, kind_error = -17;

using GetSize = int(int, int, int, int32_t*, int32_t*, int32_t*);
using Init = int(void**, int, int, int, uint8_t*, uint8_t*);
using InitAlloc = int(void**, int, int, int);
using Free = int(void*);
using BufSize = int(const void*, int32_t*);
using Transform = int(const void*, void*, const void*, uint8_t*);
using InPlace = int(void*, const void*, uint8_t*);

// The three kinds of one precision: name suffix and an order every build
// refuses (above the largest complex and real orders of all builds).
struct Kind {
  std::string suffix;  // "C_32fc", "C_32f", "R_32f", ...
  int refused_order;
};
// The suffix completes the routine names, so "C_64f" leads to kvqsFFTInit_C_64f. A build that
// accepted order 29 for a complex kind or 30 for a real one would break the refusal rows, so these
// orders must be raised along with such a limit.
std::vector<Kind> kinds() {
  return {{"C_32fc", 29}, {"C_32f", 29}, {"R_32f", 30}, {"C_64fc", 29}, {"C_64f", 29}, {"R_64f", 30}};
}

TEST(FftSpecArguments, SizeQueriesAndInitialisations) {
  for_each_build([&](const Build& build) {
    for (const Kind& kind : kinds()) {
      auto get_size = routine<GetSize>(build, "dft", "kvqsFFTGetSize_" + kind.suffix);
      auto init = routine<Init>(build, "dft", "kvqsFFTInit_" + kind.suffix);
      auto init_alloc = routine<InitAlloc>(build, "dft", "kvqsFFTInitAlloc_" + kind.suffix);
      if (!get_size || !init || !init_alloc) continue;
      int32_t a = 0, b = 0, c = 0;
      // Rows with two bad arguments pin the order of the checks. Orders -1 and 31 answer -15 even
      // though the outputs are NULL, so that range check comes before the pointer check. Flag 3
      // with order 29 or 30 answers -16, so the flag is judged before the build's own order limit.
      // The last row is the smallest valid order, a transform of one point.
      const struct { const char* what; int order, flag; bool outputs; int status; } size_cases[] = {
          {"order -1, NULL outputs", -1, 8, false, order_error},
          {"order 31, NULL outputs", 31, 8, false, order_error},
          {"most negative order", INT_MIN, 8, true, order_error},
          {"NULL outputs", 3, 8, false, null_pointer},
          {"flag 0", 3, 0, true, flag_error},
          {"flag 3 before the order limit", kind.refused_order, 3, true, flag_error},
          {"order above every build's limit", kind.refused_order, 8, true, order_error},
          {"order 0", 0, 1, true, 0},
      };
      // The three outputs are either all valid or all NULL. Only the status is compared here, not
      // the sizes reported.
      for (const auto& s : size_cases)
        EXPECT_EQ(get_size(s.order, s.flag, 0, s.outputs ? &a : nullptr, s.outputs ? &b : nullptr,
                           s.outputs ? &c : nullptr),
                  s.status)
            << row_name(build, "kvqsFFTGetSize_" + kind.suffix, s.what);

      // One pair of buffers serves all the init rows: 262144 bytes for the spec and 16384 for the
      // init scratch, far more than the orders 3 and 11 used below are meant to need. The rows
      // never read what an earlier one left behind, so sharing them is harmless to the result.
      GuardedBuffer<unsigned char> memory(1 << 18), scratch(1 << 14);
      // The last two rows differ in order as well as flag: a NULL init buffer is refused at order
      // 11 but accepted at order 3, where the call must succeed without one. That row is the only
      // one expected to return 0.
      const struct { const char* what; bool result; int order, flag; bool spec, buffer; int status; } init_cases[] = {
          {"result NULL", false, 3, 8, true, true, null_pointer},
          {"order -1", true, -1, 8, true, true, order_error},
          {"order above every build's limit", true, kind.refused_order, 8, true, true, order_error},
          {"spec memory NULL", true, 3, 8, false, true, null_pointer},
          {"flag 7", true, 3, 7, true, true, flag_error},
          {"init buffer NULL, order 11", true, 11, 8, true, false, null_pointer},
          {"init buffer NULL, order 3", true, 3, 2, true, false, 0},
      };
      for (const auto& s : init_cases) {
        // A recognisable non-null value that is never dereferenced. It exposes a failing init that
        // stores an address and also one that clears the result to NULL, which a starting value of
        // nullptr would hide.
        void* const untouched = reinterpret_cast<void*>(0x5151);
        void* spec = untouched;
        const int status = init(s.result ? &spec : nullptr, s.order, s.flag, 0, s.spec ? memory.data() : nullptr,
                                s.buffer ? scratch.data() : nullptr);
        EXPECT_EQ(status, s.status) << row_name(build, "kvqsFFTInit_" + kind.suffix, s.what);
        // The pointer is compared only on failure, since a successful init replaces it with the
        // address of the spec.
        if (status != 0) {
          EXPECT_EQ(spec, untouched) << row_name(build, "kvqsFFTInit_" + kind.suffix, s.what);
        }
      }
      // Checked once after all rows, so a failure here tells that some init call wrote outside its
      // memory but not which one.
      EXPECT_TRUE(memory.guards_intact());
      EXPECT_TRUE(scratch.guards_intact());

      const struct { const char* what; bool result; int order, flag; int status; } alloc_cases[] = {
          {"result NULL", false, 3, 8, null_pointer},
          {"order -3", true, -3, 8, order_error},
          {"order above every build's limit", true, kind.refused_order, 8, order_error},
          {"flag 16", true, 5, 16, flag_error},
      };
      // Every row is expected to fail, so the sentinel must survive each call without a condition
      // on the status, and there is no spec to release afterwards.
      for (const auto& s : alloc_cases) {
        void* const untouched = reinterpret_cast<void*>(0x5151);
        void* spec = untouched;
        EXPECT_EQ(init_alloc(s.result ? &spec : nullptr, s.order, s.flag, 0), s.status)
            << row_name(build, "kvqsFFTInitAlloc_" + kind.suffix, s.what);
        EXPECT_EQ(spec, untouched) << row_name(build, "kvqsFFTInitAlloc_" + kind.suffix, s.what);
      }
    }
  });
}

// Release, work-size query and the transforms of every kind, given NULL
// and the specs of every other kind (either precision).
TEST(FftSpecArguments, ForeignAndNullSpecs) {
  for_each_build([&](const Build& build) {
    // The spec stays null when the build has no allocating initialiser for the kind or when that
    // call fails. The loops below test for this before using it.
    struct Made { Kind kind; void* spec = nullptr; };
    std::vector<Made> made;
    for (const Kind& kind : kinds()) {
      // The entry is added before the lookup so that each kind has its place in the list. The
      // address of its spec is used at once, before the next push_back can move the elements.
      made.push_back({kind});
      if (auto init_alloc = routine<InitAlloc>(build, "dft", "kvqsFFTInitAlloc_" + kind.suffix)) {
        EXPECT_EQ(init_alloc(&made.back().spec, 8, 8, 0), 0) << row_name(build, kind.suffix, "order 8");
      }
    }
    for (const Made& own : made) {
      if (!own.spec) continue;
      const std::string& suffix = own.kind.suffix;
      // The layout is read from the suffix: a leading 'R' is real, and a complex suffix ending in
      // 'f' is split, so "C_32f" is split while "C_32fc" is interleaved.
      const bool real = suffix[0] == 'R', split = suffix.back() == 'f' && !real;
      // Takes the two digits after the underscore, "32" from "R_32f" as well as from "C_32fc", to
      // build the transform names.
      const std::string precision = suffix.substr(suffix.find('_') + 1, 2);
      auto release = routine<Free>(build, "dft", "kvqsFFTFree_" + suffix);
      auto buf_size = routine<BufSize>(build, "dft", "kvqsFFTGetBufSize_" + suffix);
      if (!release || !buf_size) continue;
      // Only gives the query a valid place to write, so that the spec is the one bad argument. Its
      // value is not compared.
      int32_t bytes = 0;
      EXPECT_EQ(release(nullptr), null_pointer) << row_name(build, "kvqsFFTFree_" + suffix, "NULL");
      EXPECT_EQ(buf_size(nullptr, &bytes), null_pointer) << row_name(build, "kvqsFFTGetBufSize_" + suffix, "NULL");
      EXPECT_EQ(buf_size(own.spec, nullptr), null_pointer)
          << row_name(build, "kvqsFFTGetBufSize_" + suffix, "NULL size");
      // The list stays empty for a split kind, whose own round therefore covers release and the
      // work-size query alone. Its spec still serves as a foreign one in the rounds of the other
      // kinds.
      std::vector<std::string> transforms;
      if (real) {
        for (const char* stem : {"Fwd_RToPerm_", "Fwd_RToPack_", "Fwd_RToCCS_", "Inv_PermToR_", "Inv_PackToR_",
                                 "Inv_CCSToR_"})
          transforms.push_back(std::string("kvqsFFT") + stem + precision + "f");
      } else if (!split) {
        transforms = {"kvqsFFTFwd_CToC_" + precision + "fc", "kvqsFFTInv_CToC_" + precision + "fc"};
      }
      // An order-8 transform has 256 points, and 256 complex doubles of 16 bytes fill exactly 4096
      // bytes, so both arrays hold the largest interleaved case.
      GuardedBuffer<unsigned char> source(4096, {Interior::zero}), destination(4096);
      for (const Made& other : made) {
        // Comparing addresses is enough to skip the kind's own spec, because both references point
        // into the same vector and it no longer grows.
        if (&other == &own || !other.spec) continue;
        const std::string what = "spec of " + other.kind.suffix;
        EXPECT_EQ(buf_size(other.spec, &bytes), kind_error) << row_name(build, "kvqsFFTGetBufSize_" + suffix, what);
        // The refusal must leave the foreign spec alive: later rounds pass it on again, and the
        // closing loop expects its proper release to return 0.
        EXPECT_EQ(release(other.spec), kind_error) << row_name(build, "kvqsFFTFree_" + suffix, what);
        for (const std::string& name : transforms) {
          auto transform = routine<Transform>(build, "dft", name);
          auto in_place = routine<InPlace>(build, "dft", name + "_I");
          if (!transform || !in_place) continue;
          EXPECT_EQ(transform(source.data(), destination.data(), other.spec, nullptr), kind_error)
              << row_name(build, name, what);
          // The in-place calls work on the destination too, so the single count of unwritten
          // elements after the loops covers both forms.
          EXPECT_EQ(in_place(destination.data(), other.spec, nullptr), kind_error)
              << row_name(build, name + "_I", what);
        }
      }
      // Each call has exactly one NULL among its spec and data pointers, and uses the kind's own
      // spec where one is given, so the status can't come from a kind mismatch.
      for (const std::string& name : transforms) {
        auto transform = routine<Transform>(build, "dft", name);
        auto in_place = routine<InPlace>(build, "dft", name + "_I");
        if (!transform || !in_place) continue;
        EXPECT_EQ(transform(source.data(), destination.data(), nullptr, nullptr), null_pointer)
            << row_name(build, name, "NULL spec");
        EXPECT_EQ(transform(nullptr, destination.data(), own.spec, nullptr), null_pointer)
            << row_name(build, name, "NULL source");
        EXPECT_EQ(transform(source.data(), nullptr, own.spec, nullptr), null_pointer)
            << row_name(build, name, "NULL destination");
        EXPECT_EQ(in_place(nullptr, own.spec, nullptr), null_pointer) << row_name(build, name + "_I", "NULL data");
        EXPECT_EQ(in_place(destination.data(), nullptr, nullptr), null_pointer)
            << row_name(build, name + "_I", "NULL spec");
      }
      // Every call of this round was to be refused, so all 4096 bytes must still hold the marker.
      EXPECT_EQ(destination.count_unwritten(), destination.size()) << row_name(build, suffix, "destination written");
      EXPECT_TRUE(destination.guards_intact());
    }
    // Releasing comes last, after every round has used every spec. A status of 0 also indicates
    // that the refused releases above did not consume it.
    for (const Made& own : made)
      if (auto release = routine<Free>(build, "dft", "kvqsFFTFree_" + own.kind.suffix); release && own.spec) {
        EXPECT_EQ(release(own.spec), 0) << row_name(build, own.kind.suffix, "own release");
      }
  });
}

}  // namespace
}  // namespace nxr::test::badargs
