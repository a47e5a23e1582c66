// The threaded double core of the avx512 builds, run by real teams (the
// kit's team hooks start the threads): teams of 2 and 4 give the bits of a
// team of 1 and of the plain natural-order core for every length 128 ..
// 65536, both directions, out of place, in place, with an unaligned
// destination (stages in the work buffer) and in place at that unaligned
// address; the counters advance by the call's barrier count and need no
// reset; a team of one touches no counter; lengths the tables do not cover
// return at once, writing nothing.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/error_measure.h"
#include "kit/team_hooks.h"
#include "service/service.h"
#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

using Threaded = void(const double*, double*, std::uint32_t, const void*, double*, std::uint32_t,
                      std::uint32_t, std::int64_t*);
using Plain = void(const double*, double*, std::int32_t, const double*, const std::int32_t*, double*);
using DftInit = int(void**, std::int32_t, int, int);
using DftFree = int(void*);
using Team = int(int, nxr_team_body, void*, void*, void*, void*);

enum class Placement { out_of_place, in_place, unaligned_destination, unaligned_in_place };

struct PlacementCase {
  Placement placement;
  const char* name;
  int extra_barriers;  // the in-place first step's inner barrier
};

constexpr PlacementCase placements[] = {
    {Placement::out_of_place, "out of place", 0},
    {Placement::in_place, "in place, aligned", 1},
    {Placement::unaligned_destination, "destination misaligned (stages in work)", 0},
    {Placement::unaligned_in_place, "in place at a misaligned address", 0},
};

// Barriers of one call out of place: entry, one per middle stage, the last
// step, exit.
int barriers_of(int order) {
  int stages = 0;
  for (std::int64_t remaining = (std::int64_t{1} << order) / 8; remaining > 1;) {
    remaining /= remaining > 16 ? 8 : remaining > 8 ? 4 : remaining;
    ++stages;
  }
  return stages + 2;
}

struct Call {
  Threaded* core;
  const double* source;
  double* destination;
  std::uint32_t count;
  const void* spec;
  double* work;
  std::int64_t* counters;
};

int member(int index, int team, void* call_pointer, void*, void*, void*) {
  const Call& call = *static_cast<const Call*>(call_pointer);
  call.core(call.source, call.destination, call.count, call.spec, call.work, static_cast<std::uint32_t>(index),
            static_cast<std::uint32_t>(team), call.counters);
  return 0;
}

// One transform by a team of `threads`; the result, and the counters
// checked against the expected advance.
std::vector<std::complex<double>> run_team(const Build& build, int threads, int order, int sign,
                                           const PlacementCase& place, const void* spec,
                                           std::int64_t* counters, const std::string& label) {
  const std::size_t count = std::size_t{1} << order;
  const auto& input = spectrum<double>(order, sign).input;
  const bool misaligned = place.placement == Placement::unaligned_destination ||
                          place.placement == Placement::unaligned_in_place;
  const bool in_place = place.placement == Placement::in_place || place.placement == Placement::unaligned_in_place;
  GuardedBuffer<std::complex<double>> source(count, {Interior::zero, misaligned && in_place ? Alignment::misaligned
                                                                                            : Alignment::aligned});
  GuardedBuffer<std::complex<double>> destination(
      count, {Interior::never_written, misaligned ? Alignment::misaligned : Alignment::aligned});
  GuardedBuffer<std::complex<double>> work(count, {Interior::never_written});
  source.assign(input);
  std::complex<double>* out = in_place ? source.data() : destination.data();
  auto* core = entry<Threaded>(build, std::string("thread_cFft") + (sign < 0 ? "Fwd" : "Inv") + "CoreNorm_64fc");
  if (!core) return {};
  Call call{core, reinterpret_cast<const double*>(source.data()), reinterpret_cast<double*>(out),
            static_cast<std::uint32_t>(count), spec, reinterpret_cast<double*>(work.data()), counters};
  std::int64_t before[4] = {};
  if (counters) std::memcpy(before, counters, sizeof before);
  auto* team = reinterpret_cast<Team*>(team_hooks(threads)->ttl_parallel_team);
  EXPECT_EQ(team(threads, member, &call, nullptr, nullptr, nullptr), 0);
  const int advance = barriers_of(order) + place.extra_barriers;
  if (counters) {
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(counters[i] - before[i], i < threads ? advance : 0) << label << ": counter " << i;
  }
  EXPECT_TRUE(source.guards_intact() && destination.guards_intact() && work.guards_intact()) << label;
  return {out, out + count};
}

