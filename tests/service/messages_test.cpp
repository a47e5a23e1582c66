// Numbered messages, the catalogue and its LANG retry, the exit handler,
// the load-time check of the working directory, verbose mode and its line
// frame, and the version texts. Everything printed is compared byte for
// byte.
#include "probe.h"
#include "service/service.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Weak declarations let the test program link even where the library does not provide these
// functions. Their address is then null, so header() and line() test it before each call.
extern "C" __attribute__((weak)) int nxr_serv_get_fast_mm_status(void);
extern "C" __attribute__((weak)) double nxr_serv_get_max_cpu_frequency(void);

namespace {

using nxr::test::service::describe;
using nxr::test::service::run_probe;
using nxr::test::service::settings;

// Message 1213 with its %d filled by 9. The newline is added by the printing: nxr_serv_get_msg
// returns the same text without one.
const std::string cpu9 = "Corvane NXR ERROR: CPU 9 is not supported.\n";
const std::string text1209 =
    "Corvane NXR WARNING: incorrect conditional numerical reproducibility mode, NXR_CBWR_AUTO is "
    "set\n";
const std::string text1210 =
    "Corvane NXR FATAL ERROR: This system does not meet the minimum requirements for use of the "
    "Corvane(R) Nexar Library.\n";
const std::string text1211 =
    "The processor must support the Corvane(R) Streaming SIMD 2 Extensions (Corvane(R) SSE2) "
    "instructions.\n";

// One probe run. The commands run in order in a single process, so later ones see the state left
// by earlier ones, and out and err must equal the two streams completely. Rows that leave out
// exit_code expect 0.
struct print_case {
  const char* name;
  settings environment;
  std::vector<std::string> commands;
  std::string out;
  std::string err;
  int exit_code = 0;
};

// Id 0 prints just a newline, and destination 1 is stderr while 0 and 7 go to stdout. Ids 1414 and
// -5 lie outside the table and still give an empty line each. "exit:3" ends the process before the
// probe prints "returned"; with the handler installed nxr_serv_exit comes back, so the probe
// prints it and finishes with 0, not 1. In the LANG rows NLSPATH points nowhere, so opening the
// catalogue fails: the first real message cuts zz_ZZ.UTF-8 to zz_ZZ in the environment, and id 0
// does not.
const print_case print_cases[] = {
    {"newline_only", {}, {"print:0:0"}, "\n", ""},
    {"newline_only_to_stderr", {}, {"print:1:0"}, "", "\n"},
    {"cpu_to_stderr", {}, {"print:1:1213:i9"}, "", cpu9},
    {"cpu_to_stdout", {}, {"print:0:1213:i9"}, cpu9, ""},
    {"any_other_destination_is_stdout", {}, {"print:7:1213:i9"}, cpu9, ""},
    {"cannot_load", {}, {"print:1:1:slibfoo.so"}, "", "Corvane NXR FATAL ERROR: Cannot load libfoo.so.\n"},
    {"fixed_texts", {}, {"print:0:1209", "print:0:1210", "print:0:1211"},
     text1209 + text1210 + text1211, ""},
    {"offload_texts", {}, {"print:0:1399", "print:0:1400:sfft"},
     "AO library failed to initialize!\n[NXR] [VOR --]   [AO Function] fft\n", ""},
    {"empty_entry", {}, {"print:0:700"}, "\n", ""},
    {"id_outside_table", {}, {"print:0:1414", "print:0:-5"}, "\n\n", ""},
    {"text_too_long_prints_empty_line", {}, {"print:0:1:s" + std::string(600, 'x')}, "\n", ""},
    {"exit_default", {}, {"exit:3"}, "", "", 3},
    {"exit_handler_returns", {}, {"exit_handler", "exit:1"}, "exit handler 1\nreturned\n", ""},
    {"lang_cut_at_dot", {{"LANG", "zz_ZZ.UTF-8"}, {"NLSPATH", "/nonexistent/%L/%N"}},
     {"print:0:1213:i9", "lang"}, cpu9 + "LANG=zz_ZZ\n", ""},
    {"lang_without_dot_kept", {{"LANG", "zz_ZZ"}, {"NLSPATH", "/nonexistent/%L/%N"}},
     {"print:0:1213:i9", "lang"}, cpu9 + "LANG=zz_ZZ\n", ""},
    {"lang_untouched_before_first_message", {{"LANG", "zz_ZZ.UTF-8"}}, {"lang"},
     "LANG=zz_ZZ.UTF-8\n", ""},
    {"newline_only_does_not_open_catalogue", {{"LANG", "zz_ZZ.UTF-8"}}, {"print:0:0", "lang"},
     "\nLANG=zz_ZZ.UTF-8\n", ""},
};

class Printing : public ::testing::TestWithParam<print_case> {};

TEST_P(Printing, WritesExactly) {
  const print_case& c = GetParam();
  const auto result = run_probe(NXR_SERVICE_PROBE, c.commands, c.environment);
  // Without a normal exit there is no exit code to compare, so the test stops here and shows both
  // streams.
  ASSERT_TRUE(result.exited()) << describe(result);
  EXPECT_EQ(result.exit_code, c.exit_code) << describe(result);
  EXPECT_EQ(result.out, c.out) << describe(result);
  EXPECT_EQ(result.err, c.err) << describe(result);
}

// The row's name becomes part of the test name. GoogleTest accepts only letters, digits and
// underscores there and refuses duplicates, so new rows must keep to that.
INSTANTIATE_TEST_SUITE_P(Messages, Printing, ::testing::ValuesIn(print_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A catalogue built at test time: one entry with the built-in conversions,
// one without conversions, one whose conversions differ (it must not be
// used), and one id it does not hold.
class Catalogue : public ::testing::Test {
 protected:
  // Lays out the tree that the NLSPATH pattern in the test resolves to: a directory named after
  // the language, holding nxr_msg.cat. Both names must match what the library looks up, or the
  // built-in texts would be printed instead.
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's directory.
    directory = std::filesystem::temp_directory_path() /
                ("nxr_catalogue_" + std::to_string(::getpid()));
    // gencat does not create directories, so the language directory has to exist before it runs.
    std::filesystem::create_directories(directory / "xx_YY");
    const auto source = directory / "messages.msg";
    // The stream is a temporary and closes at the end of this statement, so the whole source is
    // written before gencat reads it.
    std::ofstream(source) << "$set 1\n"
                             "1213 Fehler: Prozessor %d wird nicht unterstuetzt.\n"
                             "1210 Systemanforderungen nicht erfuellt.\n"
                             "1211 Falsch: %s\n"
                             "1400 Funktion %d\n";
    // gencat takes the catalogue to write first and the message source second.
    const auto built = nxr::test::run_process(
        {"gencat", (directory / "xx_YY" / "nxr_msg.cat").string(), source.string()});
    // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so the
    // directory is removed even when gencat is not installed.
    ASSERT_TRUE(built.exited() && built.exit_code == 0) << describe(built);
  }
  void TearDown() override { std::filesystem::remove_all(directory); }
  std::filesystem::path directory;
};

// Texts 1213 (%d in both) and 1210 (no conversion in either) come from the catalogue. For 1211 the
// catalogue has a %s where the built-in text has none, and for 1400 a %d where a string is passed;
// formatting with those would read an argument that was not given, or one of the wrong type, so
// the built-in texts must appear. 1209 is the id the catalogue does not hold.
TEST_F(Catalogue, UsedOnlyWhereItsConversionsMatch) {
  const std::vector<std::string> commands = {"print:0:1213:i9", "print:0:1210", "print:0:1211",
                                             "print:0:1400:sfft", "print:0:1209", "lang"};
  const std::string expected = "Fehler: Prozessor 9 wird nicht unterstuetzt.\n"
                               "Systemanforderungen nicht erfuellt.\n" +
                               text1211 + "[NXR] [VOR --]   [AO Function] fft\n" + text1209;
  // catopen replaces %L by the language and %N by the catalogue name, so for xx_YY this gives
  // xx_YY/nxr_msg.cat under the test directory.
  const std::string nlspath = (directory / "%L" / "%N").string();
  // Opened at once for a plain language; after the retry for one with a
  // code set, which LANG then no longer carries.
  for (const char* language : {"xx_YY", "xx_YY.ISO-8859-1"}) {
    SCOPED_TRACE(language);
    const auto result = run_probe(NXR_SERVICE_PROBE, commands,
                                  {{"LANG", language}, {"NLSPATH", nlspath}});
    ASSERT_TRUE(result.exited() && result.exit_code == 0) << describe(result);
    // Both turns end with LANG=xx_YY. The plain name was never changed, and xx_YY.ISO-8859-1 has
    // no directory of its own, so it is cut at the dot before the second attempt succeeds.
    EXPECT_EQ(result.out, expected + "LANG=xx_YY\n") << describe(result);
  }
}

// The shell enters a fresh directory and removes it before exec, so the probe starts in a working
// directory that no longer exists. The empty stdout shows that the process ended before the
// "detect" command could print its answer.
TEST(LoadTime, RemovedWorkingDirectoryEndsTheProcess) {
  const auto result = nxr::test::service::run_probe_in_shell(
      "d=$(mktemp -d) && cd \"$d\" && rmdir \"$d\" &&", NXR_SERVICE_PROBE, {"detect"});
  ASSERT_TRUE(result.exited()) << describe(result);
  EXPECT_EQ(result.exit_code, 2) << describe(result);
  EXPECT_EQ(result.err, std::string("Corvane NXR FATAL ERROR: Cannot load ") + NXR_CORE_LIBRARY +
                            ".\n");
  EXPECT_EQ(result.out, "");
}

// The second argument is the number of values that follow. With 0 the text comes back unformatted
// and keeps its %d; with 1 the 9 is filled in. Id 0 and the first id past the table both give an
// empty string, not null.
TEST(Messages, GetMessageFormatsOnlyWithArguments) {
  EXPECT_STREQ(nxr_serv_get_msg(0, 0), "");
  EXPECT_STREQ(nxr_serv_get_msg(1213, 0), "Corvane NXR ERROR: CPU %d is not supported.");
  EXPECT_STREQ(nxr_serv_get_msg(1213, 1, 9), "Corvane NXR ERROR: CPU 9 is not supported.");
  EXPECT_STREQ(nxr_serv_get_msg(1414, 0), "");
  EXPECT_EQ(nxr_msgtab.size(), 1414u);
  // An entry's position must equal its id, so 1414 entries cover ids 0 to 1413. A gap or a swapped
  // pair would shift every later message; the ASSERT stops at the first mismatch rather than
  // reporting all that follow.
  for (size_t id = 0; id < nxr_msgtab.size(); ++id) ASSERT_EQ(nxr_msgtab[id].id, int(id));
  EXPECT_EQ(nxr_msgtab[1213].kind, 4);
  EXPECT_EQ(nxr_msgtab[1400].kind, 1);
}

// The number after the format is again a count of values. With 0 nothing is written and the answer
// is 0, even though values follow; with 2 the call prints "a-5" and returns its 3 characters.
// Destination 1 selects stderr here too.
TEST(Messages, FormatPrintNeedsArguments) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(nxr_serv_format_print(0, "%s-%d", 0, "a", 5), 0);
  const int written = nxr_serv_format_print(0, "%s-%d", 2, "a", 5);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "a-5");
  EXPECT_EQ(written, 3);
  ::testing::internal::CaptureStderr();
  nxr_serv_format_print(1, "%s\n", 1, "to stderr");
  nxr_serv_format_print(1, "%s\n", 0, "never");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "to stderr\n");
}

