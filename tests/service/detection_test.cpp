// Processor detection and reproducibility branches, one fresh process per
// case: forced types, instruction ceilings, branches from the environment
// and the setter, planted feature words of other processor classes, and the
// failing vendor test.
#include "probe.h"

#include <gtest/gtest.h>

namespace {

using nxr::test::service::describe;
using nxr::test::service::run_probe;
using nxr::test::service::settings;

// Planted feature words (private copy only): each level with everything
// below it.
constexpr const char* word_no_sse2 = "word:0x1F";
// Adds bits 5 and 6 to word_no_sse2. That separates two outcomes: 0x1F ends in the
// minimum-requirements message, 0x7F is accepted and detects as type 0.
constexpr const char* word_sse2 = "word:0x7F";
// Adds bits 7 and 8. The cases expect type 2 and automatic branch 6, the same pair that
// NXR_CBWR=SSSE3 gives in the machine cases.
constexpr const char* word_ssse3 = "word:0x1FF";
// Adds bits 9 to 14, expected as type 3 and automatic branch 8.
constexpr const char* word_sse4_2 = "word:0x7FFF";
// Adds bits 15 and 16 for type 4. With an SSE4_2 ceiling the same word is expected to give type 3,
// so ceilings apply to planted words too.
constexpr const char* word_avx = "word:0x1FFFF";
// Adds bits 17 to 23 for type 5, and is the base of the three words that follow, which all keep
// these low 24 bits. Asking for the AVX512 branch on this word reads back as 2, and detection
// still gives 5.
constexpr const char* word_avx2 = "word:0xFFFFFF";
// word_avx2 plus bit 36, which neither of the next two words contains. It is used only with the
// tests command, where vqz is expected as 1 and wnq as 0.
constexpr const char* word_avx2_mpx = "word:0x1000FFFFFF";
// word_avx2 plus bits 27 and 32 to 34, expected as type 6 and automatic branch 11. Of these
// additions word_server has only bit 27, so neither word is a subset of the other.
constexpr const char* word_coprocessor = "word:0x708FFFFFF";
// word_avx2 plus bits 24, 27, 37 and 38, expected as type 7. The coprocessor branch is refused on
// it: cbwr:1 gives 2 and detection stays at 7.
constexpr const char* word_server = "word:0x6009FFFFFF";

// Selects the executable and with it what a case depends on: library cases rely on the host
// processor and may be skipped, copy cases begin with a planted word, and foreign cases that
// detect expect type 0 even with word_server planted.
enum class program { library, copy, foreign };

// One row of the tables below. Rows are initialised by position, so the field order must not
// change without them, and a new field fits best at the end with a default.
struct detection_case {
  // Becomes the last part of the googletest name, so it may hold only ASCII letters, digits and
  // underscores and must be unique within its table. Two tables may share a name, as with
  // automatic, because the suite prefix differs.
  const char* name;
  program probe;
  // Where several variables are set, the rows check which one holds. NXR_CBWR=AVX2 under a ceiling
  // of AVX gives type 4, and SSE4_2 under AVX gives 3, so the lower of the two wins. Forced types
  // follow the C number prefixes: 0x5 is 5, and 010 is 8, which gives the same detect=6 as a plain
  // 8.
  settings environment;
  // Order matters, since earlier commands change later answers. In ceiling_api_after the first
  // detect gives 7, enable:2 then succeeds and enabled reads 11100, yet the second detect still
  // gives 7; in ceiling_api_before enable:1 comes first and detect gives 4. For the same reason
  // the rows plant a word before anything else.
  std::vector<std::string> commands;
  // The whole of standard output, in command order. A word or exit_handler command prints nothing
  // on its own turn; the handler's line appears once the library calls it. For cbwr_set:0x4A,
  // cbwr:-1, detect the text is set=0, cbwr=10, detect=5: 0x4A is 64 + 10, and only the 10 comes
  // back. After a detect, cbwr_set:10 gives set=-8 unless branch 10 was already in force.
  std::string out;
  // Rows name this only when the process is expected to end at an error, as with forced_9. If an
  // installed exit handler returns, the run goes on: the same setting then prints detect=-1 and
  // the code stays 0.
  int exit_code = 0;
};

const char* path(program probe) {
  // There is no default label, so a compiler that checks switches over enums can report an
  // enumerator left out here.
  switch (probe) {
    case program::library: return NXR_SERVICE_PROBE;
    case program::copy: return NXR_SERVICE_PROBE_COPY;
    case program::foreign: return NXR_SERVICE_PROBE_FOREIGN;
  }
  return "";
}

// These strings must stay above the tables: namespace-scope objects in one source file are
// initialised in order of definition, and the rows copy or concatenate them during their own
// initialisation. Moved below, they would be read before they are constructed.
const std::string cpu9 = "Corvane NXR ERROR: CPU 9 is not supported.\n";
// Expected when word_no_sse2 is planted. Without a handler the process ends there with code 1;
// with one, "exit handler 1" follows and then detect or type:1 gives -1.
const std::string minimum =
    "Corvane NXR FATAL ERROR: This system does not meet the minimum requirements for use of the "
    "Corvane(R) Nexar Library.\nThe processor must support the Corvane(R) Streaming SIMD 2 "
    "Extensions (Corvane(R) SSE2) instructions.\n";
// The texts for forced types 6 and 8 begin with the same words and then go on to name an
// architecture, so only a comparison of the whole line tells them apart.
const std::string server_text =
    "processor=Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) enabled "
    "processors\n";

// This machine: an AVX-512 server-class processor.
const detection_case machine_cases[] = {
    {"automatic", program::library, {}, {"type:0", "detect", "type:0"},
     "type=-1\ndetect=7\ntype=7\n"},
    {"fresh_detection_ignores_branch", program::library, {{"NXR_CBWR", "AVX"}},
     {"type:1", "detect"}, "type=7\ndetect=4\n"},
    {"forced_0", program::library, {{"NXR_DEBUG_CPU_TYPE", "0"}}, {"detect"}, "detect=0\n"},
    {"forced_1", program::library, {{"NXR_DEBUG_CPU_TYPE", "1"}}, {"detect"}, "detect=1\n"},
    {"forced_2", program::library, {{"NXR_DEBUG_CPU_TYPE", "2"}}, {"detect"}, "detect=2\n"},
    {"forced_5_hex", program::library, {{"NXR_DEBUG_CPU_TYPE", "0x5"}}, {"detect"}, "detect=5\n"},
    {"forced_8_octal", program::library, {{"NXR_DEBUG_CPU_TYPE", "010"}}, {"detect"}, "detect=6\n"},
    {"forced_8", program::library, {{"NXR_DEBUG_CPU_TYPE", "8"}}, {"detect", "type:1"},
     "detect=6\ntype=8\n"},
    {"forced_9", program::library, {{"NXR_DEBUG_CPU_TYPE", "9"}}, {"detect"}, cpu9, 1},
    {"forced_minus_1", program::library, {{"NXR_DEBUG_CPU_TYPE", "-1"}}, {"detect"},
     "Corvane NXR ERROR: CPU -1 is not supported.\n", 1},
    {"forced_9_handler_returns", program::library, {{"NXR_DEBUG_CPU_TYPE", "9"}},
     {"exit_handler", "detect", "type:0"}, cpu9 + "exit handler 1\ndetect=-1\ntype=-1\n"},
    {"forced_word_ignored", program::library, {{"NXR_DEBUG_CPU_TYPE", "seven"}}, {"detect"},
     "detect=7\n"},
    {"forced_unranged_fresh", program::library, {{"NXR_DEBUG_CPU_TYPE", "99"}},
     {"type:1", "auto_branch"}, "type=99\nauto=-4\n"},
    {"forced_beats_branch_and_ceiling", program::library,
     {{"NXR_DEBUG_CPU_TYPE", "3"}, {"NXR_CBWR", "AVX2"}, {"NXR_ENABLE_INSTRUCTIONS", "AVX"}},
     {"detect", "enable:1"}, "detect=3\nenable=0\n"},
    {"ceiling_sse4_2", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "SSE4_2"}}, {"detect"},
     "detect=3\n"},
    {"ceiling_avx", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "AVX"}}, {"detect"},
     "detect=4\n"},
    {"ceiling_avx2", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "AVX2"}},
     {"enabled", "detect"}, "enabled=11100\ndetect=5\n"},
    {"ceiling_avx512", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "AVX512"}}, {"detect"},
     "detect=7\n"},
    {"ceiling_coprocessor_refused", program::library,
     {{"NXR_ENABLE_INSTRUCTIONS", "AVX512_VOR"}}, {"enabled", "detect"},
     "enabled=11111\ndetect=7\n"},
    {"ceiling_e1_refused", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "AVX512_VOR_E1"}},
     {"detect"}, "detect=7\n"},
    {"ceiling_lower_case", program::library, {{"NXR_ENABLE_INSTRUCTIONS", "avx2"}}, {"detect"},
     "detect=7\n"},
    {"ceiling_too_long", program::library,
     {{"NXR_ENABLE_INSTRUCTIONS", "AVX" + std::string(30, ' ')}}, {"detect"}, "detect=7\n"},
    {"ceiling_api_before", program::library, {}, {"enable:1", "enabled", "detect"},
     "enable=1\nenabled=11000\ndetect=4\n"},
    {"ceiling_api_after", program::library, {}, {"detect", "enable:2", "enabled", "detect"},
     "detect=7\nenable=1\nenabled=11100\ndetect=7\n"},
    {"ceiling_api_refusals", program::library, {},
     {"enable:3", "enable:5", "enable:6", "enable:-1", "enable:1536", "enable:4", "enabled"},
     "enable=0\nenable=0\nenable=0\nenable=0\nenable=0\nenable=1\nenabled=11110\n"},
    {"api_ceiling_replaces_environment", program::library,
     {{"NXR_ENABLE_INSTRUCTIONS", "SSE4_2"}}, {"enable:2", "detect"}, "enable=1\ndetect=5\n"},
    {"branch_auto", program::library, {{"NXR_CBWR", "AUTO"}}, {"cbwr:1", "detect"},
     "cbwr=2\ndetect=7\n"},
    {"branch_compatible", program::library, {{"NXR_CBWR", "COMPATIBLE"}}, {"cbwr:1", "detect"},
     "cbwr=3\ndetect=0\n"},
    {"branch_sse2", program::library, {{"NXR_CBWR", "SSE2"}}, {"cbwr:1", "detect"},
     "cbwr=4\ndetect=0\n"},
    {"branch_sse3", program::library, {{"NXR_CBWR", "SSE3"}}, {"cbwr:1", "detect"},
     "cbwr=4\ndetect=0\n"},
    {"branch_ssse3", program::library, {{"NXR_CBWR", "SSSE3"}}, {"cbwr:1", "detect"},
     "cbwr=6\ndetect=2\n"},
    {"branch_sse4_1", program::library, {{"NXR_CBWR", "SSE4_1"}}, {"cbwr:1", "detect"},
     "cbwr=7\ndetect=2\n"},
    {"branch_sse4_2", program::library, {{"NXR_CBWR", "SSE4_2"}}, {"cbwr:1", "detect"},
     "cbwr=8\ndetect=3\n"},
    {"branch_avx", program::library, {{"NXR_CBWR", "AVX"}}, {"cbwr:1", "detect"},
     "cbwr=9\ndetect=4\n"},
    {"branch_avx2_prefixed", program::library, {{"NXR_CBWR", "BRANCH=AVX2"}},
     {"cbwr:1", "detect"}, "cbwr=10\ndetect=5\n"},
    {"branch_avx512", program::library, {{"NXR_CBWR", "AVX512"}}, {"cbwr:1", "detect"},
     "cbwr=12\ndetect=7\n"},
    {"branch_coprocessor_on_server", program::library, {{"NXR_CBWR", "AVX512_VOR"}},
     {"cbwr:1", "detect"}, "cbwr=2\ndetect=7\n"},
    {"branch_e1_on_server", program::library, {{"NXR_CBWR", "AVX512_VOR_E1"}}, {"cbwr:1"},
     "cbwr=2\n"},
    {"branch_lower_case", program::library, {{"NXR_CBWR", "avx2"}}, {"cbwr:1"}, "cbwr=2\n"},
    {"branch_unknown", program::library, {{"NXR_CBWR", "FASTEST"}}, {"cbwr:1"}, "cbwr=2\n"},
    {"branch_too_long", program::library, {{"NXR_CBWR", std::string(128, 'A')}}, {"cbwr:1"},
     "cbwr=1\n"},
    {"branch_avx2_ceiling_avx", program::library,
     {{"NXR_CBWR", "AVX2"}, {"NXR_ENABLE_INSTRUCTIONS", "AVX"}}, {"detect"}, "detect=4\n"},
    {"branch_avx512_ceiling_coprocessor", program::library,
     {{"NXR_CBWR", "AVX512"}, {"NXR_ENABLE_INSTRUCTIONS", "AVX512_VOR"}}, {"detect"},
     "detect=7\n"},
    {"branch_below_ceiling", program::library,
     {{"NXR_CBWR", "SSE4_2"}, {"NXR_ENABLE_INSTRUCTIONS", "AVX"}}, {"detect"}, "detect=3\n"},
    {"branch_reads", program::library, {}, {"cbwr:-1", "cbwr:0", "cbwr:1", "cbwr:-1"},
     "cbwr=0\ncbwr=-2\ncbwr=1\ncbwr=0\n"},
    {"setter_before_detection", program::library, {}, {"cbwr_set:10", "detect", "cbwr:1"},
     "set=0\ndetect=5\ncbwr=10\n"},
    {"setter_masks_code", program::library, {}, {"cbwr_set:0x4A", "cbwr:-1", "detect"},
     "set=0\ncbwr=10\ndetect=5\n"},
    {"setter_after_detection", program::library, {}, {"detect", "cbwr_set:10", "cbwr:1"},
     "detect=7\nset=-8\ncbwr=1\n"},
    {"setter_same_after_detection", program::library, {{"NXR_CBWR", "AVX2"}},
     {"detect", "cbwr_set:10", "cbwr_set:9"}, "detect=5\nset=0\nset=-8\n"},
    {"setter_not_a_branch", program::library, {}, {"cbwr_set:14", "cbwr_set:5"},
     "set=-4\nset=0\n"},
    {"setter_beyond_processor", program::library, {},
     {"cbwr_set:11", "cbwr_set:13", "cbwr_set:12", "cbwr:1"}, "set=-3\nset=-3\nset=0\ncbwr=12\n"},
    {"setter_fixes_branch", program::library, {{"NXR_CBWR", "AVX"}},
     {"cbwr_set:10", "cbwr_set:8", "cbwr:1"}, "set=0\nset=-8\ncbwr=10\n"},
    {"setter_after_environment", program::library, {{"NXR_CBWR", "AVX"}},
     {"cbwr:1", "cbwr_set:10", "cbwr_set:8", "detect"}, "cbwr=9\nset=0\nset=0\ndetect=3\n"},
    {"setter_off", program::library, {{"NXR_CBWR", "AVX"}}, {"cbwr_set:1", "cbwr:1", "detect"},
     "set=0\ncbwr=1\ndetect=7\n"},
    {"setter_auto_keeps_environment_unread", program::library, {{"NXR_CBWR", "AVX"}},
     {"cbwr_set:2", "cbwr_set:9", "cbwr:1"}, "set=0\nset=-8\ncbwr=2\n"},
    {"auto_branch", program::library, {}, {"auto_branch"}, "auto=12\n"},
    {"tests_off", program::library, {}, {"tests"},
     "vendor=1 corvane=1 qzt=1 jzp=1 zelk42=1 zelk3=1 vqz=0 wnq=0 micro=0\n"},
    {"tests_compatible", program::library, {{"NXR_CBWR", "COMPATIBLE"}}, {"tests"},
     "vendor=1 corvane=0 qzt=0 jzp=0 zelk42=0 zelk3=0 vqz=0 wnq=0 micro=0\n"},
    {"tests_sse4_2_branch", program::library, {{"NXR_CBWR", "SSE4_2"}}, {"tests"},
     "vendor=1 corvane=1 qzt=1 jzp=1 zelk42=0 zelk3=0 vqz=0 wnq=0 micro=64\n"},
    {"micro_forced_sse4_2", program::library, {{"NXR_DEBUG_CPU_TYPE", "3"}}, {"tests"},
     "vendor=1 corvane=1 qzt=1 jzp=1 zelk42=1 zelk3=1 vqz=0 wnq=0 micro=66\n"},
    {"micro_forced_avx", program::library, {{"NXR_DEBUG_CPU_TYPE", "4"}}, {"tests"},
     "vendor=1 corvane=1 qzt=1 jzp=1 zelk42=1 zelk3=1 vqz=0 wnq=0 micro=128\n"},
    {"micro_forced_ssse3", program::library, {{"NXR_DEBUG_CPU_TYPE", "2"}}, {"tests"},
     "vendor=1 corvane=1 qzt=0 jzp=1 zelk42=1 zelk3=1 vqz=0 wnq=0 micro=33\n"},
    {"processor_text", program::library, {}, {"processor"}, server_text},
    {"processor_text_forced_avx2", program::library, {{"NXR_DEBUG_CPU_TYPE", "5"}},
     {"processor"},
     "processor=Corvane(R) Advanced Vector Extensions 2 (Corvane(R) AVX2) enabled processors\n"},
    {"processor_text_forced_1", program::library, {{"NXR_DEBUG_CPU_TYPE", "1"}}, {"processor"},
     "processor=Corvane(R) Architecture processors\n"},
    {"processor_text_forced_6", program::library, {{"NXR_DEBUG_CPU_TYPE", "6"}}, {"processor"},
     "processor=Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) for Corvane(R) "
     "Quellith Architecture (Corvane(R) VOR Architecture) enabled processors\n"},
    {"processor_text_forced_8", program::library, {{"NXR_DEBUG_CPU_TYPE", "8"}}, {"processor"},
     "processor=Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) for Corvane(R) "
     "Quellith Architecture (Corvane(R) VOR Architecture) with support of AVX512_4FMAPS and "
     "AVX512_4VNNIW instruction groups\n"},
    {"processor_text_compatible", program::library, {{"NXR_CBWR", "COMPATIBLE"}},
     {"processor"}, "processor=Corvane(R) Architecture processors\n"},
    {"sngl_never_called", program::library, {}, {"enable:1536"}, "enable=0\n"},
};

