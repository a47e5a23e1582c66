// What other folders may use of the batch engine: its run time (arena,
// owner lists, child-slot arrays, twiddle functions) and the double inverse
// and forward plan interfaces. The engine exists in the sv3 build only, so
// its names carry that tag literally; the entries outside callers reach
// directly have plain names.
//
// Every size, count, stride and distance is a signed 64-bit count of
// complex elements (16 bytes), every status an nxrgStatus: 0 success,
// 1 allocation failed, 3 null pointer, 7 unsupported.
#ifndef NXR_DFT_BATCH_BATCH_H
#define NXR_DFT_BATCH_BATCH_H

#include <cstdint>

#include "common/export.h"

extern "C" {

typedef int64_t nxrgStatus;
// The address of the next free byte of a buffer; the buffer's first word.
typedef uint64_t nxrgArena;

// Owner list: the nodes a node owns, head held by the owner.
struct nxrgEnvList {
  void* env;
  nxrgEnvList* next;
  nxrgArena* arena;
  int64_t alignment;
};

// Child-slot array: how a node reaches its children by position. It owns
// nothing; the owner list releases the children.
struct nxrgChList {
  void** slots;
  nxrgArena* arena;
  int64_t alignment;
  int64_t count;
};

// Thread record of the threaded flavours.
struct nxrgBatchThread {
  int64_t nthreads;
  int64_t ithread;
  void* scratch;
};

// A plan handle: the plan's top node.
typedef void* nxrgDFTBatchSpec;

struct nxrgComplex64 {
  double re;
  double im;
};
struct nxrgComplex32 {
  float re;
  float im;
};

NXR_EXPORT void* nxr_dft_sv3_nxrgArenaMalloc(nxrgArena* arena, int64_t bytes);
NXR_EXPORT void nxr_dft_sv3_nxrgArenaFree(nxrgArena* arena, void* pointer, int64_t bytes);
NXR_EXPORT nxrgEnvList* nxr_dft_sv3_nxrgEnvList___init__(nxrgEnvList* list, nxrgArena* arena,
                                                         int64_t alignment);
NXR_EXPORT void* nxr_dft_sv3_nxrgEnvList_add(nxrgEnvList* head, void* node);
NXR_EXPORT int64_t nxr_dft_sv3_nxrgEnvList_add_mem(int64_t count, int64_t alignment);
NXR_EXPORT void nxr_dft_sv3_nxrgEnvList_freeChildren(nxrgEnvList* head);
NXR_EXPORT void nxr_dft_sv3_nxrgEnvList___del__(nxrgEnvList* head);
NXR_EXPORT nxrgChList* nxr_dft_sv3_nxrgChList___init__(nxrgChList* list, nxrgArena* arena,
                                                       int64_t alignment);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgChList_setSize(nxrgChList* list, int64_t count);
NXR_EXPORT int64_t nxr_dft_sv3_nxrgChList_add_mem(int64_t count, int64_t alignment);
NXR_EXPORT void nxr_dft_sv3_nxrgChList___del__(nxrgChList* list);

NXR_EXPORT double nxr_dft_sv3_nxrgCosPi_64fc(double x);
NXR_EXPORT double nxr_dft_sv3_nxrgSinPi_64fc(double x);
NXR_EXPORT float nxr_dft_sv3_nxrgCosPi_32fc(float x);
NXR_EXPORT float nxr_dft_sv3_nxrgSinPi_32fc(float x);
NXR_EXPORT nxrgComplex64 nxr_dft_sv3_nxrgOmegaPi_64fc(double x);
NXR_EXPORT nxrgComplex32 nxr_dft_sv3_nxrgOmegaPi_32fc(float x);
NXR_EXPORT nxrgComplex64 nxr_dft_sv3_nxrgOmega_64fc(int64_t n, int64_t k);
NXR_EXPORT nxrgComplex32 nxr_dft_sv3_nxrgOmega_32fc(int64_t n, int64_t k);
NXR_EXPORT int64_t nxr_dft_sv3_nxrgPowMod_64fc(int64_t a, int64_t b, int64_t k, int64_t m);
NXR_EXPORT int64_t nxr_dft_sv3_nxrgPowMod_32fc(int64_t a, int64_t b, int64_t k, int64_t m);

// Double inverse plan interface: sizes, Init into caller memory, InitAlloc
// into memory of the service layer, Free.
NXR_EXPORT nxrgStatus nxrgDFTInvBatchGetSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                  int64_t istride, int64_t ostride, int64_t howmany,
                                                  int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                               int64_t odist, int64_t istride, int64_t ostride,
                                               int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                    int64_t idist, int64_t odist, int64_t istride,
                                                    int64_t ostride, int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTInvBatchIGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                                   int64_t howmany, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                                int64_t stride, int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                     int64_t distance, int64_t stride,
                                                     int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchIFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTInvBatchTGetSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                   int64_t istride, int64_t ostride,
                                                   int64_t howmany, int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTGetThreadSize_64fc(
    int64_t n, int64_t idist, int64_t odist, int64_t istride, int64_t ostride, int64_t howmany,
    int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchTInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                                int64_t odist, int64_t istride, int64_t ostride,
                                                int64_t howmany, int64_t nparts, void* buffer);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                 int64_t idist, int64_t odist,
                                                                 int64_t istride, int64_t ostride,
                                                                 int64_t howmany, int64_t nparts);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchTFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTInvBatchITGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                                    int64_t howmany, int64_t nparts,
                                                    int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITGetThreadSize_64fc(
    int64_t n, int64_t distance, int64_t stride, int64_t howmany, int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchITInit_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                 int64_t distance, int64_t stride, int64_t howmany,
                                                 int64_t nparts, void* buffer);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                  int64_t distance, int64_t stride,
                                                                  int64_t howmany, int64_t nparts);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchITFree_64fc(nxrgDFTBatchSpec spec);

