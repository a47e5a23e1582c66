// The column-batch backend of double-precision complex data.
#include "codelets/colbatch_ker_notw_db_64f.h"
#include "codelets/coltwid_ker_twid_db_64f.h"
#include "dft/backends/colbatch.h"
#include "dft/interface/backend_records.h"

namespace NXR_BUILD_NS::backend::colbatch {
namespace {
// Supplies the double-precision codelet tables to the column-batch template and publishes that
// instance's commit and detach as a record.
struct tables_64f {
  static const ker_notw_row_64f* notw() { return ker_notw_db; }
  // Searched at commit for radices f2 and f3 when they exceed 1.
  static const ker_twid_row_64f* twid() { return ker_twid_db; }
};
using backend_64f = colbatch_backend<double, tables_64f>;
}  // namespace
}  // namespace NXR_BUILD_NS::backend::colbatch

extern "C" {
const bkd_record NXR_DFT(bkd_z1d_colbatch) = {NXR_BUILD_NS::backend::colbatch::backend_64f::commit,
                                              NXR_BUILD_NS::backend::colbatch::backend_64f::detach};
}