// ---- Version texts --------------------------------------------------------

std::string version_text() {
  // Put together from the version macros, so the expected text follows a change of version without
  // an edit here.
  return "Corvane(R) Nexar Library Version " + std::to_string(NXR_VERSION_MAJOR) + "." +
         std::to_string(NXR_VERSION_MINOR) + "." + std::to_string(NXR_VERSION_UPDATE) + " " +
         NXR_RELEASE_STATUS + " Build " + NXR_BUILD_ID +
         " for Corvane(R) 64 architecture applications";
}

TEST(Version, FixedLengthField) {
  const std::string text = version_text();
  // The padding check below subtracts this size from 200. A longer text would make the unsigned
  // result wrap around to a huge number of blanks.
  ASSERT_LT(text.size(), 200u);
  char field[256];
  std::memset(field, '#', sizeof field);
  nxr_serv_get_version_string(field, 10);
  // The field gets no terminator. With length 10 exactly ten characters are written and the '#' at
  // index 10 survives.
  EXPECT_EQ(std::string(field, 11), text.substr(0, 10) + "#");
  std::memset(field, '#', sizeof field);
  nxr_serv_get_version_string(field, 200);
  // A field longer than the text is filled up with blanks to its full length, and the byte at
  // index 200 stays untouched.
  EXPECT_EQ(std::string(field, 201), text + std::string(200 - text.size(), ' ') + "#");
  nxr_serv_get_version_string(nullptr, 10);
}