// Compute entries: the whole batch (Batch, BatchI) or one thread's share
// (BatchT, BatchIT) of unscaled inverse DFTs (exponent +). The whole-batch
// entries take scratch from the plan's own arena, one call at a time per
// plan; each thread of a threaded call passes its own record and a scratch
// buffer of the thread size query's bytes.
NXR_EXPORT nxrgStatus nxrgDFTInvBatch_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                           nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxrgDFTInvBatchI_64fc(nxrgComplex64* data, nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchT_64fc(const nxrgComplex64* src,
                                                        nxrgComplex64* dst,
                                                        const nxrgBatchThread* thread,
                                                        nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTInvBatchIT_64fc(nxrgComplex64* data,
                                                         const nxrgBatchThread* thread,
                                                         nxrgDFTBatchSpec spec);

// Double forward plan interface: sizes, Init into caller memory, InitAlloc
// into memory of the service layer, Free.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchGetSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                  int64_t istride, int64_t ostride, int64_t howmany,
                                                  int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                               int64_t odist, int64_t istride, int64_t ostride,
                                               int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                    int64_t idist, int64_t odist, int64_t istride,
                                                    int64_t ostride, int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                                   int64_t howmany, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t distance,
                                                int64_t stride, int64_t howmany, void* buffer);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                     int64_t distance, int64_t stride,
                                                     int64_t howmany);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchIFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTFwdBatchTGetSize_64fc(int64_t n, int64_t idist, int64_t odist,
                                                   int64_t istride, int64_t ostride,
                                                   int64_t howmany, int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTGetThreadSize_64fc(
    int64_t n, int64_t idist, int64_t odist, int64_t istride, int64_t ostride, int64_t howmany,
    int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchTInit_64fc(nxrgDFTBatchSpec* spec, int64_t n, int64_t idist,
                                                int64_t odist, int64_t istride, int64_t ostride,
                                                int64_t howmany, int64_t nparts, void* buffer);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                 int64_t idist, int64_t odist,
                                                                 int64_t istride, int64_t ostride,
                                                                 int64_t howmany, int64_t nparts);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchTFree_64fc(nxrgDFTBatchSpec spec);

NXR_EXPORT nxrgStatus nxrgDFTFwdBatchITGetSize_64fc(int64_t n, int64_t distance, int64_t stride,
                                                    int64_t howmany, int64_t nparts,
                                                    int64_t* bytes);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITGetThreadSize_64fc(
    int64_t n, int64_t distance, int64_t stride, int64_t howmany, int64_t nparts, int64_t* bytes);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchITInit_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                 int64_t distance, int64_t stride, int64_t howmany,
                                                 int64_t nparts, void* buffer);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITInitAlloc_64fc(nxrgDFTBatchSpec* spec, int64_t n,
                                                                  int64_t distance, int64_t stride,
                                                                  int64_t howmany, int64_t nparts);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchITFree_64fc(nxrgDFTBatchSpec spec);

// Compute entries: the whole batch (Batch, BatchI) or one thread's share
// (BatchT, BatchIT) of unscaled forward DFTs (exponent −). The whole-batch
// entries take scratch from the plan's own arena, one call at a time per
// plan; each thread of a threaded call passes its own record and a scratch
// buffer of the thread size query's bytes.
NXR_EXPORT nxrgStatus nxrgDFTFwdBatch_64fc(const nxrgComplex64* src, nxrgComplex64* dst,
                                           nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxrgDFTFwdBatchI_64fc(nxrgComplex64* data, nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchT_64fc(const nxrgComplex64* src,
                                                        nxrgComplex64* dst,
                                                        const nxrgBatchThread* thread,
                                                        nxrgDFTBatchSpec spec);
NXR_EXPORT nxrgStatus nxr_dft_sv3_nxrgDFTFwdBatchIT_64fc(nxrgComplex64* data,
                                                         const nxrgBatchThread* thread,
                                                         nxrgDFTBatchSpec spec);

}  // extern "C"

#endif
