// The eight descriptor kinds of one build (precision x forward domain x one
// or several dimensions): their creators and the backend list each kind
// walks at commit, made from the backend table. Builds differ only in their
// lists.
#include <array>
#include <cstddef>
#include <cstdint>

#include "dft/interface/backend_records.h"
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::dfti {

namespace table = nxr::dft::backend_table;

// A kind's list in this build: the table's rows that serve the kind here,
// in table order, ending with NULL.
template <table::kind_set kind>
constexpr auto make_list() {
  // A compile-time constant, so the whole list is worked out by the compiler and a commit only
  // walks a finished array.
  constexpr uint8_t build = table::build_of_code(NXR_BUILD_CODE);
  // One element more than the rows served, for the terminator: three served rows give a size of 4,
  // with the null at index 3. A kind with no rows still gets a valid list of one null, and its
  // commit answers an inconsistent configuration.
  std::array<const bkd_record*, table::list_length(kind, build) + 1> list{};
  std::size_t next = 0;
  // The index is shared: table_records[i] must be the record of table::rows[i], or a kind would
  // walk the wrong backend. Row order matters too, since the first backend to accept wins.
  for (std::size_t i = 0; i < table::row_count; ++i)
    if (table::serves(table::rows[i], kind, build)) list[next++] = table_records[i];
  list[next] = nullptr;
  return list;
}

// Descriptors and their copies keep a bare pointer into these arrays, so the arrays need static
// lifetime.
constexpr auto sc1d_list = make_list<table::sc1d>();
constexpr auto dc1d_list = make_list<table::dc1d>();
constexpr auto scmd_list = make_list<table::scmd>();
constexpr auto dcmd_list = make_list<table::dcmd>();
constexpr auto srmd_list = make_list<table::srmd>();
constexpr auto drmd_list = make_list<table::drmd>();
constexpr auto sr1d_list = make_list<table::sr1d>();
constexpr auto dr1d_list = make_list<table::dr1d>();

namespace {

int create_several(dfti_descriptor** out, int precision, int domain, int dimension,
                   const long* lengths, const bkd_record* const* list) {
  // Tested first, so a null out with a bad dimension still answers INCONSISTENT. The lengths
  // themselves are passed on untested, unlike in create_one.
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (dimension <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;
  const int status = NXR_DFT(dfti_create_node)(out, precision, domain, dimension, lengths);
  // Attached only on success, when *out is a descriptor. walk_backends treats a null list as one
  // that nobody serves.
  if (status == 0) (*out)->backend_list = list;
  return status;
}

int create_one(dfti_descriptor** out, int precision, int domain, long length,
               const bkd_record* const* list) {
  if (!out) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
  if (length <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;
  // Passes the address of the by-value parameter, which is valid only until this function returns.
  const int status = NXR_DFT(dfti_create_node)(out, precision, domain, 1, &length);
  if (status == 0) (*out)->backend_list = list;
  return status;
}

}  // namespace
}  // namespace NXR_BUILD_NS::dfti

extern "C" {

using namespace NXR_BUILD_NS::dfti;

// Precision, domain and list must name the same kind in each creator below. The compiler would not
// catch a mismatch, since every list decays to the same pointer type.
int NXR_DFT(dfti_create_srmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_SINGLE, DFTI_VAL_REAL, dimension, lengths,
                        srmd_list.data());
}
int NXR_DFT(dfti_create_scmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_SINGLE, DFTI_VAL_COMPLEX, dimension, lengths,
                        scmd_list.data());
}
int NXR_DFT(dfti_create_drmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, dimension, lengths,
                        drmd_list.data());
}
int NXR_DFT(dfti_create_dcmd)(dfti_descriptor** out, int dimension, const long* lengths) {
  return create_several(out, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, dimension, lengths,
                        dcmd_list.data());
}
int NXR_DFT(dfti_create_sr1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_SINGLE, DFTI_VAL_REAL, length, sr1d_list.data());
}
int NXR_DFT(dfti_create_sc1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_SINGLE, DFTI_VAL_COMPLEX, length, sc1d_list.data());
}
int NXR_DFT(dfti_create_dr1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, length, dr1d_list.data());
}
int NXR_DFT(dfti_create_dc1d)(dfti_descriptor** out, long length) {
  return create_one(out, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, length, dc1d_list.data());
}

}  // extern "C"
