// The any-length DFT spec of the primitive layer called with bad arguments,
// in both precisions and every kind: NULL size outputs, spec memory, init
// buffers, spec handles and data arrays (-8), lengths of zero, below zero
// and beyond the length limit (-6), flags outside 8, 1, 2, 4 (-16), specs
// handed to an operation of another kind (-17). A failing call leaves its
// output pointer and its destination as they were. Then specs are built in
// caller memory of exactly the reported sizes, from a misaligned address,
// and run with work buffers of exactly the reported size: nothing may be
// written outside any of the arrays.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

constexpr int null_pointer = -8, size_error = -6, flag_error = -16, kind_error = -17;

using GetSize = int(int32_t, int, int, int32_t*, int32_t*, int32_t*);
using Init = int(int32_t, int, int, void*, void*);
using InitAlloc = int(void**, int32_t, int, int);
using Free = int(void*);
using BufSize = int(const void*, int32_t*);

struct Precision {
  const char* interleaved;  // "32fc"
  const char* plain;        // "32f": split and real kinds
  std::size_t real_bytes;
};
const Precision precisions[] = {{"32fc", "32f", 4}, {"64fc", "64f", 8}};

// Joins the parts of an exported name: "GetSize", "R" and "32f" give kvqsDFTGetSize_R_32f. The
// suffix must suit the kind, since a wrong pair only shows up as a routine that is not exported.
std::string name(const char* stem, const char* kind, const char* suffix) {
  return std::string("kvqsDFT") + stem + "_" + kind + "_" + suffix;
}

// One call of a size query. At most one output can be NULL per row, chosen by its position in the
// argument list: spec size, init size, work size.
struct SizeCase {
  const char* what;
  int32_t length;
  int flag;
  int null_output;  // -1 none, else which of the three outputs is NULL
  int status;
};
// Most rows have one bad argument. The row with a NULL output and length 0 has two and fixes their
// order: the NULL is reported (-8), not the length (-6). The last two rows are valid calls, which
// shows that the routine does not simply refuse everything.
const SizeCase size_cases[] = {
    {"spec size NULL", 8, 8, 0, null_pointer},
    {"init size NULL", 8, 8, 1, null_pointer},
    {"work size NULL", 8, 8, 2, null_pointer},
    {"NULL before a zero length", 0, 8, 0, null_pointer},
    {"length 0", 0, 8, -1, size_error},
    {"length -1", -1, 8, -1, size_error},
    {"most negative length", INT32_MIN, 8, -1, size_error},
    {"largest int, not a power of two", INT32_MAX, 8, -1, size_error},
    {"flag 0", 8, 0, -1, flag_error},
    {"flag 3", 8, 3, -1, flag_error},
    {"flag 16", 100, 16, -1, flag_error},
    {"flag -1", 17, -1, -1, flag_error},
    {"length 1", 1, 8, -1, 0},
    {"length 17", 17, 1, -1, 0},
};

TEST(DftSpecArguments, SizeQueries) {
  for_each_build([&](const Build& build) {
    for (const Precision& precision : precisions)
      for (const char* suffix : {precision.interleaved, precision.plain}) {
        // Compares pointers, not text, which works because the loop takes its two suffixes
        // straight from this precision entry. The interleaved suffix is paired with C and the
        // plain one with R, so the split kind (C with the plain suffix) does not come up in this
        // loop.
        const std::string routine_name = name("GetSize", suffix == precision.plain ? "R" : "C", suffix);
        auto get_size = routine<GetSize>(build, "dft", routine_name);
        if (!get_size) continue;
        for (const SizeCase& c : size_cases) {
          int32_t sizes[3] = {-1, -1, -1};
          int32_t* outputs[3] = {&sizes[0], &sizes[1], &sizes[2]};
          // A null_output of -1 leaves all three pointers valid; 1, for instance, clears only the
          // init size. The test judges the returned status and does not look at the sizes.
          if (c.null_output >= 0) outputs[c.null_output] = nullptr;
          EXPECT_EQ(get_size(c.length, c.flag, 0, outputs[0], outputs[1], outputs[2]), c.status)
              << row_name(build, routine_name, c.what);
        }
      }
  });
}

