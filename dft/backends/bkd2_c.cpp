// The straight-line backend of the smallest single-complex transforms of 2, 4 and 8 points:
// its commit installs one generated kernel per direction, and computing is
// then one call of that kernel on the caller's arrays.
#include "common/build_tag.h"
#include "dft/backends/pow2_kernels.h"
#include "dft/interface/backend_records.h"

namespace NXR_BUILD_NS::bkd2_c {
namespace {

const pow2_tbl_row tbl[] = {
    {2, fo2, bo2, fi2, bi2},
    {4, fo4, bo4, fi4, bi4},
    {8, fo8, bo8, fi8, bi8},
    {0, nullptr, nullptr, nullptr, nullptr},
};

int commit(const bkd_record*, dfti_descriptor* descriptor) {
  return pow2_commit(descriptor, DFTI_VAL_SINGLE, tbl);
}

// The backend registers itself with no descriptor, so an uncommit never
// calls this; it releases nothing.
int myfree(const bkd_record*, dfti_descriptor*) { return 0; }

}  // namespace
}  // namespace NXR_BUILD_NS::bkd2_c

extern "C" {
const bkd_record NXR_DFT(bkd2_c) = {NXR_BUILD_NS::bkd2_c::commit, NXR_BUILD_NS::bkd2_c::myfree};
}
