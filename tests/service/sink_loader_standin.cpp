// Test stand-in for the offload runtime's sink loader: records every call
// and loads the library from the first directory of the search path, or
// answers a planted failure code.
#include <dlfcn.h>

#include <string>
#include <vector>

struct sink_call {
  std::string file, library, search_path;
  int flags;
};

namespace {
std::vector<sink_call> calls;
int planted_answer = 0;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) int WEXProcessLoadSinkLibraryFromFile(
    const char* file, const char* library, const char* search_path, int flags, void** handle) {
  calls.push_back({file, library, search_path, flags});
  if (planted_answer != 0) return planted_answer;
  std::string directory(search_path);
  directory = directory.substr(0, directory.find(':'));
  *handle = dlopen((directory + "/" + file).c_str(), flags);
  return *handle ? 0 : 1;
}

}  // extern "C"

// The test reads the record through these C++ entry points.
__attribute__((visibility("default"))) const std::vector<sink_call>& sink_loader_calls() {
  return calls;
}
__attribute__((visibility("default"))) void sink_loader_plant_answer(int answer) {
  planted_answer = answer;
}
