// The 512-bit builds' radix-3 and radix-5 stages of odd-length real
// transforms, called by exported name in both builds that carry them: every
// direction, path (permutation map, per block) and tail length against a
// long-double evaluation of the kernel's contract from the same inputs and
// twiddle values. Inputs, tables and outputs end at an inaccessible page;
// inputs a kernel must not read hold NaN, outputs start as NaN (every one
// must be written) and real-side slots no butterfly owns must stay as they
// were. The two builds must agree bit for bit, and so must the two leaf
// paths on the same butterflies.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"

namespace nxr::test {
namespace {

using LD = long double;
using CLD = std::complex<LD>;

const char* const wide_builds[] = {"avx512_vor", "avx512"};

template <class T>
using Leaf = void(const T*, int64_t stride, T*, int64_t count, uint32_t blocks, const int32_t*);

// One build's four kernels of one precision and radix, in one signature.
template <class T>
struct Kernels {
  std::string tag;
  void* fwd_leaf = nullptr;
  void* inv_leaf = nullptr;
  void* fwd_stage = nullptr;
  void* inv_stage = nullptr;

  void leaf(bool forward, const T* src, int64_t stride, T* dst, int64_t count, uint32_t blocks,
            const int32_t* index) const {
    if constexpr (sizeof(T) == 4)
      reinterpret_cast<void (*)(const float*, int32_t, float*, int32_t, uint32_t, const int32_t*)>(
          forward ? fwd_leaf : inv_leaf)(src, static_cast<int32_t>(stride), dst,
                                         static_cast<int32_t>(count), blocks, index);
    else
      reinterpret_cast<void (*)(const double*, uint32_t, double*, uint32_t, uint32_t,
                                const uint32_t*)>(forward ? fwd_leaf : inv_leaf)(
          src, static_cast<uint32_t>(stride), dst, static_cast<uint32_t>(count), blocks,
          reinterpret_cast<const uint32_t*>(index));
  }
  void stage(bool forward, const T* src, T* dst, int32_t m, uint32_t blocks, const T* tw) const {
    if constexpr (sizeof(T) == 4)
      reinterpret_cast<void (*)(const float*, float*, int32_t, uint32_t, const void*)>(
          forward ? fwd_stage : inv_stage)(src, dst, m, blocks, tw);
    else
      reinterpret_cast<void (*)(const double*, double*, int32_t, int32_t, const void*)>(
          forward ? fwd_stage : inv_stage)(src, dst, m, static_cast<int32_t>(blocks), tw);
  }
};

// The kernels of every 512-bit build this machine runs.
template <class T>
std::vector<Kernels<T>> kernels_of(int radix) {
  std::vector<Kernels<T>> found;
  const std::string suffix = std::to_string(radix) + (sizeof(T) == 4 ? "_32f" : "_64f");
  for (const char* tag : wide_builds) {
    const auto build = find_build(tag);
    if (!build || !can_run(*build)) continue;
    Kernels<T> k{tag};
    k.fwd_leaf = find_build_symbol("dft", tag, "kvqs_rDftFwd_Prime" + suffix);
    k.inv_leaf = find_build_symbol("dft", tag, "kvqs_rDftInv_Prime" + suffix);
    k.fwd_stage = find_build_symbol("dft", tag, "kvqs_rDftFwd_Fact" + suffix);
    k.inv_stage = find_build_symbol("dft", tag, "kvqs_rDftInv_Fact" + suffix);
    EXPECT_TRUE(k.fwd_leaf && k.inv_leaf && k.fwd_stage && k.inv_stage) << tag << " " << suffix;
    if (k.fwd_leaf && k.inv_leaf && k.fwd_stage && k.inv_stage) found.push_back(k);
  }
  return found;
}

// `count` values ending where an inaccessible page begins, after `front`
// values of margin that must stay as they are.
template <class T>
class PageEnd {
 public:
  PageEnd(std::size_t count, T fill, std::size_t front = 16) : count_(count), front_(front) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t usable = ((count + front) * sizeof(T) + page - 1) / page * page;
    mapped_ = usable + page;
    mapping_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) throw std::runtime_error("mmap failed");
    char* guard = static_cast<char*>(mapping_) + usable;
    if (mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = reinterpret_cast<T*>(guard - count * sizeof(T));
    for (std::size_t i = 0; i < count + front; ++i) data_[static_cast<std::ptrdiff_t>(i - front)] = fill;
    std::memcpy(&margin_bits_, &fill, sizeof(T));
  }
  ~PageEnd() { munmap(mapping_, mapped_); }
  PageEnd(const PageEnd&) = delete;
  PageEnd& operator=(const PageEnd&) = delete;
  T* data() { return data_; }
  const T* data() const { return data_; }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return data_[i]; }
  bool margin_intact() const {
    for (std::size_t i = 1; i <= front_; ++i)
      if (std::memcmp(data_ - i, &margin_bits_, sizeof(T)) != 0) return false;
    return true;
  }
  std::vector<T> copy() const { return std::vector<T>(data_, data_ + count_); }

