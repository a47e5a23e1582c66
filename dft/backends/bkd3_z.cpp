// The straight-line backend of double-complex transforms of 8 to 128 points:
// its commit installs one generated kernel per direction, and computing is
// then one call of that kernel on the caller's arrays.
#include "common/build_tag.h"
#include "dft/backends/pow2_kernels.h"
#include "dft/interface/backend_records.h"

namespace NXR_BUILD_NS::bkd3_z {
namespace {

const pow2_tbl_row tbl[] = {
    {8, fo8, bo8, fi8, bi8},
    {16, fo16, bo16, fi16, bi16},
    {32, fo32, bo32, fi32, bi32},
    {64, fo64, bo64, fi64, bi64},
    {128, fo128, bo128, fi128, bi128},
    {0, nullptr, nullptr, nullptr, nullptr},
};

int commit(const bkd_record*, dfti_descriptor* descriptor) {
  return pow2_commit(descriptor, DFTI_VAL_DOUBLE, tbl);
}

// The backend registers itself with no descriptor, so an uncommit never
// calls this; it releases nothing.
int myfree(const bkd_record*, dfti_descriptor*) { return 0; }

}  // namespace
}  // namespace NXR_BUILD_NS::bkd3_z

extern "C" {
const bkd_record NXR_DFT(bkd3_z) = {NXR_BUILD_NS::bkd3_z::commit, NXR_BUILD_NS::bkd3_z::myfree};
}
