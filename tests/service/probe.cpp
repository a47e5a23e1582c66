/*
 * Starts the probe program as a child process and turns its result into text for failure messages.
 * One way in removes the library's settings, adds those of the case and sets LANG to C unless the
 * case gives it; the other builds a shell command line and leaves the environment as it is. Both
 * end in run_process with the same limit of 60.
 */
#include "probe.h"

namespace nxr::test::service {

namespace {

// Settings of the library that a test's own environment must not leak into
// a case.
const char* const library_settings[] = {
    "NXR_DEBUG_CPU_TYPE", "NXR_ENABLE_INSTRUCTIONS", "NXR_CBWR", "NXR_VERBOSE", "NLSPATH",
    "NXR_NUM_THREADS", "NXR_NUM_STRIPES", "NXR_DOMAIN_NUM_THREADS", "NXR_DYNAMIC",
    "OMP_NUM_THREADS", "KX_MPI_THREAD_LEVEL", "NXR_MPI_PPN",
    "KX_MPI_NUMBER_OF_MPI_PROCESSES_PER_NODE", "KX_MPI_PIN_MAPPING",
    "OMPI_COMM_WORLD_LOCAL_SIZE", "MPI_LOCALNRANKS", "VOR_LD_LIBRARY_PATH"};

}  // namespace

ProcessResult run_probe(const char* program, const std::vector<std::string>& commands,
                        const settings& environment) {
  EnvironmentChanges changes;
  for (const char* name : library_settings) changes.unset.emplace_back(name);
  changes.set = environment;
  // A catalogue must never be found by accident; LANG is set per case.
  bool lang_given = false;
  for (const auto& [name, value] : environment) lang_given = lang_given || name == "LANG";
  if (!lang_given) changes.set.emplace_back("LANG", "C");
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), commands.begin(), commands.end());
  return run_process(argv, changes, 60);
}

ProcessResult run_probe_in_shell(const std::string& prefix, const char* program,
                                 const std::vector<std::string>& commands) {
  // exec replaces the shell, so the exit code is the probe's own. The single quotes keep blanks
  // and dollar signs literal, so no command may contain a single quote.
  std::string line = prefix + " exec '" + program + "'";
  for (const std::string& command : commands) line += " '" + command + "'";
  return run_process({"sh", "-c", line}, {}, 60);
}

std::string describe(const ProcessResult& result) {
  return result.status() + "\n--- stdout ---\n" + result.out + "--- stderr ---\n" + result.err;
}

}  // namespace nxr::test::service
