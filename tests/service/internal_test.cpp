// Service routines the library keeps to itself (the cursor printer, the
// threading hooks, the catalogue format check, the feature word), tested on
// a private copy of the service code linked into this program.
#include "service/format_signature.h"
#include "service/service.h"

#include <gtest/gtest.h>

#include <cpuid.h>

#include <cstring>
#include <string>

namespace {

// Room counts characters without the terminator: with room 5, "123456789" is cut to "12345" and a
// sixth byte takes the terminator. A caller therefore has to pass at most the buffer size minus
// one.
TEST(CursorPrinter, StopsAtRoom) {
  char buffer[16];
  // The fill makes a write past the terminator visible.
  std::memset(buffer, '#', sizeof buffer);
  int room = 5;
  char* cursor = my_sprintf(buffer, &room, "%s", "123456789");
  EXPECT_EQ(cursor, buffer + 5);
  EXPECT_EQ(room, 0);
  // Built with an explicit length because the compared bytes include a terminator. Offset 5 must
  // hold it and offset 6 must still hold the fill character.
  EXPECT_EQ(std::string(buffer, 7), std::string("12345") + '\0' + "#");
  // With no room left nothing more is written and the cursor stays.
  EXPECT_EQ(my_sprintf(cursor, &room, "%d", 42), cursor);
  EXPECT_EQ(room, 0);
}

TEST(CursorPrinter, Appends) {
  char buffer[32];
  // One less than the buffer, which leaves the byte for the terminator. Two characters and then
  // three are written, so 31 - 2 - 3 = 26 remain.
  int room = 31;
  char* cursor = my_sprintf(buffer, &room, "%s", "ab");
  cursor = my_sprintf(cursor, &room, " %d", 12);
  EXPECT_STREQ(buffer, "ab 12");
  EXPECT_EQ(cursor, buffer + 5);
  EXPECT_EQ(room, 26);
}

// The hooks pass their words through and run the body exactly once.
struct body_record {
  int calls = 0;
  long values[6] = {};
};
// Shared by the three bodies below. It is global because the hooks take plain function pointers,
// which cannot carry captured state; the test clears it before each case.
body_record record;

// Stores its arguments in parameter order as six longs, the size of the record. Its return value
// differs from those of the other two bodies, so a result also shows which body ran.
int team_body(int index, int size, void* a, void* b, void* c, void* d) {
  ++record.calls;
  const long values[] = {index, size, long(a), long(b), long(c), long(d)};
  std::memcpy(record.values, values, sizeof values);
  return 77;
}

int syncable_body(void* sync, int index, int size, void* context, void* e, void* f) {
  ++record.calls;
  const long values[] = {long(sync), index, size, long(context), long(e), long(f)};
  std::memcpy(record.values, values, sizeof values);
  return 78;
}

int nested_body(void* sync, int a, int b, int c, int d, void* context) {
  ++record.calls;
  const long values[] = {long(sync), a, b, c, d, long(context)};
  std::memcpy(record.values, values, sizeof values);
  return 79;
}

// Turns a small number into a pointer-sized word. The bodies only convert it back and never
// dereference it.
void* word(long value) { return reinterpret_cast<void*>(value); }

// Whatever team size is asked for, 8 or 3, the body runs once on the spot, sees index 0 and size
// 1, and its return value comes back through the hook.
TEST(ThreadingHooks, TeamsRunInlineAsThreadZeroOfOne) {
  struct hook_case {
    const char* name;
    // Lambdas without captures convert to this pointer type, so calls with different signatures
    // fit in one table.
    int (*run)();
    int result;
    long values[6];
  };
  // The expected values follow the parameter order of the body, not of the hook. The syncable
  // hooks hand the body a null sync and the words 9, 11 and 12, but not 10. The nested body gets
  // 1, 0, 1, 0 between its null sync and the context.
  const hook_case cases[] = {
      {"team", [] { return ttl_parallel_team(8, team_body, word(1), word(2), word(3), word(4)); },
       77, {0, 1, 1, 2, 3, 4}},
      {"dynamic_team",
       [] { return ttl_parallel_dynamic_team(8, team_body, word(5), word(6), word(7), word(8)); },
       77, {0, 1, 5, 6, 7, 8}},
      {"syncable_team",
       [] {
         return ttl_parallel_syncable_team(8, syncable_body, word(9), word(10), word(11), word(12));
       },
       78, {0, 0, 1, 9, 11, 12}},
      {"syncable_dynamic_team",
       [] {
         return ttl_parallel_syncable_dynamic_team(3, syncable_body, word(9), word(10), word(11),
                                                   word(12));
       },
       78, {0, 0, 1, 9, 11, 12}},
      {"nested_team", [] { return ttl_parallel_syncable_nested_team(8, 4, nested_body, word(13)); },
       79, {0, 1, 0, 1, 0, 13}},
  };
  for (const hook_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the call count and the values, so one case cannot pass on what the previous one left
    // behind.
    record = {};
    EXPECT_EQ(c.run(), c.result);
    EXPECT_EQ(record.calls, 1);
    for (int index = 0; index < 6; ++index) EXPECT_EQ(record.values[index], c.values[index]);
  }
  EXPECT_EQ(getDynamic(), 0);
  EXPECT_EQ(getMaxThreadsDFT(), 1);
  EXPECT_EQ(isSequentialNXR(), 1);
  EXPECT_GE(getNumSockets(), 1);
  EXPECT_GE(getNumCoresPerSocket(), 1);
  ttl_barrier();
  // Accepted but without effect, as the unchanged 0 on the next line shows.
  setDynamic(1);
  EXPECT_EQ(getDynamic(), 0);
}

// Two formats match when their conversions agree in number, order, flags and length, whatever the
// text around them. This matters because a printf-style call whose arguments do not fit its
// conversions is undefined.
TEST(CatalogueFormats, SameConversionsInOrder) {
  struct format_case {
    const char* candidate;
    const char* reference;
    bool same;
  };
  // %% is plain text, so "100%% %d" matches "%d". A width counts, so "%2d" differs from "%02d"; a
  // lone % at the end or a positional %1$d is refused.
  const format_case cases[] = {
      {"Fehler %d", "Error %d.", true},
      {"no conversions", "", true},
      {"100%% %d", "%d", true},
      {"%s", "%d", false},
      {"%d %s", "%s %d", false},
      {"%ld", "%d", false},
      {"%02d %s", "%02d %s", true},
      {"%2d", "%02d", false},
      {"%d", "%d %d", false},
      {"%d trailing %", "%d", false},
      {"%s %s %s", "%s %s", false},
      {"[%02d] %llu", "[%02d] %llu", true},
      {"%.*f", "%.*f", true},
      {"%1$d", "%d", false},
  };
  for (const format_case& c : cases) {
    EXPECT_EQ(nxr::service::same_conversions(c.candidate, c.reference), c.same)
        << '"' << c.candidate << "\" against \"" << c.reference << '"';
  }
}

// The probed word against the compiler's own processor query, an
// independent reading of the same cpuid bits.
TEST(FeatureWord, AgreesWithCompilerQueries) {
  // Has to run before the word is read, since this call stores it.
  __corvane_nxr_features_init_x();
  const uint64_t word = __corvane_nxr_feature_indicator_x;
  ASSERT_NE(word & 1, 0u);
  struct bit_case {
    int bit;
    bool present;
  };
  __builtin_cpu_init();
  // The built-in accepts only a string literal, hence one written-out call per row instead of a
  // loop over names. It returns an int that may be any nonzero value, which bool reduces to 0 or
  // 1.
  const bit_case cases[] = {
      {3, bool(__builtin_cpu_supports("mmx"))},      {5, bool(__builtin_cpu_supports("sse"))},
      {6, bool(__builtin_cpu_supports("sse2"))},     {7, bool(__builtin_cpu_supports("sse3"))},
      {8, bool(__builtin_cpu_supports("ssse3"))},    {9, bool(__builtin_cpu_supports("sse4.1"))},
      {10, bool(__builtin_cpu_supports("sse4.2"))},  {12, bool(__builtin_cpu_supports("popcnt"))},
      {13, bool(__builtin_cpu_supports("pclmul"))},  {14, bool(__builtin_cpu_supports("aes"))},
      {16, bool(__builtin_cpu_supports("avx"))},     {18, bool(__builtin_cpu_supports("fma"))},
      {23, bool(__builtin_cpu_supports("avx2"))},    {24, bool(__builtin_cpu_supports("avx512dq"))},
      {27, bool(__builtin_cpu_supports("avx512f"))}, {30, bool(__builtin_cpu_supports("avx512ifma"))},
      {34, bool(__builtin_cpu_supports("avx512cd"))}, {37, bool(__builtin_cpu_supports("avx512bw"))},
      {38, bool(__builtin_cpu_supports("avx512vl"))}, {39, bool(__builtin_cpu_supports("avx512vbmi"))},
  };
  // Checks both directions: a bit set without the feature fails just like a missing one.
  for (const bit_case& c : cases) {
    EXPECT_EQ((word >> c.bit) & 1, c.present ? 1u : 0u) << "bit " << c.bit;
  }
  // Bit 19 stands for both extensions together, so it does not fit the table of single queries.
  const bool bmi = __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  EXPECT_EQ((word >> 19) & 1, bmi ? 1u : 0u);
  EXPECT_EQ((word >> 25) & 3, 0u) << "bits 25 and 26 are never set";
  // The probe is deterministic: a second probe stores the same word.
  __corvane_nxr_features_init_x();
  EXPECT_EQ(__corvane_nxr_feature_indicator_x, word);
}

// The core registry holds 32 entries; the 33rd goes to the exit handler.
int exit_codes_seen = 0;
// Appends the code as a decimal digit, so one number records codes and calls: 3 after the first
// overflow, 33 after the second. It returns, which lets the test go on after an overflow.
void count_exit(int code) { exit_codes_seen = exit_codes_seen * 10 + code; }
std::string order;
void append_mark(void* mark) { order += static_cast<const char*>(mark); }

TEST(Registries, CapacityAndReverseOrder) {
  nxr_serv_set_exit_handler(count_exit);
  // The registry is given pointers to these strings, so they must stay in place until the cleanup
  // runs.
  static char marks[40][4];
  for (int index = 0; index < 32; ++index) {
    // The letters wrap after 26 entries: indexes 26 to 31 are A to F again, which is why the
    // reversed order starts with FEDCBA before Z.
    std::snprintf(marks[index], 4, "%c", 'A' + index % 26);
    ASSERT_EQ(nxr_serv_core_register_cleanup(append_mark, marks[index]), 0) << index;
  }
  EXPECT_EQ(exit_codes_seen, 0);
  // The refused entry must not be stored either; its mark is absent from the order checked below.
  nxr_serv_core_register_cleanup(append_mark, const_cast<char*>("!"));
  EXPECT_EQ(exit_codes_seen, 3);
  // The thread layer has its own, smaller registry of 8 entries, and the full core registry does
  // not affect it.
  for (int index = 0; index < 8; ++index) {
    ASSERT_EQ(nxr_serv_thr_register_cleanup(append_mark, const_cast<char*>("t")), 0);
  }
  nxr_serv_thr_register_cleanup(append_mark, const_cast<char*>("!"));
  EXPECT_EQ(exit_codes_seen, 33);
  // Runs only the core entries; the t marks appear after the separate thread-layer cleanup.
  nxr_serv_core_cleanup();
  EXPECT_EQ(order, "FEDCBAZYXWVUTSRQPONMLKJIHGFEDCBA");
  order.clear();
  nxr_serv_thr_cleanup();
  EXPECT_EQ(order, "tttttttt");
  // Emptied: running again calls nothing, and registering works again.
  order.clear();
  nxr_serv_core_cleanup();
  EXPECT_EQ(order, "");
  nxr_serv_set_exit_handler(nullptr);
}

}  // namespace
