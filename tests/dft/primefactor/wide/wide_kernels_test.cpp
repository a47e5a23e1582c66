// Stage kernels of the 512-bit builds' prime-factor engines, each build's
// copy called through the probe library: leaf, twiddled stage, split leaf,
// split outermost stage (and the pass of two stages, against the two
// apart), every radix 2 to 16 that has a vector kernel
// in the drivers' tables (the slots no plan reaches hold the plain kernels
// and are skipped), both precisions and directions, every tail length of a
// lane group. Inputs hold NaN
// wherever no butterfly reads (input rows and twiddle slots past the last
// butterfly of a group), outputs sit inside guard zones. Each call must
// match a long-double DFT of the same inputs and table values within
// c eps log2 p.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::wide_kernels {
namespace {

using Probe = int(int, int, int, int, const void*, const void*, int32_t, void*, void*, int32_t,
                  int32_t, const void*);
using LD = std::complex<long double>;

const char* const kWideBuilds[] = {"avx512_vor", "avx512"};

Probe* probe(const char* tag) {
  const auto build = find_build(tag);
  if (!build || !can_run(*build)) return nullptr;
  return build_symbol<Probe>("wkprobe", tag, "kernel");
}

// sum_j y_j exp(-+2 pi i j l / m), the angle reduced as j l mod m.
std::vector<LD> dft(const std::vector<LD>& y, bool forward) {
  const int m = static_cast<int>(y.size());
  std::vector<LD> out(m);
  for (int l = 0; l < m; ++l)
    for (int j = 0; j < m; ++j) {
      const long double angle = 2 * 3.14159265358979323846264338327950288L * ((j * l) % m) / m;
      out[l] += y[j] * LD(std::cos(angle), forward ? -std::sin(angle) : std::sin(angle));
    }
  return out;
}

// `count` values of T that end where an inaccessible page begins, so that a
// read of one value past the extent a kernel may touch faults.
template <class T>
class PageEnd {
 public:
  explicit PageEnd(std::size_t count, T fill) : count_(count) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t usable = (count * sizeof(T) + page - 1) / page * page;
    mapped_ = usable + page;
    mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    char* guard = static_cast<char*>(mapping_) + usable;
    if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = reinterpret_cast<T*>(guard - count * sizeof(T));
    for (std::size_t i = 0; i < count; ++i) data_[i] = fill;
  }
  ~PageEnd() { munmap(mapping_, mapped_); }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  T* data() { return data_; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return data_[i]; }

 private:
  std::size_t count_, mapped_;
  void* mapping_;
  T* data_;
};

template <class T>
struct Fixture {
  std::mt19937 rng{12345};
  T value() { return std::uniform_real_distribution<T>(-1, 1)(rng); }
  static constexpr T nan = std::numeric_limits<T>::quiet_NaN();
  static constexpr int lanes = sizeof(T) == 4 ? 8 : 4;
};

template <class T>
std::string name(const char* tag, const char* kind, int m, bool forward, int count, int blocks) {
  return std::string(tag) + " " + kind + (sizeof(T) == 4 ? " 32f" : " 64f") + " radix " +
         std::to_string(m) + (forward ? " fwd" : " inv") + " count " + std::to_string(count) +
         " blocks " + std::to_string(blocks);
}

