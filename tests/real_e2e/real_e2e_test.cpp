// Real transforms end to end through the public descriptor interface in the
// build this run forces: create, configure, commit, compute forward and
// backward, against the long-double naive DFT (FFTW 3 long double for large
// transforms). One table of cases covers ranks 1, 2, 3, 4 and 7, lengths
// that are powers of two, composites and primes, even and odd, the
// conjugate-even storage CCE and the packed formats CCS, PACK and PERM, in
// place (padded, shifted, interleaved and strided layouts) and out of place,
// batches with unit and other distances, strides with offsets, scales and
// both precisions; also two configurations commit must refuse. Every array
// has guard zones, and nothing outside a result may change.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "real_e2e/real_case.h"
#include "real_e2e/spectrum_side.h"

namespace nxr::test {
namespace {

constexpr PackedFormat cce = PackedFormat::cce, ccs = PackedFormat::ccs,
                       pack = PackedFormat::pack, perm = PackedFormat::perm;

std::vector<RealCase> cases() {
  return {
      // One dimension, CCE.
      {.name = "1d pow2 CCE out", .lengths = {16}},
      {.name = "1d odd composite CCE out", .lengths = {45}},
      {.name = "1d prime CCE in place", .lengths = {31}, .in_place = true},
      {.name = "1d pow2 CCE in place", .lengths = {64}, .in_place = true},
      {.name = "1d length 2 CCE in place", .lengths = {2}, .in_place = true},
      {.name = "1d length 1 batch CCE out",
       .lengths = {1},
       .count = 3,
       .real_strides = {0, 1},
       .real_distance = 1,
       .spectrum_strides = {0, 1},
       .spectrum_distance = 1},
      {.name = "1d batch unit distance CCE out",
       .lengths = {32},
       .count = 4,
       .real_strides = {0, 4},
       .real_distance = 1,
       .spectrum_strides = {0, 4},
       .spectrum_distance = 1},
      {.name = "1d batch offsets CCE out",
       .lengths = {12},
       .count = 3,
       .real_strides = {2, 1},
       .real_distance = 15,
       .spectrum_strides = {1, 1},
       .spectrum_distance = 9},
      {.name = "1d strided CCE out",
       .lengths = {20},
       .count = 2,
       .real_strides = {3, 2},
       .real_distance = 45,
       .spectrum_strides = {1, 3},
       .spectrum_distance = 35,
       .forward_scale = 0.5,
       .backward_scale = 1.0 / 20},
      {.name = "1d padded batch CCE in place", .lengths = {10}, .count = 3, .in_place = true},
      {.name = "1d interleaved batch CCE in place",
       .lengths = {16},
       .count = 3,
       .in_place = true,
       .real_strides = {0, 3},
       .real_distance = 1,
       .spectrum_strides = {0, 3},
       .spectrum_distance = 1},
      {.name = "1d shifted output CCE in place",
       .lengths = {12},
       .in_place = true,
       .real_strides = {1, 1},
       .spectrum_strides = {2, 1}},
      {.name = "1d strided CCE in place",
       .lengths = {9},
       .count = 2,
       .in_place = true,
       .real_strides = {0, 2},
       .real_distance = 20,
       .spectrum_strides = {0, 1},
       .spectrum_distance = 10},
      {.name = "1d scales CCE out", .lengths = {24}, .forward_scale = 0.5, .backward_scale = 1.0 / 24},
      {.name = "1d large pow2 CCE out", .lengths = {16384}},
      {.name = "1d large composite CCE in place", .lengths = {4800}, .in_place = true},
      {.name = "1d unpaired offsets CCE in place refused",
       .lengths = {8},
       .in_place = true,
       .real_strides = {3, 1},
       .spectrum_strides = {2, 1},
       .commit_status = DFTI_STATUS_INCONSISTENT_CONFIGURATION},
      // One dimension, packed formats.
      {.name = "1d even CCS out", .lengths = {16}, .format = ccs},
      {.name = "1d odd CCS out", .lengths = {15}, .format = ccs},
      {.name = "1d even PACK out", .lengths = {12}, .format = pack},
      {.name = "1d odd PACK in place", .lengths = {9}, .format = pack, .in_place = true},
      {.name = "1d even PERM out", .lengths = {20}, .format = perm},
      {.name = "1d odd PERM out", .lengths = {21}, .format = perm},
      // Odd lengths of one level (5 x 5, 7 x 5, 13 x 3), which the 512-bit
      // builds bind to a route of their own, in the layouts it converts.
      {.name = "1d odd one-level CCE out", .lengths = {25}},
      {.name = "1d odd one-level CCS in place", .lengths = {35}, .format = ccs, .in_place = true},
      {.name = "1d odd one-level PACK out", .lengths = {39}, .format = pack},
      {.name = "1d even CCS in place", .lengths = {30}, .format = ccs, .in_place = true},
      {.name = "1d even PERM in place", .lengths = {32}, .format = perm, .in_place = true},
      {.name = "1d strided CCS in place",
       .lengths = {10},
       .format = ccs,
       .count = 2,
       .in_place = true,
       .real_strides = {1, 2},
       .real_distance = 30},
      {.name = "1d odd strided CCS out",
       .lengths = {9},
       .format = ccs,
       .count = 2,
       .real_strides = {0, 1},
       .real_distance = 9,
       .spectrum_strides = {0, 2},
       .spectrum_distance = 21},
      {.name = "1d odd strided CCS in place",
       .lengths = {7},
       .format = ccs,
       .count = 2,
       .in_place = true,
       .real_strides = {0, 2},
       .real_distance = 17},
      {.name = "1d batch unit distance PACK out",
       .lengths = {8},
       .format = pack,
       .count = 5,
       .real_strides = {0, 5},
       .real_distance = 1,
       .spectrum_strides = {0, 5},
       .spectrum_distance = 1},
      {.name = "1d batch offsets PERM out",
       .lengths = {6},
       .format = perm,
       .count = 4,
       .real_strides = {1, 1},
       .real_distance = 7,
       .spectrum_strides = {1, 1},
       .spectrum_distance = 8},
      {.name = "1d batch unit distance CCS in place",
       .lengths = {12},
       .format = ccs,
       .count = 3,
       .in_place = true,
       .real_strides = {0, 3},
       .real_distance = 1},
      {.name = "1d scales PACK in place",
       .lengths = {18},
       .format = pack,
       .in_place = true,
       .forward_scale = 2.0,
       .backward_scale = 1.0 / 18},
      {.name = "1d large PERM out", .lengths = {8192}, .format = perm},
      // One transform of unit strides runs its primitive transform directly, with offsets,
      // and a scale of 1 on one side only: each direction takes its own path.
      {.name = "1d direct offsets CCE out",
       .lengths = {100},
       .real_strides = {3, 1},
       .spectrum_strides = {2, 1},
       .backward_scale = 1.0 / 100},
      {.name = "1d direct odd PERM in place",
       .lengths = {45},
       .format = perm,
       .in_place = true,
       .forward_scale = 0.5},
      {.name = "1d direct even CCS in place",
       .lengths = {60},
       .format = ccs,
       .in_place = true,
       .backward_scale = 1.0 / 60},
      {.name = "1d direct even PACK out", .lengths = {60}, .format = pack},
      // The half of 70 is one level over an odd leaf (35 = 5 over 7).
      {.name = "1d direct even 70 CCE in place", .lengths = {70}, .in_place = true},
      // Odd lengths of the prime-factor engine's real stages: leaf 11 behind
      // radix-3 levels, leaf 5 behind 3, 3, 5 (breadth-first) and behind
      // 3, 3, 3, 5, 5 (depth-first).
      {.name = "1d odd 99 PACK out", .lengths = {99}, .format = pack},
      {.name = "1d odd 99 PACK in place", .lengths = {99}, .format = pack, .in_place = true},
      {.name = "1d odd 225 PACK out", .lengths = {225}, .format = pack},
      {.name = "1d odd 225 CCE in place", .lengths = {225}, .in_place = true},
      {.name = "1d odd 3375 PERM out", .lengths = {3375}, .format = perm},
      {.name = "1d odd 3375 PACK in place", .lengths = {3375}, .format = pack, .in_place = true},
      {.name = "1d odd 15 PACK in place", .lengths = {15}, .format = pack, .in_place = true},
      {.name = "1d large prime CCS in place", .lengths = {4099}, .format = ccs, .in_place = true},
      // Two dimensions, CCE.
      {.name = "2d pow2 CCE out", .lengths = {8, 16}},
      {.name = "2d odd CCE out", .lengths = {5, 9}},
      {.name = "2d composite CCE in place", .lengths = {6, 10}, .in_place = true},
      {.name = "2d odd CCE in place", .lengths = {7, 9}, .in_place = true},
      {.name = "2d batch CCE out",
       .lengths = {4, 6},
       .count = 3,
       .real_distance = 30,
       .spectrum_distance = 16},
      {.name = "2d batch unit distance CCE out",
       .lengths = {4, 6},
       .count = 3,
       .real_strides = {0, 18, 3},
       .real_distance = 1,
       .spectrum_strides = {0, 12, 3},
       .spectrum_distance = 1},
      {.name = "2d strided CCE out",
       .lengths = {5, 6},
       .real_strides = {2, 14, 2},
       .spectrum_strides = {1, 9, 2}},
      {.name = "2d padded batch CCE in place", .lengths = {4, 8}, .count = 2, .in_place = true},
      {.name = "2d interleaved batch CCE in place",
       .lengths = {3, 4},
       .count = 2,
       .in_place = true,
       .real_strides = {0, 12, 2},
       .real_distance = 1,
       .spectrum_strides = {0, 6, 2},
       .spectrum_distance = 1},
      {.name = "2d shifted output CCE in place",
       .lengths = {4, 6},
       .in_place = true,
       .real_strides = {1, 8, 1},
       .spectrum_strides = {2, 16, 1}},
      {.name = "2d scales CCE in place",
       .lengths = {12, 10},
       .in_place = true,
       .forward_scale = 1.0 / 120,
       .backward_scale = 0.25},
      {.name = "2d large CCE out", .lengths = {128, 96}},
      // Two dimensions, packed formats.
      {.name = "2d even CCS out", .lengths = {4, 6}, .format = ccs},
      {.name = "2d odd CCS out", .lengths = {5, 7}, .format = ccs},
      {.name = "2d even PACK out", .lengths = {6, 8}, .format = pack},
      {.name = "2d odd PACK in place", .lengths = {5, 9}, .format = pack, .in_place = true},
      {.name = "2d even PERM out", .lengths = {8, 10}, .format = perm},
      {.name = "2d odd PERM out", .lengths = {7, 5}, .format = perm},
      {.name = "2d even CCS in place", .lengths = {6, 8}, .format = ccs, .in_place = true},
      {.name = "2d strided PERM in place",
       .lengths = {4, 6},
       .format = perm,
       .in_place = true,
       .real_strides = {1, 15, 2}},
      {.name = "2d strided CCS out",
       .lengths = {3, 4},
       .format = ccs,
       .real_strides = {0, 5, 1},
       .spectrum_strides = {2, 14, 2}},
      {.name = "2d batch PACK out",
       .lengths = {4, 4},
       .format = pack,
       .count = 3,
       .real_distance = 17,
       .spectrum_distance = 20,
       .forward_scale = 0.5},
      {.name = "2d batch CCS in place", .lengths = {4, 5}, .format = ccs, .count = 2, .in_place = true},
      {.name = "2d one row CCS out", .lengths = {1, 8}, .format = ccs},
      {.name = "2d two columns PACK out", .lengths = {6, 2}, .format = pack},
      {.name = "2d large PERM out", .lengths = {64, 100}, .format = perm, .backward_scale = 1.0 / 6400},
      // Three and more dimensions: CCE only.
      {.name = "3d CCE out", .lengths = {4, 6, 8}},
      {.name = "3d odd CCE in place", .lengths = {3, 5, 7}, .in_place = true},
      {.name = "3d batch strided CCE out",
       .lengths = {3, 4, 5},
       .count = 2,
       .real_strides = {1, 26, 6, 1},
       .real_distance = 80,
       .spectrum_strides = {0, 13, 3, 1},
       .spectrum_distance = 40},
      {.name = "3d padded batch CCE in place", .lengths = {4, 4, 6}, .count = 2, .in_place = true},
      {.name = "3d interleaved batch CCE in place",
       .lengths = {2, 3, 4},
       .count = 2,
       .in_place = true,
       .real_strides = {0, 36, 12, 2},
       .real_distance = 1,
       .spectrum_strides = {0, 18, 6, 2},
       .spectrum_distance = 1},
      {.name = "3d scales CCE out", .lengths = {6, 5, 4}, .forward_scale = 0.5, .backward_scale = 1.0 / 120},
      {.name = "3d CCS refused", .lengths = {4, 4, 4}, .format = ccs, .commit_status = DFTI_STATUS_NOT_IMPLEMENTED},
      {.name = "4d CCE in place", .lengths = {2, 3, 4, 6}, .in_place = true},
      {.name = "4d batch CCE out",
       .lengths = {3, 2, 4, 5},
       .count = 2,
       .real_distance = 130,
       .spectrum_distance = 80},
      {.name = "4d interleaved batch CCE in place",
       .lengths = {2, 2, 3, 4},
       .count = 2,
       .in_place = true,
       .real_strides = {0, 72, 36, 12, 2},
       .real_distance = 1,
       .spectrum_strides = {0, 36, 18, 6, 2},
       .spectrum_distance = 1},
      {.name = "7d batch CCE out",
       .lengths = {2, 3, 2, 2, 3, 2, 4},
       .count = 2,
       .real_distance = 600,
       .spectrum_distance = 450},
      {.name = "7d CCE in place", .lengths = {2, 2, 2, 2, 2, 3, 5}, .in_place = true},
  };
}

// Runs of cases that do not compute correctly yet, by the start of their
// label ("<case> <precision> <direction>") and optionally only in some
// builds. A missing driver (status 6) is skipped; once the driver answers
// anything else the run is checked as usual, and a run that passes fails
// until its entry is removed. A known fault skips wrong results too.
struct Awaiting {
  std::string run;
  std::string reason;
  bool known_fault = false;
  std::vector<std::string> builds;  // empty: every build
};

const std::vector<Awaiting>& awaiting_drivers() {
  static const std::vector<Awaiting> list = {};
  return list;
}

std::string build_tag() { return std::string(forced_build() ? forced_build()->tag : "detected"); }

const Awaiting* awaiting_entry(const std::string& label) {
  for (const Awaiting& entry : awaiting_drivers()) {
    if (label.rfind(entry.run, 0) != 0) continue;
    if (entry.builds.empty()) return &entry;
    for (const std::string& tag : entry.builds)
      if (tag == build_tag()) return &entry;
  }
  return nullptr;
}

// Bytes of a buffer's interior, to see later what a transform changed.
template <class T> std::vector<unsigned char> snapshot(const GuardedBuffer<T>& buffer) {
  std::vector<unsigned char> bytes(buffer.size() * sizeof(T));
  std::memcpy(bytes.data(), buffer.data(), bytes.size());
  return bytes;
}

// Reals outside `used` whose bits changed.
template <class T>
std::size_t changed_outside(const GuardedBuffer<T>& buffer, const std::vector<unsigned char>& before,
                            const std::vector<bool>& used) {
  std::size_t changed = 0;
  for (std::size_t i = 0; i < buffer.size(); ++i)
    if ((i >= used.size() || !used[i]) &&
        std::memcmp(buffer.data() + i, before.data() + i * sizeof(T), sizeof(T)) != 0)
      ++changed;
  return changed;
}

// Filler for the places of a packed image that hold nothing: large enough
// to spoil a result that reads them.
constexpr double filler = 31337.5;

// One direction in one precision; true when the library answered "not
// implemented" at commit or compute.
template <class T> bool run_case(const RealCase& c, bool forward, const std::string& label) {
  constexpr bool single = sizeof(T) == 4;
  dfti_descriptor* handle = nullptr;
  const long committed = make_real_descriptor(c, single, forward, &handle);
  if (committed != 0 || c.commit_status != 0) DftiFreeDescriptor(&handle);
  if (c.commit_status != 0) {
    EXPECT_EQ(committed, c.commit_status) << label << ": commit";
    return false;
  }
  EXPECT_EQ(committed, 0) << label << ": commit";
  if (committed != 0) return committed == DFTI_STATUS_NOT_IMPLEMENTED;

  const Layout reals = real_layout(c);
  const std::size_t in_extent = side_extent(c, !forward), out_extent = side_extent(c, forward);
  GuardedBuffer<T> input(c.in_place ? std::max(in_extent, out_extent) : in_extent);
  std::optional<GuardedBuffer<T>> separate;
  if (!c.in_place) separate.emplace(out_extent);
  GuardedBuffer<T>& output = c.in_place ? input : *separate;
  Random random;
  SCOPED_TRACE(random.describe());

  std::vector<LongComplex> want_spectrum;
  std::vector<long double> want_reals;
  if (forward) {
    for (std::size_t b = 0; b < reals.howmany; ++b)
      for (std::size_t i = 0; i < reals.count(); ++i) input[reals.index(b, i)] = T(random.uniform());
    want_spectrum = expected_spectrum(c, oracle_forward(input.data(), reals, c.forward_scale));
  } else {
    // A spectrum of real data, so that every dimension's symmetry holds.
    const std::vector<T> source = random.reals<T>(real_points(c) * std::size_t(c.count));
    const Layout dense = dense_layout(real_lengths(c), std::size_t(c.count));
    write_spectrum(c, oracle_forward(source.data(), dense, 1.0L), input.data(), random, T(filler));
    want_reals = oracle_backward(read_halves(c, input.data()), c, c.backward_scale);
  }

  const std::vector<unsigned char> input_before = snapshot(input);
  const std::vector<unsigned char> output_before = snapshot(output);
  long status;
  if (c.in_place)
    status = forward ? DftiComputeForward(handle, input.data()) : DftiComputeBackward(handle, input.data());
  else
    status = forward ? DftiComputeForward(handle, input.data(), output.data())
                     : DftiComputeBackward(handle, input.data(), output.data());
  DftiFreeDescriptor(&handle);
  EXPECT_TRUE(input.guards_intact()) << label;
  if (separate) {
    EXPECT_TRUE(separate->guards_intact()) << label;
  }
  EXPECT_EQ(status, 0) << label << ": compute";
  if (status != 0) return status == DFTI_STATUS_NOT_IMPLEMENTED;

  if (forward)
    expect_within_bound<T>(label, read_spectrum(c, output.data()), want_spectrum, real_points(c));
  else
    expect_within_bound<T>(label, gather(output.data(), reals), want_reals, real_points(c));
  // In place the input side may be used as work space; nothing else may
  // change, and an out-of-place input stays as it was.
  std::vector<bool> used;
  mark_side(c, forward, used);
  if (c.in_place) mark_side(c, !forward, used);
  EXPECT_EQ(changed_outside(output, output_before, used), 0u)
      << label << ": reals outside the result changed";
  if (!c.in_place) {
    EXPECT_TRUE(std::memcmp(snapshot(input).data(), input_before.data(), input_before.size()) == 0)
        << label << ": out-of-place input changed";
  }
  return false;
}

class RealEndToEnd : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealEndToEnd, MatchesOracle) {
  const RealCase& c = GetParam();
  int skipped = 0;
  for (const bool forward : {true, false}) {
    for (const bool single : {false, true}) {
      const std::string label = c.name + (single ? " single" : " double") +
                                (forward ? " forward" : " backward");
      const std::string full = label + " build " + build_tag();
      auto run = [&] { return single ? run_case<float>(c, forward, full) : run_case<double>(c, forward, full); };
      const Awaiting* entry = awaiting_entry(label);
      if (entry == nullptr) {
        run();
        continue;
      }
      ::testing::TestPartResultArray results;
      bool not_implemented;
      {
        ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        not_implemented = run();
      }
      std::string first;
      int failures = 0;
      for (int i = 0; i < results.size(); ++i)
        if (results.GetTestPartResult(i).failed()) {
          if (failures++ == 0) first = results.GetTestPartResult(i).summary();
        }
      if (failures == 0) {
        ADD_FAILURE() << full << " computes correctly now: remove it from awaiting_drivers";
      } else if (not_implemented || entry->known_fault) {
        ++skipped;
        std::printf("awaiting: %s: %s (%s)\n", full.c_str(), entry->reason.c_str(),
                    not_implemented ? "not implemented" : first.substr(0, 200).c_str());
      } else {
        // The driver is there but wrong: the failures count.
        for (int i = 0; i < results.size(); ++i)
          if (results.GetTestPartResult(i).failed())
            ADD_FAILURE() << results.GetTestPartResult(i).message();
      }
    }
  }
  if (skipped == 4) GTEST_SKIP() << "every run awaits its driver";
}

INSTANTIATE_TEST_SUITE_P(Cases, RealEndToEnd, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<RealCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// In place in CCS the backward transform leaves 0 in the real just past its
// n results, the slot of the spectrum's last imaginary part, whatever path
// the transform takes; the table's check allows any value there, as the
// input side is work space.
template <class T>
void expect_ccs_slot_cleared(long n, double backward_scale) {
  const int precision = sizeof(T) == 4 ? DFTI_VAL_SINGLE : DFTI_VAL_DOUBLE;
  dfti_descriptor* handle = nullptr;
  ASSERT_EQ(DftiCreateDescriptor(&handle, precision, DFTI_VAL_REAL, 1L, n), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_PACKED_FORMAT, DFTI_VAL_CCS_FORMAT), 0);
  ASSERT_EQ(DftiSetValue(handle, DFTI_CFG_BACKWARD_SCALE, backward_scale), 0);
  ASSERT_EQ(DftiCommitDescriptor(handle), 0);
  std::vector<T> data(std::size_t(n) + 2);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = T(0.25 + 0.125 * double(i % 7));
  EXPECT_EQ(DftiComputeBackward(handle, data.data()), 0);
  EXPECT_EQ(data[std::size_t(n)], T(0)) << "n " << n << " scale " << backward_scale;
  DftiFreeDescriptor(&handle);
}

TEST(RealEndToEndInPlace, CcsBackwardClearsTheSlotPastTheResult) {
  for (const long n : {15L, 30L, 100L})
    for (const double scale : {1.0, 0.5}) {
      expect_ccs_slot_cleared<double>(n, scale);
      expect_ccs_slot_cleared<float>(n, scale);
    }
}

}  // namespace
}  // namespace nxr::test
