// Real transforms in conjugate-even storage through the descriptor
// interface in the build this run forces, against the long-double oracle:
// a table of out-of-place and in-place cases over ranks 1 to 5, batches,
// unit and other distances, strides and offsets; then, in place, every
// pairing of strides, distances and offsets from small sets that commit
// accepts and that gives every element of each side its own place, so that
// an output written over input not yet read shows as a wrong result.
#include <gtest/gtest.h>

#include <cctype>

#include "dft/compute/realdrv/real_layouts.h"

namespace nxr::test::realdrv {
namespace {

std::vector<RealCase> table() {
  return {
      {.name = "1d even", .lengths = {16}},
      {.name = "1d odd", .lengths = {15}},
      {.name = "1d length 1 batch", .lengths = {1}, .count = 3, .real_distance = 1,
       .complex_distance = 1},
      {.name = "1d batch unit distances", .lengths = {12}, .count = 5,
       .real_strides = {0, 5}, .complex_strides = {0, 5}, .real_distance = 1,
       .complex_distance = 1},
      {.name = "1d strided input", .lengths = {10}, .count = 2, .real_strides = {1, 3},
       .real_distance = 31, .complex_distance = 7},
      {.name = "1d strided output", .lengths = {9}, .count = 3, .real_strides = {0, 1},
       .complex_strides = {2, 2}, .real_distance = 9, .complex_distance = 11},
      {.name = "1d strided both", .lengths = {8}, .count = 2, .real_strides = {3, 2},
       .complex_strides = {1, 3}, .real_distance = 17, .complex_distance = 16},
      {.name = "2d", .lengths = {6, 8}},
      {.name = "2d odd batch", .lengths = {5, 7}, .count = 3, .real_distance = 37,
       .complex_distance = 21},
      {.name = "2d strided", .lengths = {4, 6}, .real_strides = {2, 14, 2},
       .complex_strides = {1, 9, 2}},
      {.name = "3d", .lengths = {3, 4, 6}},
      {.name = "3d odd batch strided", .lengths = {3, 5, 5}, .count = 2,
       .real_strides = {1, 30, 6, 1}, .complex_strides = {0, 16, 3, 1}, .real_distance = 95,
       .complex_distance = 50},
      {.name = "4d", .lengths = {2, 3, 4, 6}},
      {.name = "4d unit lengths inside", .lengths = {7, 1, 5, 2, 6}, .count = 2},
      {.name = "4d batch strided", .lengths = {3, 2, 5, 4}, .count = 2,
       .real_strides = {2, 42, 21, 4, 1}, .complex_strides = {1, 31, 15, 3, 1},
       .real_distance = 130, .complex_distance = 100},
      {.name = "5d", .lengths = {2, 3, 2, 3, 5}},
      {.name = "1d in place standard", .lengths = {12}, .count = 3,
       .real_strides = {0, 1}, .complex_strides = {0, 1}, .real_distance = 14,
       .complex_distance = 7, .in_place = true},
      {.name = "2d in place standard", .lengths = {5, 6}, .count = 2,
       .real_strides = {0, 8, 1}, .complex_strides = {0, 4, 1}, .real_distance = 40,
       .complex_distance = 20, .in_place = true},
      {.name = "3d in place standard", .lengths = {3, 4, 7}, .real_strides = {0, 32, 8, 1},
       .complex_strides = {0, 16, 4, 1}, .in_place = true},
      {.name = "4d in place standard", .lengths = {2, 3, 4, 5}, .count = 2,
       .real_strides = {0, 72, 24, 6, 1}, .complex_strides = {0, 36, 12, 3, 1},
       .real_distance = 144, .complex_distance = 72, .in_place = true},
      {.name = "3d in place padded standard", .lengths = {2, 3, 4},
       .real_strides = {0, 24, 8, 1}, .complex_strides = {0, 12, 4, 1}, .in_place = true},
      {.name = "4d in place padded standard", .lengths = {2, 2, 3, 4},
       .real_strides = {0, 60, 30, 8, 1}, .complex_strides = {0, 30, 15, 4, 1},
       .in_place = true},
      // Powers of two up to 64 along the rows and columns, which the
      // 128-bit builds compute with straight-line codelets, scaled.
      {.name = "1d pow2 in place scaled", .lengths = {16}, .count = 3, .real_strides = {0, 1},
       .complex_strides = {0, 1}, .real_distance = 18, .complex_distance = 9, .in_place = true,
       .scale = 0.5},
      {.name = "2d pow2 scaled", .lengths = {16, 32}, .scale = 0.25},
      {.name = "2d pow2 single limit scaled", .lengths = {4, 64}, .count = 2, .scale = 0.5},
      {.name = "2d pow2 in place scaled", .lengths = {8, 16}, .real_strides = {0, 18, 1},
       .complex_strides = {0, 9, 1}, .in_place = true, .scale = 0.5},
      {.name = "3d pow2 scaled", .lengths = {2, 4, 16}, .scale = 0.5},
      {.name = "3d pow2 in place scaled", .lengths = {4, 2, 8},
       .real_strides = {0, 20, 10, 1}, .complex_strides = {0, 10, 5, 1}, .in_place = true,
       .scale = 0.5},
      {.name = "4d pow2 in place scaled", .lengths = {2, 2, 4, 8},
       .real_strides = {0, 80, 40, 10, 1}, .complex_strides = {0, 40, 20, 5, 1},
       .in_place = true, .scale = 0.5},
      {.name = "4d pow2 strided scaled", .lengths = {2, 2, 4, 8}, .count = 2,
       .real_strides = {1, 140, 70, 17, 2}, .complex_strides = {0, 40, 20, 5, 1},
       .real_distance = 300, .complex_distance = 90, .scale = 0.5},
  };
}

class ConjugateEven : public ::testing::TestWithParam<RealCase> {};

TEST_P(ConjugateEven, MatchesOracle) {
  for (const bool forward : {true, false}) {
    run_case<double>(GetParam(), forward);
    run_case<float>(GetParam(), forward);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ConjugateEven, ::testing::ValuesIn(table()),
                         [](const ::testing::TestParamInfo<RealCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// In-place layouts of one rank: offsets and the strides of every dimension
// but the fastest in the 1:2 or 2:1 relation commit asks for (counted in
// each side's elements), the fastest strides and the distances free.
std::vector<RealCase> in_place_pairings(const std::vector<long>& lengths, long count) {
  const long half = lengths.back() / 2 + 1;
  long complex_points = half, real_points = lengths.back();
  for (std::size_t k = 0; k + 1 < lengths.size(); ++k) {
    complex_points *= lengths[k];
    real_points *= lengths[k];
  }
  // {real offset, complex offset}: the same bytes, the output above, below.
  const std::vector<std::pair<long, long>> offsets = {{0, 0}, {2, 1}, {1, 2}, {4, 2}, {2, 4}};
  const std::vector<std::pair<long, long>> fastest = {{1, 1}, {2, 1}, {1, 2}, {3, 2}};
  std::vector<std::pair<long, long>> distances = {{2 * complex_points + 2, complex_points + 1},
                                                  {2 * complex_points, complex_points},
                                                  {real_points, complex_points},
                                                  {1, 1},
                                                  {4 * complex_points, complex_points}};
  std::vector<RealCase> cases;
  for (const auto& [real_offset, complex_offset] : offsets)
    for (const auto& [real_fast, complex_fast] : fastest)
      for (const auto& [real_distance, complex_distance] : distances) {
        for (const bool complex_double : {false, true}) {
          if (lengths.size() == 1 && complex_double) continue;
          RealCase c;
          c.lengths = lengths;
          c.count = count;
          c.in_place = true;
          // Unit distances interleave the transforms: strides grow by count.
          const long spread = real_distance == 1 ? count : 1;
          c.real_strides = {real_offset, 0};
          c.complex_strides = {complex_offset, 0};
          c.real_strides.back() = real_fast * spread;
          c.complex_strides.back() = complex_fast * spread;
          // Outer strides: the complex row pitch, the real one twice it, or
          // the real pitch and half of it as the complex one.
          long complex_pitch = complex_fast * spread * half;
          long real_pitch = 2 * complex_pitch;
          if (complex_double) {
            real_pitch = real_fast * spread * lengths.back() + 2;
            if (real_pitch % 2) ++real_pitch;
            complex_pitch = real_pitch / 2;
            if (complex_pitch < complex_fast * spread * half) continue;
          }
          std::vector<long> real_outer, complex_outer;
          for (std::size_t k = lengths.size() - 1; k-- > 0;) {
            real_outer.insert(real_outer.begin(), real_pitch);
            complex_outer.insert(complex_outer.begin(), complex_pitch);
            real_pitch *= lengths[k];
            complex_pitch *= lengths[k];
          }
          c.real_strides.insert(c.real_strides.begin() + 1, real_outer.begin(), real_outer.end());
          c.complex_strides.insert(c.complex_strides.begin() + 1, complex_outer.begin(),
                                   complex_outer.end());
          c.real_distance = real_distance;
          c.complex_distance = complex_distance;
          c.name = "in place pairing";
          if (!positions_distinct(real_layout(c)) || !positions_distinct(complex_layout(c)))
            continue;
          cases.push_back(c);
        }
      }
  return cases;
}

void run_pairings(const std::vector<std::pair<std::vector<long>, long>>& shapes, double scale) {
  for (const auto& [lengths, count] : shapes) {
    std::vector<RealCase> cases = in_place_pairings(lengths, count);
    for (RealCase& c : cases) c.scale = scale;
    int accepted = 0;
    for (const RealCase& c : cases)
      for (const bool forward : {true, false}) {
        // Layouts the interface refuses are not this test's business.
        dfti_descriptor* probe = nullptr;
        const long status = make_descriptor(c, false, forward, &probe);
        DftiFreeDescriptor(&probe);
        if (status != 0) continue;
        ++accepted;
        run_case<double>(c, forward);
        run_case<float>(c, forward);
        if (::testing::Test::HasFailure()) return;
      }
    EXPECT_GT(accepted, 0) << "no layout of this shape commits";
  }
}

TEST(ConjugateEvenInPlace, EveryAcceptedPairingReadsInputBeforeOverwritingIt) {
  run_pairings({{{9}, 3}, {{8}, 2}, {{3, 6}, 2}, {{2, 3, 5}, 2}, {{2, 2, 3, 4}, 2}}, 1.0);
}

// The same with a scale, on powers of two that the 128-bit builds run
// through codelets: a backward codelet in place scales the two values after
// its row, which must lie in the array (or in work memory), never past it.
TEST(ConjugateEvenInPlace, EveryAcceptedPairingScaledStaysInTheArray) {
  run_pairings({{{16}, 2}, {{4, 8}, 2}, {{2, 4, 8}, 2}, {{2, 2, 2, 4}, 2}}, 0.5);
}

}  // namespace
}  // namespace nxr::test::realdrv
