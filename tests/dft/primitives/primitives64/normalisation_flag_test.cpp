// The normalisation flag a descriptor's scale pair maps to, in every build:
// each of the four pairs, exact comparison (a neighbouring double is not the
// same scale), the first match winning for N = 1, and a refusal that writes
// nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"

namespace {

using can_scale_fn = int(const dfti_descriptor*, int*);

struct Case {
  int64_t n;
  double forward, backward;
  int flag;  // 0: no flag expresses the pair
};

TEST(NormalisationFlag, ScalePairs) {
  const double n1000 = 1000.0, big = 1099511627776.0;  // 2^40
  const Case cases[] = {
      {1000, 1.0, 1.0, 8},
      {1000, 1.0 / n1000, 1.0, 1},
      {1000, 0.001, 1.0, 1},
      {1000, 1.0, 1.0 / n1000, 2},
      {1000, 1.0 / std::sqrt(n1000), 1.0 / std::sqrt(n1000), 4},
      {1000, std::nextafter(1.0 / n1000, 1.0), 1.0, 0},
      {1000, 1.0 / n1000, 1.0 / n1000, 0},
      {1000, 1.0 / std::sqrt(n1000), 1.0, 0},
      {1000, 2.0, 1.0, 0},
      {1000, 1.0, 0.0, 0},
      {3, 1.0 / 3.0, 1.0, 1},
      {3, 1.0, 0.3333333333333333, 2},
      {3, 1.0 / std::sqrt(3.0), std::nextafter(1.0 / std::sqrt(3.0), 0.0), 0},
      {int64_t{1} << 40, 1.0 / big, 1.0, 1},
      {1, 1.0, 1.0, 8},
      {1, 0.5, 1.0, 0},
  };
  nxr::test::for_each_build([&](const nxr::test::Build& build) {
    auto can_scale = nxr::test::build_symbol<can_scale_fn>("dft", build.tag, "kvq_can_scale");
    ASSERT_NE(can_scale, nullptr) << build.tag;
    for (const Case& c : cases) {
      iotensor_item item{c.n, 1, 1};
      dfti_descriptor descriptor{};
      descriptor.lengths.count = 1;
      descriptor.lengths.items = &item;
      descriptor.forward_scale = c.forward;
      descriptor.backward_scale = c.backward;
      const std::string name = "kvq_can_scale build " + std::string(build.tag) + " N " +
                               std::to_string(c.n) + " scales " + std::to_string(c.forward) + ", " +
                               std::to_string(c.backward);
      int flag = -123;
      EXPECT_EQ(can_scale(&descriptor, &flag), c.flag != 0 ? 1 : 0) << name;
      EXPECT_EQ(flag, c.flag != 0 ? c.flag : -123) << name;
      EXPECT_EQ(can_scale(&descriptor, nullptr), c.flag != 0 ? 1 : 0) << name;
    }
  });
}

}  // namespace
