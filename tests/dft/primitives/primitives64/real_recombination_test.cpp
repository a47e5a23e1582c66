// Even-length real recombination, double precision, in every build: the
// forward pass on the exact half-length spectrum must give the Perm
// spectrum of the reals, the inverse pass on a Perm spectrum twice the
// half-length spectrum, both against the long-double oracle; the tables'
// block layout and values are checked bit for bit against their base.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace {

using nxr::test::Build;
using nxr::test::LongComplex;
using nxr::test::PackedFormat;

using SizeFn = int32_t(int32_t);
using InitFn = uint8_t*(int32_t, const double*, void*);
using CreateFn = void*(int32_t, const double*);
using FreeFn = void(void*);
using ForwardFn = void(double*, int32_t, const void*);
using InverseFn = void(const double*, double*, int32_t, const void*);

template <class F>
F* symbol(const Build& build, const char* name) {
  F* f = nxr::test::build_symbol<F>("dft", build.tag, name);
  EXPECT_NE(f, nullptr) << name << " missing in build " << build.tag;
  return f;
}

// The base table of length n rounded from long double: the recombination's
// accuracy does not depend on how the library builds its own.
std::vector<double> base_table(int32_t n) {
  std::vector<double> base(2 * static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    const LongComplex w = nxr::test::unit_root(k, n, -1);
    base[2 * k] = static_cast<double>(w.real());
    base[2 * k + 1] = static_cast<double>(w.imag());
  }
  return base;
}

void* align64(void* p) {
  return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t{63});
}

// 64-byte aligned storage for one table, with room for the alignment skip.
struct TableMemory {
  std::vector<uint8_t> bytes;
  void* start() { return bytes.data(); }
  explicit TableMemory(int32_t size) : bytes(static_cast<size_t>(size) + 64, 0xA5) {}
};

// Lengths from the smallest the layer recombines (18) up, with odd and even
// half lengths, half lengths of each residue modulo 4 (the four-pair blocks
// and the middle element) and a few long ones.
const int32_t kLengths[] = {18, 20, 22, 24, 26, 28, 30, 34, 36, 50, 94, 100, 198, 1000, 1994, 4002};

// One case of each length, with its oracle computed once for all builds.
struct ForwardCase {
  int32_t n;
  std::vector<double> spectrum;    // the half-length spectrum, rounded
  std::vector<long double> want;   // Perm spectrum of the reals
  std::string seed;
};
struct InverseCase {
  int32_t n;
  std::vector<double> perm;        // a rounded Perm spectrum
  std::vector<LongComplex> want;   // twice the half-length spectrum
};

