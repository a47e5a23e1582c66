// The complex transform-loop drivers of every build on fake-node chains:
// loops, strides (negative ones too), distances, split storage, two and
// more dimensions, against the naive long-double DFT; then their status
// paths, with the work buffers given back.
#include <gtest/gtest.h>

#include <cstring>

#include "dft/compute/driver_harness.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

// Fields left out keep the DriverCase defaults: one transform, dense, in place, interleaved.
// Designated initializers must follow the order in which the struct declares its members.
std::vector<DriverCase> loop_cases() {
  std::vector<DriverCase> cases;
  // The parameter type is spelled out because a braced list has no type from which a generic
  // parameter could be deduced.
  auto add = [&](DriverCase c) { cases.push_back(std::move(c)); };
  // One dimension, in place.
  add({.name = "1d one transform", .lengths = {16}});
  // Element i of transform b lies at 13 * i + b, so the 13 transforms interleave and fill elements
  // 0 to 155 without a gap.
  add({.name = "1d batch unit distance",
       .lengths = {12},
       .count = 13,
       .input_strides = {13},
       .input_distance = 1});
  // With length 1 the stride of 5 is never stepped; the five transforms are elements 0 to 4.
  add({.name = "1d length 1 unit distance",
       .lengths = {1},
       .count = 5,
       .input_strides = {5},
       .input_distance = 1});
  // A transform spans elements 0 to 27 and the next starts at 31, so there are gaps both inside
  // and between transforms.
  add({.name = "1d strided",
       .lengths = {10},
       .count = 4,
       .input_strides = {3},
       .input_distance = 31});
  add({.name = "1d prime strided",
       .lengths = {13},
       .count = 2,
       .input_strides = {2},
       .input_distance = 27});
  // Offset 14: transform 0 runs from element 14 down to 0, transform 1 from 31 down to 17, leaving
  // 15 and 16 as gap.
  add({.name = "1d negative stride",
       .lengths = {8},
       .count = 3,
       .input_strides = {-2},
       .input_distance = 17});
  // Offset 18: the transforms occupy 18 to 25, 9 to 16 and 0 to 7, with gaps at 8 and 17.
  add({.name = "1d negative distance",
       .lengths = {8},
       .count = 3,
       .input_strides = {1},
       .input_distance = -9});
  // One dimension, out of place: each branch of the loop.
  add({.name = "1d out unit strides",
       .lengths = {9},
       .count = 5,
       .input_distance = 11,
       .output_distance = 12,
       .in_place = false});
  // Same layout as the case before. The expected result does not depend on the scrambled flag, so
  // the output must come in the same order as there.
  add({.name = "1d out unit strides scrambled",
       .lengths = {9},
       .count = 5,
       .input_distance = 11,
       .output_distance = 12,
       .in_place = false,
       .scrambled = true});
  add({.name = "1d out gather into output",
       .lengths = {7},
       .count = 5,
       .input_strides = {2},
       .output_strides = {1},
       .input_distance = 15,
       .output_distance = 8,
       .in_place = false});
  // destroy_input lets the driver use the input as workspace, so the unchanged-input check is
  // skipped. The output still has gaps: a transform ends at element 15 and the next starts at 19.
  add({.name = "1d out transform in input",
       .lengths = {6},
       .count = 5,
       .input_strides = {1},
       .output_strides = {3},
       .input_distance = 6,
       .output_distance = 19,
       .in_place = false,
       .destroy_input = true});
  // On both sides the odd elements are gaps, and the last transform ends at 12 * 200 + 198 = 2598.
  add({.name = "1d out row buffer",
       .lengths = {100},
       .count = 13,
       .input_strides = {2},
       .output_strides = {2},
       .input_distance = 200,
       .output_distance = 200,
       .in_place = false});
  // Input transforms end at element 2198 of 2201, output transforms at 3297 of 3300.
  add({.name = "1d out long rows",
       .lengths = {1100},
       .count = 3,
       .input_strides = {2},
       .output_strides = {3},
       .input_distance = 2201,
       .output_distance = 3300,
       .in_place = false});
  // Only the output runs backward: offset 20, transform 0 from element 20 down to 0, transform 1
  // from 43 down to 23.
  add({.name = "1d out negative output stride",
       .lengths = {11},
       .count = 3,
       .input_strides = {1},
       .output_strides = {-2},
       .input_distance = 11,
       .output_distance = 23,
       .in_place = false});
  // The input interleaves 9 transforms at stride 9 without gaps; the output stride of 11 leaves
  // two untouched elements after each group of 9.
  add({.name = "1d out unit distances",
       .lengths = {6},
       .count = 9,
       .input_strides = {9},
       .output_strides = {11},
       .input_distance = 1,
       .output_distance = 1,
       .in_place = false});
  // Split storage.
  add({.name = "split unit stride",
       .lengths = {12},
       .count = 3,
       .input_distance = 14,
       .split = true});
  // Strides and distances count elements of each real array, so the real and imaginary parts of an
  // element share one index.
  add({.name = "split strided",
       .lengths = {10},
       .count = 3,
       .input_strides = {2},
       .input_distance = 21,
       .split = true});
  add({.name = "split out strided output",
       .lengths = {10},
       .count = 3,
       .input_strides = {1},
       .output_strides = {2},
       .input_distance = 10,
       .output_distance = 22,
       .in_place = false,
       .split = true});
  // The input has one gap element after each 15, while the output is fully dense.
  add({.name = "split out unit strides",
       .lengths = {15},
       .count = 2,
       .input_distance = 16,
       .output_distance = 15,
       .in_place = false,
       .split = true});
  add({.name = "split out strided input",
       .lengths = {8},
       .count = 3,
       .input_strides = {3},
       .output_strides = {1},
       .input_distance = 25,
       .output_distance = 9,
       .in_place = false,
       .split = true});
  // Two dimensions.
  add({.name = "2d dense", .lengths = {6, 5}});
  // Both dimensions are padded: a row ends at element 6 and the next starts at 9, and a transform
  // ends at 6 + 45 = 51 before the next at 60.
  add({.name = "2d batch",
       .lengths = {4, 6},
       .count = 3,
       .input_strides = {2, 9},
       .input_distance = 60});
  // Stride 3 equals the count and 15 is 3 * 5, so the three transforms interleave into elements 0
  // to 59.
  add({.name = "2d unit distance",
       .lengths = {5, 4},
       .count = 3,
       .input_strides = {3, 15},
       .input_distance = 1});
  // Rows of transform 0 start at elements 10, 5 and 0, since the offset is 2 * 5 = 10.
  add({.name = "2d negative stride",
       .lengths = {4, 3},
       .count = 2,
       .input_strides = {1, -5},
       .input_distance = 16});
  // The output is transposed: dimension 1 is contiguous and dimension 0 steps by its length of 5.
  // Code that takes dimension 0 as the fastest on both sides fails here.
  add({.name = "2d out batch",
       .lengths = {6, 5},
       .count = 2,
       .input_strides = {1, 7},
       .output_strides = {5, 1},
       .input_distance = 40,
       .output_distance = 31,
       .in_place = false});
  // The output stride of 16 leaves one gap after each 15 interleaved elements, while the input has
  // none.
  add({.name = "2d out unit distances",
       .lengths = {5, 4},
       .count = 3,
       .input_strides = {3, 15},
       .output_strides = {3, 16},
       .input_distance = 1,
       .output_distance = 1,
       .in_place = false});
  // Three and more dimensions: dense, padded and partly dense layouts.
  add({.name = "3d dense", .lengths = {4, 3, 5}, .input_strides = {1, 4, 12}});
  add({.name = "3d padded dimension 1", .lengths = {4, 3, 5}, .input_strides = {1, 5, 15}});
  // A plane of 4 * 3 = 12 elements is dense and the next starts at 13, so two dimensions are
  // contiguous together but not all three.
  add({.name = "3d padded dimension 2", .lengths = {4, 3, 5}, .input_strides = {1, 4, 13}});
  add({.name = "3d strided dimension 0",
       .lengths = {4, 3, 5},
       .count = 2,
       .input_strides = {2, 9, 30},
       .input_distance = 151});
  // Strides 4, 12 and 24 are the dense ones times the count, so four transforms fill elements 0 to
  // 71.
  add({.name = "3d unit distance",
       .lengths = {3, 2, 3},
       .count = 4,
       .input_strides = {4, 12, 24},
       .input_distance = 1});
  // Dense strides are {1, 4, 12, 12}: the length of 1 gives two dimensions the same stride.
  add({.name = "4d unit length above", .lengths = {4, 3, 1, 2}});
  add({.name = "4d batch", .lengths = {3, 4, 2, 3}, .count = 2, .input_distance = 80});
  add({.name = "3d out",
       .lengths = {4, 3, 5},
       .count = 2,
       .input_strides = {1, 4, 12},
       .output_strides = {1, 5, 16},
       .input_distance = 60,
       .output_distance = 81,
       .in_place = false});
  // The input needs offset 2 * 12 = 24, and the output swaps the order of dimensions 0 and 1.
  add({.name = "4d out negative stride",
       .lengths = {2, 3, 2, 3},
       .input_strides = {1, 2, 6, -12},
       .output_strides = {3, 1, 6, 12},
       .in_place = false});
  add({.name = "7d dense", .lengths = {2, 2, 3, 2, 2, 2, 2}});
  // One transform has 192 elements, so the input has a gap of 8 between transforms and the output
  // none.
  add({.name = "7d out",
       .lengths = {2, 3, 2, 2, 2, 2, 2},
       .count = 2,
       .input_distance = 200,
       .output_distance = 192,
       .in_place = false});
  return cases;
}

// A failed case returns from check_driver_case only, so the remaining cases, directions,
// precisions and builds still run.
TEST(ComplexDrivers, LayoutsAgainstNaiveDft) {
  for_each_build([](const Build& build) {
    for (const DriverCase& c : loop_cases()) {
      for (const bool forward : {true, false}) {
        check_driver_case<double>(c, build.tag, forward);
        check_driver_case<float>(c, build.tag, forward);
      }
    }
  });
}

}  // namespace
}  // namespace nxr::test
