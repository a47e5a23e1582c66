// The forward twiddle passes of the batch engine's aligned tree
// (tools/codegen/families/batchaligned.py): every radix in its four compute
// forms (in place on an out-of-place node's output, every row of a
// transform or one row of a run; the same two from an in-place node's
// scratch copy into the data) called directly with fixture nodes, random
// points and random table entries not of unit length, against the naive
// long-double forward DFT of the twiddled points; the four forms give the
// same bits for the same points and entries; rows or counts of 0 and -1
// touch nothing. Then the plans: the aligned forward tree binds these
// passes and every other tree keeps the shared ones, and a length split
// by each radix, forward, in and out of place, rule 20 and rule 21, data
// at 0 and 8 mod 16 (both trees), agrees with the oracle.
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
#include "kit/fftw_oracle.h"
#include "kit/guard_zone.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::batch {
namespace {

namespace leaves = engine::leaves;
using Complex = std::complex<double>;

using namespace pass_forms;

engine::AnyCompute aligned_pass(Form form, int64_t radix) {
  const leaves::PassTable& table = leaves::forward_aligned_passes;
  const auto any = [](auto pass) { return reinterpret_cast<engine::AnyCompute>(pass); };
  switch (form) {
    case Form::twiddle20: return any(table.twiddle20[radix]);
    case Form::twiddle21: return any(table.twiddle21[radix]);
    case Form::copying20: return any(table.copying20[radix]);
    case Form::copying21: return any(table.copying21[radix]);
  }
  return nullptr;
}

std::vector<int64_t> radices() {
  std::vector<int64_t> all;
  for (int64_t rule = 1; rule <= 19; ++rule) all.push_back(engine::radix_of_rule(rule));
  return all;
}



// Entry p (1 ≤ p < r) of a table row as the complex factor c + i·s.
LongComplex factor(const Table& table, int64_t row, int64_t p) {
  const double* e = table.entry(row, p);
  return {e[0], e[3]};
}

struct Case {
  Form form;
  Side in, out;  // out is read only by the copying forms
  int64_t units, row;
};
std::string describe(const Case& c, int64_t radix, bool misaligned) {
  std::string text = std::string(name_of(c.form)) + " forward aligned r=" + std::to_string(radix) +
                     (per_row(c.form) ? " rows=" : " count=") + std::to_string(c.units) +
                     " in(point " + std::to_string(c.in.point) + ", step " +
                     std::to_string(c.in.step) + ")";
  if (copying(c.form))
    text += " out(point " + std::to_string(c.out.point) + ", step " + std::to_string(c.out.step) +
            ")";
  if (!per_row(c.form)) text += " row " + std::to_string(c.row);
  return text + (misaligned ? " data 8 mod 16" : " data 0 mod 16") + " sv3";
}

engine::Status call(const Case& c, int64_t radix, const double* table, int64_t table_rows,
                    nxrgComplex64* src, int64_t src_offset, nxrgComplex64* dst,
                    int64_t dst_offset) {
  return call_pass(aligned_pass(c.form, radix), c.form, c.in, c.out, c.units, c.row, radix, table,
                   table_rows, src, src_offset, dst, dst_offset);
}

// Runs a case on the input (unit u holds points u·r … u·r + r − 1), checks
// that nothing but the outputs was written, the source of a copying form
// and the table included, and returns the outputs unit by unit.
std::vector<Complex> run_case(const Case& c, int64_t radix, const Table& table, int64_t table_rows,
                              bool misaligned, const std::vector<Complex>& input) {
  const std::string name = describe(c, radix, misaligned);
  SCOPED_TRACE(name);
  const Side out_side = copying(c.form) ? c.out : c.in;
  const int64_t in_base = -lowest(c.in, radix, c.units),
                out_base = -lowest(out_side, radix, c.units);
  Data source(extent(c.in, radix, c.units), misaligned);
  Data destination(copying(c.form) ? extent(out_side, radix, c.units) : 1, !misaligned);
  for (int64_t u = 0; u < c.units; ++u)
    for (int64_t p = 0; p < radix; ++p) {
      const Complex x = input[u * radix + p];
      *source.at(in_base + u * c.in.step + p * c.in.point) = {x.real(), x.imag()};
    }
  Data& target = copying(c.form) ? destination : source;
  const std::vector<double> source_before = source.bits(), target_before = target.bits();
  const std::vector<unsigned char> table_before = table.bits();
  EXPECT_EQ(
      call(c, radix, table.data(), table_rows, source.at(0), in_base, target.at(0), out_base), 0);

  std::vector<Complex> got;
  std::vector<bool> written(target.bits().size(), false);
  for (int64_t u = 0; u < c.units; ++u)
    for (int64_t k = 0; k < radix; ++k) {
      const int64_t position = out_base + u * out_side.step + k * out_side.point;
      const nxrgComplex64 y = *target.at(position);
      got.emplace_back(y.re, y.im);
      written[target.index(position)] = written[target.index(position) + 1] = true;
    }
  for (std::size_t i = 0; i < written.size(); ++i)
    if (!written[i] && std::memcmp(&target.bits()[i], &target_before[i], sizeof(double)) != 0) {
      ADD_FAILURE() << "double " << i << " outside the outputs was written";
      break;
    }
  if (copying(c.form)) {
    EXPECT_EQ(source.bits(), source_before) << "the source changed";
  }
  EXPECT_EQ(table.bits(), table_before) << "the table changed";
  return got;
}

// The long-double forward DFT of each unit's twiddled points.
std::vector<LongComplex> reference(const Case& c, int64_t radix, const Table& table,
                                   const std::vector<Complex>& input) {
  std::vector<LongComplex> want;
  for (int64_t u = 0; u < c.units; ++u) {
    const int64_t row = per_row(c.form) ? u : c.row;
    std::vector<LongComplex> products(static_cast<std::size_t>(radix));
    for (int64_t p = 0; p < radix; ++p)
      products[p] = p == 0 ? LongComplex(input[u * radix])
                           : LongComplex(input[u * radix + p]) * factor(table, row, p);
    const std::vector<LongComplex> y = naive_dft(std::span<const LongComplex>(products), -1);
    want.insert(want.end(), y.begin(), y.end());
  }
  return want;
}

bool same_bits(const std::vector<Complex>& a, const std::vector<Complex>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Complex)) == 0;
}

