// The verbose line of a commit, read from a child process that runs with
// NXR_VERBOSE set, and the version text behind the version query.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/test_backends.h"
#include "kit/builds.h"
#include "kit/subprocess.h"
#include "service/service.h"

namespace nxr::test::interface {
namespace {

// The table in verbose_cases() pairs each descriptor setup with the summary text its commit must
// print. The Child tests do the committing and skip themselves in an ordinary run; the other
// Verbose tests start them through run_child_test with NXR_VERBOSE set and read the captured
// output. Parent and child build the same table separately, so printed lines and cases are matched
// purely by position. The Version tests at the end run in the current process and compare the
// version query and each build's copier with the service layer's string.
struct VerboseCase {
  const char* what;
  std::function<dfti_descriptor*()> make;  // configured, not yet committed
  bool commits;                            // through an accepting test backend
  std::string summary;                     // the text before the line frame
};

// The creation result is checked with EXPECT because a fatal ASSERT cannot be used in a function
// that returns a value. On failure the null handle reaches the caller, where the ASSERT_NE in the
// commit loop stops the test.
dfti_descriptor* complex_1d(long length) {
  dfti_descriptor* d = nullptr;
  EXPECT_EQ(DftiCreateDescriptor_d_1d(&d, 32, length), 0);
  return d;
}

// Only the format differs between the real cases, so their summaries differ only in the PACK
// piece. 54, 55 and 56 print a name and a closing bar; 57 prints neither, which is why its
// expected text has two spaces before THR_LIMIT.
dfti_descriptor* real_1d(int packed_format) {
  dfti_descriptor* d = nullptr;
  EXPECT_EQ(DftiCreateDescriptor_s_1d(&d, 33, 32), 0);
  EXPECT_EQ(DftiSetValue(d, DFTI_CFG_PACKED_FORMAT, packed_format), 0);
  return d;
}

// Each case must cause exactly one commit, since the parent expects as many summary lines as there
// are cases. The parent reads only the texts and never calls make, so a new case needs no change
// in either test.
const std::vector<VerboseCase>& verbose_cases() {
  static const std::vector<VerboseCase> cases = {
      {"defaults", [] { return complex_1d(64); }, true,
       "FFT: MAIN_DESC | dci64:1:1 | THR_LIMIT = 1 |"},
      {"three_dimensions",
       [] {
         // Each dimension prints as length:input stride:output stride. The default strides take
         // the last dimension as contiguous: 1 for length 5, then 5 for length 3, then 3 * 5 = 15
         // for length 2.
         const long lengths[] = {2, 3, 5};
         dfti_descriptor* d = nullptr;
         EXPECT_EQ(DftiCreateDescriptor(&d, 36, 32, 3L, lengths), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dci2:15:15x3:5:5x5:1:1 | THR_LIMIT = 1 |"},
      {"transforms",
       [] {
         // The count and both distances follow the last dimension as *16:64:64. The L suffixes
         // keep the arguments as wide as the long that these settings hold.
         dfti_descriptor* d = complex_1d(64);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, 16L), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_DISTANCE, 64L), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_DISTANCE, 64L), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dci64:1:1*16:64:64 | THR_LIMIT = 1 |"},
      {"negative_count_counts_as_many",
       [] {
         // The transforms piece is left out for the default count but must appear for -2, so a
         // test for a count above one would not be enough. The distances were not set and print as
         // 0.
         dfti_descriptor* d = complex_1d(8);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_NUMBER_OF_TRANSFORMS, -2L), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dci8:1:1*-2:0:0 | THR_LIMIT = 1 |"},
      {"scale",
       [] {
         // Changing one scale is enough to bring in the piece, which then shows both: 0.5 as set
         // and 1 for the untouched backward scale.
         dfti_descriptor* d = complex_1d(64);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_FORWARD_SCALE, 0.5), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dci64:1:1 | F/B SCALE = 0.5/1 | THR_LIMIT = 1 |"},
      {"split_out_of_place",
       [] {
         dfti_descriptor* d = complex_1d(64);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_COMPLEX_STORAGE, 42), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dco/64:1:1 | THR_LIMIT = 1 |"},
      {"real_ccs", [] { return real_1d(54); }, true,
       "FFT: MAIN_DESC | sri32:1:1 | PACK = CCS | THR_LIMIT = 1 |"},
      {"real_pack", [] { return real_1d(55); }, true,
       "FFT: MAIN_DESC | sri32:1:1 | PACK = PACK | THR_LIMIT = 1 |"},
      {"real_perm", [] { return real_1d(56); }, true,
       "FFT: MAIN_DESC | sri32:1:1 | PACK = PERM | THR_LIMIT = 1 |"},
      {"real_cce_in_packed_storage", [] { return real_1d(57); }, true,
       "FFT: MAIN_DESC | sri32:1:1 | PACK =  THR_LIMIT = 1 |"},
      {"real_complex_storage_shows_no_format",
       [] {
         // The packed format is still 54 here, but with this storage setting the whole PACK piece
         // has to disappear, unlike in real_ccs.
         dfti_descriptor* d = real_1d(54);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_CONJUGATE_EVEN_STORAGE, 39), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | sri32:1:1 | THR_LIMIT = 1 |"},
      {"workspace_destroy_input_ordering",
       [] {
         dfti_descriptor* d = complex_1d(64);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_WORKSPACE, 52), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_DESTROY_INPUT, 51), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_ORDERING, 49), 0);
         return d;
       },
       true,
       "FFT: MAIN_DESC | dci64:1:1 | WSPACE = AVOID | DESTRUCT = ALLOW | ORDER = SCRAMBLED | "
       "THR_LIMIT = 1 |"},
      {"failed_commit_is_uncommitted", [] { return complex_1d(64); }, false,
       "FFT: MAIN_DESC | dci64:1:1 | STATUS = UNCOMMITTED | THR_LIMIT = 1 |"},
      {"ten_character_name",
       [] {
         // Thirteen characters go in and the line shows the first ten, so XYZ is dropped.
         dfti_descriptor* d = complex_1d(64);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_DESCRIPTOR_NAME, "abcdefghijXYZ"), 0);
         return d;
       },
       true, "FFT: abcdefghij | dci64:1:1 | THR_LIMIT = 1 |"},
      {"strides_without_offsets",
       [] {
         const long lengths[] = {4, 8};
         dfti_descriptor* d = nullptr;
         EXPECT_EQ(DftiCreateDescriptor_d_md(&d, 32, 2, lengths), 0);
         // Entry 0 of each array is the offset, and neither 3 nor 5 shows up in the line. The rest
         // pair up by dimension: length 4 with 16 and 1, length 8 with 2 and 4.
         const long input[] = {3, 16, 2};
         const long output[] = {5, 1, 4};
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_PLACEMENT, 44), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_INPUT_STRIDES, input), 0);
         EXPECT_EQ(DftiSetValue(d, DFTI_CFG_OUTPUT_STRIDES, output), 0);
         return d;
       },
       true, "FFT: MAIN_DESC | dco4:16:1x8:2:4 | THR_LIMIT = 1 |"},
  };
  return cases;
}

