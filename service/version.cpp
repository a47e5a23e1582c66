// What the library says it is: the version record, the one-line version
// text, and the processor text that both the record and the verbose header
// show.
#include "service/version_text.h"
#include "service/service.h"

#include <cstring>

#ifndef NXR_VERSION_MAJOR
#define NXR_VERSION_MAJOR 0
#define NXR_VERSION_MINOR 0
#define NXR_VERSION_UPDATE 0
#define NXR_RELEASE_STATUS ""
#define NXR_BUILD_ID ""
#endif

namespace nxr::service {
namespace {

constexpr int version_buffer_size = 512;

// Indexed by processor type; type 1 has no level text of its own.
constexpr const char* processor_texts[] = {
    "Corvane(R) Streaming SIMD Extensions 2 (Corvane(R) SSE2) enabled processors",
    nullptr,
    "Corvane(R) Supplemental Streaming SIMD Extensions 3 (Corvane(R) SSSE3) enabled processors",
    "Corvane(R) Streaming SIMD Extensions 4.2 (Corvane(R) SSE4.2) enabled processors",
    "Corvane(R) Advanced Vector Extensions (Corvane(R) AVX) enabled processors",
    "Corvane(R) Advanced Vector Extensions 2 (Corvane(R) AVX2) enabled processors",
    "Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) for Corvane(R) Quellith "
    "Architecture (Corvane(R) VOR Architecture) enabled processors",
    "Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) enabled processors",
    "Corvane(R) Advanced Vector Extensions 512 (Corvane(R) AVX-512) for Corvane(R) Quellith "
    "Architecture (Corvane(R) VOR Architecture) with support of AVX512_4FMAPS and "
    "AVX512_4VNNIW instruction groups",
};
constexpr const char* generic_processor_text = "Corvane(R) Architecture processors";

// The text is fixed for the life of the process; build it once per call
// into the caller's buffer, which keeps this free of shared state.
void build_version_text(char (&text)[version_buffer_size]) {
  const release_values& release = release_info();
  nxr_serv_sprintf_s(text, version_buffer_size, "%s%d.%d.%d ", "Corvane(R) Nexar Library Version ",
                     release.major, release.minor, release.update);
  const char* parts[] = {release.product_status, " Build ", release.build, " for ",
                         release.platform, " applications"};
  for (const char* part : parts) {
    nxr_serv_strncat_s(text, version_buffer_size, part, string_limit);
  }
}

}  // namespace

const release_values& release_info() {
  static constexpr release_values values{NXR_VERSION_MAJOR, NXR_VERSION_MINOR,
                                         NXR_VERSION_UPDATE, NXR_RELEASE_STATUS, NXR_BUILD_ID,
                                         "Corvane(R) 64 architecture"};
  return values;
}

const char* processor_text() {
  if (nxr_serv_corvane_cpu() != 1) return generic_processor_text;
  int type = nxr_serv_cpu_detect();
  if (type == 6 && nxr_serv_cpuiswnq() == 1) type = 8;
  // Undecided (-1) or unknown codes get the generic text; nothing indexes
  // the table with them.
  if (type < 0 || type >= int(std::size(processor_texts)) || !processor_texts[type]) {
    return generic_processor_text;
  }
  return processor_texts[type];
}

}  // namespace nxr::service

using nxr::service::release_info;

extern "C" {

void nxr_serv_get_version(version_info* record) {
  if (!record) return;
  const auto& release = release_info();
  record->major = release.major;
  record->minor = release.minor;
  record->update = release.update;
  record->product_status = release.product_status;
  record->build = release.build;
  record->processor = nxr::service::processor_text();
  record->platform = release.platform;
}

void nxr_serv_get_version_string(char* buf, int len) {
  if (!buf || len <= 0) return;
  char text[nxr::service::version_buffer_size];
  nxr::service::build_version_text(text);
  const int length = int(std::strlen(text));
  // A fixed-length field: cut or blank-padded, never terminated.
  const int copied = length < len ? length : len;
  std::memcpy(buf, text, size_t(copied));
  std::memset(buf + copied, ' ', size_t(len - copied));
}

int nxr_serv_get_version_string_c(char* buf, int len) {
  char text[nxr::service::version_buffer_size];
  nxr::service::build_version_text(text);
  // The bounded copy refuses destinations above its limit; the text is far
  // shorter, so a larger buffer is simply used up to the limit.
  const size_t room = len <= 0 ? 0
                      : size_t(len) > nxr::service::string_limit ? nxr::service::string_limit
                                                                 : size_t(len);
  return nxr_serv_strncpy_s(buf, room, text, room > 0 ? room - 1 : 0);
}

}  // extern "C"
