// Bounded string, memory and formatting routines: results, the constraint
// handler's message and code, and what the destination holds afterwards.
#include "service/service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Message and code of each handler call, in the order of the calls.
struct handler_record {
  std::vector<std::pair<std::string, int>> calls;
};
// The handlers are plain functions and receive a null reserved pointer, so record() can reach the
// current test's list only through this variable. It is set between SetUp and TearDown and null
// otherwise.
handler_record* recording = nullptr;

void record(const char* message, void* reserved, int code) {
  EXPECT_EQ(reserved, nullptr);
  recording->calls.emplace_back(message, code);
}

// Installs the recording handlers for one test and restores the old ones.
class Bounded : public ::testing::Test {
 protected:
  // The list is put in place before the handlers are installed, and TearDown removes the handlers
  // before it clears the pointer, so record() never meets a null list through them.
  void SetUp() override {
    recording = &calls;
    old_string = nxr_serv_set_str_constraint_handler_s(record);
    old_memory = nxr_serv_set_mem_constraint_handler_s(record);
  }
  void TearDown() override {
    nxr_serv_set_str_constraint_handler_s(old_string);
    nxr_serv_set_mem_constraint_handler_s(old_memory);
    recording = nullptr;
  }
  // Exactly one call must have been recorded since the last check. The list is emptied at the end,
  // so that a test can make several calls and check each one. The ASSERT leaves only this helper,
  // not the test that called it.
  void expect_handler(const char* message, int code) {
    ASSERT_EQ(calls.calls.size(), 1u) << message;
    EXPECT_EQ(calls.calls[0].first, message);
    EXPECT_EQ(calls.calls[0].second, code);
    calls.calls.clear();
  }
  void expect_no_handler() {
    EXPECT_TRUE(calls.calls.empty());
    // Emptied even after a failure, so one unexpected call is not reported again by the next
    // check.
    calls.calls.clear();
  }
  handler_record calls;
  constraint_handler old_string = nullptr, old_memory = nullptr;
};

// When message is set, result is also the code the handler must receive.
struct copy_case {
  const char* name;
  bool append;          // strncat_s instead of strncpy_s
  const char* initial;  // destination contents before the call
  size_t dmax;
  const char* source;   // nullptr: null source
  size_t slen;
  int result;
  const char* message;  // nullptr: no handler call
  const char* after;    // destination afterwards (as a C string)
};

// slen limits the characters taken, and dmax must also hold the terminator: four of "abcdef" do
// not fit into 4, three do. "ab" plus "cdef" needs 7 bytes and fails with 5, while "ab" plus "cd"
// fills 5 exactly. "abcdefgh" has no zero byte in its first 4, hence 407. A wrong dmax leaves the
// destination alone. Other copy errors empty it; append empties it when room or terminator is
// missing, but keeps it for a null source or a too large slen.
const copy_case copy_cases[] = {
    {"copy_fits", false, "zzzz", 4, "abc", 4, 0, nullptr, "abc"},
    {"copy_six_into_four", false, "zzzz", 4, "abcdef", 4, 406,
     "strncpy_s: not enough space for src", ""},
    {"copy_first_three", false, "zzzz", 4, "abcdef", 3, 0, nullptr, "abc"},
    {"copy_dmax_zero", false, "zzzz", 0, "abc", 3, 401, "strncpy_s: dmax is 0", "zzzz"},
    {"copy_dmax_large", false, "zzzz", 4097, "abc", 3, 403, "strncpy_s: dmax exceeds max",
     "zzzz"},
    {"copy_null_source", false, "zzzz", 4, nullptr, 3, 400, "strncpy_s: src is null", ""},
    {"copy_slen_zero", false, "zzzz", 4, "abc", 0, 401, "strncpy_s: slen is zero", ""},
    {"copy_slen_large", false, "zzzz", 4, "abc", 4097, 403, "strncpy_s: slen exceeds max", ""},
    {"append_fits", true, "ab", 8, "cdef", 8, 0, nullptr, "abcdef"},
    {"append_first_two", true, "ab", 8, "cdef", 2, 0, nullptr, "abcd"},
    {"append_no_room", true, "ab", 5, "cdef", 8, 406, "strncat_s: not enough space for src", ""},
    {"append_exactly_full", true, "ab", 5, "cd", 8, 0, nullptr, "abcd"},
    {"append_unterminated", true, "abcdefgh", 4, "x", 1, 407, "strncat_s: dest unterminated", ""},
    {"append_null_source", true, "ab", 8, nullptr, 1, 400, "strncat_s: src is null", "ab"},
    {"append_slen_large", true, "ab", 8, "x", 4097, 403, "strncat_s: slen exceeds max", "ab"},
    {"append_dmax_zero", true, "ab", 0, "x", 1, 401, "strncat_s: dmax is 0", "ab"},
    {"append_dmax_large", true, "ab", 4097, "x", 1, 403, "strncat_s: dmax exceeds max", "ab"},
};

