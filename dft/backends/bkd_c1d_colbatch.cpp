// The column-batch backend of single-precision complex data.
#include "codelets/colbatch_ker_notw_db_32f.h"
#include "codelets/coltwid_ker_twid_db_32f.h"
#include "dft/backends/colbatch.h"
#include "dft/interface/backend_records.h"

namespace NXR_BUILD_NS::backend::colbatch {
namespace {
// Binds the column-batch template to float by handing it the single-precision codelet tables, and
// exports the resulting commit and detach as a record.
struct tables_32f {
  // The template derives its row and codelet pointer types from these return types.
  static const ker_notw_row_32f* notw() { return ker_notw_db; }
  static const ker_twid_row_32f* twid() { return ker_twid_db; }
};
using backend_32f = colbatch_backend<float, tables_32f>;
}  // namespace
}  // namespace NXR_BUILD_NS::backend::colbatch

extern "C" {
const bkd_record NXR_DFT(bkd_c1d_colbatch) = {NXR_BUILD_NS::backend::colbatch::backend_32f::commit,
                                              NXR_BUILD_NS::backend::colbatch::backend_32f::detach};
}