// Other processor classes, planted into a private copy of the service code.
const detection_case planted_cases[] = {
    {"no_sse2", program::copy, {}, {word_no_sse2, "detect"}, minimum, 1},
    {"no_sse2_handler_returns", program::copy, {}, {word_no_sse2, "exit_handler", "detect"},
     minimum + "exit handler 1\ndetect=-1\n"},
    {"no_sse2_fresh", program::copy, {}, {word_no_sse2, "exit_handler", "type:1"},
     minimum + "exit handler 1\ntype=-1\n"},
    {"sse2", program::copy, {}, {word_sse2, "detect"}, "detect=0\n"},
    {"ssse3", program::copy, {}, {word_ssse3, "detect", "tests"},
     "detect=2\nvendor=1 corvane=1 qzt=0 jzp=0 zelk42=0 zelk3=0 vqz=0 wnq=0 micro=32\n"},
    {"ssse3_auto_branch", program::copy, {}, {word_ssse3, "auto_branch"}, "auto=6\n"},
    {"sse4_2", program::copy, {}, {word_sse4_2, "detect", "auto_branch"},
     "detect=3\nauto=8\n"},
    {"avx", program::copy, {}, {word_avx, "detect"}, "detect=4\n"},
    {"avx_ceiling_sse4_2", program::copy, {{"NXR_ENABLE_INSTRUCTIONS", "SSE4_2"}},
     {word_avx, "detect"}, "detect=3\n"},
    {"avx2", program::copy, {}, {word_avx2, "detect"}, "detect=5\n"},
    {"avx2_ceiling_avx", program::copy, {{"NXR_ENABLE_INSTRUCTIONS", "AVX"}},
     {word_avx2, "detect"}, "detect=4\n"},
    {"avx2_branch_avx512", program::copy, {{"NXR_CBWR", "AVX512"}},
     {word_avx2, "cbwr:1", "detect"}, "cbwr=2\ndetect=5\n"},
    {"avx2_branch_avx2", program::copy, {{"NXR_CBWR", "BRANCH=AVX2"}},
     {word_avx2, "cbwr:1", "detect"}, "cbwr=10\ndetect=5\n"},
    {"avx2_branch_lower_case", program::copy, {{"NXR_CBWR", "avx2"}}, {word_avx2, "cbwr:1"},
     "cbwr=2\n"},
    {"avx2_branch_avx2_ceiling_avx", program::copy,
     {{"NXR_CBWR", "AVX2"}, {"NXR_ENABLE_INSTRUCTIONS", "AVX"}}, {word_avx2, "detect"},
     "detect=4\n"},
    {"avx2_setter", program::copy, {}, {word_avx2, "cbwr_set:0x4A", "cbwr_set:11", "detect"},
     "set=0\nset=-8\ndetect=5\n"},
    {"avx2_setter_beyond", program::copy, {}, {word_avx2, "cbwr_set:12", "cbwr_set:0x4A"},
     "set=-3\nset=0\n"},
    {"mpx_without_dq", program::copy, {}, {word_avx2_mpx, "tests"},
     "vendor=1 corvane=1 qzt=1 jzp=1 zelk42=1 zelk3=1 vqz=1 wnq=0 micro=0\n"},
    {"coprocessor", program::copy, {}, {word_coprocessor, "detect", "auto_branch"},
     "detect=6\nauto=11\n"},
    {"coprocessor_ceiling_avx512_refused", program::copy,
     {{"NXR_ENABLE_INSTRUCTIONS", "AVX512"}}, {word_coprocessor, "enabled", "detect"},
     "enabled=11111\ndetect=6\n"},
    {"coprocessor_ceiling_avx2", program::copy, {{"NXR_ENABLE_INSTRUCTIONS", "AVX2"}},
     {word_coprocessor, "detect"}, "detect=5\n"},
    {"coprocessor_ceiling_e1", program::copy, {{"NXR_ENABLE_INSTRUCTIONS", "AVX512_VOR_E1"}},
     {word_coprocessor, "enabled", "detect"}, "enabled=11101\ndetect=6\n"},
    {"coprocessor_branch_avx512", program::copy, {{"NXR_CBWR", "AVX512"}},
     {word_coprocessor, "cbwr:1", "detect"}, "cbwr=2\ndetect=6\n"},
    {"coprocessor_branch_coprocessor", program::copy, {{"NXR_CBWR", "AVX512_VOR"}},
     {word_coprocessor, "cbwr:1", "detect"}, "cbwr=11\ndetect=6\n"},
    {"coprocessor_text", program::copy, {}, {word_coprocessor, "processor"},
     "processor=Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) for Corvane(R) "
     "Quellith Architecture (Corvane(R) VOR Architecture) enabled processors\n"},
    {"server", program::copy, {}, {word_server, "detect"}, "detect=7\n"},
    {"server_branch_coprocessor", program::copy, {{"NXR_CBWR", "AVX512_VOR"}},
     {word_server, "cbwr:1", "detect"}, "cbwr=2\ndetect=7\n"},
    {"server_ceiling_coprocessor", program::copy, {{"NXR_ENABLE_INSTRUCTIONS", "AVX512_VOR"}},
     {word_server, "detect"}, "detect=7\n"},
};

