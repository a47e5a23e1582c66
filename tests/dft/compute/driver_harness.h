// Runs one case of a complex transform-loop driver on a fake-node chain and
// checks it against the long-double naive DFT: the layout of the case (any
// rank, strides including negative ones, distances, split or interleaved)
// is read and written through kit Layouts, and every element the output
// layout does not name must keep its sentinel value.
#ifndef NXR_TESTS_COMPUTE_DRIVER_HARNESS_H
#define NXR_TESTS_COMPUTE_DRIVER_HARNESS_H

#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {

struct DriverCase {
  std::string name = {};
  std::vector<std::int64_t> lengths = {};  // dimension 0 (fastest) first
  std::int64_t count = 1;
  std::vector<std::int64_t> input_strides = {};   // empty: dense
  std::vector<std::int64_t> output_strides = {};  // empty: dense (not in place only)
  std::int64_t input_distance = 0;           // 0: one dense transform after the other
  std::int64_t output_distance = 0;
  bool in_place = true;
  bool split = false;
  bool destroy_input = false;
  bool scrambled = false;  // ordering backward-scrambled
};

using InPlaceDriver = int(dfti_descriptor*, void*, long, void*);
using OutOfPlaceDriver = int(dfti_descriptor*, const void*, void*, long, void*);

// The kit Layout (row-major, offset so that negative strides stay inside)
// of one side of a case.
Layout side_layout(const DriverCase& c, bool output_side);

// Sets the chain's strides, distances, count and options as a commit
// would leave them for the case.
void configure_chain(FakeChain& chain, const DriverCase& c);

// Runs the case through this build's driver of the precision and direction
// and checks result, untouched elements and (out of place) an unchanged
// input. Returns the driver's status, which must be 0 for the check to run.
template <class T>
void check_driver_case(const DriverCase& c, std::string_view tag, bool forward);

// "nxr_dft_<tag>_x{z,c}{forward,backward}[_out]"
std::string driver_name(bool single, bool forward, bool in_place);

}  // namespace nxr::test

#endif
