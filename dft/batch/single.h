// The single-precision plan interface of the batch engine, both
// directions: sizes, Init into caller memory, InitAlloc into memory of the
// service layer, Free, and the compute entries. Sizes, counts, strides and
// distances are signed 64-bit counts of complex elements (8 bytes); every
// status an nxrgStatus (0 success, 1 allocation failed, 3 null pointer,
// 7 unsupported). The inverse has exponent +, the forward exponent −; no
// transform is scaled.
//
// The whole-batch entries take their scratch from the plan's own buffer,
// one call at a time per plan; each thread of a threaded call passes its
// own record and a scratch buffer of the thread size query's bytes.
#ifndef NXR_DFT_BATCH_SINGLE_H
#define NXR_DFT_BATCH_SINGLE_H

#include <cstdint>

#include "common/export.h"
#include "dft/batch/batch.h"

extern "C" {

// Inverse.

NXR_EXPORT nxrgStatus nxrgDFTInvBatchGetSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                  int64_t istride, int64_t ostride, int64_t howmany,
                                                  int64_t* bytes);
// The in-place flavour takes one distance and one stride, which serve for reading and writing
// alike. A null bytes gives 3; a shape that cannot be sized gives 7 and leaves *bytes as it was.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                                   int64_t howmany, int64_t* bytes);
// Sizes the plan's own buffer for the threaded flavour. The scratch each thread brings is separate
// and comes from the thread size query, so a caller who provides all the memory needs both
// figures.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchTGetSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                   int64_t istride, int64_t ostride,
                                                   int64_t howmany, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchITGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                                    int64_t howmany, int64_t* bytes);
// The figure is for one thread, not for the whole team: four threads need four separate buffers of
// this many bytes. Ask with the arguments the plan is built from, since the figure follows from
// the shape.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_32fc(int64_t n, int64_t idist,
                                                                     int64_t odist, int64_t istride,
                                                                     int64_t ostride,
                                                                     int64_t howmany,
                                                                     int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_32fc(int64_t n, int64_t distance,
                                                                      int64_t stride,
                                                                      int64_t howmany,
                                                                      int64_t* bytes);
// The buffer must hold at least the bytes the matching size query gives for the same arguments; no
// length is passed, so a short one is not noticed. The plan is built inside it and *spec points
// into it, so the buffer must neither move nor go away before Free. *spec is written only on
// success.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                               int64_t odist, int64_t istride, int64_t ostride,
                                               int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                                int64_t stride, int64_t howmany, void* buffer);
// Also gives 7 when the thread scratch for this shape cannot be sized, so a threaded plan that was
// built has a thread size to go with it.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchTInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                                int64_t odist, int64_t istride, int64_t ostride,
                                                int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchITInit_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                 int64_t distance, int64_t stride, int64_t howmany,
                                                 void* buffer);
// Sizes, allocates and initialises in one call, so no size query is needed first. On failure the
// block is given back and *spec stays unwritten.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                    int64_t idist, int64_t odist, int64_t istride,
                                                    int64_t ostride, int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                     int64_t distance, int64_t stride,
                                                     int64_t howmany);
// Allocates the plan only. Each thread's scratch is still the caller's to provide, from the thread
// size query.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                 int64_t idist, int64_t odist,
                                                                 int64_t istride, int64_t ostride,
                                                                 int64_t howmany);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                  int64_t distance, int64_t stride,
                                                                  int64_t howmany);
// Takes plans made by Init and by InitAlloc. The handle points into the plan's buffer, so it must
// not be used again afterwards, even where the buffer remains with the caller. A null plan gives
// 3.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITFree_32fc(nxrgDFTBatchSpec spec);
// Point j of transform t is read at src[t·idist + j·istride], and the output follows odist and
// ostride likewise. With idist 16 and istride 1, point 3 of transform 2 is src[35].
NXR_EXPORT nxrgStatus nxrgDFTInvBatch_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                           nxrgDFTBatchSpec spec);
// Accepts only a plan built by the in-place, unthreaded Init or InitAlloc of this direction;
// another kind of plan gives 7 and leaves the data alone.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchI_32fc(nxrgComplex32* data, nxrgDFTBatchSpec spec);
// Does one thread's share. The batch is complete once each ithread from 0 to nthreads − 1 has been
// run with the same nthreads. The calls may overlap in time because they only read the plan and
// work in their own scratch.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchT_32fc(const nxrgComplex32* src,
                                                        nxrgComplex32* dst,
                                                        const nxrgBatchThread* thread,
                                                        nxrgDFTBatchSpec spec);
// Each index must run exactly once per batch: a repeated call would transform its share a second
// time, since the input has been overwritten.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchIT_32fc(nxrgComplex32* data,
                                                         const nxrgBatchThread* thread,
                                                         nxrgDFTBatchSpec spec);

// Forward.

NXR_EXPORT nxrgStatus nxrgDFTFwdBatchGetSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                  int64_t istride, int64_t ostride, int64_t howmany,
                                                  int64_t* bytes);
// The byte figures follow from the shape and the flavour, not from the direction, so the forward
// and inverse queries agree for equal arguments.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                                   int64_t howmany, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchTGetSize_32fc(int64_t n, int64_t idist, int64_t odist,
                                                   int64_t istride, int64_t ostride,
                                                   int64_t howmany, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchITGetSize_32fc(int64_t n, int64_t distance, int64_t stride,
                                                    int64_t howmany, int64_t* bytes);
// As the figure is the same for both directions, one scratch buffer can serve a thread for a
// forward and then an inverse call of the same shape.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_32fc(int64_t n, int64_t idist,
                                                                     int64_t odist, int64_t istride,
                                                                     int64_t ostride,
                                                                     int64_t howmany,
                                                                     int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_32fc(int64_t n, int64_t distance,
                                                                      int64_t stride,
                                                                      int64_t howmany,
                                                                      int64_t* bytes);
// The direction is fixed when the plan is built. A forward plan handed to an inverse compute entry
// gives 7, so a round trip needs two plans, each in its own buffer.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                               int64_t odist, int64_t istride, int64_t ostride,
                                               int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                                int64_t stride, int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchTInit_32fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                                int64_t odist, int64_t istride, int64_t ostride,
                                                int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchITInit_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                 int64_t distance, int64_t stride, int64_t howmany,
                                                 void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                    int64_t idist, int64_t odist, int64_t istride,
                                                    int64_t ostride, int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                     int64_t distance, int64_t stride,
                                                     int64_t howmany);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                 int64_t idist, int64_t odist,
                                                                 int64_t istride, int64_t ostride,
                                                                 int64_t howmany);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_32fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                  int64_t distance, int64_t stride,
                                                                  int64_t howmany);
// Freeing a plan from Init leaves its buffer free for another Init, which writes the bookkeeping
// words at its start anew.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTFree_32fc(nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITFree_32fc(nxrgDFTBatchSpec spec);
// As nothing is scaled, forward followed by inverse multiplies every point by n: with n = 8, a
// value of 1 comes back as 8.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatch_32fc(const nxrgComplex32* src, nxrgComplex32* dst,
                                           nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchI_32fc(nxrgComplex32* data, nxrgDFTBatchSpec spec);
// An ithread of nthreads or more gives 0 and does no work, so a larger team than nthreads may make
// the call.
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchT_32fc(const nxrgComplex32* src,
                                                        nxrgComplex32* dst,
                                                        const nxrgBatchThread* thread,
                                                        nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchIT_32fc(nxrgComplex32* data,
                                                         const nxrgBatchThread* thread,
                                                         nxrgDFTBatchSpec spec);

}  // extern "C"

#endif