// Layouts of a form over `units` units: as the parents set them (points m
// apart, rows or transforms adjacent), far apart, backwards; the copying
// forms also with a destination laid out otherwise.
std::vector<Case> cases_of(int64_t radix, int64_t units) {
  const int64_t r = radix, row = units;
  std::vector<Case> cases;
  for (const Form form : all_forms) {
    const Side layouts[] = {{units, 1}, {1, r + 2}, {-units, -1}, {-1, r}};
    for (const Side& in : layouts) cases.push_back({form, in, in, units, row});
    if (copying(form)) {
      cases.push_back({form, {units, 1}, {-1, r}, units, row});
      cases.push_back({form, {1, r + 2}, {2, 2 * r + 1}, units, row});
    }
  }
  return cases;
}

TEST(BatchAlignedPasses, EveryRadixAndFormAgreesWithTheLongDoubleDft) {
  const int64_t units = 3;
  for (const int64_t radix : radices()) {
    Random random(static_cast<uint64_t>(300 + radix));
    const Table table(radix, units + 1, random);
    const std::vector<Complex> input =
        random.complexes<double>(static_cast<std::size_t>(units * radix));
    int alternation = 0;
    for (const Case& c : cases_of(radix, units)) {
      ASSERT_NE(aligned_pass(c.form, radix), nullptr) << name_of(c.form) << " r=" << radix;
      const bool misaligned = ++alternation % 2 != 0;
      const std::vector<Complex> got = run_case(c, radix, table, units + 1, misaligned, input);
      expect_within_bound<double>(describe(c, radix, misaligned), got,
                                  reference(c, radix, table, input),
                                  static_cast<std::size_t>(radix));
    }
  }
}

