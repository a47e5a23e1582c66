// The generated twiddle passes of the batch engine called directly with
// fixture nodes: every radix and compute form (in place on the output of
// an out-of-place node, every row of a transform or one row of a run; the
// same two from an in-place node's scratch copy into the data), random
// points and random table entries that are not of unit length, in every
// copy of the table. Each row must give the bits of its twiddle products
// (x·(c, c) + swap(x)·(−s, s), two rounded products and one sum) run
// through the generated base codelet of size r of the same direction, and
// agree with the naive long-double DFT of the products with the
// direction's exponent. Strides and steps that differ on the
// two sides, negative ones, data at 0 and 8 mod 16; positions outside the
// written ones, the source of the copying forms and the table keep their
// bits. A row run alone equals that row of a whole transform; rows or
// counts of 0 and -1 touch nothing, the table included.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "batch_test_kit.h"
#include "pass_forms.h"
#include "kit/error_measure.h"
#include "kit/guard_zone.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::batch {
namespace {

namespace leaves = engine::leaves;
using Complex = std::complex<double>;

using namespace pass_forms;

const Direction both_directions[] = {inverse, forward};

engine::AnyCompute pass_of(Form form, int64_t radix, Direction direction) {
  const leaves::PassTable& table =
      direction == forward ? leaves::forward_passes : leaves::inverse_passes;
  const auto any = [](auto pass) { return reinterpret_cast<engine::AnyCompute>(pass); };
  switch (form) {
    case Form::twiddle20: return any(table.twiddle20[radix]);
    case Form::twiddle21: return any(table.twiddle21[radix]);
    case Form::copying20: return any(table.copying20[radix]);
    case Form::copying21: return any(table.copying21[radix]);
  }
  return nullptr;
}


struct Case {
  Form form;
  Side in, out;        // in place (twiddle forms, or copying with out == in): in only
  int64_t units, row;  // row: the table row of the rule-21 forms
  Direction direction = inverse;
};
bool runs_in_place(const Case& c) {
  return !copying(c.form) || (c.in.point == c.out.point && c.in.step == c.out.step);
}
std::string describe(const Case& c, int64_t radix, bool misaligned) {
  std::string text = std::string(name_of(c.form)) + " " + direction_name(c.direction) +
                     " r=" + std::to_string(radix) + (per_row(c.form) ? " rows=" : " count=") +
                     std::to_string(c.units) + " in(point " + std::to_string(c.in.point) +
                     ", step " + std::to_string(c.in.step) + ")";
  if (!runs_in_place(c))
    text +=
        " out(point " + std::to_string(c.out.point) + ", step " + std::to_string(c.out.step) + ")";
  if (!per_row(c.form)) text += " row " + std::to_string(c.row);
  return text + (misaligned ? " data 8 mod 16" : " data 0 mod 16") + " sv3";
}


engine::Status run(const Case& c, int64_t radix, const double* table, int64_t table_rows,
                   nxrgComplex64* src, int64_t src_offset, nxrgComplex64* dst, int64_t dst_offset) {
  return call_pass(pass_of(c.form, radix, c.direction), c.form, c.in, c.out, c.units, c.row, radix,
                   table, table_rows, src, src_offset, dst, dst_offset);
}

// The products of one row as the pass must form them, lane by lane.
nxrgComplex64 product(const Complex& x, const double* e) {
  return {x.real() * e[0] + x.imag() * e[2], x.imag() * e[1] + x.real() * e[3]};
}

struct Expected {
  std::vector<Complex> bits;       // products through the base codelet
  std::vector<LongComplex> naive;  // long-double DFT of the products
};

// Unit u of the input holds points u·r … u·r + r − 1.
Expected expected(const Case& c, int64_t radix, const Table& table,
                  const std::vector<Complex>& input) {
  Expected want;
  engine::BaseNode node{};
  node.n = radix;
  node.in_step = node.out_step = radix;
  for (int64_t u = 0; u < c.units; ++u) {
    const int64_t row = per_row(c.form) ? u : c.row;
    std::vector<nxrgComplex64> products(static_cast<std::size_t>(radix)), out(products.size());
    std::vector<LongComplex> exact(products.size());
    products[0] = {input[u * radix].real(), input[u * radix].imag()};
    exact[0] = input[u * radix];
    for (int64_t p = 1; p < radix; ++p) {
      const Complex x = input[u * radix + p];
      const double* e = table.entry(row, p);
      products[p] = product(x, e);
      exact[p] = LongComplex(x) * LongComplex(e[0], e[3]);
    }
    const leaves::LeafTable& codelets =
        c.direction == forward ? leaves::forward_leaves : leaves::inverse_leaves;
    codelets.contiguous[radix](&node, out.data(), products.data(), nullptr, 0, 1, 0);
    for (const nxrgComplex64& y : out) want.bits.emplace_back(y.re, y.im);
    const std::vector<LongComplex> y =
        naive_dft(std::span<const LongComplex>(exact), sign_of(c.direction));
    want.naive.insert(want.naive.end(), y.begin(), y.end());
  }
  return want;
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

// Runs a case on random points; checks the bits, the bound and what the
// call left alone; returns the outputs unit by unit.
std::vector<Complex> check_case(const Case& c, int64_t radix, const Table& table,
                                int64_t table_rows, bool misaligned,
                                const std::vector<Complex>& input) {
  const std::string name = describe(c, radix, misaligned);
  SCOPED_TRACE(name);
  const bool in_place = runs_in_place(c);
  const Side out_side = in_place ? c.in : c.out;
  const int64_t in_base = -lowest(c.in, radix, c.units),
                out_base = -lowest(out_side, radix, c.units);
  Data source(extent(c.in, radix, c.units), misaligned);
  Data destination(in_place ? 1 : extent(out_side, radix, c.units), !misaligned);
  for (int64_t u = 0; u < c.units; ++u)
    for (int64_t p = 0; p < radix; ++p) {
      const Complex x = input[u * radix + p];
      *source.at(in_base + u * c.in.step + p * c.in.point) = {x.real(), x.imag()};
    }
  Data& target = in_place ? source : destination;
  const std::vector<double> source_before = source.bits(), target_before = target.bits();
  const std::vector<unsigned char> table_before = table.bits();
  EXPECT_EQ(run(c, radix, table.data(), table_rows, source.at(0), in_base, target.at(0), out_base),
            0);

  std::vector<Complex> got;
  std::vector<bool> written(target.bits().size(), false);
  for (int64_t u = 0; u < c.units; ++u)
    for (int64_t q = 0; q < radix; ++q) {
      const int64_t position = out_base + u * out_side.step + q * out_side.point;
      const nxrgComplex64 y = *target.at(position);
      got.emplace_back(y.re, y.im);
      written[target.index(position)] = written[target.index(position) + 1] = true;
    }
  const Expected want = expected(c, radix, table, input);
  EXPECT_TRUE(same_bits(got, want.bits)) << "not the bits of the products through the base codelet";
  expect_within_bound<double>(name, got, want.naive, static_cast<std::size_t>(radix));
  for (std::size_t i = 0; i < written.size(); ++i)
    if (!written[i] && std::memcmp(&target.bits()[i], &target_before[i], sizeof(double)) != 0) {
      ADD_FAILURE() << "double " << i << " outside the output was written";
      break;
    }
  if (!in_place) {
    EXPECT_EQ(source.bits(), source_before) << "the source changed";
  }
  EXPECT_EQ(table.bits(), table_before) << "the table changed";
  return got;
}

// The cases of a radix over `units` units; the rule-21 forms take the
// last row of a table of units + 1 rows.
std::vector<Case> cases_of(int64_t radix, int64_t units, Direction d) {
  const int64_t r = radix, row = units;
  std::vector<Case> cases;
  for (const Form form : all_forms) {
    // A transform's layout as a parent sets it (points m apart, rows
    // adjacent), rows far apart, and both backwards.
    const Side layouts[] = {{units, 1}, {1, r + 2}, {-units, -1}, {-1, r}};
    for (const Side& in : layouts) cases.push_back({form, in, in, units, row, d});
    if (copying(form)) {
      cases.push_back({form, {units, 1}, {-1, r}, units, row, d});
      cases.push_back({form, {1, r + 2}, {2, 2 * r + 1}, units, row, d});
      cases.push_back({form, {-units, 1}, {3, 3 * r}, units, row, d});
    }
  }
  return cases;
}

std::vector<int64_t> radices() {
  std::vector<int64_t> all;
  for (int64_t rule = 1; rule <= 19; ++rule) all.push_back(engine::radix_of_rule(rule));
  return all;
}

TEST(BatchPasses, EveryRadixAndFormGivesTheBitsOfItsProductsThroughTheBaseCodelet) {
  const int64_t units = 3;
  for (const Direction direction : both_directions)
    for (const int64_t radix : radices()) {
      Random random(static_cast<uint64_t>(radix));
      const Table table(radix, units + 1, random);
      const std::vector<Complex> input =
          random.complexes<double>(static_cast<std::size_t>(units * radix));
      int alternation = 0;
      for (const Case& c : cases_of(radix, units, direction)) {
        ASSERT_NE(pass_of(c.form, radix, direction), nullptr) << name_of(c.form) << " r=" << radix;
        check_case(c, radix, table, units + 1, ++alternation % 2 != 0, input);
      }
    }
}

// The rule-21 forms with count 1 on row k, offsets moved by k row steps,
// give what the rule-20 forms give for row k of the same transform.
TEST(BatchPasses, OneRowOfARunIsThatRowOfTheWholeTransform) {
  const int64_t rows = 4;
  for (const Direction direction : both_directions)
    for (const int64_t radix : radices()) {
      Random random(static_cast<uint64_t>(100 + radix));
      const Table table(radix, rows, random);
      const std::vector<Complex> input =
          random.complexes<double>(static_cast<std::size_t>(rows * radix));
      for (const bool copy : {false, true}) {
        const Side in{rows, 1}, out{-1, 2 * radix};
        const Case whole{copy ? Form::copying20 : Form::twiddle20, in, out, rows, 0, direction};
        const std::vector<Complex> all = check_case(whole, radix, table, rows, false, input);
        for (int64_t k = 0; k < rows; ++k) {
          const std::vector<Complex> row_input(input.begin() + k * radix,
                                               input.begin() + (k + 1) * radix);
          const Case one{copy ? Form::copying21 : Form::twiddle21, in, out, 1, k, direction};
          const std::vector<Complex> got = check_case(one, radix, table, rows, true, row_input);
          const std::vector<Complex> want(all.begin() + k * radix, all.begin() + (k + 1) * radix);
          EXPECT_TRUE(same_bits(got, want)) << describe(one, radix, true) << ": not row " << k
                                            << " of " << describe(whole, radix, false);
        }
      }
    }
}

// Rows (rule 20) or counts (rule 21) of 0 and -1: status 0, the data
// untouched and the table not read (there is none to read).
TEST(BatchPasses, RowsAndCountsZeroAndNegativeTouchNothing) {
  for (const Direction direction : both_directions)
    for (const int64_t radix : radices())
      for (const Form form : all_forms)
        for (const int64_t units : {int64_t{0}, int64_t{-1}}) {
          Data source(radix, false), destination(radix, true);
          const std::vector<double> source_before = source.bits(),
                                    destination_before = destination.bits();
          const Case c{form, {1, radix}, {1, radix}, units, 0, direction};
          EXPECT_EQ(run(c, radix, nullptr, 1, source.at(0), 0, destination.at(0), 0), 0)
              << describe(c, radix, false);
          EXPECT_EQ(source.bits(), source_before) << describe(c, radix, false);
          EXPECT_EQ(destination.bits(), destination_before) << describe(c, radix, false);
        }
}

// The plans of both directions bind the generated pass of each twiddle
// rule's radix: a pass bound to the wrong radix fails the end-to-end grid,
// a plain loop would not.
template <Direction D>
void expect_generated_passes_bound() {
  using Computes = engine::Computes<D>;
  for (int64_t rule = 1; rule <= 19; ++rule) {
    const int64_t radix = engine::radix_of_rule(rule);
    EXPECT_EQ(Computes::twiddle20(rule), pass_of(Form::twiddle20, radix, D)) << "rule " << rule;
    EXPECT_EQ(Computes::twiddle21(rule), pass_of(Form::twiddle21, radix, D)) << "rule " << rule;
    EXPECT_EQ(Computes::copying20(rule), pass_of(Form::copying20, radix, D)) << "rule " << rule;
    EXPECT_EQ(Computes::copying21(rule), pass_of(Form::copying21, radix, D)) << "rule " << rule;
    for (const Form form : all_forms)
      EXPECT_NE(pass_of(form, radix, D), nullptr) << name_of(form) << " rule " << rule;
  }
}

TEST(BatchPasses, ThePlansBindTheGeneratedPassOfEachRule) {
  expect_generated_passes_bound<inverse>();
  expect_generated_passes_bound<forward>();
}

}  // namespace
}  // namespace nxr::test::batch
