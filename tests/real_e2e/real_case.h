// One real transform configuration of the end-to-end test and the two sides
// it lays out in memory: the real side (reals) and the conjugate-even side
// (complex elements in CCE; reals in CCS, PACK and PERM). Strides and
// distances are given per side, not per call: the forward transform reads
// the real side and writes the conjugate-even side, the backward transform
// the reverse, so a descriptor is configured per direction.
#ifndef NXR_TESTS_REAL_E2E_REAL_CASE_H
#define NXR_TESTS_REAL_E2E_REAL_CASE_H

#include <ostream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test {

struct RealCase {
  std::string name = {};
  std::vector<long> lengths = {};  // row-major: the last varies fastest
  PackedFormat format = PackedFormat::cce;
  long count = 1;
  bool in_place = false;
  // Offset first, then one stride per dimension. Empty: dense out of place;
  // in place, the real rows padded to the conjugate-even rows (CCE) or the
  // packed array's own strides (CCS, PACK, PERM).
  std::vector<long> real_strides = {};
  long real_distance = 0;  // 0: one transform right after the other
  // Complex elements in CCE, reals in the packed formats. In-place packed
  // formats share one array and one set of strides: the real side's.
  std::vector<long> spectrum_strides = {};
  long spectrum_distance = 0;
  double forward_scale = 1.0;
  double backward_scale = 1.0;
  // A status commit must answer instead of 0 (a refused configuration).
  long commit_status = 0;
};

// Test names print the case's name, not its bytes.
inline void PrintTo(const RealCase& c, std::ostream* out) { *out << c.name; }

// Reals of one transform.
std::size_t real_points(const RealCase& c);
std::vector<std::size_t> real_lengths(const RealCase& c);
bool packed_storage(const RealCase& c);

// The lengths the conjugate-even side spans: the half lengths (CCE, complex
// elements); {packed count} for one dimension and {rows, reals per row} for
// two in the packed formats.
std::vector<std::size_t> spectrum_lengths(const RealCase& c);

// Strides (offset first) and distances with the defaults resolved.
std::vector<long> real_strides(const RealCase& c);
long real_distance(const RealCase& c);
std::vector<long> spectrum_strides(const RealCase& c);
long spectrum_distance(const RealCase& c);

Layout real_layout(const RealCase& c);
Layout spectrum_layout(const RealCase& c);  // in elements of the side

// Reals of a buffer a side occupies (a complex element counts as two reals),
// marked in `used`, which grows to fit.
void mark_side(const RealCase& c, bool spectrum_side, std::vector<bool>& used);
// Reals a buffer needs to hold a side.
std::size_t side_extent(const RealCase& c, bool spectrum_side);

// Creates, configures for one direction and commits a descriptor; 0 or the
// first failing status.
long make_real_descriptor(const RealCase& c, bool single, bool forward, dfti_descriptor** handle);

}  // namespace nxr::test

#endif