// One transform through the row forms and, row by row, through the run
// forms give the same bits; so does a run of three transforms on one row
// against three runs of one.
TEST(BatchAlignedPasses, TheFourFormsGiveTheSameBits) {
  const int64_t rows = 4;
  for (const int64_t radix : radices()) {
    Random random(static_cast<uint64_t>(400 + radix));
    const Table table(radix, rows, random);
    const std::vector<Complex> input =
        random.complexes<double>(static_cast<std::size_t>(rows * radix));
    const Side in{rows, 1}, out{-1, 2 * radix};
    const std::vector<Complex> whole =
        run_case({Form::twiddle20, in, in, rows, 0}, radix, table, rows, false, input);
    EXPECT_TRUE(same_bits(
        run_case({Form::copying20, in, out, rows, 0}, radix, table, rows, true, input), whole))
        << "copying20 against twiddle20, r=" << radix;
    for (int64_t k = 0; k < rows; ++k) {
      const std::vector<Complex> row_input(input.begin() + k * radix,
                                           input.begin() + (k + 1) * radix);
      const std::vector<Complex> want(whole.begin() + k * radix, whole.begin() + (k + 1) * radix);
      for (const Form form : {Form::twiddle21, Form::copying21})
        EXPECT_TRUE(same_bits(run_case({form, in, out, 1, k}, radix, table, rows, k % 2 == 0,
                                       row_input),
                              want))
            << name_of(form) << " row " << k << " against twiddle20, r=" << radix;
    }
    for (const Form form : {Form::twiddle21, Form::copying21}) {
      const std::vector<Complex> run3 = run_case(
          {form, {3, 1}, {1, radix + 1}, 3, rows - 1}, radix, table, rows, false,
          std::vector<Complex>(input.begin(), input.begin() + 3 * radix));
      for (int64_t t = 0; t < 3; ++t) {
        const std::vector<Complex> one = run_case(
            {form, {3, 1}, {1, radix + 1}, 1, rows - 1}, radix, table, rows, true,
            std::vector<Complex>(input.begin() + t * radix, input.begin() + (t + 1) * radix));
        EXPECT_TRUE(same_bits(one, std::vector<Complex>(run3.begin() + t * radix,
                                                        run3.begin() + (t + 1) * radix)))
            << name_of(form) << " transform " << t << " of a run of 3, r=" << radix;
      }
    }
  }
}

TEST(BatchAlignedPasses, RowsAndCountsZeroAndNegativeTouchNothing) {
  for (const int64_t radix : radices())
    for (const Form form : all_forms)
      for (const int64_t units : {int64_t{0}, int64_t{-1}}) {
        Data source(radix, false), destination(radix, true);
        const std::vector<double> source_before = source.bits(),
                                  destination_before = destination.bits();
        const Case c{form, {1, radix}, {1, radix}, units, 0};
        // No table: a pass that reads one faults.
        EXPECT_EQ(call(c, radix, nullptr, 1, source.at(0), 0, destination.at(0), 0), 0)
            << describe(c, radix, false);
        EXPECT_EQ(source.bits(), source_before) << describe(c, radix, false);
        EXPECT_EQ(destination.bits(), destination_before) << describe(c, radix, false);
      }
}

// ---- Plans -------------------------------------------------------------------