// The vendor test fails: whatever the features, type 0.
const detection_case foreign_cases[] = {
    {"automatic", program::foreign, {}, {"detect", "processor"},
     "detect=0\nprocessor=Corvane(R) Architecture processors\n"},
    {"planted_server", program::foreign, {}, {word_server, "detect", "type:1"},
     "detect=0\ntype=0\n"},
    {"auto_branch", program::foreign, {}, {"auto_branch"}, "auto=2\n"},
    {"branch_compatible", program::foreign, {{"NXR_CBWR", "COMPATIBLE"}}, {"cbwr:1", "detect"},
     "cbwr=3\ndetect=0\n"},
    {"branch_sse2", program::foreign, {{"NXR_CBWR", "SSE2"}}, {"cbwr:1"}, "cbwr=2\n"},
    {"branch_avx2", program::foreign, {{"NXR_CBWR", "AVX2"}}, {"cbwr:1", "detect"},
     "cbwr=2\ndetect=0\n"},
    {"setter", program::foreign, {}, {"cbwr_set:10", "cbwr_set:3", "cbwr:1"},
     "set=-3\nset=0\ncbwr=3\n"},
    {"ceiling_refused", program::foreign, {}, {"enable:2", "enabled"},
     "enable=0\nenabled=11111\n"},
    {"tests", program::foreign, {}, {"tests"},
     "vendor=0 corvane=0 qzt=0 jzp=1 zelk42=0 zelk3=0 vqz=0 wnq=0 micro=0\n"},
    {"version_text_generic_with_branch", program::foreign, {{"NXR_CBWR", "COMPATIBLE"}},
     {"processor"}, "processor=Corvane(R) Architecture processors\n"},
};

