// Untagged dispatch stubs of the descriptor interface: the verbose line, the
// version text, the creators of the eight kinds and the node constructor,
// and the commit cores of the general fallback.
#include "dft/interface/dispatch.h"
#include "service/service.h"

namespace nxr::dft::dispatch {

namespace {

// Picks the processor-specific build of the library at run time and gives callers one untagged
// entry point per interface function. chosen_build compares the detected processor code with
// builds_by_code and yields that build's table of function pointers. A stub names its slot as a
// template argument of resolve, checks the address it gets and forwards its arguments unchanged.
// With no address it returns DFTI_STATUS_INTERNAL_ERROR, except the verbose stub, which has no
// result. No stub looks into the descriptor or the lengths, so a bad argument reaches the target
// as it came.
constexpr int unsupported_message = 1213;

// The table of every build, with the processor-type code that selects it.
constexpr struct {
  // Compared for equality only, so a processor whose code has no row counts as unsupported even if
  // another build could run on it.
  int code;
  // The rows and the extern declarations in dispatch_targets.h come from the same
  // NXR_FOR_EACH_BUILD list, so a build added there must also define its table or the link fails.
  const dfti_dispatch_targets* targets;
} builds_by_code[] = {
#define NXR_TARGETS_OF(tag, code) {code, &nxr_dft_##tag##_dispatch_targets},
    NXR_FOR_EACH_BUILD(NXR_TARGETS_OF)
#undef NXR_TARGETS_OF
};

}  // namespace

// Returns the table of the first row whose code matches. With no match it prints the message and
// asks to exit; null comes back only if that exit returns, so callers must be ready for it.
const dfti_dispatch_targets* chosen_build() {
  const int code = nxr_serv_cpu_detect();
  for (const auto& build : builds_by_code)
    if (build.code == code) return build.targets;
  // The message carries the detected code, so the report shows which processor type had no row.
  nxr_serv_print(0, unsupported_message, 1, nxr_serv_cpu_detect());
  nxr_serv_exit(1);
  // An exit handler that returns leaves no build to call.
  return nullptr;
}

}  // namespace nxr::dft::dispatch

using nxr::dft::dispatch::resolve;
using targets = dfti_dispatch_targets;

extern "C" {

// With no result to carry an error, a missing target means the call is silently dropped.
void nxr_dft_dfti_verbose(dfti_descriptor* descriptor) {
  if (auto target = resolve<&targets::dfti_verbose>()) target(descriptor);
}

// When the target is missing the buffer stays unwritten, so the status must be checked before the
// text is read.
int nxr_dft_dfti_get_version_string(char* buffer, size_t length) {
  auto target = resolve<&targets::dfti_get_version_string>();
  return target ? target(buffer, length) : DFTI_STATUS_INTERNAL_ERROR;
}

// The four several-dimension creators share one function type, so the compiler accepts any of
// their slots here; only the name given to resolve ties a stub to its kind. On the internal error
// *out is not written.
int nxr_dft_dfti_create_srmd(dfti_descriptor** out, int dimension, const long* lengths) {
  auto target = resolve<&targets::dfti_create_srmd>();
  return target ? target(out, dimension, lengths) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_scmd(dfti_descriptor** out, int dimension, const long* lengths) {
  auto target = resolve<&targets::dfti_create_scmd>();
  return target ? target(out, dimension, lengths) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_drmd(dfti_descriptor** out, int dimension, const long* lengths) {
  auto target = resolve<&targets::dfti_create_drmd>();
  return target ? target(out, dimension, lengths) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_dcmd(dfti_descriptor** out, int dimension, const long* lengths) {
  auto target = resolve<&targets::dfti_create_dcmd>();
  return target ? target(out, dimension, lengths) : DFTI_STATUS_INTERNAL_ERROR;
}

// The single length is passed by value. Naming an md slot here would not compile, since that type
// takes three arguments.
int nxr_dft_dfti_create_sr1d(dfti_descriptor** out, long length) {
  auto target = resolve<&targets::dfti_create_sr1d>();
  return target ? target(out, length) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_sc1d(dfti_descriptor** out, long length) {
  auto target = resolve<&targets::dfti_create_sc1d>();
  return target ? target(out, length) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_dr1d(dfti_descriptor** out, long length) {
  auto target = resolve<&targets::dfti_create_dr1d>();
  return target ? target(out, length) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_dfti_create_dc1d(dfti_descriptor** out, long length) {
  auto target = resolve<&targets::dfti_create_dc1d>();
  return target ? target(out, length) : DFTI_STATUS_INTERNAL_ERROR;
}

// Precision, domain and rank are run-time arguments here, while the creators above fix the kind by
// name.
int nxr_dft_dfti_create_node(dfti_descriptor** out, int precision, int domain, int rank,
                             const long* lengths) {
  auto target = resolve<&targets::dfti_create_node>();
  return target ? target(out, precision, domain, rank, lengths) : DFTI_STATUS_INTERNAL_ERROR;
}

// The commit functions of fallback.h build the node chain first and then call this stub, so the
// core expects a root that already carries its chain.
int nxr_dft_commit_descriptor_core_s_r2c_md(dfti_descriptor* root) {
  auto target = resolve<&targets::core_s_r2c_md>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_commit_descriptor_core_s_r2c_1d(dfti_descriptor* root) {
  auto target = resolve<&targets::core_s_r2c_1d>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_commit_descriptor_core_s_c2c_md(dfti_descriptor* root) {
  auto target = resolve<&targets::core_s_c2c_md>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_commit_descriptor_core_s_c2c_1d(dfti_descriptor* root) {
  auto target = resolve<&targets::core_s_c2c_1d>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

// The d cores have the same type as the s cores, so a slot of the wrong precision would compile
// here.
int nxr_dft_commit_descriptor_core_d_r2c_md(dfti_descriptor* root) {
  auto target = resolve<&targets::core_d_r2c_md>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_commit_descriptor_core_d_r2c_1d(dfti_descriptor* root) {
  auto target = resolve<&targets::core_d_r2c_1d>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

int nxr_dft_commit_descriptor_core_d_c2c_md(dfti_descriptor* root) {
  auto target = resolve<&targets::core_d_c2c_md>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

// The core's status is passed on as it is, so the calling commit function sees either the core's
// own answer or the internal error.
int nxr_dft_commit_descriptor_core_d_c2c_1d(dfti_descriptor* root) {
  auto target = resolve<&targets::core_d_c2c_1d>();
  return target ? target(root) : DFTI_STATUS_INTERNAL_ERROR;
}

}  // extern "C"