TEST(BatchAlignedPasses, TheAlignedForwardTreeBindsItsOwnPasses) {
  using Fwd = engine::Computes<Direction::forward>;
  using Inv = engine::Computes<Direction::inverse>;
  const auto aligned = engine::Tree::aligned, misaligned = engine::Tree::misaligned;
  for (int64_t rule = 1; rule <= 19; ++rule) {
    const int64_t radix = engine::radix_of_rule(rule);
    SCOPED_TRACE("rule " + std::to_string(rule));
    EXPECT_EQ(Fwd::twiddle20(rule, aligned), aligned_pass(Form::twiddle20, radix));
    EXPECT_EQ(Fwd::twiddle21(rule, aligned), aligned_pass(Form::twiddle21, radix));
    EXPECT_EQ(Fwd::copying20(rule, aligned), aligned_pass(Form::copying20, radix));
    EXPECT_EQ(Fwd::copying21(rule, aligned), aligned_pass(Form::copying21, radix));
    EXPECT_EQ(Fwd::twiddle20(rule, misaligned), Fwd::twiddle20(rule));
    EXPECT_EQ(Fwd::copying21(rule, misaligned), Fwd::copying21(rule));
    EXPECT_NE(Fwd::twiddle20(rule, aligned), Fwd::twiddle20(rule));
    for (const engine::Tree tree : {aligned, misaligned}) {
      EXPECT_EQ(Inv::twiddle20(rule, tree), Inv::twiddle20(rule));
      EXPECT_EQ(Inv::twiddle21(rule, tree), Inv::twiddle21(rule));
      EXPECT_EQ(Inv::copying20(rule, tree), Inv::copying20(rule));
      EXPECT_EQ(Inv::copying21(rule, tree), Inv::copying21(rule));
    }
  }
  EXPECT_EQ(Fwd::twiddle20(0, aligned), nullptr);
  EXPECT_EQ(Fwd::twiddle20(20, aligned), nullptr);
}

// A length whose top split the ladder makes with the radix and whose sub
// length plans too: the smallest r·m, m ≥ 2, that is not a general node's
// base length.
int64_t length_split_by(int64_t radix) {
  for (int64_t m = 2; m < 4096; ++m) {
    const int64_t n = radix * m;
    int64_t bytes = 0;
    if (engine::radix_rule(n) == 0 && engine::ladder_radix(n) == radix &&
        get_size(Flavour::batch, {n, 2 * n + 1, 2 * n + 1, 2, 2, 2, 1}, &bytes, forward) == 0)
      return n;
  }
  return 0;
}

// The misaligned tree's forward pass of a form (in all_forms order).
engine::AnyCompute shared_pass(int form, int64_t radix) {
  const leaves::PassTable& shared = leaves::forward_passes;
  const auto any = [](auto pass) { return reinterpret_cast<engine::AnyCompute>(pass); };
  const engine::AnyCompute passes[] = {any(shared.twiddle20[radix]), any(shared.twiddle21[radix]),
                                       any(shared.copying20[radix]), any(shared.copying21[radix])};
  return passes[form];
}

// The forward twiddle nodes of a plan, each checked to hold its tree's
// pass; true when the aligned tree has one of the radix in a form of the
// rule (20 or 21).
bool aligned_pass_in_plan(nxrgDFTBatchSpec spec, int64_t radix, int64_t rule) {
  bool found = false;
  for (const TreeNode& node : tree_of(spec))
    for (int t = 0; t < 2; ++t) {
      const engine::EnvVtable* kinds[] = {&Forward::twiddle20[t], &Forward::twiddle21[t],
                                          &Forward::copying20[t], &Forward::copying21[t]};
      for (int f = 0; f < 4; ++f) {
        if (node.ops != kinds[f]) continue;
        // Both twiddle kinds start with the same fields up to the radix.
        const auto* twiddle = static_cast<const engine::TwiddleNode*>(node.node);
        const engine::AnyCompute want =
            t == 1 ? aligned_pass(all_forms[f], twiddle->radix) : shared_pass(f, twiddle->radix);
        EXPECT_EQ(twiddle->compute, want) << name_of(all_forms[f])
                                          << (t == 1 ? " aligned" : " misaligned")
                                          << " r=" << twiddle->radix;
        if (t == 1 && twiddle->radix == radix && per_row(all_forms[f]) == (rule == 20))
          found = true;
      }
    }
  return found;
}