// Runs every case, in order, with the verbose mode the environment gives.
TEST(Verbose, ChildCommitsEveryCase) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  for (const VerboseCase& c : verbose_cases()) {
    dfti_descriptor* d = c.make();
    ASSERT_NE(d, nullptr) << c.what;
    // The list holds this one backend, so its answer decides the commit: 0 accepts, while 100
    // declines and leaves nothing else to try, giving status 3. Backend and list stay in scope
    // until the descriptor that points at them has been freed.
    TestBackend backend(c.commits ? 0 : 100);
    BackendList list{&backend};
    list.install(d);
    EXPECT_EQ(DftiCommitDescriptor(d), c.commits ? 0 : 3) << c.what;
    EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  }
}

// Passing position 0 to rfind makes it a plain prefix test. The FFT: part keeps out the frame's
// header, which also starts with NXR_VERBOSE, as well as the test framework's own output.
std::vector<std::string> summary_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);)
    if (line.rfind("NXR_VERBOSE FFT: ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(Verbose, EveryCommitPrintsItsSummaryInTheLineFrame) {
  const auto run = run_child_test("Verbose.ChildCommitsEveryCase", {.set = {{"NXR_VERBOSE", "1"}}});
  ASSERT_TRUE(child_passed(run, "Verbose.ChildCommitsEveryCase"));
  const auto lines = summary_lines(run.out);
  const auto& cases = verbose_cases();
  ASSERT_EQ(lines.size(), cases.size()) << run.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    // Only the start of the line is compared, because what follows CNR: is not fixed by the case.
    // A line that is too short simply compares unequal, as substr clips the length.
    const std::string expected = "NXR_VERBOSE " + cases[i].summary + " 0.00s CNR:";
    EXPECT_EQ(lines[i].substr(0, expected.size()), expected);
  }
  // The frame's header comes once, before the first line.
  const size_t header = run.out.find("NXR_VERBOSE Corvane(R) NXR ");
  // This has to be fatal: with npos the header + 1 below would wrap to 0 and the search for a
  // second header would start over from the beginning.
  ASSERT_NE(header, std::string::npos);
  EXPECT_LT(header, run.out.find("NXR_VERBOSE FFT: "));
  EXPECT_EQ(run.out.find("NXR_VERBOSE Corvane(R) NXR ", header + 1), std::string::npos);
}