 private:
  std::size_t count_, front_, mapped_;
  void* mapping_;
  T* data_;
  uint64_t margin_bits_ = 0;
};

template <class T>
constexpr T nan = std::numeric_limits<T>::quiet_NaN();

bool same_bits(const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) == 0; }

CLD root(LD numerator, LD denominator, bool forward) {
  const LD angle = 2 * std::numbers::pi_v<LD> * numerator / denominator;
  return {std::cos(angle), forward ? -std::sin(angle) : std::sin(angle)};
}

// The half spectrum of r reals, and back (unscaled), in long double.
std::vector<LD> real_dft(const std::vector<LD>& x) {
  const int r = static_cast<int>(x.size());
  std::vector<LD> pack(r);
  for (int t = 0; t <= r / 2; ++t) {
    CLD sum = 0;
    for (int n = 0; n < r; ++n) sum += x[n] * root((n * t) % r, r, true);
    if (t == 0) {
      pack[0] = sum.real();
    } else {
      pack[2 * t - 1] = sum.real();
      pack[2 * t] = sum.imag();
    }
  }
  return pack;
}
std::vector<LD> real_idft(const std::vector<LD>& pack) {
  const int r = static_cast<int>(pack.size());
  std::vector<LD> x(r);
  for (int n = 0; n < r; ++n) {
    LD sum = pack[0];
    for (int t = 1; t <= r / 2; ++t)
      sum += 2 * (CLD(pack[2 * t - 1], pack[2 * t]) * root((n * t) % r, r, false)).real();
    x[n] = sum;
  }
  return x;
}

struct LeafShape {
  int64_t stride, count;
  uint32_t blocks;
  int index_step;  // index[b] = (b * step) mod max(stride, blocks), a permutation when coprime
  const char* what;
};

// Permutation path: blocks = stride (15, 16, 17 positions: a partial
// group alone, a full group, a full and a one-lane partial group). Per-block
// path: blocks < stride, counts 1, 3, 16, 17, 40 (16 lanes: nothing but a
// partial group, a full group, a full group and one lane, several groups),
// and the single-level call (stride 1, one block) with plain loads and
// stores on the real side.
const LeafShape leaf_shapes[] = {
    {1, 3, 1, 1, "single level, one position"},
    {1, 17, 1, 1, "single level, 17 butterflies"},
    {1, 1, 1, 1, "single level, one butterfly"},
    {15, 3, 15, 2, "breadth-first, 15 positions"},
    {16, 2, 16, 3, "breadth-first, 16 positions"},
    {17, 4, 17, 5, "breadth-first, 17 positions"},
    {9, 7, 9, 2, "breadth-first, 9 positions"},
    {7, 1, 1, 1, "per block, count 1"},
    {5, 3, 3, 2, "per block, count 3"},
    {20, 16, 2, 3, "per block, count 16"},
    {19, 17, 2, 5, "per block, count 17"},
    {33, 40, 5, 7, "per block, count 40"},
    {11, 9, 4, 3, "per block, count 9"},
};

template <class T>
std::string leaf_label(const Kernels<T>& k, int radix, bool forward, const LeafShape& s) {
  return k.tag + (sizeof(T) == 4 ? " 32f" : " 64f") + " radix " + std::to_string(radix) +
         (forward ? " fwd" : " inv") + " leaf stride " + std::to_string(s.stride) + " count " +
         std::to_string(s.count) + " blocks " + std::to_string(s.blocks) + " (" + s.what + ")";
}

// Real-side offset of element n of butterfly j of block b.
int64_t real_offset(const LeafShape& s, const std::vector<int32_t>& index, uint32_t b, int64_t j,
                    int n) {
  return index[b] + s.stride * (j + n * s.count);
}

