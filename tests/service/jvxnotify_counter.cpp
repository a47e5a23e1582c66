// Test stand-in for the instrumentation library: counts the suppression
// calls made before lock acquisitions and keeps the last arguments.
#include <atomic>

namespace {
std::atomic<int> calls{0};
int last_arguments[3] = {0, 0, 0};
void* last_address = nullptr;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void __jvx_suppress_mark_range(int a, int b,
                                                                       void* address, int c) {
  last_arguments[0] = a;
  last_arguments[1] = b;
  last_arguments[2] = c;
  last_address = address;
  calls.fetch_add(1);
}

__attribute__((visibility("default"))) int jvx_test_calls(void) { return calls.load(); }

__attribute__((visibility("default"))) void jvx_test_last(int* arguments, void** address) {
  for (int index = 0; index < 3; ++index) arguments[index] = last_arguments[index];
  *address = last_address;
}

}  // extern "C"