TEST(WideThreadedCore, TeamsGiveThePlainCoresBits) {
  for_each_build([](const Build& build) {
    if (!has_512_core(build.tag)) return;
    auto* init = entry<DftInit>(build, "kvqsDFTInitAlloc_C_64fc");
    auto* release = entry<DftFree>(build, "kvqsDFTFree_C_64fc");
    ASSERT_TRUE(init && release);
    // Counters of each team size, starting at a common value other than
    // zero and never reset.
    std::int64_t pair_counters[4] = {41, 41, 41, 41}, quad_counters[4] = {-3, -3, -3, -3};
    for (int order = 7; order <= 16; ++order) {
      void* spec = nullptr;
      ASSERT_EQ(init(&spec, 1 << order, 8, 0), 0) << "order " << order;
      CoreTables<double> tables(build, order);
      for (int sign : {-1, +1}) {
        const std::string base = std::string(build.tag) + " N=2^" + std::to_string(order) +
                                 (sign < 0 ? " forward" : " inverse");
        // The plain core's result, out of place.
        const auto& reference = spectrum<double>(order, sign);
        GuardedBuffer<std::complex<double>> plain_out(std::size_t{1} << order, {Interior::never_written});
        entry<Plain>(build, std::string("kvqs_cFft") + (sign < 0 ? "Fwd" : "Inv") + "CoreNorm_64fc")(
            reinterpret_cast<const double*>(reference.input.data()), reinterpret_cast<double*>(plain_out.data()),
            1 << order, tables.twiddles.data(), tables.bitrev.data(), nullptr);
        const std::vector<std::complex<double>> plain(plain_out.begin(), plain_out.end());
        expect_within_bound<double>(base + " plain core", plain, reference.output, plain.size());
        for (const PlacementCase& place : placements)
          for (int threads : {1, 2, 4}) {
            const std::string label = base + ", " + place.name + ", team of " + std::to_string(threads);
            SCOPED_TRACE(label);
            // A team of one is given no counters at all.
            auto got = run_team(build, threads, order, sign, place, spec,
                                threads == 1 ? nullptr : threads == 2 ? pair_counters : quad_counters, label);
            ASSERT_EQ(got.size(), plain.size());
            EXPECT_EQ(std::memcmp(got.data(), plain.data(), plain.size() * sizeof plain[0]), 0)
                << label << ": bits differ from the plain core";
          }
      }
      release(spec);
    }
  });
}

// Lengths outside the FFT record's tables: every member returns at once, before
// the first barrier, and nothing is written.
TEST(WideThreadedCore, LengthsOutsideTheTablesWriteNothing) {
  for_each_build([](const Build& build) {
    if (!has_512_core(build.tag)) return;
    auto* init = entry<DftInit>(build, "kvqsDFTInitAlloc_C_64fc");
    auto* release = entry<DftFree>(build, "kvqsDFTFree_C_64fc");
    auto* core = entry<Threaded>(build, "thread_cFftFwdCoreNorm_64fc");
    ASSERT_TRUE(init && release && core);
    for (int length : {64, 131072, 1000}) {
      void* spec = nullptr;
      ASSERT_EQ(init(&spec, length, 8, 0), 0) << length;
      std::vector<std::complex<double>> source(length, {1.0, 2.0}), destination(length, {7.0, 7.0});
      std::vector<std::complex<double>> work(length);
      std::int64_t counters[4] = {0, 0, 0, 0};
      Call call{core, reinterpret_cast<const double*>(source.data()), reinterpret_cast<double*>(destination.data()),
                static_cast<std::uint32_t>(length), spec, reinterpret_cast<double*>(work.data()), counters};
      auto* team = reinterpret_cast<Team*>(team_hooks(2)->ttl_parallel_team);
      EXPECT_EQ(team(2, member, &call, nullptr, nullptr, nullptr), 0);
      for (const auto& value : destination) ASSERT_EQ(value, std::complex<double>(7.0, 7.0)) << length;
      for (std::int64_t counter : counters) EXPECT_EQ(counter, 0) << length;
      release(spec);
    }
  });
}

}  // namespace
}  // namespace nxr::test::fft