TEST(Version, CString) {
  const std::string text = version_text();
  char buffer[4200];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(nxr_serv_get_version_string_c(buffer, 10), 0);
  // Here the size includes the terminator: 10 leaves room for 9 characters and a zero byte, and
  // index 10 keeps its '#'. Cutting the text still counts as success.
  EXPECT_EQ(std::string(buffer, 11), text.substr(0, 9) + '\0' + "#");
  EXPECT_EQ(nxr_serv_get_version_string_c(buffer, 198), 0);
  EXPECT_EQ(std::string(buffer), text);
  // A buffer larger than the bounded copy's limit is still filled.
  EXPECT_EQ(nxr_serv_get_version_string_c(buffer, int(sizeof buffer)), 0);
  EXPECT_EQ(std::string(buffer), text);
  // Size 0 has no room even for the terminator, so the call must report an error.
  EXPECT_NE(nxr_serv_get_version_string_c(buffer, 0), 0);
}

TEST(Version, Record) {
  // Zeroed first, so the pointers checked below can be non-null only if the call set them.
  version_info info{};
  nxr_serv_get_version(&info);
  EXPECT_EQ(info.major, NXR_VERSION_MAJOR);
  EXPECT_EQ(info.minor, NXR_VERSION_MINOR);
  EXPECT_EQ(info.update, NXR_VERSION_UPDATE);
  EXPECT_STREQ(info.product_status, NXR_RELEASE_STATUS);
  EXPECT_STREQ(info.build, NXR_BUILD_ID);
  EXPECT_STREQ(info.platform, "Corvane(R) 64 architecture");
  ASSERT_NE(info.processor, nullptr);
  // Passes when the call simply returns on a null record.
  nxr_serv_get_version(nullptr);
}