// Every radix at the top of a split, forward, whole-batch flavours in and
// out of place: rule 20 (two strided transforms) and rule 21 (interleaved
// transforms, more of them than the split has passes), data at 0 and 8
// mod 16 (the aligned and the misaligned tree), against the oracle.
TEST(BatchAlignedPasses, EveryRadixSplitsForwardOnBothTrees) {
  for (const int64_t radix : radices()) {
    const int64_t n = length_split_by(radix);
    ASSERT_NE(n, 0) << "no length splits by " << radix;
    const int64_t many = (n / radix + radix) / 2 + 1;
    struct Shape {
      const char* name;
      int64_t rule, howmany, distance, stride;
    };
    const Shape shapes[] = {{"strided", 20, 2, 2 * n + 1, 2},
                            {"interleaved", 21, many, 2, 2 * many}};
    for (const Shape& shape : shapes) {
      Random random(static_cast<uint64_t>(n * 7 + shape.howmany));
      const std::vector<Complex> x =
          random.complexes<double>(static_cast<std::size_t>(n * shape.howmany));
      std::vector<LongComplex> want;
      for (int64_t t = 0; t < shape.howmany; ++t) {
        const std::vector<LongComplex> one(x.begin() + t * n, x.begin() + (t + 1) * n);
        const std::vector<LongComplex> y =
            n < 600 ? naive_dft(std::span<const LongComplex>(one), -1)
                    : fftwl_dft(one, {static_cast<std::size_t>(n)}, -1);
        want.insert(want.end(), y.begin(), y.end());
      }
      const int64_t elements =
          (shape.howmany - 1) * shape.distance + (n - 1) * shape.stride + 1;
      for (const Flavour flavour : {Flavour::batch, Flavour::batch_i}) {
        const Layout l{n, shape.distance, shape.distance, shape.stride, shape.stride,
                       shape.howmany, 1};
        int64_t bytes = 0;
        ASSERT_EQ(get_size(flavour, l, &bytes, forward), 0) << describe(flavour, l, forward);
        GuardedPlanBuffer plan(static_cast<std::size_t>(bytes));
        nxrgDFTBatchSpec spec = nullptr;
        ASSERT_EQ(init(flavour, &spec, l, plan.data(), forward), 0);
        EXPECT_TRUE(aligned_pass_in_plan(spec, radix, shape.rule))
            << describe(flavour, l, forward) << ": no aligned " << radix << "-point pass of rule "
            << shape.rule;
        for (const bool misaligned : {false, true}) {
          const std::string name = describe(flavour, l, forward) + " " + shape.name +
                                   (misaligned ? " data 8 mod 16" : " data 0 mod 16");
          SCOPED_TRACE(name);
          Data src(elements, misaligned), dst(elements, misaligned);
          for (int64_t t = 0; t < shape.howmany; ++t)
            for (int64_t j = 0; j < n; ++j)
              *src.at(t * shape.distance + j * shape.stride) = {x[t * n + j].real(),
                                                                x[t * n + j].imag()};
          nxrgComplex64* out = in_place(flavour) ? src.at(0) : dst.at(0);
          ASSERT_EQ(compute(flavour, src.at(0), out, nullptr, spec, forward), 0);
          std::vector<Complex> got;
          for (int64_t t = 0; t < shape.howmany; ++t)
            for (int64_t k = 0; k < n; ++k) {
              const nxrgComplex64 y = out[t * shape.distance + k * shape.stride];
              got.emplace_back(y.re, y.im);
            }
          expect_within_bound<double>(name, got, want, static_cast<std::size_t>(n));
        }
        EXPECT_EQ(free_plan(flavour, spec, forward), 0);
      }
    }
  }
}

}  // namespace
}  // namespace nxr::test::batch
