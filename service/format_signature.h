// The conversions of a printf format (flags, width, precision, length, letter), in order. A catalogue text
// replaces a built-in one only when both consume the same arguments in the
// same way, so that a translated file can never make the printer read
// arguments the caller did not pass.
#ifndef NXR_SERVICE_FORMAT_SIGNATURE_H
#define NXR_SERVICE_FORMAT_SIGNATURE_H

namespace nxr::service {

bool same_conversions(const char* candidate, const char* reference);

}  // namespace nxr::service

#endif