template <class T>
void check_leaf(const Kernels<T>& k, int radix, bool forward, const LeafShape& s,
                const std::vector<int32_t>& index_values, std::vector<T>* result = nullptr) {
  const std::string label = leaf_label(k, radix, forward, s);
  std::mt19937 rng(radix * 1000 + static_cast<int>(s.stride * 31 + s.count));
  std::uniform_real_distribution<T> value(-1, 1);
  const int64_t runs = s.count * s.blocks;
  int64_t real_extent = 0;
  for (uint32_t b = 0; b < s.blocks; ++b)
    real_extent = std::max(real_extent, real_offset(s, index_values, b, s.count - 1, radix - 1) + 1);
  PageEnd<int32_t> index(s.blocks, 0);
  for (uint32_t b = 0; b < s.blocks; ++b) index[b] = index_values[b];
  const T marker = nan<T>;
  if (forward) {
    PageEnd<T> src(real_extent, marker), dst(radix * runs, marker);
    for (uint32_t b = 0; b < s.blocks; ++b)
      for (int64_t j = 0; j < s.count; ++j)
        for (int n = 0; n < radix; ++n) src[real_offset(s, index_values, b, j, n)] = value(rng);
    k.leaf(true, src.data(), s.stride, dst.data(), s.count, s.blocks, index.data());
    std::vector<LD> want;
    for (uint32_t b = 0; b < s.blocks; ++b)
      for (int64_t j = 0; j < s.count; ++j) {
        std::vector<LD> x(radix);
        for (int n = 0; n < radix; ++n) x[n] = src[real_offset(s, index_values, b, j, n)];
        const auto pack = real_dft(x);
        want.insert(want.end(), pack.begin(), pack.end());
      }
    const auto got = dst.copy();
    EXPECT_TRUE(within_bound<T>(label, got, want, radix)) << label;
    EXPECT_TRUE(dst.margin_intact()) << label;
    if (result) *result = got;
    return;
  }
  PageEnd<T> src(radix * runs, marker), dst(real_extent, marker);
  for (int64_t i = 0; i < radix * runs; ++i) src[i] = value(rng);
  k.leaf(false, src.data(), s.stride, dst.data(), s.count, s.blocks, index.data());
  std::vector<LD> want;
  std::vector<T> got;
  std::vector<bool> owned(real_extent);
  for (uint32_t b = 0; b < s.blocks; ++b)
    for (int64_t j = 0; j < s.count; ++j) {
      const int64_t run = radix * (b * s.count + j);
      const auto x = real_idft(std::vector<LD>(src.data() + run, src.data() + run + radix));
      for (int n = 0; n < radix; ++n) {
        const int64_t at = real_offset(s, index_values, b, j, n);
        want.push_back(x[n]);
        got.push_back(dst[at]);
        owned[at] = true;
      }
    }
  EXPECT_TRUE(within_bound<T>(label, got, want, radix)) << label;
  bool untouched = dst.margin_intact();
  for (int64_t i = 0; i < real_extent; ++i)
    if (!owned[i] && !same_bits(&dst[i], &marker, sizeof(T))) untouched = false;
  EXPECT_TRUE(untouched) << label << ": a real-side slot no butterfly owns was written";
  if (result) *result = dst.copy();
}

std::vector<int32_t> index_for(const LeafShape& s) {
  const auto span = static_cast<int64_t>(std::max<int64_t>(s.stride, s.blocks));
  std::vector<int32_t> index(s.blocks);
  for (uint32_t b = 0; b < s.blocks; ++b) index[b] = static_cast<int32_t>((b * int64_t{s.index_step}) % span);
  return index;
}

template <class T>
void leaf_table(int radix) {
  const auto builds = kernels_of<T>(radix);
  if (builds.empty()) GTEST_SKIP() << "no 512-bit build runs on this machine";
  for (const bool forward : {true, false})
    for (const LeafShape& s : leaf_shapes) {
      std::vector<std::vector<T>> results;
      for (const auto& k : builds) {
        results.emplace_back();
        check_leaf(k, radix, forward, s, index_for(s), &results.back());
      }
      for (std::size_t i = 1; i < results.size(); ++i)
        EXPECT_TRUE(same_bits(results[0].data(), results[i].data(), results[0].size() * sizeof(T)))
            << leaf_label(builds[i], radix, forward, s) << ": differs from " << builds[0].tag;
    }
}

TEST(WideRealLeaf, MatchesTheLongDoubleDftInEveryPathAndTail) {
  for (const int radix : {3, 5}) {
    leaf_table<float>(radix);
    leaf_table<double>(radix);
  }
}