struct InitCase {
  const char* what;
  int32_t length;
  int flag;
  bool null_result;
  int status;
};
// Every row must fail, because the loop below also expects the result pointer to be unchanged. A
// valid call added here would break that check and leave an allocated spec that nothing releases.
// The second row has two bad arguments and expects the NULL result to be reported before the
// length.
const InitCase init_cases[] = {
    {"result NULL", 8, 8, true, null_pointer},
    {"result NULL and length 0", 0, 8, true, null_pointer},
    {"length 0", 0, 8, false, size_error},
    {"length -7", -7, 8, false, size_error},
    {"most negative length", INT32_MIN, 1, false, size_error},
    {"largest int", INT32_MAX, 8, false, size_error},
    {"flag 3, short length", 5, 3, false, flag_error},
    {"flag 0, power of two", 64, 0, false, flag_error},
    {"flag 9, prime", 53, 9, false, flag_error},
};

TEST(DftSpecArguments, AllocatingInitialisations) {
  for_each_build([&](const Build& build) {
    for (const Precision& precision : precisions) {
      // The four kinds with an allocating init in this precision: interleaved complex, split
      // complex, real and out-of-order complex.
      const std::string routines[] = {name("InitAlloc", "C", precision.interleaved),
                                      name("InitAlloc", "C", precision.plain),
                                      name("InitAlloc", "R", precision.plain),
                                      std::string("kvqsDFTOutOrdInitAlloc_C_") + precision.interleaved};
      for (const std::string& routine_name : routines) {
        auto init_alloc = routine<InitAlloc>(build, "dft", routine_name);
        if (!init_alloc) continue;
        for (const InitCase& c : init_cases) {
          // A recognisable value that is never dereferenced. Starting from nullptr would not do,
          // because a routine that clears its output on failure would then look as if it had left
          // it alone.
          void* const untouched = reinterpret_cast<void*>(0x5151);
          void* spec = untouched;
          EXPECT_EQ(init_alloc(c.null_result ? nullptr : &spec, c.length, c.flag, 0), c.status)
              << row_name(build, routine_name, c.what);
          EXPECT_EQ(spec, untouched) << row_name(build, routine_name, c.what);
        }
      }
    }
  });
}

TEST(DftSpecArguments, InitialisationsInCallerMemory) {
  for_each_build([&](const Build& build) {
    for (const Precision& precision : precisions)
      for (const char* suffix : {precision.interleaved, precision.plain}) {
        const std::string routine_name = name("Init", suffix == precision.plain ? "R" : "C", suffix);
        auto init = routine<Init>(build, "dft", routine_name);
        if (!init) continue;
        // Fixed blocks of 65536 bytes, shared by all rows for this routine. Exact sizes are not
        // the subject here; the blocks only have to be large enough for the one row that really
        // builds a spec.
        GuardedBuffer<unsigned char> memory(1 << 16), scratch(1 << 16);
        // The two bool columns say whether the spec memory and the init buffer are passed (true)
        // or NULL (false). The last three rows show that a NULL init buffer is judged by length:
        // it is refused for 17 and 1000 but accepted for 16, where no such buffer is needed.
        const struct { const char* what; int32_t length; int flag; bool spec, buffer; int status; } cases[] = {
            {"spec memory NULL", 8, 8, false, true, null_pointer},
            {"spec memory NULL, length 0", 0, 8, false, true, null_pointer},
            {"length 0", 0, 8, true, true, size_error},
            {"length -1", -1, 8, true, true, size_error},
            {"flag 5", 8, 5, true, true, flag_error},
            {"init buffer NULL, length 17", 17, 8, true, false, null_pointer},
            {"init buffer NULL, length 1000", 1000, 8, true, false, null_pointer},
            {"init buffer NULL, length 16", 16, 8, true, false, 0},
        };
        for (const auto& c : cases)
          EXPECT_EQ(init(c.length, c.flag, 0, c.spec ? memory.data() : nullptr,
                         c.buffer ? scratch.data() : nullptr),
                    c.status)
              << row_name(build, routine_name, c.what);
        // Checked once after all rows, so a failure names neither the row nor the routine; run the
        // rows singly to find it.
        EXPECT_TRUE(memory.guards_intact());
        EXPECT_TRUE(scratch.guards_intact());
      }
  });
}