// Leaf and split leaf: blocks whose offsets come from the index table,
// stride = blocks (the table a permutation) or stride > blocks (offsets
// arbitrary); the inputs end at an inaccessible page.
template <class T>
void leaves(const char* tag, Probe* run, int m, bool forward) {
  Fixture<T> f;
  // {blocks, stride, index step}: one block with unit stride, blocks
  // below the stride (gather, with butterflies or blocks as lanes), blocks
  // = stride with a shuffled permutation (one, two and more lane groups).
  const int shapes[][3] = {{1, 1, 1}, {1, 2, 1}, {3, 3, 2}, {2, 5, 2}, {9, 9, 2},
                           {1, 7, 3}, {4, 4, 3}, {16, 16, 5}, {9, 11, 4}};
  for (int count = 1; count <= 2 * Fixture<T>::lanes + 1; ++count)
    for (const auto& shape : shapes) {
      const int blocks = shape[0], stride = shape[1] > blocks ? shape[1] : blocks;
      std::vector<int32_t> idx(blocks);
      for (int b = 0; b < blocks; ++b)
        idx[b] = stride == blocks ? (b * shape[2]) % blocks : b * shape[2] % stride;
      const int64_t step = int64_t{stride} * count;
      // Inputs end at the last element any butterfly reads.
      int64_t size = 0;
      for (int b = 0; b < blocks; ++b)
        size = std::max<int64_t>(size, idx[b] + int64_t{count - 1} * stride + (m - 1) * step + 1);
      PageEnd<T> src(2 * size, Fixture<T>::nan), re(size, Fixture<T>::nan), im(size, Fixture<T>::nan);
      std::vector<LD> want(int64_t{m} * count * blocks);
      for (int b = 0; b < blocks; ++b)
        for (int t = 0; t < count; ++t) {
          std::vector<LD> y(m);
          for (int j = 0; j < m; ++j) {
            const int64_t at = idx[b] + int64_t{t} * stride + j * step;
            src[2 * at] = re[at] = f.value();
            src[2 * at + 1] = im[at] = f.value();
            y[j] = LD(src[2 * at], src[2 * at + 1]);
          }
          const auto x = dft(y, forward);
          for (int l = 0; l < m; ++l) want[(int64_t{b} * count + t) * m + l] = x[l];
        }
      for (int kind : {0, 2}) {
        const T* a = kind == 0 ? src.data() : re.data();
        GuardedBuffer<std::complex<T>> dst(want.size());
        if (run(sizeof(T) == 4, forward, kind, m, a, im.data(), stride, dst.data(), nullptr, count,
                blocks, idx.data()) == 0)
          continue;  // no vector kernel in this slot
        const auto label = name<T>(tag, kind == 0 ? "leaf" : "split leaf", m, forward, count, blocks);
        EXPECT_TRUE(dst.guards_intact()) << label;
        EXPECT_TRUE(within_bound<T>(label, dst.span(), want, m)) << label;
        if (blocks == 1) continue;
        // The same butterflies one block at a time take the gather path
        // with butterflies as lanes (one block below the stride): rows equal
        // bit for bit to the permutation path and to blocks as lanes.
        GuardedBuffer<std::complex<T>> alone(want.size());
        for (int b = 0; b < blocks; ++b)
          ASSERT_EQ(run(sizeof(T) == 4, forward, kind, m, a, im.data(), stride,
                        alone.data() + int64_t{b} * count * m, nullptr, count, 1, &idx[b]), 1);
        EXPECT_EQ(std::memcmp(alone.data(), dst.data(), want.size() * sizeof(std::complex<T>)), 0)
            << label << ": one block at a time differs";
      }
    }
}