// The thread limit is read only for the line: a descriptor whose method
// counts the reads shows whether the line was built.
std::atomic<int> thread_limit_reads{0};
// The replacement method is a plain function without captured state, so the table it forwards to
// is kept here. It must be set before the counting table is installed.
const dfti_methods* original_methods = nullptr;
int counting_thread_limit(dfti_descriptor* d, long* out) {
  ++thread_limit_reads;
  return original_methods->getThreadLimit(d, out);
}

TEST(Verbose, ChildCountsThreadLimitReads) {
  if (!is_child()) GTEST_SKIP() << child_skip_reason;
  dfti_descriptor* d = complex_1d(64);
  original_methods = d->methods;
  // A copy is changed, so other descriptors keep the shared table. The copy lives on this stack
  // frame, and the original pointer goes back in before the descriptor is freed.
  dfti_methods counting = *d->methods;
  counting.getThreadLimit = counting_thread_limit;
  d->methods = &counting;
  TestBackend backend;
  BackendList list{&backend};
  list.install(d);
  EXPECT_EQ(DftiCommitDescriptor(d), 0);
  EXPECT_EQ(DftiCommitDescriptor(d), 0);
  d->methods = original_methods;
  EXPECT_EQ(DftiFreeDescriptor(&d), 0);
  std::printf("thread limit reads: %d\n", thread_limit_reads.load());
}

TEST(Verbose, OffPrintsNothingAndBuildsNoLine) {
  // Each of these settings must leave verbose mode off, 2 included. Zero reads shows that the
  // summary was not even assembled, which missing output alone would not prove.
  for (const char* setting : {"0", "2", ""}) {
    const auto run =
        run_child_test("Verbose.ChildCountsThreadLimitReads", {.set = {{"NXR_VERBOSE", setting}}});
    ASSERT_TRUE(child_passed(run, "Verbose.ChildCountsThreadLimitReads")) << setting;
    EXPECT_EQ(run.out.find("NXR_VERBOSE"), std::string::npos) << setting;
    EXPECT_NE(run.out.find("thread limit reads: 0\n"), std::string::npos) << setting;
  }
  // The control run shows that the counter works: two commits give two reads and two lines. The
  // newline in the searched text keeps a count such as 20 from passing as 2.
  const auto on =
      run_child_test("Verbose.ChildCountsThreadLimitReads", {.set = {{"NXR_VERBOSE", "1"}}});
  ASSERT_TRUE(child_passed(on, "Verbose.ChildCountsThreadLimitReads"));
  EXPECT_NE(on.out.find("thread limit reads: 2\n"), std::string::npos);
  EXPECT_EQ(summary_lines(on.out).size(), 2u);
}

TEST(Version, QueryNeedsNoDescriptorAndIsTerminated) {
  char expected[198] = {};
  ASSERT_EQ(nxr_serv_get_version_string_c(expected, 198), 0);
  unsigned char buffer[300];
  // The 0xFF fill makes every written byte visible. For a text of 50 characters, bytes 50 to 197
  // must be zero and bytes 198 to 299 must still be 0xFF.
  std::memset(buffer, 0xFF, sizeof buffer);
  ASSERT_EQ(DftiGetValue(nullptr, DFTI_CFG_VERSION, buffer), 0);
  const std::string text(reinterpret_cast<char*>(buffer));
  EXPECT_EQ(text, std::string(expected));
  EXPECT_LE(text.size(), 197u);
  for (size_t i = text.size(); i < 198; ++i) EXPECT_EQ(buffer[i], 0) << i;
  for (size_t i = 198; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xFF) << i;
  EXPECT_EQ(DftiGetValue(nullptr, DFTI_CFG_VERSION, static_cast<char*>(nullptr)), 3);
}

TEST(Version, EveryBuildsCopierWritesOnlyTheCharactersAsked) {
  char expected[198] = {};
  ASSERT_EQ(nxr_serv_get_version_string_c(expected, 198), 0);
  for_each_build([&](const Build& build) {
    auto* copy = build_symbol<int(char*, size_t)>("dft", build.tag, "dfti_get_version_string");
    ASSERT_NE(copy, nullptr);
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(copy(buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 10), std::string(expected, 10));
    EXPECT_EQ(buffer[10], '#');
    // The second call offers more room than the text needs, so the copy must stop at the text's
    // length. Refilling first removes the ten characters left by the previous call.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(copy(buffer, sizeof buffer), 0);
    const size_t length = std::strlen(expected);
    EXPECT_EQ(std::string(buffer, length), std::string(expected));
    EXPECT_EQ(buffer[length], '#') << "no terminator is written";
  });
}

}  // namespace
}  // namespace nxr::test::interface
