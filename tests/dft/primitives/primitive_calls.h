// Calls into one processor build's copy of the primitive layer: the build a
// PER_BUILD run forces, else avx2. Functions are found by their exported
// names, so every test calls exactly the copy it names.
#ifndef NXR_TESTS_PRIMITIVES_PRIMITIVE_CALLS_H
#define NXR_TESTS_PRIMITIVES_PRIMITIVE_CALLS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/builds.h"

namespace nxr::test::primitives {

// Tag of the build under test.
std::string_view build_tag();

// nxr_dft_<tag>_<name> as a function pointer; fails the test when absent.
void* lookup(std::string_view name);
template <class Function>
Function* call(std::string_view name) {
  return reinterpret_cast<Function*>(lookup(name));
}

// Skips the test when this machine cannot run the build under test.
#define NXR_SKIP_UNLESS_RUNNABLE()                                                  \
  do {                                                                              \
    if (!::nxr::test::primitives::runnable()) GTEST_SKIP() << "build not runnable"; \
  } while (0)
bool runnable();

// Signatures of the layer's families.
using get_size_fn = int(int, int, int, int32_t*, int32_t*, int32_t*);
using init_fn = int(void**, int, int, int, uint8_t*, uint8_t*);
using init_alloc_fn = int(void**, int, int, int);
using free_fn = int(void*);
using buf_size_fn = int(const void*, int32_t*);
using transform_fn = int(const float*, float*, const void*, uint8_t*);
using split_fn = int(const float*, const float*, float*, float*, const void*, uint8_t*);
using dft_get_size_fn = int(int32_t, int, int, int32_t*, int32_t*, int32_t*);
using dft_init_fn = int(int32_t, int, int, void*, void*);
using dft_init_alloc_fn = int(void**, int32_t, int, int);

}  // namespace nxr::test::primitives

#endif