// ---- Verbose mode ---------------------------------------------------------

struct verbose_mode_case {
  const char* name;
  settings environment;
  std::vector<std::string> commands;
  std::string out;
};

// The whole value must read as a C-style number equal to 1: 0x1 and 01 turn the mode on, while 2,
// 1x and an empty value leave it off. The setter answers with the mode it has set and overrides
// the environment; 2 is refused with -1 and changes nothing.
const verbose_mode_case verbose_mode_cases[] = {
    {"one", {{"NXR_VERBOSE", "1"}}, {"verbose"}, "verbose=1\n"},
    {"hex_one", {{"NXR_VERBOSE", "0x1"}}, {"verbose"}, "verbose=1\n"},
    {"octal_one", {{"NXR_VERBOSE", "01"}}, {"verbose"}, "verbose=1\n"},
    {"two", {{"NXR_VERBOSE", "2"}}, {"verbose"}, "verbose=0\n"},
    {"trailing_letter", {{"NXR_VERBOSE", "1x"}}, {"verbose"}, "verbose=0\n"},
    {"empty", {{"NXR_VERBOSE", ""}}, {"verbose"}, "verbose=0\n"},
    {"unset", {}, {"verbose"}, "verbose=0\n"},
    {"setter_refuses_two", {}, {"verbose_set:2", "verbose"}, "verbose_set=-1\nverbose=0\n"},
    {"setter_off", {{"NXR_VERBOSE", "1"}}, {"verbose_set:0", "verbose"},
     "verbose_set=0\nverbose=0\n"},
    {"setter_on", {}, {"verbose_set:1", "verbose"}, "verbose_set=1\nverbose=1\n"},
};

class VerboseMode : public ::testing::TestWithParam<verbose_mode_case> {};

TEST_P(VerboseMode, ReadsAndSwitches) {
  const auto& c = GetParam();
  const auto result = run_probe(NXR_SERVICE_PROBE, c.commands, c.environment);
  ASSERT_TRUE(result.exited() && result.exit_code == 0) << describe(result);
  EXPECT_EQ(result.out, c.out);
}

