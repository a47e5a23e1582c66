// Real transforms in conjugate-even storage described once for both
// directions: the real side and the complex side of a batch, each with its
// offset, strides and distance, as the public interface takes them (lengths
// row-major, the last varying fastest; strides offset first). A forward
// descriptor reads the real side and writes the complex side, a backward
// one the reverse; in place both sides live in one array of reals.
#ifndef NXR_TESTS_REALDRV_REAL_LAYOUTS_H
#define NXR_TESTS_REALDRV_REAL_LAYOUTS_H

#include <string>
#include <vector>

#include "kit/kit.h"
#include "nxr_dfti.h"

namespace nxr::test::realdrv {

struct RealCase {
  std::string name = {};
  std::vector<long> lengths = {};  // row-major
  long count = 1;
  std::vector<long> real_strides = {};     // offset, then one per dimension; empty: dense
  std::vector<long> complex_strides = {};  // the same for the complex side
  long real_distance = 0;             // 0: dense transforms one after another
  long complex_distance = 0;
  bool in_place = false;
  double scale = 1;  // of the direction computed
};

// Dense strides of row-major lengths, offset 0 first.
std::vector<long> dense_strides(const std::vector<long>& lengths);
// The strides of the standard in-place layout: complex rows dense, real
// rows padded to twice the complex row length.
std::vector<long> padded_real_strides(const std::vector<long>& lengths);

Layout real_layout(const RealCase& c);
Layout complex_layout(const RealCase& c);

// Whether every element of a layout has a position of its own.
bool positions_distinct(const Layout& layout);

// Configures and commits a descriptor of the case and direction: the input
// strides and distance are those of the side the direction reads.
long make_descriptor(const RealCase& c, bool single, bool forward, dfti_descriptor** out);

// Runs the case through DftiCompute in one precision and direction and
// checks the result against the long-double oracle; in place, that no
// output overwrote input before it was read; out of place, that the input
// is untouched and nothing is written outside the output layout; in place,
// that nothing is written outside the one array.
template <class T>
void run_case(const RealCase& c, bool forward);

std::string describe(const RealCase& c);

}  // namespace nxr::test::realdrv

#endif
