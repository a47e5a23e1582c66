// The split-storage check both engines' transform tests run on an allocated
// plan: forward and inverse, in place and out of place, against the oracle,
// with guard zones around every array and the input of an out-of-place call
// left as it was.
#ifndef NXR_TESTS_PRIMEFACTOR_SPLIT_CHECKS_H
#define NXR_TESTS_PRIMEFACTOR_SPLIT_CHECKS_H

#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/layout.h"

namespace nxr::test::pf {

// name(sign, in_place) labels each call in failure messages.
template <class Real, class Engine, class Spec, class Name>
void check_split_transforms(const Engine& engine, Spec* spec,
                            const std::vector<std::complex<Real>>& input,
                            const std::map<int, std::vector<LongComplex>>& want, Name name) {
  std::vector<Real> re(input.size()), im(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    re[i] = input[i].real();
    im[i] = input[i].imag();
  }
  GuardedBuffer<std::uint8_t> work(static_cast<std::size_t>(spec->work_bytes));
  for (int sign : {-1, 1})
    for (bool in_place : {false, true}) {
      const std::string where = name(sign, in_place);
      GuardedBuffer<Real> src_re(re.size(), {Interior::zero});
      GuardedBuffer<Real> src_im(im.size(), {Interior::zero});
      GuardedBuffer<Real> out_re(re.size()), out_im(im.size());
      src_re.assign(re);
      src_im.assign(im);
      Real* dst_re = in_place ? src_re.data() : out_re.data();
      Real* dst_im = in_place ? src_im.data() : out_im.data();
      (sign < 0 ? engine.split_forward : engine.split_inverse)(
          spec, src_re.data(), src_im.data(), dst_re, dst_im, work.data());
      std::vector<std::complex<Real>> got(input.size());
      for (std::size_t i = 0; i < got.size(); ++i) got[i] = {dst_re[i], dst_im[i]};
      EXPECT_TRUE(within_bound<Real>(where, got, want.at(sign), input.size()));
      for (const auto* buffer : {&src_re, &src_im, &out_re, &out_im})
        EXPECT_TRUE(buffer->guards_intact()) << where;
      EXPECT_TRUE(work.guards_intact()) << where;
      if (!in_place) {
        EXPECT_EQ(std::memcmp(src_re.data(), re.data(), re.size() * sizeof(Real)), 0)
            << where << ": input changed";
        EXPECT_EQ(std::memcmp(src_im.data(), im.data(), im.size() * sizeof(Real)), 0)
            << where << ": input changed";
      }
    }
}

}  // namespace nxr::test::pf

#endif
