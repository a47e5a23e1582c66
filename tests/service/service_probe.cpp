// A small program that runs service calls named on its command line, in
// order, and prints their answers, so that a test can run it in a fresh
// process with a chosen environment and compare everything it printed
// (the library's own texts included) byte for byte.
//
// Built three ways: against libnxrcore, and from a private copy of the
// service sources (with the configured vendor identification, and with one
// that matches no processor). Only the private copies can plant a feature
// word, because the library does not export it.
#include "service/service.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef NXR_PROBE_PRIVATE_COPY
#include "service/thread_settings.h"
#endif

namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) return parts;
    start = colon + 1;
  }
}

int number(const std::string& text) { return int(std::strtol(text.c_str(), nullptr, 0)); }

void returning_exit_handler(int code) { std::printf("exit handler %d\n", code); }

bool run(const std::vector<std::string>& command) {
  const std::string& name = command[0];
  auto arg = [&](size_t index) { return index < command.size() ? command[index] : std::string(); };
  if (name == "detect") {
    std::printf("detect=%d\n", nxr_serv_cpu_detect());
  } else if (name == "type") {
    std::printf("type=%d\n", nxr_serv_get_cpu_type(number(arg(1))));
  } else if (name == "cbwr") {
    std::printf("cbwr=%d\n", nxr_serv_cbwr_get(number(arg(1))));
  } else if (name == "cbwr_set") {
    std::printf("set=%d\n", nxr_serv_cbwr_set(number(arg(1))));
  } else if (name == "auto_branch") {
    std::printf("auto=%d\n", nxr_serv_cbwr_get_auto_branch());
  } else if (name == "enable") {
    std::printf("enable=%d\n", nxr_serv_enable_instructions(number(arg(1))));
  } else if (name == "enabled") {
    std::printf("enabled=%d%d%d%d%d\n", nxr_serv_is_sse4_2_enabled(), nxr_serv_is_avx_enabled(),
                nxr_serv_is_avx2_enabled(), nxr_serv_is_avx512_enabled(),
                nxr_serv_is_avx512_vor_enabled());
  } else if (name == "tests") {
    std::printf("vendor=%d corvane=%d qzt=%d jzp=%d zelk42=%d zelk3=%d vqz=%d wnq=%d micro=%d\n",
                nxr_serv_corvane_cpu_true(), nxr_serv_corvane_cpu(), nxr_serv_cpuhasqzt(),
                nxr_serv_cpuhasjzp(), nxr_serv_cpuiszelksse4_2(), nxr_serv_cpuiszelkssse3(),
                nxr_serv_cpuisvqz(), nxr_serv_cpuiswnq(), nxr_serv_get_microarchitecture());
  } else if (name == "print") {
    // print:dest:id[:i<number>|:s<text>]
    const int dest = number(arg(1)), id = number(arg(2));
    const std::string extra = arg(3);
    if (extra.empty()) nxr_serv_print(dest, id, 0);
    else if (extra[0] == 'i') nxr_serv_print(dest, id, 1, number(extra.substr(1)));
    else nxr_serv_print(dest, id, 1, extra.c_str() + 1);
  } else if (name == "exit_handler") {
    nxr_serv_set_exit_handler(returning_exit_handler);
  } else if (name == "exit") {
    nxr_serv_exit(number(arg(1)));
    std::printf("returned\n");
  } else if (name == "lang") {
    const char* lang = std::getenv("LANG");
    std::printf("LANG=%s\n", lang ? lang : "(unset)");
  } else if (name == "processor") {
    version_info info{};
    nxr_serv_get_version(&info);
    std::printf("processor=%s\n", info.processor);
  } else if (name == "verbose") {
    std::printf("verbose=%d\n", *nxr_serv_verbose_mode());
  } else if (name == "verbose_set") {
    std::printf("verbose_set=%d\n", nxr_serv_verbose(number(arg(1))));
  } else if (name == "verbose_line") {
    nxr_serv_print_verbose_info(number(arg(1)), arg(2).c_str(), std::strtod(arg(3).c_str(), nullptr));
  } else if (name == "getenv") {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    const int answer = nxr_serv_getenv(arg(1).c_str(), buffer, number(arg(2)));
    std::printf("getenv=%d [%s]\n", answer, buffer);
  } else if (name == "envmode") {
    nxr_serv_set_envmode_variable(number(arg(1)));
  } else if (name == "ppn") {
    std::printf("ppn=%d\n", nxr_serv_mpi_get_ppn());
#ifdef NXR_PROBE_PRIVATE_COPY
  } else if (name == "word") {
    __corvane_nxr_feature_indicator_x = std::strtoull(arg(1).c_str(), nullptr, 0);
  } else if (name == "threads_env") {
    nxr_read_threads_env();
    std::printf("threads=%d stripes=%d dynamic=%d omp=%d ppn=%d level=%d blas=%d fft=%d\n",
                __nxr_num_threads, __nxr_num_stripes, __nxr_dynamic, __omp_num_threads,
                __nxr_mpi_ppn, __nxr_mpi_thread_level, __nxr_blas_num_threads,
                __nxr_fft_num_threads);
#endif
  } else {
    std::printf("unknown command %s\n", name.c_str());
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  for (int index = 1; index < argc; ++index) {
    if (!run(split(argv[index]))) return 100;
  }
  return 0;
}
