// Allocation and the fatal-error path. Every allocation of the library goes
// through fftw_malloc and every unrecoverable error through fftw_die, so the
// three hooks see all of them. The hooks are read at every call, never
// copied: an application may install them at any time before it uses the
// library from several threads.
#include <cstdio>
#include <cstdlib>

#include "fftw2/public.h"

void* (*fftw_malloc_hook)(size_t size) = nullptr;
void (*fftw_free_hook)(void* block) = nullptr;
void (*fftw_die_hook)(const char* message) = nullptr;

namespace {
constexpr int block_alignment = 64;
}

// With a hook, a NULL answer goes back to the caller, which handles it;
// without one, callers never see NULL.
void* fftw_malloc(size_t size) {
  if (fftw_malloc_hook != nullptr) return fftw_malloc_hook(size);
  void* block = NXR_malloc(size, block_alignment);
  if (block == nullptr) fftw_die("fftw_malloc() failed");
  return block;
}

void fftw_free(void* block) {
  if (fftw_free_hook != nullptr) {
    fftw_free_hook(block);
    return;
  }
  NXR_free(block);
}

void fftw_die(const char* message) {
  if (fftw_die_hook != nullptr) fftw_die_hook(message);
  std::fprintf(stderr, "fftw_die: %s\n", message);
  std::exit(1);
}