// Bounded already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StringCopy : public Bounded, public ::testing::WithParamInterface<copy_case> {};

TEST_P(StringCopy, AnswersAndLeavesDestination) {
  const copy_case& c = GetParam();
  // A guard byte after dmax (capped) shows that nothing is written past it.
  std::vector<char> storage(8200, '#');
  std::strcpy(storage.data(), c.initial);
  const size_t guard = c.dmax < storage.size() - 1 ? c.dmax : storage.size() - 1;
  // Planted only beyond the terminator of the initial text. With "zzzz" and dmax 4, index 4 is
  // that terminator, and a guard there would leave the string unterminated, so such rows go
  // without one.
  if (guard > std::strlen(c.initial)) storage[guard] = '!';
  const int result = c.append ? nxr_serv_strncat_s(storage.data(), c.dmax, c.source, c.slen)
                              : nxr_serv_strncpy_s(storage.data(), c.dmax, c.source, c.slen);
  EXPECT_EQ(result, c.result);
  if (c.message) expect_handler(c.message, c.result);
  else expect_no_handler();
  EXPECT_STREQ(storage.data(), c.after);
  if (guard > std::strlen(c.initial)) {
    EXPECT_EQ(storage[guard], '!');
  }
}

INSTANTIATE_TEST_SUITE_P(Strings, StringCopy, ::testing::ValuesIn(copy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bounded, NullDestinations) {
  EXPECT_EQ(nxr_serv_strncpy_s(nullptr, 4, "a", 1), 400);
  expect_handler("strncpy_s: dest is null", 400);
  EXPECT_EQ(nxr_serv_strncat_s(nullptr, 4, "a", 1), 400);
  expect_handler("strncat_s: dest is null", 400);
}

// The destination lies above the source in the first call and below it in the second, so overlap
// is met from both sides. The refused call empties the destination, and as that lies inside the
// source, text is left as "ab".
TEST_F(Bounded, OverlappingStrings) {
  char text[16] = "abcdef";
  EXPECT_EQ(nxr_serv_strncpy_s(text + 2, 8, text, 8), 404);
  expect_handler("strncpy_s: overlapping objects", 404);
  EXPECT_EQ(text[2], '\0');
  char other[16] = "abcdef";
  EXPECT_EQ(nxr_serv_strncpy_s(other, 3, other + 1, 8), 404);
  expect_handler("strncpy_s: overlapping objects", 404);
  char appended[16] = "ab";
  EXPECT_EQ(nxr_serv_strncat_s(appended, 16, appended + 1, 4), 404);
  expect_handler("strncat_s: overlapping objects", 404);
  EXPECT_EQ(appended[0], '\0');
}

// The length is cut at dmax, so six characters with a limit of 4 count as 4. 4096 is still
// accepted and 4097 is not. A null string gives 0 without a handler call, while a bad dmax gives 0
// and does call it.
TEST_F(Bounded, Length) {
  EXPECT_EQ(nxr_serv_strnlen_s("abcdef", 4), 4u);
  EXPECT_EQ(nxr_serv_strnlen_s("abc", 4096), 3u);
  expect_no_handler();
  EXPECT_EQ(nxr_serv_strnlen_s(nullptr, 10), 0u);
  expect_no_handler();
  EXPECT_EQ(nxr_serv_strnlen_s("abc", 4097), 0u);
  expect_handler("strnlen_s: dmax exceeds max", 403);
  EXPECT_EQ(nxr_serv_strnlen_s("abc", 0), 0u);
  expect_handler("strnlen_s: dmax is 0", 401);
}

struct memory_case {
  const char* name;
  int routine;  // 0 memcpy_s, 1 memmove_s, 2 memcpy_unbounded_s, 3 memmove_unbounded_s
  size_t dmax, smax;
  bool null_source;
  int result;
  const char* message;
  bool zeroed;  // destination filled with dmax zero bytes
};

// The bounded routines fill the destination with dmax zero bytes when the source or smax is wrong,
// but leave it alone when dmax itself is wrong, as it then cannot be used as a length. The
// unbounded ones leave it alone in their refused rows. They also accept a dmax of 0x10000001,
// which the bounded ones refuse, and then copy just the 8 bytes of smax.
const memory_case memory_cases[] = {
    {"copy", 0, 8, 8, false, 0, nullptr, false},
    {"copy_smax_above_dmax", 0, 8, 9, false, 403, "memcpy_s: smax exceeds dmax", true},
    {"copy_smax_zero", 0, 8, 0, false, 401, "memcpy_s: smax is 0", true},
    {"copy_null_source", 0, 8, 4, true, 400, "memcpy_s: src is NULL", true},
    {"copy_dmax_zero", 0, 0, 4, false, 401, "memcpy_s: dmax is 0", false},
    {"copy_dmax_large", 0, 0x10000001, 4, false, 403, "memcpy_s: dmax exceeds max", false},
    {"move_smax_above_dmax", 1, 8, 9, false, 403, "memmove_s: smax exceeds max", true},
    {"move_smax_zero", 1, 8, 0, false, 401, "memmove_s: smax is 0", true},
    {"move_null_source", 1, 8, 4, true, 400, "memmove_s: src is null", true},
    {"move_dmax_large", 1, 0x10000001, 4, false, 403, "memmove_s: dmax exceeds max", false},
    {"unbounded_copy_smax_above_dmax", 2, 8, 9, false, 403, "memcpy_s: smax exceeds dmax", false},
    {"unbounded_copy_large_dmax", 2, 0x10000001, 8, false, 0, nullptr, false},
    {"unbounded_copy_smax_zero", 2, 8, 0, false, 401, "memcpy_s: smax is 0", false},
    {"unbounded_move_smax_above_dmax", 3, 8, 9, false, 403, "memmove_s: smax exceeds max", false},
    {"unbounded_move_null_source", 3, 8, 4, true, 400, "memmove_s: src is null", false},
};

class MemoryCopy : public Bounded, public ::testing::WithParamInterface<memory_case> {};

TEST_P(MemoryCopy, AnswersAndLeavesDestination) {
  const memory_case& c = GetParam();
  // dmax may claim more than the buffer: only checks run before any use of
  // it, or the copy of smax bytes, which the buffer holds. The source lies
  // below the destination, so even a huge dmax does not make them overlap.
  unsigned char storage[32];
  unsigned char* source = storage;
  unsigned char* destination = storage + 16;
  // The values 1 to 16 differ from both 0 and 0xAA, so copied, zeroed and untouched bytes can be
  // told apart.
  for (int index = 0; index < 16; ++index) source[index] = static_cast<unsigned char>(index + 1);
  std::memset(destination, 0xAA, 16);
  using routine_fn = int (*)(void*, size_t, const void*, size_t);
  // The order must match the routine numbers in memory_case, which index this array.
  const routine_fn routines[] = {nxr_serv_memcpy_s, nxr_serv_memmove_s,
                                 nxr_serv_memcpy_unbounded_s, nxr_serv_memmove_unbounded_s};
  const int result =
      routines[c.routine](destination, c.dmax, c.null_source ? nullptr : source, c.smax);
  EXPECT_EQ(result, c.result);
  if (c.message) expect_handler(c.message, c.result);
  else expect_no_handler();
  if (c.result == 0) {
    EXPECT_EQ(std::memcmp(destination, source, c.smax), 0);
  } else {
    // With zeroed set and dmax 8, bytes 0 to 7 must be 0 and bytes 8 to 15 still 0xAA, so zeroing
    // past dmax is caught as well.
    const size_t span = c.zeroed ? c.dmax : 0;
    for (size_t index = 0; index < 16; ++index) {
      EXPECT_EQ(destination[index], index < span ? 0 : 0xAA) << index;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Memory, MemoryCopy, ::testing::ValuesIn(memory_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bounded, MemoryNullDestinationAndOverlap) {
  char source[4] = {1, 2, 3, 4};
  EXPECT_EQ(nxr_serv_memcpy_s(nullptr, 4, source, 4), 400);
  expect_handler("memcpy_s: dest is NULL", 400);
  EXPECT_EQ(nxr_serv_memmove_s(nullptr, 4, source, 4), 400);
  expect_handler("memmove_s: dest is null", 400);

  char block[16] = "0123456789abcde";
  EXPECT_EQ(nxr_serv_memcpy_s(block + 2, 8, block, 8), 404);
  expect_handler("memcpy_s: overlap undefined", 404);
  // The whole span of dmax is zeroed, bytes 2 to 9, not only the first byte as with strings.
  for (int index = 2; index < 10; ++index) EXPECT_EQ(block[index], 0);
  char other[16] = "0123456789abcde";
  // The four bytes copied would not touch each other, but the destination counts with its full
  // dmax of 8 and so reaches the source at offset 4. Being the unbounded routine, it leaves the
  // block unchanged.
  EXPECT_EQ(nxr_serv_memcpy_unbounded_s(other, 8, other + 4, 4), 404);
  expect_handler("memcpy_s: overlap undefined", 404);
  EXPECT_EQ(std::string(other), "0123456789abcde");
  // The same pointer is no overlap; moving overlapping ranges is allowed.
  EXPECT_EQ(nxr_serv_memcpy_s(other, 8, other, 8), 0);
  // Bytes 0 to 7 move up by two: "01" stays in front, "01234567" follows, and "abcde" is not
  // reached.
  EXPECT_EQ(nxr_serv_memmove_s(other + 2, 8, other, 8), 0);
  EXPECT_EQ(std::string(other), "0101234567abcde");
  expect_no_handler();
}

// Without a handler the error codes stay the same and nothing is printed. TearDown puts back the
// handlers saved in SetUp, so the null ones do not last beyond this test.
TEST_F(Bounded, NoHandlerPrintsNothing) {
  nxr_serv_set_str_constraint_handler_s(nullptr);
  nxr_serv_set_mem_constraint_handler_s(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  char buffer[4];
  EXPECT_EQ(nxr_serv_strncpy_s(buffer, 4, "abcdef", 4), 406);
  EXPECT_EQ(nxr_serv_memcpy_s(buffer, 4, "abcdef", 6), 403);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Installing returns the previous handler.
  EXPECT_EQ(nxr_serv_set_str_constraint_handler_s(record), nullptr);
}

struct format_case {
  const char* name;
  bool counted;  // snprintf_s instead of sprintf_s
  size_t size, count;
  int result;
  const char* after;
};

// "12345" needs 6 bytes with its terminator. A count of 3 cuts it to "123" and answers -1, while a
// count of 5 equals the length and cuts nothing. When the size is the limit, an ordinary count
// empties the buffer, but a count of size_t(-1) asks for as much as fits: size 4 then keeps "123",
// still with -1.
const format_case format_cases[] = {
    {"fits", false, 10, 0, 5, "12345"},
    {"exactly_fits", false, 6, 0, 5, "12345"},
    {"too_small", false, 4, 0, -1, ""},
    {"counted_fits", true, 10, 8, 5, "12345"},
    {"cut_by_count", true, 10, 3, -1, "123"},
    {"cut_by_size", true, 4, 8, -1, ""},
    {"cut_by_size_count_unlimited", true, 4, size_t(-1), -1, "123"},
    {"count_equals_length", true, 10, 5, 5, "12345"},
};

class Formatting : public ::testing::TestWithParam<format_case> {};

TEST_P(Formatting, NumberIntoBuffer) {
  const format_case& c = GetParam();
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  const int result = c.counted ? nxr_serv_snprintf_s(buffer, c.size, c.count, "%d", 12345)
                               : nxr_serv_sprintf_s(buffer, c.size, "%d", 12345);
  EXPECT_EQ(result, c.result);
  EXPECT_STREQ(buffer, c.after);
  // The byte just past the given size must keep its fill. The sizes in the table go up to 10, so
  // this index stays inside the 16 bytes.
  EXPECT_EQ(buffer[c.size], '#');
}

INSTANTIATE_TEST_SUITE_P(Strings, Formatting, ::testing::ValuesIn(format_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null buffer, a size of 0 and a null format are each refused with -1 before anything is
// written, so "keep" survives.
TEST(FormattingArguments, RefusedWithoutBufferOrFormat) {
  char buffer[8] = "keep";
  EXPECT_EQ(nxr_serv_sprintf_s(nullptr, 8, "%d", 1), -1);
  EXPECT_EQ(nxr_serv_sprintf_s(buffer, 0, "%d", 1), -1);
  EXPECT_EQ(nxr_serv_snprintf_s(buffer, 8, 4, nullptr), -1);
  EXPECT_STREQ(buffer, "keep");
  int value = 0;
  // %i takes the base from the prefix, so 0x1f is read as hexadecimal 31.
  EXPECT_EQ(nxr_serv_sscanf_s("0x1f", "%i", &value), 1);
  EXPECT_EQ(value, 31);
}

}  // namespace
