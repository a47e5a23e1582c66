// Release values and the processor text, shared by the version record and
// the verbose header.
#ifndef NXR_SERVICE_VERSION_TEXT_H
#define NXR_SERVICE_VERSION_TEXT_H

namespace nxr::service {

struct release_values {
  int major;
  int minor;
  int update;
  const char* product_status;
  const char* build;
  const char* platform;
};

const release_values& release_info();
// The level text of the decided processor type; the generic text when the
// vendor test fails or no supported type is decided.
const char* processor_text();

}  // namespace nxr::service

#endif
