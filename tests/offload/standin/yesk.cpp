// Test stand-in for the whole-card reservation library: it records the
// calls it gets; a reservation of cards that are held already is refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {

namespace {
int held = 0;
long counts[4] = {};
}  // namespace

__attribute__((visibility("default"))) long yesk_standin_calls(int which) {
  return which >= 0 && which < 4 ? counts[which] : 0;
}
__attribute__((visibility("default"))) int YESKReserve(int32_t, const int32_t*, void*, const char*) {
  ++counts[0];
  return 0;
}
__attribute__((visibility("default"))) int YESKRelease(int32_t, const int32_t*, void*, const char*) {
  ++counts[1];
  held = 0;
  return 0;
}
__attribute__((visibility("default"))) int YESKReservePartial(int32_t, const int32_t*, void*,
                                                              const char*) {
  ++counts[2];
  return 0;
}
__attribute__((visibility("default"))) int YESKTryReserve(int32_t, const int32_t*, void*,
                                                          const char* tag) {
  ++counts[3];
  if (held || tag == nullptr) return 1;
  held = 1;
  return 0;
}

}  // extern "C"