// Twiddled stage (blocks sub-problems) and split outermost stage (one):
// the twiddle table groups lanes butterflies, slots past r hold NaN, and
// the table and the input end at an inaccessible page.
template <class T>
void stages(const char* tag, Probe* run, int m, bool forward) {
  Fixture<T> f;
  constexpr int L = Fixture<T>::lanes;
  for (int r = 1; r <= 2 * L + 1; ++r)
    for (int blocks : {1, 3}) {
      const int64_t groups = (r + L - 1) / L;
      // The table holds whole lane groups and nothing more.
      PageEnd<T> tw(2 * groups * (m - 1) * L, Fixture<T>::nan);
      for (int k = 0; k < r; ++k)
        for (int j = 1; j < m; ++j) {
          const int64_t slot = L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L;
          const T angle = 3 * f.value();
          tw[2 * slot] = std::cos(angle);
          tw[2 * slot + 1] = std::sin(angle);
        }
      const int64_t size = int64_t{m} * r;
      PageEnd<T> src(2 * size * blocks, 0);
      for (std::size_t i = 0; i < src.size(); ++i) src[i] = f.value();
      std::vector<LD> want(size * blocks);
      for (int b = 0; b < blocks; ++b)
        for (int k = 0; k < r; ++k) {
          std::vector<LD> y(m);
          for (int j = 0; j < m; ++j) {
            const int64_t at = b * size + k + int64_t{j} * r;
            y[j] = LD(src[2 * at], src[2 * at + 1]);
            if (j == 0) continue;
            const int64_t slot = L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L;
            const LD t(tw[2 * slot], tw[2 * slot + 1]);
            y[j] *= forward ? t : std::conj(t);
          }
          const auto x = dft(y, forward);
          for (int l = 0; l < m; ++l) want[b * size + k + int64_t{l} * r] = x[l];
        }
      GuardedBuffer<std::complex<T>> dst(want.size());
      ASSERT_EQ(run(sizeof(T) == 4, forward, 1, m, src.data(), nullptr, r, dst.data(), nullptr, 0,
                    blocks, tw.data()), 1);
      auto label = name<T>(tag, "stage", m, forward, r, blocks);
      EXPECT_TRUE(dst.guards_intact()) << label;
      EXPECT_TRUE(within_bound<T>(label, dst.span(), want, m)) << label;
      // The drivers run every inner stage in place.
      GuardedBuffer<std::complex<T>> io(want.size());
      std::memcpy(static_cast<void*>(io.data()), src.data(), src.size() * sizeof(T));
      ASSERT_EQ(run(sizeof(T) == 4, forward, 1, m, io.data(), nullptr, r, io.data(), nullptr, 0,
                    blocks, tw.data()), 1);
      EXPECT_TRUE(io.guards_intact()) << label << " in place";
      EXPECT_EQ(std::memcmp(io.data(), dst.data(), src.size() * sizeof(T)), 0)
          << label << " in place differs from out of place";
      if (blocks != 1) {
        // The one-block form splits each twiddle where it uses it, the
        // many-block form once per group: block 0 alone gives the same bits.
        GuardedBuffer<std::complex<T>> alone(size);
        ASSERT_EQ(run(sizeof(T) == 4, forward, 1, m, src.data(), nullptr, r, alone.data(), nullptr,
                      0, 1, tw.data()), 1);
        EXPECT_EQ(std::memcmp(alone.data(), dst.data(), 2 * size * sizeof(T)), 0)
            << label << " one block differs from block 0 of several";
        continue;
      }
      GuardedBuffer<T> re(size), im(size);
      if (run(sizeof(T) == 4, forward, 3, m, src.data(), nullptr, r, re.data(), im.data(), 0, 1,
              tw.data()) == 0)
        continue;  // no vector kernel in this slot
      std::vector<std::complex<T>> got(size);
      for (int64_t i = 0; i < size; ++i) got[i] = {re[i], im[i]};
      label = name<T>(tag, "split outer", m, forward, r, 1);
      EXPECT_TRUE(re.guards_intact() && im.guards_intact()) << label;
      EXPECT_TRUE(within_bound<T>(label, got, want, m)) << label;
    }
}

class WideKernels : public ::testing::TestWithParam<int> {};

TEST_P(WideKernels, MatchTheLongDoubleDftInEveryPathAndTail) {
  const int m = GetParam();
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    for (bool forward : {true, false}) {
      leaves<float>(tag, run, m, forward);
      leaves<double>(tag, run, m, forward);
      stages<float>(tag, run, m, forward);
      stages<double>(tag, run, m, forward);
    }
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}

INSTANTIATE_TEST_SUITE_P(Radices, WideKernels, ::testing::Range(2, 17));