INSTANTIATE_TEST_SUITE_P(Verbose, VerboseMode, ::testing::ValuesIn(verbose_mode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Builds the expected header in the test's own process. This works because test and probe run on
// the same machine and so describe the same processor. The interface text must bring its own
// leading blank, or be empty.
std::string header(const std::string& interface) {
  version_info info{};
  nxr_serv_get_version(&info);
  // Where the function is not linked in, the expected header shows 0.00GHz.
  const double gigahertz = nxr_serv_get_max_cpu_frequency ? nxr_serv_get_max_cpu_frequency() : 0;
  char frequency[32];
  std::snprintf(frequency, sizeof frequency, " %.2fGHz", gigahertz);
  std::string text = "NXR_VERBOSE Corvane(R) NXR " + std::to_string(info.major) + "." +
                     std::to_string(info.minor);
  // An update number of 0 is left out of the header altogether.
  if (info.update > 0) text += " Update " + std::to_string(info.update);
  return text + " " + info.product_status + " build " + info.build + " for " + info.platform +
         " " + info.processor + ", Lnx" + frequency + interface + " sequential\n";
}

std::string line(const std::string& text, const std::string& time, const char* branch = "OFF") {
  // A status of 0 means FastMM:1. Any other status, or a library without the function, gives
  // FastMM:0.
  const int pools_on = nxr_serv_get_fast_mm_status && nxr_serv_get_fast_mm_status() == 0;
  return "NXR_VERBOSE " + text + " " + time + " CNR:" + branch +
         " Dyn:1 FastMM:" + std::to_string(pools_on) + " TID:0  NThr:1\n";
}

struct verbose_line_case {
  const char* name;
  settings environment;
  int iface;
  const char* seconds;
  std::string interface;
  std::string time;
  const char* branch;
};

// The unit follows the size of the value. Exactly 1 still prints as 1000.00ms, and 2.5 prints in
// seconds; 0.0005 becomes 500.00us, and 7.5e-7 becomes 750ns without decimals, so 2e-10, a fifth
// of a nanosecond, rounds to 0ns. Zero and negative times print as 0.00s. An interface number
// without a name is shown in hexadecimal: 26 gives iface1a.
const verbose_line_case verbose_line_cases[] = {
    {"half_second", {}, 0, "0.5", "", "500.00ms", "OFF"},
    {"zero", {}, 0, "0", "", "0.00s", "OFF"},
    {"negative", {}, 0, "-3", "", "0.00s", "OFF"},
    {"seconds", {}, 0, "2.5", "", "2.50s", "OFF"},
    {"one_second", {}, 0, "1", "", "1000.00ms", "OFF"},
    {"microseconds", {}, 0, "0.0005", "", "500.00us", "OFF"},
    {"nanoseconds", {}, 0, "2e-10", "", "0ns", "OFF"},
    {"nanoseconds_rounded", {}, 0, "7.5e-7", "", "750ns", "OFF"},
    {"stdcall", {}, -2, "0", " stdcall", "0.00s", "OFF"},
    {"cdecl", {}, -1, "0", " cdecl", "0.00s", "OFF"},
    {"lp64", {}, 1, "0", " lp64", "0.00s", "OFF"},
    {"ilp64", {}, 2, "0", " ilp64", "0.00s", "OFF"},
    {"unknown_interface", {}, 26, "0", " iface1a", "0.00s", "OFF"},
    {"branch_auto", {{"NXR_CBWR", "AUTO"}}, 0, "0", "", "0.00s", "AUTO"},
    {"branch_compatible", {{"NXR_CBWR", "COMPATIBLE"}}, 0, "0", "", "0.00s", "COMPATIBLE"},
    {"branch_avx2", {{"NXR_CBWR", "AVX2"}}, 0, "0", "", "0.00s", "AVX2"},
};

class VerboseLine : public ::testing::TestWithParam<verbose_line_case> {};

TEST_P(VerboseLine, HeaderOnceThenLines) {
  const auto& c = GetParam();
  // The rows that choose a branch run only on a processor with AVX2.
  if (!c.environment.empty() && !__builtin_cpu_supports("avx2")) GTEST_SKIP();
  const std::string seconds = c.seconds;
  // Both lines come from one process, which is what shows that the header is printed once. The
  // probe splits its commands at colons, so none of these texts may contain one.
  const auto result = run_probe(
      NXR_SERVICE_PROBE,
      {"verbose_line:" + std::to_string(c.iface) + ":first:" + seconds,
       "verbose_line:" + std::to_string(c.iface) + ":second:" + seconds},
      c.environment);
  ASSERT_TRUE(result.exited() && result.exit_code == 0) << describe(result);
  // The header shows the processor text, which detection under the branch
  // decides; the parent process has no branch, so only compare it where
  // the branch leaves the text alone.
  const std::string lines = line("first", c.time, c.branch) + line("second", c.time, c.branch);
  if (c.environment.empty()) {
    EXPECT_EQ(result.out, header(c.interface) + lines);
  } else {
    // Checked first, because the subtraction below would wrap around on a shorter output and
    // substr would throw.
    ASSERT_GE(result.out.size(), lines.size());
    EXPECT_EQ(result.out.substr(result.out.size() - lines.size()), lines) << result.out;
    // The header must open the output. A second header between the two lines would already break
    // the comparison of the tail above.
    EXPECT_EQ(result.out.find("NXR_VERBOSE Corvane(R) NXR "), 0u) << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Verbose, VerboseLine, ::testing::ValuesIn(verbose_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
