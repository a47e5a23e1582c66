// Any-length DFT spec, both precisions: the exported size query,
// initialisation, release and work-size query over dft_spec_setup.h.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/dft_spec_setup.h"

using namespace NXR_BUILD_NS::dft_setup;

extern "C" {


// Gives the any-length DFT spec its C entry points by turning each exported name into a call of
// one of five setup templates. The template argument fixes the precision and a kind tag fixes the
// data layout; nothing is stored here, and the template's result goes back unchanged. A caller
// either queries sizes and initialises in memory it supplies, or lets the spec be allocated, then
// asks for the work size and finally releases it. The size query and in-memory route serve the
// complex and real kinds, while split and out-of-order specs are built through the allocating
// entries.
int NXR_DFT(kvqsDFTGetSize_C_32fc)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  return size_query<float>(dft_kind_complex_32f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTGetSize_R_32f)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return size_query<float>(dft_kind_real_32f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTInit_C_32fc)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  // Receives the memory itself, not the address of a pointer, so the caller's block becomes the
  // spec. Pass the n, flag and hint that were given to the size query, because the block was sized
  // from them.
  return init_in_memory<float>(dft_kind_complex_32f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInit_R_32f)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  return init_in_memory<float>(dft_kind_real_32f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint) {
  // The tag comes before n here, and both convert to integers, so a swapped pair could still
  // compile.
  return init_allocated<float>(spec, dft_kind_complex_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_C_32f)(void** spec, int32_t n, int flag, int hint) {
  // The suffix 32f after C_ means separate real and imaginary arrays, hence the split tag; 32fc
  // selects the complex tag.
  return init_allocated<float>(spec, dft_kind_split_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_R_32f)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated<float>(spec, dft_kind_real_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTOutOrdInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated<float>(spec, dft_kind_out_of_order_32f, n, flag, hint);
}
// The tag handed to release must be the one the spec was built with, so each InitAlloc entry has
// its own Free partner.
int NXR_DFT(kvqsDFTFree_C_32fc)(void* spec) { return release<float>(spec, dft_kind_complex_32f); }
int NXR_DFT(kvqsDFTFree_C_32f)(void* spec) { return release<float>(spec, dft_kind_split_32f); }
int NXR_DFT(kvqsDFTFree_R_32f)(void* spec) { return release<float>(spec, dft_kind_real_32f); }
int NXR_DFT(kvqsDFTOutOrdFree_C_32fc)(void* spec) { return release<float>(spec, dft_kind_out_of_order_32f); }
int NXR_DFT(kvqsDFTGetBufSize_C_32fc)(const void* spec, int32_t* size) {
  // The last argument is true for exactly the two kinds, complex and real, that also have an
  // in-memory Init entry.
  return buffer_size<float>(spec, size, dft_kind_complex_32f, true);
}
int NXR_DFT(kvqsDFTGetBufSize_C_32f)(const void* spec, int32_t* size) {
  return buffer_size<float>(spec, size, dft_kind_split_32f, false);
}
int NXR_DFT(kvqsDFTGetBufSize_R_32f)(const void* spec, int32_t* size) {
  return buffer_size<float>(spec, size, dft_kind_real_32f, true);
}
int NXR_DFT(kvqsDFTOutOrdGetBufSize_C_32fc)(const void* spec, int32_t* size) {
  return buffer_size<float>(spec, size, dft_kind_out_of_order_32f, false);
}

// Double precision.


int NXR_DFT(kvqsDFTGetSize_C_64fc)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  // Precision is stated twice, in the template argument and in the tag. The two must agree, since
  // dft_engine<double> compares kinds with the 64f tags only.
  return size_query<double>(dft_kind_complex_64f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTGetSize_R_64f)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return size_query<double>(dft_kind_real_64f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTInit_C_64fc)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  return init_in_memory<double>(dft_kind_complex_64f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInit_R_64f)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  return init_in_memory<double>(dft_kind_real_64f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInitAlloc_C_64fc)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated<double>(spec, dft_kind_complex_64f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_C_64f)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated<double>(spec, dft_kind_split_64f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_R_64f)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated<double>(spec, dft_kind_real_64f, n, flag, hint);
}
int NXR_DFT(kvqsDFTOutOrdInitAlloc_C_64fc)(void** spec, int32_t n, int flag, int hint) {
  // Shares its signature with kvqsDFTInitAlloc_C_64fc, so the tag alone separates the two specs;
  // mixing them up in an edit would give no compile error.
  return init_allocated<double>(spec, dft_kind_out_of_order_64f, n, flag, hint);
}
int NXR_DFT(kvqsDFTFree_C_64fc)(void* spec) { return release<double>(spec, dft_kind_complex_64f); }
int NXR_DFT(kvqsDFTFree_C_64f)(void* spec) { return release<double>(spec, dft_kind_split_64f); }
int NXR_DFT(kvqsDFTFree_R_64f)(void* spec) { return release<double>(spec, dft_kind_real_64f); }
int NXR_DFT(kvqsDFTOutOrdFree_C_64fc)(void* spec) { return release<double>(spec, dft_kind_out_of_order_64f); }
int NXR_DFT(kvqsDFTGetBufSize_C_64fc)(const void* spec, int32_t* size) {
  return buffer_size<double>(spec, size, dft_kind_complex_64f, true);
}
int NXR_DFT(kvqsDFTGetBufSize_C_64f)(const void* spec, int32_t* size) {
  return buffer_size<double>(spec, size, dft_kind_split_64f, false);
}
int NXR_DFT(kvqsDFTGetBufSize_R_64f)(const void* spec, int32_t* size) {
  return buffer_size<double>(spec, size, dft_kind_real_64f, true);
}
int NXR_DFT(kvqsDFTOutOrdGetBufSize_C_64fc)(const void* spec, int32_t* size) {
  // False again, as for the split kind: the flag follows the layout, not the precision, so both
  // halves of the file must be changed together.
  return buffer_size<double>(spec, size, dft_kind_out_of_order_64f, false);
}

}  // extern "C"
