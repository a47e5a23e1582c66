// Spec blocks and transform calls for the large-FFT tests; see
// large_support.h.
#include "tests/dft/fft/large/large_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <sstream>

namespace nxr::test {
namespace {

// A missing entry is recorded as a non-fatal failure and null is still returned, with the entry
// name and build tag in the message.
template <class F>
F* probe(const Build& build, const char* name) {
  F* function = build_symbol<F>("lgprobe", build.tag, name);
  EXPECT_NE(function, nullptr) << "probe entry " << name << " of " << build.tag;
  return function;
}

// The number of bytes written is the size of P, so callers name int32_t or T explicitly wherever
// the field width matters. The copy goes through memcpy because the spec is raw bytes.
template <class P>
void write_field(unsigned char* spec, int offset, P value) {
  std::memcpy(spec + offset, &value, sizeof value);
}

// Base sine table of order a: s[k] = sin(2 pi k / 2^a), k = 0 .. 2^(a-2),
// correctly rounded from long double.
template <class T>
std::vector<T> base_table(int order) {
  // The order has to be at least 2 for this shift. Order 4 gives quarter = 4, so five entries with
  // a step of pi/8.
  const int64_t quarter = int64_t{1} << (order - 2);
  std::vector<T> table(quarter + 1);
  const long double step = 2 * std::numbers::pi_v<long double> / static_cast<long double>(int64_t{1} << order);
  // The upper half uses the cosine of the complement, which keeps each argument within pi/4 and
  // makes the last entry cos 0, exactly 1. With order 4, k = 3 is stored as cos(pi/8) in place of
  // sin(3 pi/8).
  for (int64_t k = 0; k <= quarter; ++k)
    table[k] = static_cast<T>(k <= quarter / 2 ? std::sin(step * k) : std::cos(step * (quarter - k)));
  return table;
}

}  // namespace

lgprobe_geometry build_geometry(const Build& build, bool single) {
  // Zero-initialised, so a build without the probe entry yields an all-zero geometry after the
  // recorded failure.
  lgprobe_geometry g{};
  if (auto* get = probe<lgprobe_geometry_fn>(build, "geometry")) get(single ? 1 : 0, &g);
  return g;
}

lgprobe_geometry make_geometry(const Build& build, bool single, int leaf_limit,
                               std::initializer_list<std::array<int, 3>> levels) {
  // Tile order and the thresholds stay the build's own; the leaf limit and both level arrays are
  // replaced below.
  lgprobe_geometry g = build_geometry(build, single);
  g.leaf_limit = leaf_limit;
  // Without clearing, the build's own levels would stay mixed with the requested ones. A block
  // order of 0 also ends the walk in geometry_text.
  for (auto& order : g.block_order) order = 0;
  for (auto& order : g.buffer_order) order = 0;
  for (const auto& level : levels) {
    // Both arrays are indexed by the order of the level. {20, 4, 9} sets block_order[20] = 4 and
    // buffer_order[20] = 9, and the next level down is then 20 - 4 = 16.
    g.block_order[level[0]] = static_cast<int8_t>(level[1]);
    g.buffer_order[level[0]] = static_cast<int8_t>(level[2]);
  }
  return g;
}

std::string geometry_text(const lgprobe_geometry& g, int order) {
  std::ostringstream text;
  text << "leaf<=" << g.leaf_limit << " tile " << g.tile_order << " tiled from " << g.tiling_threshold
       << " copy from " << g.copy_threshold << " streamed from 2^" << g.stream_threshold << " bytes levels";
  // Follows the levels a transform of this order passes through. With leaf limit 11 and levels
  // {20, 4, 9} and {16, 5, 10}, order 20 prints 20:4/9 and 16:5/10, then stops at 11. The casts
  // print the int8_t values as numbers, not characters.
  for (int level = order; level > g.leaf_limit && level < 31 && g.block_order[level] > 0;
       level -= g.block_order[level])
    text << " " << level << ":" << int(g.block_order[level]) << "/" << int(g.buffer_order[level]);
  return text.str();
}

// Sizes are queried first, since they fix the allocation; the header fields and the table pointer
// are written next, and the builder runs last. The geometry decides both the sizes and the tables,
// so the same one belongs in the later run_complex or run_split call.
template <class T>
LargeSpec<T> make_spec(const Build& build, int order, int forward_flag, int inverse_flag, T factor,
                       const std::optional<lgprobe_geometry>& geometry) {
  constexpr bool single = sizeof(T) == 4;
  LargeSpec<T> result;
  // Starting at -1 makes a size query that never writes the value fail the zero check below.
  int32_t init_bytes = -1;
  if (geometry) {
    probe<lgprobe_sizes_fn>(build, "sizes")(single, order, &*geometry, &result.table_bytes, &result.work_bytes);
    init_bytes = 0;
  } else {
    using Sizes = void(int, int32_t*, int32_t*, int32_t*);
    // The exported names really differ between precisions: getSizesTwd for 32f, getSizeTwd for
    // 64f.
    auto* sizes = build_symbol<Sizes>("dft", build.tag,
                                      single ? "kvqs_getSizesTwd_Large_32f" : "kvqs_getSizeTwd_Large_64f");
    EXPECT_NE(sizes, nullptr);
    sizes(order, &result.table_bytes, &init_bytes, &result.work_bytes);
  }
  // The 256-bit large FFT needs no initialisation scratch; the 512-bit
  // one takes its column tables' scratch from the init buffer.
  if (!build_has_512_large(build)) {
    EXPECT_EQ(init_bytes, 0);
  }
  result.init_bytes = init_bytes;
  // Header and tables share one block, so the guards sit right after the reported table bytes.
  result.memory = std::make_unique<GuardedBuffer<unsigned char>>(
      spec_header_bytes + static_cast<std::size_t>(result.table_bytes), GuardOptions{.interior = Interior::zero});
  unsigned char* spec = result.spec();
  write_field<int32_t>(spec, 8, forward_flag);
  write_field<int32_t>(spec, 12, inverse_flag);
  write_field<T>(spec, 16, factor);
  unsigned char* tables = spec + spec_header_bytes;
  // The spec holds a pointer into itself, so its bytes can't be copied elsewhere. Moving a
  // LargeSpec is fine, because the heap block stays put.
  write_field(spec, 48, tables);
  // Order 19 needs 2^17 + 1 = 131073 values. The table lives only until this function returns.
  const std::vector<T> base = base_table<T>(order);
  if (geometry) {
    result.end = probe<lgprobe_build_fn>(build, "build")(single, spec, order, base.data(), order, tables, &*geometry);
  } else {
    using Init = unsigned char*(unsigned char*, int, const T*, int, unsigned char*, unsigned char*);
    auto* init = build_symbol<Init>("dft", build.tag,
                                    single ? "kvqs_initTabTwd_Large_32f" : "kvqs_initTabTwd_Large_64f");
    EXPECT_NE(init, nullptr);
    std::unique_ptr<GuardedBuffer<unsigned char>> scratch;
    // The scratch exists only for the builder call; with no bytes requested the builder gets null.
    if (init_bytes > 0)
      scratch = std::make_unique<GuardedBuffer<unsigned char>>(static_cast<std::size_t>(init_bytes));
    result.end = init(spec, order, base.data(), order, tables, scratch ? scratch->data() : nullptr);
    if (scratch) {
      EXPECT_TRUE(scratch->guards_intact()) << "initialisation scratch";
    }
  }
  // The end may fall short of the reported size: single order 19 on a 256-bit build reports
  // 2364032 bytes and ends 80 bytes earlier.
  EXPECT_LE(result.end, tables + result.table_bytes) << "tables overrun their reported size";
  EXPECT_TRUE(result.memory->guards_intact());
  int32_t stored_work = 0;
  // run_complex and run_split allocate their work buffer from the queried size, so it has to agree
  // with what the builder stored in the header.
  std::memcpy(&stored_work, spec + (single ? 24 : 28), sizeof stored_work);
  EXPECT_EQ(stored_work, result.work_bytes) << "work bytes of the transform spec and of the size query differ";
  return result;
}

// src and dst may be the same array for an in-place transform. The direction is an argument on the
// probe path but part of the symbol name on the exported one, such as kvqs_cFftFwd_Large_32fc.
template <class T>
void run_complex(const Build& build, LargeSpec<T>& spec, const T* src, T* dst, int order, bool inverse,
                 const std::optional<lgprobe_geometry>& geometry) {
  constexpr bool single = sizeof(T) == 4;
  GuardedBuffer<unsigned char> work(static_cast<std::size_t>(spec.work_bytes));
  if (geometry) {
    probe<lgprobe_complex_fn<T>>(build, single ? "complex32" : "complex64")(spec.spec(), src, dst, order,
                                                                           work.data(), inverse, &*geometry);
  } else {
    using Large = void(const unsigned char*, const T*, T*, int, unsigned char*);
    const std::string name = std::string("kvqs_cFft") + (inverse ? "Inv" : "Fwd") + "_Large_" +
                             (single ? "32fc" : "64fc");
    auto* transform = build_symbol<Large>("dft", build.tag, name);
    // ASSERT_NE returns from the function on failure, so a null transform is never called; it
    // needs a void function.
    ASSERT_NE(transform, nullptr) << name;
    transform(spec.spec(), src, dst, order, work.data());
  }
  EXPECT_TRUE(work.guards_intact()) << "work buffer";
  // Catches writes just outside the spec, not changes within it.
  EXPECT_TRUE(spec.memory->guards_intact()) << "spec";
}

// Real and imaginary parts are separate arrays here, and the exported names use crFft with a plain
// 32f or 64f suffix, such as kvqs_crFftInv_Large_64f.
template <class T>
void run_split(const Build& build, LargeSpec<T>& spec, const T* src_re, const T* src_im, T* dst_re, T* dst_im,
               int order, bool inverse, const std::optional<lgprobe_geometry>& geometry) {
  constexpr bool single = sizeof(T) == 4;
  GuardedBuffer<unsigned char> work(static_cast<std::size_t>(spec.work_bytes));
  if (geometry) {
    probe<lgprobe_split_fn<T>>(build, single ? "split32" : "split64")(spec.spec(), src_re, src_im, dst_re, dst_im,
                                                                     order, work.data(), inverse, &*geometry);
  } else {
    using Large = void(const unsigned char*, const T*, const T*, T*, T*, int, unsigned char*);
    const std::string name = std::string("kvqs_crFft") + (inverse ? "Inv" : "Fwd") + "_Large_" +
                             (single ? "32f" : "64f");
    auto* transform = build_symbol<Large>("dft", build.tag, name);
    ASSERT_NE(transform, nullptr) << name;
    transform(spec.spec(), src_re, src_im, dst_re, dst_im, order, work.data());
  }
  EXPECT_TRUE(work.guards_intact()) << "work buffer";
  EXPECT_TRUE(spec.memory->guards_intact()) << "spec";
}

// The header only declares these templates, so the test files link against the instantiations
// below; another element type would need its own.
template LargeSpec<float> make_spec(const Build&, int, int, int, float, const std::optional<lgprobe_geometry>&);
template LargeSpec<double> make_spec(const Build&, int, int, int, double, const std::optional<lgprobe_geometry>&);
template void run_complex(const Build&, LargeSpec<float>&, const float*, float*, int, bool,
                          const std::optional<lgprobe_geometry>&);
template void run_complex(const Build&, LargeSpec<double>&, const double*, double*, int, bool,
                          const std::optional<lgprobe_geometry>&);
template void run_split(const Build&, LargeSpec<float>&, const float*, const float*, float*, float*, int, bool,
                        const std::optional<lgprobe_geometry>&);
template void run_split(const Build&, LargeSpec<double>&, const double*, const double*, double*, double*, int, bool,
                        const std::optional<lgprobe_geometry>&);

}  // namespace nxr::test
