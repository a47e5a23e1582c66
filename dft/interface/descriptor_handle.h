// The handle test of the exported descriptor entries (creation, commit,
// compute, the value queries), compiled once.
#ifndef NXR_DFT_INTERFACE_DESCRIPTOR_HANDLE_H
#define NXR_DFT_INTERFACE_DESCRIPTOR_HANDLE_H

#include "dft/interface/descriptor.h"

namespace nxr::dft {

// A handle the exported entries accept: not null and made by the creator.
inline bool valid_descriptor(const dfti_descriptor* d) { return d && d->magic == dfti_magic; }

}  // namespace nxr::dft

#endif