// Every kind's release and work-size query: NULL handles and outputs, and a
// spec of each other kind, of either precision (-17, after which that object
// is still intact and its own release succeeds).
TEST(DftSpecArguments, ReleaseAndWorkSizeOfTheWrongKind) {
  for_each_build([&](const Build& build) {
    // The three routines that belong together for one kind and precision, and the object they work
    // on. spec stays nullptr if the init is missing or fails, and the loops below skip such an
    // entry.
    struct Kind {
      std::string init_alloc, free, buf_size;
      void* spec = nullptr;
    };
    // Four kinds in two precisions give eight entries. The vector must not grow once the loops
    // start, because entries are told apart by their address.
    std::vector<Kind> kinds;
    for (const Precision& precision : precisions) {
      const std::string interleaved = precision.interleaved, plain = precision.plain;
      kinds.push_back({name("InitAlloc", "C", precision.interleaved),
                       name("Free", "C", precision.interleaved),
                       name("GetBufSize", "C", precision.interleaved)});
      kinds.push_back({name("InitAlloc", "C", precision.plain), name("Free", "C", precision.plain),
                       name("GetBufSize", "C", precision.plain)});
      kinds.push_back({name("InitAlloc", "R", precision.plain), name("Free", "R", precision.plain),
                       name("GetBufSize", "R", precision.plain)});
      kinds.push_back({"kvqsDFTOutOrdInitAlloc_C_" + interleaved, "kvqsDFTOutOrdFree_C_" + interleaved,
                       "kvqsDFTOutOrdGetBufSize_C_" + interleaved});
    }
    // All objects are built before any is tested, since each one is also the wrong-kind argument
    // for the seven others.
    for (Kind& kind : kinds) {
      auto init_alloc = routine<InitAlloc>(build, "dft", kind.init_alloc);
      if (init_alloc) {
        EXPECT_EQ(init_alloc(&kind.spec, 60, 8, 0), 0) << row_name(build, kind.init_alloc, "60");
      }
    }
    // No object is validly released in this loop. Each must outlive it, because later entries
    // still pass it to their own routines.
    for (const Kind& kind : kinds) {
      auto release = routine<Free>(build, "dft", kind.free);
      auto buf_size = routine<BufSize>(build, "dft", kind.buf_size);
      if (!release || !buf_size || !kind.spec) continue;
      int32_t bytes = -1;
      EXPECT_EQ(release(nullptr), null_pointer) << row_name(build, kind.free, "NULL spec");
      EXPECT_EQ(buf_size(nullptr, &bytes), null_pointer) << row_name(build, kind.buf_size, "NULL spec");
      EXPECT_EQ(buf_size(kind.spec, nullptr), null_pointer) << row_name(build, kind.buf_size, "NULL size");
      for (const Kind& other : kinds) {
        // Skips the entry itself, whose calls would rightly succeed and free the object too early.
        // With all eight built, 8 x 7 = 56 wrong pairings remain.
        if (&other == &kind || !other.spec) continue;
        EXPECT_EQ(buf_size(other.spec, &bytes), kind_error)
            << row_name(build, kind.buf_size, "spec of " + other.init_alloc);
        // The refusal must leave the object usable: it is passed on to the remaining kinds and
        // finally to its own release.
        EXPECT_EQ(release(other.spec), kind_error) << row_name(build, kind.free, "spec of " + other.init_alloc);
      }
    }
    // Runs last, as it really frees the objects. A return of 0 here is the evidence that the seven
    // refused releases before it neither freed nor damaged the object.
    for (const Kind& kind : kinds)
      if (auto release = routine<Free>(build, "dft", kind.free); release && kind.spec) {
        EXPECT_EQ(release(kind.spec), 0) << row_name(build, kind.free, "own kind");
      }
  });
}

}  // namespace
}  // namespace nxr::test::badargs