const std::vector<ForwardCase>& forward_cases() {
  static const std::vector<ForwardCase> cases = [] {
    std::vector<ForwardCase> out;
    for (int32_t n : kLengths) {
      const int32_t half = n / 2;
      nxr::test::Random random(static_cast<uint64_t>(n));
      const std::vector<double> x = random.reals<double>(n);
      std::vector<LongComplex> z(half);
      for (int32_t m = 0; m < half; ++m) z[m] = LongComplex(x[2 * m], x[2 * m + 1]);
      const std::vector<LongComplex> spectrum = nxr::test::naive_dft(std::span<const LongComplex>(z), -1);
      ForwardCase c{n, std::vector<double>(n), nxr::test::naive_real_forward(x, PackedFormat::perm),
                    random.describe()};
      for (int32_t m = 0; m < half; ++m) {
        c.spectrum[2 * m] = static_cast<double>(spectrum[m].real());
        c.spectrum[2 * m + 1] = static_cast<double>(spectrum[m].imag());
      }
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

const std::vector<InverseCase>& inverse_cases() {
  static const std::vector<InverseCase> cases = [] {
    std::vector<InverseCase> out;
    for (int32_t n : kLengths) {
      const int32_t half = n / 2;
      nxr::test::Random random(static_cast<uint64_t>(n) + 1000);
      const std::vector<double> x = random.reals<double>(n);
      const std::vector<long double> perm_long = nxr::test::naive_real_forward(x, PackedFormat::perm);
      std::vector<double> perm(perm_long.begin(), perm_long.end());
      // The reals that have exactly this rounded Perm spectrum.
      const std::vector<long double> y =
          nxr::test::naive_real_backward(perm, n, PackedFormat::perm, 1.0L / n);
      std::vector<LongComplex> z(half);
      for (int32_t m = 0; m < half; ++m) z[m] = LongComplex(y[2 * m], y[2 * m + 1]);
      out.push_back({n, perm, nxr::test::naive_dft(std::span<const LongComplex>(z), -1, 2.0L)});
    }
    return out;
  }();
  return cases;
}

TEST(RealRecombination64, ForwardGivesPermSpectrum) {
  nxr::test::for_each_build([](const Build& build) {
    auto size = symbol<SizeFn>(build, "ownsGetSizeTabDftFwdRec_64f");
    auto init = symbol<InitFn>(build, "ownsInitTabDftFwdRec_64f");
    auto forward = symbol<ForwardFn>(build, "ownsrDftFwdRecombine_64f");
    if (!size || !init || !forward) return;
    for (const ForwardCase& c : forward_cases()) {
      const int32_t n = c.n;
      std::vector<double> data = c.spectrum;
      const std::vector<double> base = base_table(n);
      TableMemory memory(size(n));
      const void* table = align64(memory.start());
      init(n, base.data(), memory.start());
      forward(data.data(), n / 2, table);
      nxr::test::expect_within_bound<double>(
          std::string(build.tag) + " forward N=" + std::to_string(n) + " " + c.seed, data, c.want, n);
    }
  });
}

TEST(RealRecombination64, InverseGivesTwiceHalfSpectrum) {
  nxr::test::for_each_build([](const Build& build) {
    auto size = symbol<SizeFn>(build, "ownsGetSizeTabDftInvRec_64f");
    auto init = symbol<InitFn>(build, "ownsInitTabDftInvRec_64f");
    auto inverse = symbol<InverseFn>(build, "ownsrDftInvRecombine_64f");
    if (!size || !init || !inverse) return;
    for (const InverseCase& c : inverse_cases()) {
      const int32_t n = c.n, half = n / 2;
      std::vector<double> perm = c.perm;
      const std::vector<LongComplex>& want = c.want;
      const std::vector<double> base = base_table(n);
      TableMemory memory(size(n));
      const void* table = align64(memory.start());
      init(n, base.data(), memory.start());
      std::vector<double> out(n);
      inverse(perm.data(), out.data(), half, table);
      std::vector<std::complex<double>> got(half);
      for (int32_t m = 0; m < half; ++m) got[m] = {out[2 * m], out[2 * m + 1]};
      const std::string name = std::string(build.tag) + " inverse N=" + std::to_string(n);
      nxr::test::expect_within_bound<double>(name, got, want, n);
      // In place must give the same bits.
      inverse(perm.data(), perm.data(), half, table);
      EXPECT_EQ(0, std::memcmp(perm.data(), out.data(), sizeof(double) * n)) << name << " in place";
    }
  });
}

// Both table forms: block layout (p0 p0' p1 p1'), the values' relation to the
// base entries bit for bit, the extra entry of an odd count, the sizes and
// the returned end address.
TEST(RealRecombination64, TableLayout) {
  struct Form {
    const char* size;
    const char* init;
    const char* create;
    bool forward;
  };
  const Form forms[] = {
      {"ownsGetSizeTabDftFwdRec_64f", "ownsInitTabDftFwdRec_64f", "ownsCreateTabDftFwdRec_64f", true},
      {"ownsGetSizeTabDftInvRec_64f", "ownsInitTabDftInvRec_64f", "ownsCreateTabDftInvRec_64f", false}};
  nxr::test::for_each_build([&](const Build& build) {
    auto release = symbol<FreeFn>(build, "kvqsFree");
    for (const Form& form : forms) {
      auto size = symbol<SizeFn>(build, form.size);
      auto init = symbol<InitFn>(build, form.init);
      auto create = symbol<CreateFn>(build, form.create);
      if (!size || !init || !create || !release) return;
      for (int32_t n : {18, 20, 24, 1002}) {
        const int32_t entries = (n + 3) / 4;
        const int32_t written = entries + entries % 2;
        const int32_t table_bytes = 16 * written;
        EXPECT_EQ(size(n), (table_bytes + 63) / 64 * 64) << build.tag << " " << form.size << " " << n;
        nxr::test::Random random(static_cast<uint64_t>(n) + 7);
        const std::vector<double> base = random.reals<double>(2 * static_cast<size_t>(n));
        TableMemory memory(size(n));
        uint8_t* start = static_cast<uint8_t*>(memory.start()) + 8;  // not on a boundary
        uint8_t* end = init(n, base.data(), start);
        auto table = reinterpret_cast<const double*>(align64(start));
        EXPECT_EQ(end, reinterpret_cast<const uint8_t*>(table) + table_bytes) << build.tag << " " << n;
        for (int32_t j = 0; j < written; ++j) {
          const double p0 = table[4 * (j / 2) + j % 2], p1 = table[4 * (j / 2) + j % 2 + 2];
          const double re = base[2 * (j + 1)], im = base[2 * (j + 1) + 1];
          const double want0 = form.forward ? 0.5 * re : re;
          const double want1 = form.forward ? std::fma(0.5, im, 0.5) : im;
          EXPECT_EQ(p0, want0) << build.tag << " " << form.init << " N=" << n << " entry " << j;
          EXPECT_EQ(p1, want1) << build.tag << " " << form.init << " N=" << n << " entry " << j;
        }
        void* allocated = create(n, base.data());
        ASSERT_NE(allocated, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(allocated) % 64, 0u);
        EXPECT_EQ(0, std::memcmp(allocated, table, table_bytes)) << build.tag << " " << form.create;
        release(allocated);
      }
    }
  });
}

// N = 20: five entries in three blocks, 96 bytes, the last block holding
// entries 4 and 5.
TEST(RealRecombination64, TwentyPointTableIsThreeBlocks) {
  nxr::test::for_each_build([](const Build& build) {
    auto init = symbol<InitFn>(build, "ownsInitTabDftFwdRec_64f");
    if (!init) return;
    const std::vector<double> base = base_table(20);
    TableMemory memory(256);
    uint8_t* end = init(20, base.data(), memory.start());
    EXPECT_EQ(end - static_cast<uint8_t*>(align64(memory.start())), 96) << build.tag;
    auto table = static_cast<const double*>(align64(memory.start()));
    // Entry 4 belongs to k = 5 = N/4: exactly (0, 0), so the middle element
    // of the general formula is a plain conjugation.
    EXPECT_EQ(table[8], 0.0) << build.tag;
    EXPECT_EQ(table[10], 0.0) << build.tag;
    EXPECT_EQ(table[9], 0.5 * base[12]) << build.tag;
  });
}

// A Perm spectrum whose first two slots hold a and b gives Z'[0] = (a+b, a-b);
// the middle element of an even half length is 2 conj(X[M/2]).
TEST(RealRecombination64, EndsAndMiddle) {
  nxr::test::for_each_build([](const Build& build) {
    auto init = symbol<InitFn>(build, "ownsInitTabDftInvRec_64f");
    auto inverse = symbol<InverseFn>(build, "ownsrDftInvRecombine_64f");
    auto init_forward = symbol<InitFn>(build, "ownsInitTabDftFwdRec_64f");
    auto forward = symbol<ForwardFn>(build, "ownsrDftFwdRecombine_64f");
    if (!init || !inverse || !init_forward || !forward) return;
    const int32_t n = 20;
    const std::vector<double> base = base_table(n);
    TableMemory memory(256), forward_memory(256);
    init(n, base.data(), memory.start());
    init_forward(n, base.data(), forward_memory.start());
    std::vector<double> perm(n, 0.0), out(n);
    perm[0] = 3.0;
    perm[1] = 1.25;
    perm[10] = 0.75;
    perm[11] = -0.5;
    inverse(perm.data(), out.data(), n / 2, align64(memory.start()));
    EXPECT_EQ(out[0], 4.25) << build.tag;
    EXPECT_EQ(out[1], 1.75) << build.tag;
    EXPECT_EQ(out[10], 1.5) << build.tag;
    EXPECT_EQ(out[11], 1.0) << build.tag;
    std::vector<double> z(n, 0.0);
    z[10] = 0.75;
    z[11] = -0.5;
    forward(z.data(), n / 2, align64(forward_memory.start()));
    EXPECT_EQ(z[10], 0.75) << build.tag;
    EXPECT_EQ(z[11], 0.5) << build.tag;
  });
}

}  // namespace
