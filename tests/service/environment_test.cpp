// Environment access and the thread-count settings, each case in a fresh
// process with its own environment.
#include "probe.h"

#include <gtest/gtest.h>

namespace {

using nxr::test::service::describe;
using nxr::test::service::run_probe;
using nxr::test::service::settings;

// One row of the table: a probe program is started with the given environment and commands, and
// its whole standard output is compared with the expected text.
struct environment_case {
  // Becomes the last part of the test's name, so it has to be unique in the table and use only
  // letters, digits and underscores.
  const char* name;
  const char* program;
  settings environment;
  // Run in order inside one process, so state carries over from one command to the next: envmode:1
  // affects the getenv commands after it until envmode:0.
  std::vector<std::string> commands;
  // Exact output, newlines included. A command that prints nothing, such as envmode, has no line
  // here.
  std::string out;
};

// What the buffer still shows after a read with length 0. An empty string there would mean a
// terminator had been written in spite of the zero length.
const std::string untouched(63, 'x');
// Longer than the 30 bytes offered in too_long, so the result is the negated length, -40.
const std::string forty(40, 'v');

// The strings above must stay defined before this table, because its rows copy them during
// start-up. A value fits only with its terminator: "hello" gives 5 with 30 bytes but -5 with 5. In
// the domain rows, NXR_DOMAIN_ALL=2 supplies the general count unless NXR_NUM_THREADS=3 has
// already set it, while the FFT count of 4 stands in both. In the odd-values row, 3x counts as 1
// and blocks the later BLAS=9, whereas FFT=0 is ignored and leaves room for FFT=7.
const environment_case environment_cases[] = {
    {"fits", NXR_SERVICE_PROBE, {{"NXR_TEST_VALUE", "hello"}}, {"getenv:NXR_TEST_VALUE:30"},
     "getenv=5 [hello]\n"},
    {"one_short", NXR_SERVICE_PROBE, {{"NXR_TEST_VALUE", "hello"}}, {"getenv:NXR_TEST_VALUE:5"},
     "getenv=-5 []\n"},
    {"too_long", NXR_SERVICE_PROBE, {{"NXR_TEST_VALUE", forty}}, {"getenv:NXR_TEST_VALUE:30"},
     "getenv=-40 []\n"},
    {"zero_length_untouched", NXR_SERVICE_PROBE, {{"NXR_TEST_VALUE", forty}},
     {"getenv:NXR_TEST_VALUE:0"}, "getenv=-40 [" + untouched + "]\n"},
    {"unset", NXR_SERVICE_PROBE, {}, {"getenv:NXR_TEST_UNSET:30"}, "getenv=0 []\n"},
    {"empty", NXR_SERVICE_PROBE, {{"NXR_TEST_VALUE", ""}}, {"getenv:NXR_TEST_VALUE:30"},
     "getenv=0 []\n"},
    {"restricted_mode_hides", NXR_SERVICE_PROBE, {{"NXR_VERBOSE", "1"}},
     {"envmode:1", "getenv:NXR_VERBOSE:8", "verbose"}, "getenv=0 []\nverbose=0\n"},
    {"restricted_mode_shows_paths", NXR_SERVICE_PROBE,
     {{"LANG", "de_DE"}, {"NXRROOT", "/opt"}, {"VOR_LD_LIBRARY_PATH", "/v"}},
     {"envmode:1", "getenv:LANG:8", "getenv:NXRROOT:8", "getenv:VOR_LD_LIBRARY_PATH:8",
      "envmode:0", "getenv:NXR_VERBOSE:8"},
     "getenv=5 [de_DE]\ngetenv=4 [/opt]\ngetenv=2 [/v]\ngetenv=0 []\n"},
    {"ppn_pin_mapping", NXR_SERVICE_PROBE, {{"KX_MPI_PIN_MAPPING", "4:0,1,2,3"}}, {"ppn"},
     "ppn=4\n"},
    {"ppn_pin_mapping_without_colon", NXR_SERVICE_PROBE, {{"KX_MPI_PIN_MAPPING", "4"}}, {"ppn"},
     "ppn=-1\n"},
    {"ppn_first_wins", NXR_SERVICE_PROBE,
     {{"NXR_MPI_PPN", "2"}, {"KX_MPI_PIN_MAPPING", "4:0"}, {"MPI_LOCALNRANKS", "8"}}, {"ppn"},
     "ppn=2\n"},
    {"ppn_negative_skipped", NXR_SERVICE_PROBE,
     {{"NXR_MPI_PPN", "-2"}, {"KX_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", "x"},
      {"OMPI_COMM_WORLD_LOCAL_SIZE", "3"}},
     {"ppn"}, "ppn=3\n"},
    {"ppn_last_source", NXR_SERVICE_PROBE, {{"MPI_LOCALNRANKS", "6"}}, {"ppn"}, "ppn=6\n"},
    {"ppn_none", NXR_SERVICE_PROBE, {}, {"ppn"}, "ppn=-1\n"},
    // Thread-count settings: the library keeps them without exporting
    // them, so these run on the private copy.
    {"threads_unset", NXR_SERVICE_PROBE_COPY, {}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"threads_number", NXR_SERVICE_PROBE_COPY,
     {{"NXR_NUM_THREADS", "6"}, {"OMP_NUM_THREADS", "5"}, {"NXR_NUM_STRIPES", "0"}},
     {"threads_env"}, "threads=6 stripes=0 dynamic=1 omp=5 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"threads_not_a_number", NXR_SERVICE_PROBE_COPY,
     {{"NXR_NUM_THREADS", "4x"}, {"OMP_NUM_THREADS", "y"}, {"NXR_NUM_STRIPES", "2a"}},
     {"threads_env"}, "threads=1 stripes=-1 dynamic=1 omp=1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"threads_zero_ignored", NXR_SERVICE_PROBE_COPY,
     {{"NXR_NUM_THREADS", "0"}, {"OMP_NUM_THREADS", "0"}}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"domains", NXR_SERVICE_PROBE_COPY,
     {{"NXR_DOMAIN_NUM_THREADS", "NXR_DOMAIN_FFT=4, NXR_DOMAIN_ALL=2"}}, {"threads_env"},
     "threads=2 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=4\n"},
    {"domains_general_count_set_first", NXR_SERVICE_PROBE_COPY,
     {{"NXR_NUM_THREADS", "3"},
      {"NXR_DOMAIN_NUM_THREADS", "NXR_DOMAIN_FFT=4, NXR_DOMAIN_ALL=2"}},
     {"threads_env"}, "threads=3 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=4\n"},
    {"domains_separators_and_odd_values", NXR_SERVICE_PROBE_COPY,
     {{"NXR_DOMAIN_NUM_THREADS",
       "'NXR_DOMAIN_BLAS = 3x';NXR_DOMAIN_FFT=0:NXR_DOMAIN_FFT=7 UNKNOWN=5 NXR_DOMAIN_BLAS=9"}},
     {"threads_env"}, "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=1 fft=7\n"},
    {"domains_stop_at_empty_name", NXR_SERVICE_PROBE_COPY,
     {{"NXR_DOMAIN_NUM_THREADS", "NXR_DOMAIN_FFT=2,=3 NXR_DOMAIN_BLAS=4"}}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=2\n"},
    {"dynamic_false", NXR_SERVICE_PROBE_COPY, {{"NXR_DYNAMIC", " \"false\" and more"}},
     {"threads_env"}, "threads=-1 stripes=-1 dynamic=0 omp=-1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"dynamic_upper_case", NXR_SERVICE_PROBE_COPY, {{"NXR_DYNAMIC", "FALSE"}}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=0 omp=-1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"dynamic_other", NXR_SERVICE_PROBE_COPY, {{"NXR_DYNAMIC", "False"}}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=-1 blas=-1 fft=-1\n"},
    {"thread_level", NXR_SERVICE_PROBE_COPY,
     {{"KX_MPI_THREAD_LEVEL", "3"}, {"NXR_MPI_PPN", "2"}}, {"threads_env"},
     "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=2 level=3 blas=-1 fft=-1\n"},
    {"thread_level_too_high", NXR_SERVICE_PROBE_COPY, {{"KX_MPI_THREAD_LEVEL", "4"}},
     {"threads_env"}, "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=0 blas=-1 fft=-1\n"},
    {"thread_level_not_a_number", NXR_SERVICE_PROBE_COPY, {{"KX_MPI_THREAD_LEVEL", "2x"}},
     {"threads_env"}, "threads=-1 stripes=-1 dynamic=1 omp=-1 ppn=-1 level=0 blas=-1 fft=-1\n"},
    {"threads_read_twice_keeps_first", NXR_SERVICE_PROBE_COPY,
     {{"NXR_NUM_THREADS", "6"}, {"OMP_NUM_THREADS", "5"}}, {"threads_env", "threads_env"},
     "threads=6 stripes=-1 dynamic=1 omp=5 ppn=-1 level=-1 blas=-1 fft=-1\n"
     "threads=6 stripes=-1 dynamic=1 omp=5 ppn=-1 level=-1 blas=-1 fft=-1\n"},
};

// Holds no state of its own; it only ties the row type to the parameterised test.
class Environment : public ::testing::TestWithParam<environment_case> {};

TEST_P(Environment, ReadsAsExpected) {
  const auto& c = GetParam();
  // The argument order differs from the field order of the row: commands come before the
  // environment.
  const auto result = run_probe(c.program, c.commands, c.environment);
  // Stops here when the probe crashed or failed, since comparing partial output would only hide
  // the real cause. The description of the run is added to the message.
  ASSERT_TRUE(result.exited() && result.exit_code == 0) << describe(result);
  EXPECT_EQ(result.out, c.out) << describe(result);
}

// Without the name function the rows would be numbered. With it a failure reads
// Settings/Environment.ReadsAsExpected/unset, and a single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Settings, Environment, ::testing::ValuesIn(environment_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
