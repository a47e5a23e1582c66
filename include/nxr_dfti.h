/* The descriptor interface of libnxrcore: create a descriptor for a
   precision, a forward domain and 1 to 7 lengths, configure it, commit it,
   compute forward and backward transforms with it, free it. Every function
   answers a status (enum dfti_status) as a long.

   Lengths and strides are given row-major (the last dimension varies
   fastest). A stride array has dimension + 1 entries: the offset of the
   first element, then one stride per dimension. Lengths, strides and
   distances count elements, not bytes.

   Each parameter of DftiSetValue is read as the type its entry below names
   (int, long, double or a pointer); DftiGetValue writes that type through
   its pointer argument. Pass a long where a long is asked: a plain int in a
   variable argument list is not widened. */
#ifndef NXR_DFTI_H
#define NXR_DFTI_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque: only the library looks inside. */
typedef struct dfti_descriptor dfti_descriptor;

/* Configuration parameters. */
enum dfti_config_param {
  DFTI_CFG_FORWARD_DOMAIN = 0,          /* int; read only */
  DFTI_CFG_DIMENSION = 1,               /* long; read only */
  DFTI_CFG_LENGTHS = 2,                 /* long[dimension]; read only */
  DFTI_CFG_PRECISION = 3,               /* int; read only */
  DFTI_CFG_FORWARD_SCALE = 4,           /* set: double; get: float (single) or double */
  DFTI_CFG_BACKWARD_SCALE = 5,          /* as the forward scale */
  DFTI_CFG_NUMBER_OF_TRANSFORMS = 7,    /* long */
  DFTI_CFG_COMPLEX_STORAGE = 8,         /* int */
  DFTI_CFG_REAL_STORAGE = 9,            /* int */
  DFTI_CFG_CONJUGATE_EVEN_STORAGE = 10, /* int */
  DFTI_CFG_PLACEMENT = 11,              /* int */
  DFTI_CFG_INPUT_STRIDES = 12,          /* long[dimension + 1] */
  DFTI_CFG_OUTPUT_STRIDES = 13,         /* long[dimension + 1] */
  DFTI_CFG_INPUT_DISTANCE = 14,         /* long */
  DFTI_CFG_OUTPUT_DISTANCE = 15,        /* long */
  DFTI_CFG_WORKSPACE = 17,              /* int */
  DFTI_CFG_ORDERING = 18,               /* int */
  DFTI_CFG_TRANSPOSE = 19,              /* int; read only */
  DFTI_CFG_DESCRIPTOR_NAME = 20,        /* set: text; get: char[10] or more */
  DFTI_CFG_PACKED_FORMAT = 21,          /* int */
  DFTI_CFG_COMMIT_STATUS = 22,          /* int; read only */
  DFTI_CFG_VERSION = 23,                /* get only: char[198] or more, no descriptor needed */
  DFTI_CFG_USER_THREADS = 26,           /* long */
  DFTI_NUMBER_OF_USER_THREADS = 26,
  DFTI_CFG_THREAD_LIMIT = 27,           /* long */
  DFTI_CFG_DESTROY_INPUT = 28           /* int: allow or avoid */
};

/* Configuration values. */
enum dfti_config_value {
  DFTI_VAL_COMMITTED = 30,
  DFTI_VAL_UNCOMMITTED = 31,
  DFTI_VAL_COMPLEX = 32,
  DFTI_VAL_REAL = 33,
  DFTI_VAL_SINGLE = 35,
  DFTI_VAL_DOUBLE = 36,
  DFTI_VAL_COMPLEX_COMPLEX = 39, /* interleaved complex; as conjugate-even storage: CCE */
  DFTI_VAL_COMPLEX_REAL = 40,    /* conjugate-even storage in a packed real layout */
  DFTI_VAL_REAL_COMPLEX = 41,    /* never accepted */
  DFTI_VAL_REAL_REAL = 42,       /* split real and imaginary arrays; plain real data */
  DFTI_VAL_INPLACE = 43,
  DFTI_VAL_NOT_INPLACE = 44,
  DFTI_VAL_ORDERED = 48,
  DFTI_VAL_BACKWARD_SCRAMBLED = 49,
  DFTI_VAL_SCRAMBLED = 50, /* never accepted */
  DFTI_VAL_ALLOW = 51,
  DFTI_VAL_AVOID = 52,
  DFTI_VAL_NONE = 53,
  DFTI_VAL_CCS_FORMAT = 54,
  DFTI_VAL_PACK_FORMAT = 55,
  DFTI_VAL_PERM_FORMAT = 56,
  DFTI_VAL_CCE_FORMAT = 57
};

/* Statuses. */
enum dfti_status {
  DFTI_STATUS_SUCCESS = 0,
  DFTI_STATUS_OUT_OF_MEMORY = 1,
  DFTI_STATUS_INVALID_CONFIGURATION = 2,
  DFTI_STATUS_INCONSISTENT_CONFIGURATION = 3, /* also a NULL argument, a read-only or
                                                 unknown parameter, a rejected value */
  DFTI_STATUS_BAD_DESCRIPTOR = 5,             /* NULL or not a descriptor */
  DFTI_STATUS_NOT_IMPLEMENTED = 6,
  DFTI_STATUS_INTERNAL_ERROR = 7,
  DFTI_STATUS_LENGTH_TOO_LARGE = 9 /* beyond what the engine supports (commit) */
};

/* dimension 1: a long length follows; 2 to 7: a pointer to that many longs. */
long DftiCreateDescriptor(dfti_descriptor** handle, int precision, int domain, long dimension,
                          ...);
long DftiCreateDescriptor_s_1d(dfti_descriptor** handle, int domain, long length);
long DftiCreateDescriptor_d_1d(dfti_descriptor** handle, int domain, long length);
long DftiCreateDescriptor_s_md(dfti_descriptor** handle, int domain, long dimension,
                               const long* lengths);
long DftiCreateDescriptor_d_md(dfti_descriptor** handle, int domain, long dimension,
                               const long* lengths);

long DftiSetValue(dfti_descriptor* descriptor, int parameter, ...);
long DftiGetValue(dfti_descriptor* descriptor, int parameter, ...);
long DftiCommitDescriptor(dfti_descriptor* descriptor);
/* 1 data pointer for interleaved in place, 2 for interleaved out of place
   or split in place (real and imaginary arrays), 4 for split out of place. */
long DftiComputeForward(dfti_descriptor* descriptor, void* data1, ...);
long DftiComputeBackward(dfti_descriptor* descriptor, void* data1, ...);
long DftiFreeDescriptor(dfti_descriptor** handle);

/* Aligned memory of the library's memory manager; an alignment below 64 or
   not a power of two means 64. The upper-case and trailing-underscore forms
   take every argument by address. */
void* NXR_malloc(size_t size, int alignment);
void* NXR_MALLOC(const size_t* size, const int* alignment);
void* nxr_malloc(const size_t* size, const int* alignment);
void* nxr_malloc_(const size_t* size, const int* alignment);
void NXR_free(void* block);
void NXR_FREE(void* const* block);
void nxr_free(void* const* block);
void nxr_free_(void* const* block);
/* Threads the library may use for a domain: 1, it is sequential. */
int NXR_Domain_Get_Max_Threads(int domain);
int NXR_DOMAIN_GET_MAX_THREADS(const int* domain);
int nxr_domain_get_max_threads(const int* domain);
int nxr_domain_get_max_threads_(const int* domain);

#ifdef __cplusplus
}
#endif

#endif
