// Perm <-> Pack format change of the avx512 build. The oracle is the layout
// definition itself: Perm holds (X0, Xn/2, pairs...), Pack (X0, pairs...,
// Xn/2). Lengths cover the masked move alone, one and several full 512-bit
// blocks; the guards show that nothing outside the array is touched.
#include <gtest/gtest.h>

#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

template <class T>
void check(const Build& build, int count, bool in_place) {
  const std::string label = std::string(build.tag) + " Perm/Pack " + precision_name<T>() + " N=" +
                            std::to_string(count) + (in_place ? " in place" : " out of place");
  SCOPED_TRACE(label);
  using ToPack = void(T*, int);
  using ToPerm = void(const T*, T*, int);
  auto* to_pack = entry<ToPack>(build, std::string("kvqs_sPermToPack_") + suffix<T>());
  auto* to_perm = entry<ToPerm>(build, std::string("kvqs_sPackToPerm_") + suffix<T>());
  if (!to_pack || !to_perm) return;
  std::vector<T> perm(count), pack(count);
  for (int i = 0; i < count; ++i) perm[i] = static_cast<T>(i + 1);
  pack[0] = perm[0];
  for (int i = 1; i + 1 < count; ++i) pack[i] = perm[i + 1];
  if (count >= 2) pack[count - 1] = perm[1];

  if (count >= 2) {
    GuardedBuffer<T> data(count, {Interior::zero});
    data.assign(perm);
    to_pack(data.data(), count);
    EXPECT_TRUE(std::equal(pack.begin(), pack.end(), data.begin())) << "Perm -> Pack";
    EXPECT_TRUE(data.guards_intact());
  }
  GuardedBuffer<T> source(count, {Interior::zero});
  GuardedBuffer<T> destination(count, {Interior::never_written});
  source.assign(pack);
  T* output = in_place ? source.data() : destination.data();
  to_perm(source.data(), output, count);
  EXPECT_TRUE(std::equal(perm.begin(), perm.end(), output)) << "Pack -> Perm";
  EXPECT_TRUE(source.guards_intact());
  EXPECT_TRUE(destination.guards_intact());
  if (!in_place) {
    EXPECT_TRUE(std::equal(pack.begin(), pack.end(), source.begin())) << "source written";
  }
}

template <class T>
void all_lengths(const Build& build) {
  for (int count : {1, 2, 4, 8, 16, 32, 64, 256, 4096})
    for (bool in_place : {false, true}) check<T>(build, count, in_place);
}

TEST(PermPack, Single) { for_each_build(all_lengths<float>); }
TEST(PermPack, Double) { for_each_build(all_lengths<double>); }

}  // namespace
}  // namespace nxr::test::fft