// The pass of two neighbouring levels' stages (lower radix C, rest r; upper
// radix A, rest C r) against the two stages run apart, lower in place and
// upper to the output as the drivers run them: the same bits, in place and
// out of place. Every r to 2 L + 1 puts the upper columns of a lane group
// at every offset within the upper table's groups (r not a multiple of
// the lanes) and gives every tail; both tables hold whole lane groups and
// end at an inaccessible page, NaN past r and past C r.
template <class T>
void stage_pairs(const char* tag, Probe* run, bool forward) {
  Fixture<T> f;
  constexpr int L = Fixture<T>::lanes;
  const auto table = [&](int m, int64_t rest) {
    auto tw = std::make_unique<PageEnd<T>>(2 * ((rest + L - 1) / L) * (m - 1) * L, Fixture<T>::nan);
    for (int64_t k = 0; k < rest; ++k)
      for (int j = 1; j < m; ++j) {
        const int64_t slot = L * int64_t{m - 1} * (k / L) + L * int64_t{j - 1} + k % L;
        const T angle = 3 * f.value();
        (*tw)[2 * slot] = std::cos(angle);
        (*tw)[2 * slot + 1] = std::sin(angle);
      }
    return tw;
  };
  for (const auto& [A, C] : {std::pair{2, 4}, std::pair{4, 4}})
    for (int r = 1; r <= 2 * L + 1; ++r)
      for (int blocks : {1, 3}) {
        const auto lower = table(C, r);
        const auto upper = table(A, int64_t{C} * r);
        const int64_t size = int64_t{A} * C * r * blocks;
        PageEnd<T> src(2 * size, 0);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = f.value();
        GuardedBuffer<std::complex<T>> middle(size), apart(size), got(size), io(size);
        ASSERT_EQ(run(sizeof(T) == 4, forward, 1, C, src.data(), nullptr, r, middle.data(), nullptr,
                      0, A * blocks, lower->data()), 1);
        ASSERT_EQ(run(sizeof(T) == 4, forward, 1, A, middle.data(), nullptr, C * r, apart.data(),
                      nullptr, 0, blocks, upper->data()), 1);
        const auto label = std::string(tag) + (sizeof(T) == 4 ? " 32f" : " 64f") + " pair " +
                           std::to_string(A) + " over " + std::to_string(C) +
                           (forward ? " fwd" : " inv") + " r " + std::to_string(r) + " blocks " +
                           std::to_string(blocks);
        if (run(sizeof(T) == 4, forward, 4, A, src.data(), upper->data(), r, got.data(), nullptr, C,
                blocks, lower->data()) == 0) {
          ADD_FAILURE() << label << ": no pair kernel";
          continue;
        }
        EXPECT_TRUE(got.guards_intact()) << label;
        EXPECT_EQ(std::memcmp(got.data(), apart.data(), size * sizeof(std::complex<T>)), 0)
            << label << ": differs from the stages apart";
        std::memcpy(static_cast<void*>(io.data()), src.data(), src.size() * sizeof(T));
        ASSERT_EQ(run(sizeof(T) == 4, forward, 4, A, io.data(), upper->data(), r, io.data(), nullptr,
                      C, blocks, lower->data()), 1);
        EXPECT_TRUE(io.guards_intact()) << label << " in place";
        EXPECT_EQ(std::memcmp(io.data(), apart.data(), size * sizeof(std::complex<T>)), 0)
            << label << " in place: differs from the stages apart";
      }
}

TEST(WideKernelsStagePair, EqualsTheTwoStagesApartBitForBit) {
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    for (bool forward : {true, false}) {
      stage_pairs<float>(tag, run, forward);
      stage_pairs<double>(tag, run, forward);
    }
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}