// The permutation path and the per-block path (one call per block, blocks =
// 1 below the stride) run the same butterflies on the same values.
template <class T>
void paths_agree(int radix) {
  const LeafShape whole{17, 3, 17, 5, "breadth-first"};
  const auto index = index_for(whole);
  for (const auto& k : kernels_of<T>(radix))
    for (const bool forward : {true, false}) {
      std::vector<T> together;
      check_leaf(k, radix, forward, whole, index, &together);
      const int64_t run = radix * whole.count;
      std::mt19937 rng(radix * 1000 + static_cast<int>(whole.stride * 31 + whole.count));
      std::uniform_real_distribution<T> value(-1, 1);
      // The same inputs as check_leaf drew, in its order.
      const int64_t extent = whole.stride * whole.count * radix;
      std::vector<T> reals(extent, nan<T>), packs(run * whole.blocks, nan<T>);
      if (forward) {
        for (uint32_t b = 0; b < whole.blocks; ++b)
          for (int64_t j = 0; j < whole.count; ++j)
            for (int n = 0; n < radix; ++n) reals[real_offset(whole, index, b, j, n)] = value(rng);
      } else {
        for (auto& v : packs) v = value(rng);
      }
      for (uint32_t b = 0; b < whole.blocks; ++b)
        k.leaf(forward, forward ? reals.data() : packs.data() + run * b, whole.stride,
               forward ? packs.data() + run * b : reals.data(), whole.count, 1, &index[b]);
      const std::vector<T>& alone = forward ? packs : reals;
      ASSERT_EQ(alone.size(), together.size());
      EXPECT_TRUE(same_bits(alone.data(), together.data(), alone.size() * sizeof(T)))
          << k.tag << " radix " << radix << (forward ? " fwd" : " inv");
    }
}

TEST(WideRealLeaf, PermutationAndPerBlockPathsAgreeBitForBit) {
  for (const int radix : {3, 5}) {
    paths_agree<float>(radix);
    paths_agree<double>(radix);
  }
}

// Index tables the permutation map cannot hold (an entry twice, more
// blocks than the map) still give the definition, forward; the large table
// is a permutation, so its inverse is checked too.
TEST(WideRealLeaf, TablesBeyondTheMapTakeThePerBlockPath) {
  const LeafShape repeated{4, 3, 4, 1, "entry repeated"};
  const LeafShape large{2049, 1, 2049, 2, "2049 blocks"};
  for (const int radix : {3, 5}) {
    for (const auto& k : kernels_of<float>(radix)) {
      check_leaf(k, radix, true, repeated, {0, 2, 2, 3});
      for (const bool forward : {true, false}) check_leaf(k, radix, forward, large, index_for(large));
    }
    for (const auto& k : kernels_of<double>(radix)) {
      check_leaf(k, radix, true, repeated, {0, 2, 2, 3});
      for (const bool forward : {true, false}) check_leaf(k, radix, forward, large, index_for(large));
    }
  }
}

// Forward radix 3 on (1, 2, 3) and radix 5 on an impulse give the stored
// constants exactly; the inverse gives back R times the input.
template <class T>
void exact_leaves() {
  const T root3 = sizeof(T) == 4 ? T(0.866025388f) : T(0.8660254037844386);
  const std::vector<T> want3 = {6, T(-1.5), root3};
  const std::vector<T> want5 =
      sizeof(T) == 4
          ? std::vector<T>{1, T(0.309017003f), T(-0.95105654f), T(-0.809017003f), T(-0.587785244f)}
          : std::vector<T>{1, T(0.30901699437494745), T(-0.95105651629515353),
                           T(-0.80901699437494734), T(-0.58778525229247325)};
  const int32_t zero = 0;
  for (const int radix : {3, 5}) {
    const std::vector<T> in = radix == 3 ? std::vector<T>{1, 2, 3} : std::vector<T>{0, 1, 0, 0, 0};
    const auto& want = radix == 3 ? want3 : want5;
    for (const auto& k : kernels_of<T>(radix)) {
      std::vector<T> pack(radix), back(radix);
      k.leaf(true, in.data(), 1, pack.data(), 1, 1, &zero);
      EXPECT_TRUE(same_bits(pack.data(), want.data(), radix * sizeof(T)))
          << k.tag << " radix " << radix << ": " << pack[0] << " " << pack[1] << " " << pack[2];
      k.leaf(false, want.data(), 1, back.data(), 1, 1, &zero);
      std::vector<LD> scaled(in.begin(), in.end());
      for (auto& v : scaled) v *= radix;
      EXPECT_TRUE(within_bound<T>(k.tag + " inverse radix " + std::to_string(radix), back, scaled, radix));
    }
  }
}