// Holds no state: a case brings everything through GetParam, and what the library remembers
// between calls ends with the probe process, so cases can run alone or in any order.
class Detection : public ::testing::TestWithParam<detection_case> {};

TEST_P(Detection, PrintsAndExitsAsExpected) {
  const detection_case& c = GetParam();
  // Library rows see the host's real features, so they hold only on a processor of the expected
  // class. AVX-512F would be too weak a test, since coprocessor-class processors have it without
  // the BW instructions. Rows for the other two programs are not skipped.
  if (c.probe == program::library && !__builtin_cpu_supports("avx512bw")) {
    GTEST_SKIP() << "expectations are those of an AVX-512 server-class processor";
  }
  const auto result = run_probe(path(c.probe), c.commands, c.environment);
  // An ASSERT, because a probe that did not exit normally has no meaningful exit code to compare.
  ASSERT_TRUE(result.exited()) << describe(result);
  EXPECT_EQ(result.exit_code, c.exit_code) << describe(result);
  EXPECT_EQ(result.out, c.out) << describe(result);
  // The library's error messages are expected in out, so even the failing rows must leave standard
  // error empty.
  EXPECT_EQ(result.err, "") << describe(result);
}

// Replaces googletest's numeric suffix, so a case keeps its name when rows are inserted or moved,
// for example Machine/Detection.PrintsAndExitsAsExpected/forced_9.
std::string case_name(const ::testing::TestParamInfo<detection_case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Machine, Detection, ::testing::ValuesIn(machine_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Planted, Detection, ::testing::ValuesIn(planted_cases), case_name);
// With the vendor test failing, the automatic branch is expected as 2 and enable:2 is refused with
// 0, yet the COMPATIBLE branch can still be chosen and reads back as 3.
INSTANTIATE_TEST_SUITE_P(ForeignVendor, Detection, ::testing::ValuesIn(foreign_cases),
                         case_name);

}  // namespace