// The inverse kernels equal, value for value, the conjugate of the forward
// kernels on conjugated inputs with the same twiddle table, in every kind:
// the inverse butterflies are the forward ones with every i reversed and the
// inverse twiddle product the mirror of the forward one.
template <class T>
void mirrors(const char* tag, Probe* run, int m) {
  Fixture<T> f;
  constexpr int L = Fixture<T>::lanes;
  const int count = L + 3, stride = 5, blocks = 3, r = L + 3;
  const int32_t idx[blocks] = {0, 3, 1};
  std::vector<T> tw(2 * 2 * (m - 1) * L);
  for (auto& v : tw) v = f.value();
  for (int kind = 0; kind < 4; ++kind) {
    const bool leaf = kind == 0 || kind == 2, split_in = kind == 2, split_out = kind == 3;
    const int64_t in = leaf ? int64_t{stride} * count * m : int64_t{m} * r * (kind == 1 ? 2 : 1);
    const int64_t out = leaf ? int64_t{blocks} * count * m : in;
    std::vector<T> x(2 * in), cx(2 * in);
    for (int64_t i = 0; i < 2 * in; ++i) {
      x[i] = f.value();
      cx[i] = i % 2 ? -x[i] : x[i];
    }
    // Split inputs: real parts then imaginary parts.
    auto parted = [&](const std::vector<T>& v) {
      std::vector<T> p(2 * in);
      for (int64_t i = 0; i < in; ++i) p[i] = v[2 * i], p[in + i] = v[2 * i + 1];
      return p;
    };
    const std::vector<T> px = parted(x), pcx = parted(cx);
    auto call = [&](bool forward, const std::vector<T>& inter, const std::vector<T>& split,
                    bool& carried) {
      std::vector<T> dst(2 * out);
      const T* a = split_in ? split.data() : inter.data();
      const T* b = split_in ? split.data() + in : nullptr;
      T* d2 = split_out ? dst.data() + out : nullptr;
      const void* table = leaf ? static_cast<const void*>(idx) : tw.data();
      carried = run(sizeof(T) == 4, forward, kind, m, a, b, leaf ? stride : r, dst.data(), d2,
                    count, kind == 1 ? 2 : blocks, table) == 1;
      // Split outputs back to complex values.
      std::vector<std::complex<T>> z(out);
      for (int64_t i = 0; i < out; ++i)
        z[i] = split_out ? std::complex<T>(dst[i], dst[out + i]) : std::complex<T>(dst[2 * i], dst[2 * i + 1]);
      return z;
    };
    bool carried = true;
    const auto inverse = call(false, x, px, carried);
    const auto forward = call(true, cx, pcx, carried);
    if (!carried) continue;  // no vector kernel in this slot
    int64_t differ = 0;
    for (int64_t i = 0; i < out; ++i)
      if (inverse[i] != std::conj(forward[i])) ++differ;
    const char* kinds[] = {"leaf", "stage", "split leaf", "split outer"};
    EXPECT_EQ(differ, 0) << name<T>(tag, kinds[kind], m, false, leaf ? count : r, blocks)
                         << ": outputs that are not conj(forward(conj x))";
  }
}

TEST_P(WideKernels, InverseIsTheForwardOnConjugatesByValue) {
  const int m = GetParam();
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    mirrors<float>(tag, run, m);
    mirrors<double>(tag, run, m);
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}

// Double butterflies whose roundings the literal constants and the order of
// the sums fix exactly: one transform through the leaf kernel.
std::vector<std::complex<double>> one_leaf(Probe* run, int m, bool forward,
                                           const std::vector<std::complex<double>>& x) {
  const int32_t idx = 0;
  std::vector<std::complex<double>> y(m);
  EXPECT_EQ(run(0, forward, 0, m, x.data(), nullptr, 1, y.data(), nullptr, 1, 1, &idx), 1);
  return y;
}

