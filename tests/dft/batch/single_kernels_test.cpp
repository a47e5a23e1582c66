// The generated kernels and twiddle passes of the single-precision batch
// engine, called directly, both directions, every size: against a
// long-double reference (the plain sums the engine used before they were
// generated); in place equal to out of place and a twiddle row of ones
// equal to the kernel, bit for bit; transforms at the end of an array
// that ends at an inaccessible page read and write nothing past it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "batch_test_kit.h"
#include "dft/batch/single_kernels.h"
#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"
#include "single_test_kit.h"

namespace nxr::test::batch::single {
namespace {

namespace kernels = ::NXR_BUILD_NS::batch::single::kernels;
using Float = std::complex<float>;
using kernels::Complex;

constexpr int64_t sizes[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 25, 32, 64, 128};

struct Way {
  const char* name;
  const kernels::Table* table;
  int sign;
};
const Way ways[] = {{"inverse", &kernels::inverse, +1}, {"forward", &kernels::forward, -1}};

Complex* as_complex(Float* p) { return reinterpret_cast<Complex*>(p); }
const Complex* as_complex(const Float* p) { return reinterpret_cast<const Complex*>(p); }

std::string name_of(const Way& way, const char* what, int64_t n) {
  return std::string(way.name) + " " + what + " n=" + std::to_string(n);
}

// The reference of one twiddled row: y_k = Σ_j w_j·x_j·e^(±2πi·jk/r), the
// products and sums in long double.
std::vector<LongComplex> twiddled_reference(const std::vector<Float>& x,
                                            const std::vector<Float>& w, int sign) {
  std::vector<LongComplex> products(x.size());
  for (std::size_t j = 0; j < x.size(); ++j)
    products[j] = LongComplex(x[j].real(), x[j].imag()) * LongComplex(w[j].real(), w[j].imag());
  return naive_dft(std::span<const LongComplex>(products), sign);
}

// Factors of rows × r legs in the engine's table layout: the slots of the
// radix's row (a pair's (c, c, c', c') and (−s, s, −s', s')), blocks in the
// memory order of the direction's out-of-place twiddle node. The pass sees
// a pointer and a row step per leg, as the computes hand them over, and
// reads a slot as one vector from its first leg's pointer, so a table
// laid out otherwise than the generator pairs its loads gives wrong sums.
// Leg 0 of the radices that take it as it is has no slot and no pointer.
struct Factors {
  std::vector<float> table;
  std::vector<const float*> legs;
  std::vector<int64_t> steps;
  std::vector<std::vector<Float>> w;  // per row, per leg; 1 where unmultiplied
};
Factors factors(int sign, int64_t r, int64_t rows, bool unit, Random& random) {
  const model::RowLayout layout = sign > 0
                                      ? model::row_layout<Direction::inverse>(model::Kind::twiddle_out, r)
                                      : model::row_layout<Direction::forward>(model::Kind::twiddle_out, r);
  Factors f;
  f.table.assign(static_cast<std::size_t>(model::block_offset(layout, layout.blocks, rows) / 4), 0.0f);
  f.legs.assign(static_cast<std::size_t>(r), nullptr);
  f.steps.assign(static_cast<std::size_t>(r), 0);
  f.w.assign(static_cast<std::size_t>(rows), std::vector<Float>(static_cast<std::size_t>(r), Float(1.0f, 0.0f)));
  const std::vector<Float> drawn = random.complexes<float>(static_cast<std::size_t>(rows * r));
  for (int b = 0; b < layout.blocks; ++b) {
    const model::PairList& part = layout.block[b];
    float* start = f.table.data() + model::block_offset(layout, b, rows) / 4;
    for (int p = 0; p < part.pairs; ++p)
      for (int h = 0; h < 2; ++h) {
        const int j = part.slots[p][h];
        if (j == model::empty_slot) continue;
        f.legs[static_cast<std::size_t>(j)] = start + p * 8 + 2 * h;
        f.steps[static_cast<std::size_t>(j)] = part.pairs * 8;
        for (int64_t l = 0; l < rows; ++l) {
          float* slot = start + l * part.pairs * 8 + p * 8;
          const Float w = unit ? Float(1.0f, 0.0f) : drawn[static_cast<std::size_t>(l * r + j)];
          slot[2 * h] = slot[2 * h + 1] = w.real();
          slot[4 + 2 * h] = unit ? -0.0f : -w.imag();
          slot[5 + 2 * h] = w.imag();
          f.w[static_cast<std::size_t>(l)][static_cast<std::size_t>(j)] = w;
        }
      }
  }
  return f;
}

// The kernels address points in four ways, by the strides they are
// handed: both one, dense outputs only, equal strides, and any.
struct Layout {
  const char* name;
  int64_t in_stride, in_dist, out_stride, out_dist;  // distances beyond n·stride
};
const Layout layouts[] = {
    {"dense", 1, 0, 1, 1},
    {"interleaved in, dense out", 3, 0, 1, 2},
    {"equal strides", 2, 1, 2, 1},
    {"other strides", 3, 1, 2, 0},
};

TEST(SingleBatchKernels, EverySizeAgainstLongDouble) {
  for (const Layout& layout : layouts)
    for (const Way& way : ways)
      for (const int64_t n : sizes) {
        // Three transforms, each with a gap after it.
        constexpr int64_t count = 3;
        const int64_t in_dist = n * layout.in_stride + layout.in_dist;
        const int64_t out_dist = n * layout.out_stride + layout.out_dist;
        Random random(static_cast<uint64_t>(n * 31 + way.sign));
        const std::vector<Float> input = random.complexes<float>(static_cast<std::size_t>(n * count));
        std::vector<Float> src(static_cast<std::size_t>(in_dist * count)),
            dst(static_cast<std::size_t>(out_dist * count));
        for (int64_t t = 0; t < count; ++t)
          for (int64_t j = 0; j < n; ++j)
            src[static_cast<std::size_t>(t * in_dist + j * layout.in_stride)] =
                input[static_cast<std::size_t>(t * n + j)];
        way.table->kernel[n](as_complex(src.data()), layout.in_stride, in_dist,
                             as_complex(dst.data()), layout.out_stride, out_dist, count);
        for (int64_t t = 0; t < count; ++t) {
          const std::vector<Float> x(input.begin() + t * n, input.begin() + (t + 1) * n);
          std::vector<Float> y;
          for (int64_t k = 0; k < n; ++k)
            y.push_back(dst[static_cast<std::size_t>(t * out_dist + k * layout.out_stride)]);
          expect_within_bound<float>(name_of(way, "kernel", n) + " " + layout.name + " t=" +
                                         std::to_string(t),
                                     y, naive_dft(x, way.sign), static_cast<std::size_t>(n));
        }
      }
}

TEST(SingleBatchKernels, InPlaceIsOutOfPlaceBitForBit) {
  for (const Way& way : ways)
    for (const int64_t n : sizes) {
      Random random(static_cast<uint64_t>(n * 37 + way.sign));
      std::vector<Float> data = random.complexes<float>(static_cast<std::size_t>(2 * n));
      std::vector<Float> out(data.size());
      way.table->kernel[n](as_complex(data.data()), 2, 1, as_complex(out.data()), 2, 1, 2);
      way.table->kernel[n](as_complex(data.data()), 2, 1, as_complex(data.data()), 2, 1, 2);
      EXPECT_EQ(std::memcmp(data.data(), out.data(), data.size() * sizeof(Float)), 0)
          << name_of(way, "kernel", n);
    }
}

TEST(SingleBatchPasses, EveryRadixAgainstLongDouble) {
  for (const Way& way : ways)
    for (const int64_t r : sizes) {
      // A split's last pass: leg j of row l at l + j·rows, read from one
      // array and written to another with other steps.
      constexpr int64_t rows = 5;
      Random random(static_cast<uint64_t>(r * 41 + way.sign));
      const Factors f = factors(way.sign, r, rows, false, random);
      const std::vector<Float> src = random.complexes<float>(static_cast<std::size_t>(rows * r));
      std::vector<Float> dst(static_cast<std::size_t>(2 * rows * r + 1));
      way.table->pass[r](as_complex(src.data()), rows, 1, as_complex(dst.data()), 1, 2 * r,
                         rows, f.legs.data(), f.steps.data());
      for (int64_t l = 0; l < rows; ++l) {
        std::vector<Float> x, y;
        for (int64_t j = 0; j < r; ++j) {
          x.push_back(src[static_cast<std::size_t>(l + j * rows)]);
          y.push_back(dst[static_cast<std::size_t>(l * 2 * r + j)]);
        }
        expect_within_bound<float>(name_of(way, "pass", r) + " row " + std::to_string(l), y,
                                   twiddled_reference(x, f.w[static_cast<std::size_t>(l)], way.sign),
                                   static_cast<std::size_t>(r));
      }
    }
}

TEST(SingleBatchPasses, UnitRowIsTheKernelAndInPlaceIsOutOfPlace) {
  for (const Way& way : ways)
    for (const int64_t r : sizes) {
      constexpr int64_t rows = 3;
      Random random(static_cast<uint64_t>(r * 43 + way.sign));
      const Factors unit = factors(way.sign, r, rows, true, random);
      const std::vector<Float> src = random.complexes<float>(static_cast<std::size_t>(rows * r));
      std::vector<Float> by_pass(src.size()), by_kernel(src.size());
      way.table->pass[r](as_complex(src.data()), rows, 1, as_complex(by_pass.data()), rows, 1, rows,
                         unit.legs.data(), unit.steps.data());
      way.table->kernel[r](as_complex(src.data()), rows, 1, as_complex(by_kernel.data()), rows, 1,
                           rows);
      EXPECT_EQ(std::memcmp(by_pass.data(), by_kernel.data(), src.size() * sizeof(Float)), 0)
          << name_of(way, "unit pass against kernel", r);

      const Factors drawn = factors(way.sign, r, rows, false, random);
      std::vector<Float> out(src.size()), data = src;
      way.table->pass[r](as_complex(src.data()), rows, 1, as_complex(out.data()), rows, 1, rows,
                         drawn.legs.data(), drawn.steps.data());
      way.table->pass[r](as_complex(data.data()), rows, 1, as_complex(data.data()), rows, 1, rows,
                         drawn.legs.data(), drawn.steps.data());
      EXPECT_EQ(std::memcmp(data.data(), out.data(), src.size() * sizeof(Float)), 0)
          << name_of(way, "pass in place", r);
    }
}

// Adjacent transforms, one element apart, out of place: the kernels that
// write them in pairs (64 points) store each output of two neighbours as
// one 16-byte unit, a transform before the pairs alone where the output
// starts at 8 mod 16 and one after them where the count is odd. Each case against the long-double reference and,
// bit for bit, the kernel run one transform at a time; the elements
// between the rows' transforms (the stride exceeds the count) and around
// the batch keep their pattern. Negative strides write the rows
// downwards from the last.
struct Adjacent {
  // The first transform starts offset + 1 elements (and, downwards, the
  // rows' reach) past a 16-byte boundary, so both output alignments occur.
  int64_t count, stride, offset;
};
const Adjacent adjacent_cases[] = {
    {2, 2, 0}, {2, 3, 1}, {5, 6, 0}, {5, 5, 1}, {6, 7, 1}, {4, -5, 0}, {3, -4, 1},
};

TEST(SingleBatchKernels, AdjacentTransformsOutOfPlaceInPairs) {
  const Float pattern(-1234.5f, 678.25f);
  for (const Adjacent& c : adjacent_cases)
    for (const Way& way : ways)
      for (const int64_t n : sizes) {
        const int64_t reach = (n - 1) * (c.stride < 0 ? -c.stride : c.stride) + c.count;
        const int64_t first = c.offset + 1 + (c.stride < 0 ? (n - 1) * -c.stride : 0);
        const std::size_t elements = static_cast<std::size_t>(c.offset + reach + 2);
        const std::string name = name_of(way, "adjacent kernel", n) + " count=" +
                                 std::to_string(c.count) + " stride=" + std::to_string(c.stride) +
                                 " offset=" + std::to_string(c.offset);
        Random random(static_cast<uint64_t>(n * 59 + c.count * 7 + c.offset + way.sign));
        std::vector<Float> src = random.complexes<float>(elements);
        std::vector<Float> dst(elements + 1, pattern), alone(elements + 1, pattern);
        // Both outputs from a 16-byte boundary.
        Float* out = dst.data() + (reinterpret_cast<uintptr_t>(dst.data()) & 8 ? 1 : 0);
        Float* out_alone = alone.data() + (reinterpret_cast<uintptr_t>(alone.data()) & 8 ? 1 : 0);
        way.table->kernel[n](as_complex(src.data() + first), c.stride, 1, as_complex(out + first),
                             c.stride, 1, c.count);
        for (int64_t t = 0; t < c.count; ++t)
          way.table->kernel[n](as_complex(src.data() + first + t), c.stride, 1,
                               as_complex(out_alone + first + t), c.stride, 1, 1);
        EXPECT_EQ(std::memcmp(dst.data(), alone.data(), dst.size() * sizeof(Float)), 0) << name;
        std::vector<bool> written(elements, false);
        for (int64_t t = 0; t < c.count; ++t) {
          std::vector<Float> x, y;
          for (int64_t j = 0; j < n; ++j) {
            const std::size_t at = static_cast<std::size_t>(first + t + j * c.stride);
            x.push_back(src[at]);
            y.push_back(out[at]);
            written[at] = true;
          }
          expect_within_bound<float>(name + " t=" + std::to_string(t), y, naive_dft(x, way.sign),
                                     static_cast<std::size_t>(n));
        }
        for (std::size_t i = 0; i < elements; ++i)
          if (!written[i]) {
            EXPECT_EQ(out[i], pattern) << name << " element " << i;
          }
      }
}

// A transform whose last point is the array's last element, right before
// an inaccessible page: at odd lengths a 16-byte move of the last point
// would fault, and at even ones a dense pair's move must end there.
TEST(SingleBatchKernels, LengthsAtTheEndTouchNothingPastTheArray) {
  for (const Way& way : ways)
    for (const int64_t n : sizes) {
      const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(Float);
      GuardedPlanBuffer src_buffer(bytes), dst_buffer(bytes);
      auto* src = static_cast<Float*>(src_buffer.data());
      auto* dst = static_cast<Float*>(dst_buffer.data());
      Random random(static_cast<uint64_t>(n * 47 + way.sign));
      const std::vector<Float> x = random.complexes<float>(static_cast<std::size_t>(n));
      std::copy(x.begin(), x.end(), src);
      way.table->kernel[n](as_complex(src), 1, n, as_complex(dst), 1, n, 1);
      const std::vector<LongComplex> want = naive_dft(x, way.sign);
      expect_within_bound<float>(name_of(way, "kernel at the end", n),
                                 std::vector<Float>(dst, dst + n), want, static_cast<std::size_t>(n));
      way.table->kernel[n](as_complex(src), 1, n, as_complex(src), 1, n, 1);
      EXPECT_EQ(std::memcmp(src, dst, bytes), 0) << name_of(way, "in place at the end", n);

      // One twiddled row whose legs and factors end at the page.
      std::copy(x.begin(), x.end(), src);
      const Factors f = factors(way.sign, n, 1, false, random);
      GuardedPlanBuffer table_buffer(f.table.size() * sizeof(float));
      auto* table = static_cast<float*>(table_buffer.data());
      std::copy(f.table.begin(), f.table.end(), table);
      std::vector<const float*> legs;
      for (const float* leg : f.legs)
        legs.push_back(leg == nullptr ? nullptr : table + (leg - f.table.data()));
      way.table->pass[n](as_complex(src), 1, n, as_complex(dst), 1, n, 1, legs.data(),
                         f.steps.data());
      expect_within_bound<float>(name_of(way, "pass at the end", n),
                                 std::vector<Float>(dst, dst + n),
                                 twiddled_reference(x, f.w[0], way.sign), static_cast<std::size_t>(n));
    }
}

// Through the interface: the in-place node (its splits' passes read the
// table from a scratch copy) and the out-of-place node (in place on the
// output, the two-block radices' blocks in the other order) give the same
// bits, and the DFT. The lengths split by every radix, two-block ones
// included, and recursively.
TEST(SingleBatchKernels, InPlaceNodeIsOutOfPlaceNodeBitForBit) {
  const int64_t lengths[] = {5,  12, 13, 25, 128, 36,  81,  144, 169,
                             225, 400, 625, 1024, 4096, 539};
  for (const Api* api : apis)
    for (const int64_t n : lengths) {
      constexpr int64_t howmany = 3;
      const Shape shape{n, n, n, 1, 1, howmany};
      const std::string name = describe(*api, Form::batch, shape);
      Random random(static_cast<uint64_t>(n * 53 + api->sign));
      const std::vector<Float> input = random.complexes<float>(static_cast<std::size_t>(n * howmany));
      std::vector<Float> out(input.size()), data = input;
      nxrgDFTBatchSpec out_spec = nullptr, in_spec = nullptr;
      ASSERT_EQ(init_alloc(*api, Form::batch, &out_spec, shape), 0) << name;
      ASSERT_EQ(init_alloc(*api, Form::batch_i, &in_spec, shape), 0) << name;
      EXPECT_EQ(api->batch(as_complex(input.data()), as_complex(out.data()), out_spec), 0) << name;
      EXPECT_EQ(api->batch_i(as_complex(data.data()), in_spec), 0) << name;
      EXPECT_EQ(std::memcmp(data.data(), out.data(), out.size() * sizeof(Float)), 0) << name;
      const std::vector<Float> x(input.begin(), input.begin() + n);
      expect_within_bound<float>(name, std::vector<Float>(out.begin(), out.begin() + n),
                                 naive_dft(x, api->sign), static_cast<std::size_t>(n));
      EXPECT_EQ(free_plan(*api, Form::batch, out_spec), 0);
      EXPECT_EQ(free_plan(*api, Form::batch_i, in_spec), 0);
    }
}

}  // namespace
}  // namespace nxr::test::batch::single
