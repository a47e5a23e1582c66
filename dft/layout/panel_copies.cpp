// Panel copies: W adjacent strided sequences to W contiguous panel rows and
// back. Every width and element type is the same transposing copy; the
// widths only fix how many sequences one call moves, and the build's
// vector width decides the tile size inside.
#include "common/build_tag.h"
#include "dft/layout/complex_moves.h"
#include "dft/layout/layout.h"

using std::int64_t;
namespace moves = NXR_BUILD_NS::layout;

extern "C" {

// Panels of the gathers and scatters.
void NXR_DFT(dft_row_zcopy_4_r_mod8)(const void* source, const int64_t* stride, const int64_t* n,
                                     void* panel) {
  // Both data pointers are untyped, so the template arguments alone fix the element type and the
  // width. Passing float data here would still compile. The stride and n pointers go on unread, so
  // whatever happens for a zero or negative n is decided in panel_forward.
  moves::panel_forward<4, double>(source, stride, n, panel);
}
// The width is part of the name and not an argument, so the caller picks the entry that matches
// the sequences left. Twenty sequences, for example, take two calls of this one and one of the
// 4-wide entry.
void NXR_DFT(dft_row_zcopy_8_r_mod8)(const void* source, const int64_t* stride, const int64_t* n,
                                     void* panel) {
  moves::panel_forward<8, double>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_8_r_mod8)(const void* source, const int64_t* stride, const int64_t* n,
                                     void* panel) {
  // Same width as the double entry above but with elements of half the size, so a panel filled
  // here must go back through an 8-wide float entry.
  moves::panel_forward<8, float>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_16_r_mod8)(const void* source, const int64_t* stride, const int64_t* n,
                                      void* panel) {
  moves::panel_forward<16, float>(source, stride, n, panel);
}
// The user side stays the first argument and the panel the last, as in the forward copies, so here
// data flows from the last argument to the first and const moves to the panel.
void NXR_DFT(dft_row_zcopy_back_4_rout_mod8)(void* destination, const int64_t* stride,
                                             const int64_t* n, const void* panel) {
  moves::panel_back<4, double>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_back_8_rout_mod8)(void* destination, const int64_t* stride,
                                             const int64_t* n, const void* panel) {
  moves::panel_back<8, double>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_back_8_rout_mod8)(void* destination, const int64_t* stride,
                                             const int64_t* n, const void* panel) {
  moves::panel_back<8, float>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_back_16_rout_mod8)(void* destination, const int64_t* stride,
                                              const int64_t* n, const void* panel) {
  // Sixteen float elements take the same bytes as eight double ones, so the widest float and
  // double panels have equally much data per element index.
  moves::panel_back<16, float>(destination, stride, n, panel);
}

// Panels of the batched and column passes.
void NXR_DFT(dft_row_zcopy_8)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  // The same instantiation as the _r_mod8 entry of this width and type: both names give the same
  // result, and a change to the template reaches both.
  moves::panel_forward<8, double>(source, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_4)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  moves::panel_forward<4, double>(source, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_2)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  // Width 2 is the narrowest here. Seven sequences split into 4 + 2 and leave one that no entry in
  // this group takes alone.
  moves::panel_forward<2, double>(source, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_back_8)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  // Undoes the 8-wide double forward copy when given the same stride and n, provided the strided
  // positions are distinct.
  moves::panel_back<8, double>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_back_4)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  moves::panel_back<4, double>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_zcopy_back_2)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  moves::panel_back<2, double>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_16)(const void* source, const int64_t* stride, const int64_t* n,
                               void* panel) {
  moves::panel_forward<16, float>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_8)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  moves::panel_forward<8, float>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_4)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  moves::panel_forward<4, float>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_2)(const void* source, const int64_t* stride, const int64_t* n,
                              void* panel) {
  moves::panel_forward<2, float>(source, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_back_16)(void* destination, const int64_t* stride, const int64_t* n,
                                    const void* panel) {
  // Writes sixteen sequences whatever the caller meant to store; with fewer left, the adjacent
  // positions beyond them would be overwritten, so a narrower entry must take the rest.
  moves::panel_back<16, float>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_back_8)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  moves::panel_back<8, float>(destination, stride, n, panel);
}
void NXR_DFT(dft_row_ccopy_back_4)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  moves::panel_back<4, float>(destination, stride, n, panel);
}
// C linkage rules out overloads, so each width, element type and direction needs its own name; a
// new width needs a forward and a back entry.
void NXR_DFT(dft_row_ccopy_back_2)(void* destination, const int64_t* stride, const int64_t* n,
                                   const void* panel) {
  moves::panel_back<2, float>(destination, stride, n, panel);
}

}  // extern "C"