TEST(WideRealLeaf, ExactPackValues) {
  exact_leaves<float>();
  exact_leaves<double>();
}

// Element offsets whose largest lane does not fit 32 bits: the gathers and
// scatters take 64-bit offsets, with the same values. The real side is
// mapped without backing; only the touched pages are ever made.
template <class T>
void far_strides() {
  const int64_t stride = (sizeof(T) == 4 ? 143165577 : 306783379) + 2;
  const int64_t count = 2;
  for (const int radix : {3, 5}) {
    const std::size_t bytes = static_cast<std::size_t>(stride * count * radix + 16) * sizeof(T);
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) GTEST_SKIP() << "cannot map " << bytes << " bytes";
    T* real = static_cast<T*>(mapping);
    const int32_t index = 3;
    std::vector<int64_t> at;
    for (int64_t j = 0; j < count; ++j)
      for (int n = 0; n < radix; ++n) at.push_back(index + stride * (j + n * count));
    std::mt19937 rng(7);
    std::uniform_real_distribution<T> value(-1, 1);
    for (const auto& k : kernels_of<T>(radix)) {
      std::vector<T> pack(radix * count, nan<T>);
      for (int64_t a : at) real[a] = value(rng);
      k.leaf(true, real, stride, pack.data(), count, 1, &index);
      std::vector<LD> want;
      for (int64_t j = 0; j < count; ++j) {
        std::vector<LD> x(radix);
        for (int n = 0; n < radix; ++n) x[n] = real[at[j * radix + n]];
        const auto p = real_dft(x);
        want.insert(want.end(), p.begin(), p.end());
      }
      EXPECT_TRUE(within_bound<T>(k.tag + " far forward radix " + std::to_string(radix), pack, want, radix));
      for (int64_t a : at) real[a] = nan<T>;
      k.leaf(false, pack.data(), stride, real, count, 1, &index);
      std::vector<LD> back_want;
      std::vector<T> back;
      for (int64_t j = 0; j < count; ++j) {
        const auto x = real_idft(std::vector<LD>(pack.begin() + radix * j, pack.begin() + radix * (j + 1)));
        for (int n = 0; n < radix; ++n) {
          back_want.push_back(x[n]);
          back.push_back(real[at[j * radix + n]]);
        }
      }
      EXPECT_TRUE(within_bound<T>(k.tag + " far inverse radix " + std::to_string(radix), back, back_want, radix));
    }
    munmap(mapping, bytes);
  }
}

TEST(WideRealLeaf, FarStridesTakeWideOffsets) {
  far_strides<float>();
  far_strides<double>();
}

// Twiddled stages. The table holds w^(j k) for the bins j = 1 .. h that a
// kernel uses, NaN in every other slot, and ends at an inaccessible page
// after its ceil(m / L) groups of R - 1 rows.
template <class T>
struct StageTable {
  static constexpr int L = sizeof(T) == 4 ? 8 : 4;
  PageEnd<T> table;
  StageTable(int radix, int m)
      : table(2 * static_cast<std::size_t>((m + L - 1) / L) * (radix - 1) * L, nan<T>) {
    for (int j = 1; j <= m / 2; ++j)
      for (int k = 1; k < radix; ++k) {
        const CLD w = root((j * k) % (radix * m), radix * m, true);
        const std::size_t at = 2 * (static_cast<std::size_t>(L) * (radix - 1) * (j / L) + L * (k - 1) + j % L);
        table[at] = static_cast<T>(w.real());
        table[at + 1] = static_cast<T>(w.imag());
      }
  }
  CLD at(int radix, int j, int k) const {
    if (k == 0 || j == 0) return 1;
    const std::size_t i = 2 * (static_cast<std::size_t>(L) * (radix - 1) * (j / L) + L * (k - 1) + j % L);
    return {table.data()[i], table.data()[i + 1]};
  }
};

CLD bin(const LD* pack, int length, int q) {
  if (q == 0) return pack[0];
  if (2 * q < length) return {pack[2 * q - 1], pack[2 * q]};
  return std::conj(CLD(pack[2 * (length - q) - 1], pack[2 * (length - q)]));
}

