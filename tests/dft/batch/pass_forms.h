// The four forms of a twiddle pass of the double batch engine (in place or
// copying; per row of one transform, or over a run of transforms), the
// placement of their points, guarded data, and one call of a pass of any
// form with a node built from the case. Shared by the tests of the shared
// passes and of the forward aligned tree's own passes.
#ifndef NXR_TESTS_DFT_BATCH_PASS_FORMS_H
#define NXR_TESTS_DFT_BATCH_PASS_FORMS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "batch_test_kit.h"
#include "kit/guard_zone.h"
#include "kit/random_data.h"

namespace nxr::test::batch::pass_forms {

enum class Form { twiddle20, twiddle21, copying20, copying21 };
inline const Form all_forms[] = {Form::twiddle20, Form::twiddle21, Form::copying20, Form::copying21};
inline const char* name_of(Form form) {
  static const char* const names[] = {"twiddle20", "twiddle21", "copying20", "copying21"};
  return names[static_cast<int>(form)];
}
inline bool per_row(Form form) { return form == Form::twiddle20 || form == Form::copying20; }
inline bool copying(Form form) { return form == Form::copying20 || form == Form::copying21; }

// Point p of unit u (a row of one transform, or one transform of a run)
// lies at base + u·step + p·point.
struct Side {
  int64_t point, step;
};
inline int64_t lowest(const Side& side, int64_t radix, int64_t units) {
  return std::min<int64_t>(0, (units - 1) * side.step) +
         std::min<int64_t>(0, (radix - 1) * side.point);
}
inline int64_t extent(const Side& side, int64_t radix, int64_t units) {
  return std::max<int64_t>(0, (units - 1) * side.step) +
         std::max<int64_t>(0, (radix - 1) * side.point) - lowest(side, radix, units) + 1;
}

// Complex elements between guard zones, at 0 or 8 mod 16.
class Data {
 public:
  Data(int64_t elements, bool misaligned)
      : store_(static_cast<std::size_t>(2 * std::max<int64_t>(elements, 1) + 2)),
        shift_(misaligned ? 1 : 0) {
    if (reinterpret_cast<uintptr_t>(store_.data()) % 16 != 0) shift_ = 1 - shift_;
  }
  nxrgComplex64* at(int64_t position) {
    return reinterpret_cast<nxrgComplex64*>(store_.data() + shift_) + position;
  }
  std::size_t index(int64_t position) {
    return static_cast<std::size_t>(reinterpret_cast<double*>(at(position)) - store_.store.data());
  }
  const std::vector<double>& bits() const { return store_.store; }

 private:
  Guarded<double> store_;
  int shift_;
};

// A twiddle table of the engine's size for the radix and row count (both
// copies where the radix has two), 256-byte aligned as the arena gives it,
// every copy holding the same random entries, none of unit length.
class Table {
 public:
  Table(int64_t radix, int64_t rows, Random& random)
      : radix_(radix),
        bytes_(engine::twiddle_table_bytes(engine::radix_rule(radix), rows)),
        storage_(static_cast<double*>(std::aligned_alloc(256, static_cast<std::size_t>(bytes_)))) {
    const int64_t row_doubles = 4 * (radix - 1);
    const int64_t copy_doubles = engine::round_up(rows * row_doubles * 8, 256) / 8;
    std::memset(storage_.get(), 0, static_cast<std::size_t>(bytes_));
    for (int64_t k = 0; k < rows * (radix - 1); ++k) {
      const double c = 1.5 * random.uniform(), s = 1.5 * random.uniform();
      const double entry[4] = {c, c, -s, s};
      for (int64_t copy = 0; copy * copy_doubles * 8 < bytes_; ++copy)
        std::memcpy(storage_.get() + copy * copy_doubles + 4 * k, entry, sizeof entry);
    }
  }
  const double* data() const { return storage_.get(); }
  // Entry p (1 ≤ p < r) of a row, from the first copy.
  const double* entry(int64_t row, int64_t p) const {
    return storage_.get() + 4 * ((radix_ - 1) * row + p - 1);
  }
  std::vector<unsigned char> bits() const {
    const auto* first = reinterpret_cast<const unsigned char*>(storage_.get());
    return {first, first + bytes_};
  }

 private:
  struct Free {
    void operator()(double* p) const { std::free(p); }
  };
  int64_t radix_, bytes_;
  std::unique_ptr<double, Free> storage_;
};

// One call of `compute`, a pass of `form`: in place through `in` (`src`),
// or copying from `in` to `out`; `units` rows (per-row forms) or
// transforms from table row `row` (run forms).
inline engine::Status call_pass(engine::AnyCompute compute, Form form, const Side& in, const Side& out,
                                int64_t units, int64_t row, int64_t radix, const double* table,
                                int64_t table_rows, nxrgComplex64* src, int64_t src_offset,
                                nxrgComplex64* dst, int64_t dst_offset) {
  if (copying(form)) {
    engine::CopyingTwiddleNode node{};
    node.table = const_cast<double*>(table);
    node.radix = radix;
    node.col_step = in.point, node.step = in.step;
    node.out_col_step = out.point, node.out_step = out.step;
    node.rows = per_row(form) ? units : table_rows;
    if (per_row(form))
      return reinterpret_cast<engine::CopyingRowsCompute>(compute)(&node, dst, src, nullptr,
                                                                   src_offset, dst_offset);
    return reinterpret_cast<engine::CopyingRunCompute>(compute)(&node, dst, src, nullptr,
                                                                src_offset, units, dst_offset, row);
  }
  engine::TwiddleNode node{};
  node.table = const_cast<double*>(table);
  node.radix = radix;
  node.col_step = in.point, node.step = in.step;
  node.rows = per_row(form) ? units : table_rows;
  if (per_row(form))
    return reinterpret_cast<engine::TwiddleRowsCompute>(compute)(&node, src, nullptr, src_offset);
  return reinterpret_cast<engine::TwiddleRunCompute>(compute)(&node, src, nullptr, src_offset,
                                                              units, row);
}

}  // namespace nxr::test::batch::pass_forms

#endif
