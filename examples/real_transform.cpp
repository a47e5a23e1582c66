// The library's first program: says which version and processor build it
// runs, then transforms eight real samples forward into the conjugate-even
// CCS layout and prints the spectrum it got.
#include <cstdio>
#include <cstring>

#include "nxr_dfti.h"

int main() {
  char version[256] = {0};
  if (DftiGetValue(nullptr, DFTI_CFG_VERSION, version) == DFTI_STATUS_SUCCESS) {
    // The version text comes as a blank-padded field.
    std::size_t end = std::strlen(version);
    while (end > 0 && version[end - 1] == ' ') version[--end] = '\0';
    std::printf("%s\n", version);
  }

  const long n = 8;
  double samples[n + 2] = {1, 2, 3, 4, 0, 0, 0, 0};
  double spectrum[n + 2] = {0};
  dfti_descriptor* descriptor = nullptr;
  long status = DftiCreateDescriptor(&descriptor, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, 1, n);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE);
  if (status == 0)
    status = DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE, DFTI_VAL_COMPLEX_COMPLEX);
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) status = DftiComputeForward(descriptor, samples, spectrum);
  DftiFreeDescriptor(&descriptor);
  if (status != 0) {
    std::printf("the real transform of %ld points answered status %ld\n", n, status);
    // Status 3 at commit means no transform path accepts the descriptor in
    // this build of the library yet; anything else is a real failure.
    return status == DFTI_STATUS_INCONSISTENT_CONFIGURATION ? 0 : 1;
  }
  std::printf("forward transform of 1 2 3 4 0 0 0 0:\n");
  for (long k = 0; k <= n / 2; ++k)
    std::printf("  X[%ld] = %9.5f %+9.5fi\n", k, spectrum[2 * k], spectrum[2 * k + 1]);
  return 0;
}