// One block: forward, R half spectra of length m into one of length R m;
// inverse, the reverse; with the table's twiddles.
template <class T>
std::vector<LD> stage_reference(bool forward, int radix, int m, const StageTable<T>& tw,
                                const std::vector<LD>& in) {
  const int h = m / 2, length = radix * m;
  std::vector<LD> out(length);
  if (forward) {
    for (int j = 0; j <= h; ++j)
      for (int t = 0; t < radix; ++t) {
        CLD sum = 0;
        for (int k = 0; k < radix; ++k)
          sum += bin(in.data() + k * m, m, j) * tw.at(radix, j, k) * root((t * k) % radix, radix, true);
        const int q = j + t * m;
        const int stored = 2 * q < length ? q : length - q;
        const CLD value = 2 * q < length ? sum : std::conj(sum);
        if (stored == 0) {
          out[0] = value.real();
        } else {
          out[2 * stored - 1] = value.real();
          out[2 * stored] = value.imag();
        }
      }
    return out;
  }
  for (int k = 0; k < radix; ++k)
    for (int j = 0; j <= h; ++j) {
      CLD sum = 0;
      for (int t = 0; t < radix; ++t)
        sum += bin(in.data(), length, j + t * m) * root((t * k) % radix, radix, false);
      sum *= std::conj(tw.at(radix, j, k));
      if (j == 0) {
        out[k * m] = sum.real();
      } else {
        out[k * m + 2 * j - 1] = sum.real();
        out[k * m + 2 * j] = sum.imag();
      }
    }
  return out;
}

template <class T>
void stage_table(int radix) {
  const auto builds = kernels_of<T>(radix);
  if (builds.empty()) GTEST_SKIP() << "no 512-bit build runs on this machine";
  // h = 0 (bin 0 alone), h < L - 1, h = L - 1, one-lane and full later
  // groups, several groups.
  for (const int m : {1, 3, 5, 7, 9, 15, 17, 25, 31, 33, 49})
    for (const uint32_t blocks : {1u, 2u, 3u})
      for (const bool forward : {true, false}) {
        const StageTable<T> tw(radix, m);
        const int size = radix * m;
        std::mt19937 rng(m * 100 + radix * 10 + static_cast<int>(blocks));
        std::uniform_real_distribution<T> value(-1, 1);
        PageEnd<T> src(static_cast<std::size_t>(size) * blocks, nan<T>);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = value(rng);
        std::vector<T> first;
        for (const auto& k : builds) {
          const std::string label = k.tag + (sizeof(T) == 4 ? " 32f" : " 64f") + " radix " +
                                    std::to_string(radix) + (forward ? " fwd" : " inv") +
                                    " stage m " + std::to_string(m) + " blocks " + std::to_string(blocks);
          PageEnd<T> dst(src.size(), nan<T>);
          k.stage(forward, src.data(), dst.data(), m, blocks, tw.table.data());
          std::vector<LD> want;
          for (uint32_t b = 0; b < blocks; ++b) {
            const std::vector<LD> in(src.data() + b * size, src.data() + (b + 1) * size);
            const auto out = stage_reference(forward, radix, m, tw, in);
            want.insert(want.end(), out.begin(), out.end());
          }
          const auto got = dst.copy();
          EXPECT_TRUE(within_bound<T>(label, got, want, size)) << label;
          EXPECT_TRUE(dst.margin_intact()) << label;
          if (first.empty())
            first = got;
          else
            EXPECT_TRUE(same_bits(first.data(), got.data(), got.size() * sizeof(T)))
                << label << ": differs from " << builds[0].tag;
        }
      }
}

TEST(WideRealStage, MatchesTheLongDoubleStageInEveryTail) {
  for (const int radix : {3, 5}) {
    stage_table<float>(radix);
    stage_table<double>(radix);
  }
}

// No block, no butterfly: nothing is read (every pointer faults) and
// nothing written.
template <class T>
void nothing_to_do() {
  PageEnd<T> none(0, nan<T>, 0);
  const T* nowhere = none.data();
  const auto* no_index = reinterpret_cast<const int32_t*>(nowhere);
  for (const int radix : {3, 5})
    for (const auto& k : kernels_of<T>(radix))
      for (const bool forward : {true, false}) {
        k.leaf(forward, nowhere, 1, none.data(), 3, 0, no_index);
        k.leaf(forward, nowhere, 1, none.data(), 0, 1, no_index);
        k.stage(forward, nowhere, none.data(), 5, 0, nowhere);
      }
}

TEST(WideRealKernels, ZeroCountsTouchNothing) {
  nothing_to_do<float>();
  nothing_to_do<double>();
}

}  // namespace
}  // namespace nxr::test
