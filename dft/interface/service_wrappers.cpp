// Aligned memory and the thread-count query for programs, with the
// by-address forms for callers that pass every argument by reference.
#include "nxr_dfti.h"
#include "service/memory.h"
#include "service/service.h"

extern "C" {

// Forwards aligned allocation, release and the thread-count query to the service layer, each under
// several spellings. The by-address spellings read their arguments through pointers, which must
// therefore be valid, and reach the same service call as the by-value form.
void* NXR_malloc(size_t size, int alignment) { return nxr_serv_malloc(size, alignment); }
void* NXR_MALLOC(const size_t* size, const int* alignment) { return NXR_malloc(*size, *alignment); }
void* nxr_malloc(const size_t* size, const int* alignment) { return NXR_malloc(*size, *alignment); }
void* nxr_malloc_(const size_t* size, const int* alignment) {
  return NXR_malloc(*size, *alignment);
}

void NXR_free(void* block) { nxr_serv_free(block); }
// Takes the address of the caller's pointer variable, not the block itself. The variable is left
// unchanged, so it still holds the old address afterwards.
void NXR_FREE(void* const* block) { nxr_serv_free(*block); }
void nxr_free(void* const* block) { nxr_serv_free(*block); }
void nxr_free_(void* const* block) { nxr_serv_free(*block); }

int NXR_Domain_Get_Max_Threads(int domain) { return nxr_serv_domain_get_max_threads(domain); }
int NXR_DOMAIN_GET_MAX_THREADS(const int* domain) { return NXR_Domain_Get_Max_Threads(*domain); }
int nxr_domain_get_max_threads(const int* domain) { return NXR_Domain_Get_Max_Threads(*domain); }
int nxr_domain_get_max_threads_(const int* domain) { return NXR_Domain_Get_Max_Threads(*domain); }

}  // extern "C"