TEST(WideKernelsExact, DoubleButterfliesKeepTheirExactRoundings) {
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    // Radix 11 adds the pair sums from the outside in and x_0 last: two
    // large pair sums cancel before x_0 = 1 is added.
    std::vector<std::complex<double>> x(11);
    x[0] = 1;
    x[5] = x[6] = 5e15;
    x[4] = x[7] = -5e15;
    EXPECT_EQ(one_leaf(run, 11, true, x)[0], std::complex<double>(1)) << tag << " radix 11";
    // All ones: X_0 = m; every other output is exactly 0 for radices 12 and
    // 16, and 1 - 12 (1/12 rounded) = 2^-54 for radix 13; the odd outputs
    // of radix 14 come from differences that are exactly 0.
    for (int m : {12, 13, 14, 16})
      for (bool forward : {true, false}) {
        const auto y = one_leaf(run, m, forward, std::vector<std::complex<double>>(m, 1.0));
        const std::string label = std::string(tag) + " all ones radix " + std::to_string(m) +
                                  (forward ? " fwd" : " inv");
        EXPECT_EQ(y[0], std::complex<double>(m)) << label;
        for (int l = 1; l < m; ++l) {
          if (m == 14 && l % 2 == 0) continue;
          const double rest = m == 13 ? std::ldexp(1.0, -54) : 0.0;
          EXPECT_EQ(y[l], std::complex<double>(rest)) << label << " output " << l;
        }
      }
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}


// Leaf calls outside the small shapes above, each against the definition:
// the frame's worked example (radix 3, stride 5, count 4, block 1 at entry
// 7: butterfly 2 of block 1 reads elements 17, 37 and 57 and writes rows
// 18 to 20); more blocks than the permutation path's map holds (the gather
// path runs); and blocks = stride with tables that are no permutation (an
// entry outside 0 .. blocks - 1, an entry twice), which must not index the
// map or leave rows unwritten.
template <class T>
void odd_leaf_shapes(const char* tag, Probe* run) {
  Fixture<T> f;
  struct Shape {
    int m, count, blocks, stride;
    std::vector<int32_t> idx;
  };
  std::vector<Shape> shapes = {{3, 4, 2, 5, {0, 7}}, {5, 2, 2049, 2049, {}}, {3, 2, 3, 3, {0, 5, 1}},
                                {3, 2, 3, 3, {0, 0, 2}}};
  for (int32_t b = 0; b < 2049; ++b) shapes[1].idx.push_back(static_cast<int32_t>(2 * b % 2049));
  for (const auto& shape : shapes) {
    const int64_t step = int64_t{shape.stride} * shape.count;
    int64_t size = 0;
    for (int32_t e : shape.idx) size = std::max<int64_t>(size, e + step * shape.m);
    std::vector<T> src(2 * size);
    for (auto& v : src) v = f.value();
    std::vector<LD> want(int64_t{shape.blocks} * shape.count * shape.m);
    for (int b = 0; b < shape.blocks; ++b)
      for (int t = 0; t < shape.count; ++t) {
        std::vector<LD> y(shape.m);
        for (int k = 0; k < shape.m; ++k) {
          const int64_t at = shape.idx[b] + int64_t{t} * shape.stride + k * step;
          y[k] = LD(src[2 * at], src[2 * at + 1]);
        }
        const auto x = dft(y, true);
        for (int l = 0; l < shape.m; ++l) want[(int64_t{b} * shape.count + t) * shape.m + l] = x[l];
      }
    GuardedBuffer<std::complex<T>> dst(want.size());
    ASSERT_EQ(run(sizeof(T) == 4, 1, 0, shape.m, src.data(), nullptr, shape.stride, dst.data(),
                  nullptr, shape.count, shape.blocks, shape.idx.data()), 1);
    const auto label = name<T>(tag, "leaf", shape.m, true, shape.count, shape.blocks) +
                       " stride " + std::to_string(shape.stride);
    EXPECT_TRUE(dst.guards_intact()) << label;
    EXPECT_TRUE(within_bound<T>(label, dst.span(), want, shape.m)) << label;
  }
}

TEST(WideKernelsLeafShapes, ExampleLargeBlockCountsAndForeignTables) {
  bool ran = false;
  for (const char* tag : kWideBuilds) {
    Probe* run = probe(tag);
    if (!run) continue;
    ran = true;
    odd_leaf_shapes<float>(tag, run);
    odd_leaf_shapes<double>(tag, run);
  }
  if (!ran) GTEST_SKIP() << "no 512-bit build runs on this machine";
}

}  // namespace
}  // namespace nxr::test::wide_kernels
