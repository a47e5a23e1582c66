// Running the service probe in a fresh process: every setting is read once
// per process, so each case gets its own.
#ifndef NXR_TESTS_SERVICE_PROBE_H
#define NXR_TESTS_SERVICE_PROBE_H

#include "kit/subprocess.h"

#include <string>
#include <utility>
#include <vector>

namespace nxr::test::service {

using settings = std::vector<std::pair<std::string, std::string>>;

// Runs the probe program with the commands, in an environment free of the
// library's own settings apart from those given.
ProcessResult run_probe(const char* program, const std::vector<std::string>& commands,
                        const settings& environment = {});

// The same, through "sh -c" with a prefix (for a removed working directory).
ProcessResult run_probe_in_shell(const std::string& prefix, const char* program,
                                 const std::vector<std::string>& commands);

// "exit code 1, stdout <...>, stderr <...>" for failure messages.
std::string describe(const ProcessResult& result);

}  // namespace nxr::test::service

#endif
