// The straight-line backend of single-complex transforms of 16, 32 and 64 points:
// its commit installs one generated kernel per direction, and computing is
// then one call of that kernel on the caller's arrays.
#include "common/build_tag.h"
#include "dft/backends/pow2_kernels.h"
#include "dft/interface/backend_records.h"

namespace NXR_BUILD_NS::bkd3_c {
namespace {

const pow2_tbl_row tbl[] = {
    {16, fo16, bo16, fi16, bi16},
    {32, fo32, bo32, fi32, bi32},
    {64, fo64, bo64, fi64, bi64},
    {0, nullptr, nullptr, nullptr, nullptr},
};

int commit(const bkd_record*, dfti_descriptor* descriptor) {
  return pow2_commit(descriptor, DFTI_VAL_SINGLE, tbl);
}

// The backend registers itself with no descriptor, so an uncommit never
// calls this; it releases nothing.
int myfree(const bkd_record*, dfti_descriptor*) { return 0; }

}  // namespace
}  // namespace NXR_BUILD_NS::bkd3_c

extern "C" {
const bkd_record NXR_DFT(bkd3_c) = {NXR_BUILD_NS::bkd3_c::commit, NXR_BUILD_NS::bkd3_c::myfree};
}
