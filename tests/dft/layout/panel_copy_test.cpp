// Panel copies of every width and direction against their element mapping:
// row counts that exercise the four-row, pair and single-row steps, strides
// of both parities and wider than the panel, and the strided array at 0 and
// 8 modulo 16 bytes. The back copies must write exactly the mapped elements.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "dft/layout/layout_check.h"

namespace nxr::test {
namespace {

using layout_check::ComplexArea;
using std::int64_t;

using ForwardFn = void(const void*, const int64_t*, const int64_t*, void*);
using BackFn = void(void*, const int64_t*, const int64_t*, const void*);

// Each table entry names one copy routine and says how to call it; the first test looks it up in
// every build and hands it to check_panel. A strided array keeps row i at i * stride, while the
// panel stores the same elements column by column with n rows per column, so a copy is a
// transposition. check_panel works out the expected destination one element at a time and compares
// whole buffers as bytes. The last test sends NaN patterns through a forward and a back copy and
// expects them back unchanged.
struct Panel {
  const char* name;
  bool double_precision;
  // Complex elements per row, not scalars.
  int64_t width;
  // Selects both the function type the symbol is cast to and the mapping it is checked against.
  // The strided array is the first argument either way, as source going forward and as destination
  // going back.
  bool forward;
};

// Nothing compares the flags with the name, so a new entry must get them right: zcopy routines
// take double elements and ccopy routines float.
constexpr Panel panels[] = {
    {"dft_row_zcopy_4_r_mod8", true, 4, true},
    {"dft_row_zcopy_8_r_mod8", true, 8, true},
    {"dft_row_ccopy_8_r_mod8", false, 8, true},
    {"dft_row_ccopy_16_r_mod8", false, 16, true},
    {"dft_row_zcopy_back_4_rout_mod8", true, 4, false},
    {"dft_row_zcopy_back_8_rout_mod8", true, 8, false},
    {"dft_row_ccopy_back_8_rout_mod8", false, 8, false},
    {"dft_row_ccopy_back_16_rout_mod8", false, 16, false},
    {"dft_row_zcopy_8", true, 8, true},
    {"dft_row_zcopy_4", true, 4, true},
    {"dft_row_zcopy_2", true, 2, true},
    {"dft_row_zcopy_back_8", true, 8, false},
    {"dft_row_zcopy_back_4", true, 4, false},
    {"dft_row_zcopy_back_2", true, 2, false},
    {"dft_row_ccopy_16", false, 16, true},
    {"dft_row_ccopy_8", false, 8, true},
    {"dft_row_ccopy_4", false, 4, true},
    {"dft_row_ccopy_2", false, 2, true},
    {"dft_row_ccopy_back_16", false, 16, false},
    {"dft_row_ccopy_back_8", false, 8, false},
    {"dft_row_ccopy_back_4", false, 4, false},
    {"dft_row_ccopy_back_2", false, 2, false},
};

template <class S>
void check_panel(const Panel& panel, void* routine, std::string_view tag, Random& random) {
  const int64_t w = panel.width;
  // Shifts in scalars that put the strided array at 0 and 8 modulo 16.
  const int64_t shifts[] = {0, static_cast<int64_t>(8 / sizeof(S))};
  // Seven rows, for example, need one four-row step, one pair and one single row. A stride equal
  // to w leaves no gap between rows; the larger ones leave elements that a back copy must not
  // touch.
  for (const int64_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17})
    for (const int64_t stride : {w, w + 1, w + 2, w + 3, 2 * w + 1})
      for (const int64_t shift : shifts) {
        std::ostringstream text;
        text << panel.name << " n " << n << " stride " << stride << " shift " << shift * sizeof(S)
             << " bytes build " << tag;
        SCOPED_TRACE(text.str());
        // The last row counts only its w elements, so with n 4, stride 5 and w 4 the extent is 3 *
        // 5 + 4 = 19 and a write beyond that row meets the guard. With no rows the formula would
        // drop to zero or below, hence the minimum of one element.
        const int64_t strided_extent = n == 0 ? 1 : (n - 1) * stride + w;
        const int64_t panel_extent = n == 0 ? 1 : w * n;
        ComplexArea<S> strided(0, strided_extent - 1, shift, Interior::zero);
        ComplexArea<S> rows(0, panel_extent - 1, 0, Interior::zero);
        strided.randomise(random);
        rows.randomise(random);
        if (panel.forward) {
          ComplexArea<S> expected(0, panel_extent - 1, 0, Interior::zero);
          // The expected buffer starts as a copy of the destination's random contents, so any
          // element the mapping does not reach must keep its old value. With n 0 that is the whole
          // buffer.
          expected.buffer().assign(rows.buffer().span());
          // With n 3, w 4 and stride 6, element k = 2 of row i = 1 is read from 1 * 6 + 2 = 8 and
          // lands at 2 * 3 + 1 = 7.
          for (int64_t i = 0; i < n; ++i)
            for (int64_t k = 0; k < w; ++k)
              layout_check::copy_element(expected.element(k * n + i), strided.element(i * stride + k));
          const std::vector<unsigned char> strided_before = strided.bytes();
          reinterpret_cast<ForwardFn*>(routine)(strided.base(), &stride, &n, rows.base());
          ASSERT_EQ(rows.bytes(), expected.bytes());
          ASSERT_EQ(strided.bytes(), strided_before);
        } else {
          ComplexArea<S> expected(0, strided_extent - 1, shift, Interior::zero);
          expected.buffer().assign(strided.buffer().span());
          for (int64_t i = 0; i < n; ++i)
            for (int64_t k = 0; k < w; ++k)
              layout_check::copy_element(expected.element(i * stride + k), rows.element(k * n + i));
          const std::vector<unsigned char> rows_before = rows.bytes();
          reinterpret_cast<BackFn*>(routine)(strided.base(), &stride, &n, rows.base());
          // The comparison includes the gaps between rows, so a routine that stores a full vector
          // across the end of a row fails here even if each mapped element is right.
          ASSERT_EQ(strided.bytes(), expected.bytes());
          ASSERT_EQ(rows.bytes(), rows_before);
        }
        ASSERT_TRUE(strided.buffer().guards_intact());
        ASSERT_TRUE(rows.buffer().guards_intact());
      }
}

TEST(PanelCopy, EveryWidthAndDirectionMatchesItsMapping) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const Panel& panel : panels) {
      // The lookup gives an untyped pointer because the signature depends on the direction. A
      // missing symbol ends this build's pass, whereas a failed check inside check_panel returns
      // only from that call and the next panel still runs.
      void* routine = find_build_symbol("dft", build.tag, panel.name);
      ASSERT_NE(routine, nullptr) << panel.name << " build " << build.tag;
      if (panel.double_precision)
        check_panel<double>(panel, routine, build.tag, random);
      else
        check_panel<float>(panel, routine, build.tag, random);
    }
  });
}

// The back copy undoes the forward copy exactly, including NaN payloads.
TEST(PanelCopy, BackCopyRestoresForwardCopy) {
  for_each_build([&](const Build& build) {
    auto* forward = build_symbol<ForwardFn>("dft", build.tag, "dft_row_zcopy_8");
    auto* back = build_symbol<BackFn>("dft", build.tag, "dft_row_zcopy_back_8");
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(back, nullptr);
    const int64_t n = 7, stride = 11;
    std::vector<std::uint64_t> source((n - 1) * stride * 2 + 16), restored(source.size(), 0);
    // These are signalling NaNs with the index k in the low bits. Arithmetic on them would set the
    // quiet bit, so only a pure move keeps the pattern, and comparing as integers avoids NaN being
    // unequal to itself.
    for (std::size_t k = 0; k < source.size(); ++k) source[k] = 0x7FF4000000000000ull + k;
    std::vector<std::uint64_t> middle(2 * 8 * n);
    forward(source.data(), &stride, &n, middle.data());
    back(restored.data(), &stride, &n, middle.data());
    // Only the 16 words of each row's eight complex elements are compared. The remaining 6 of the
    // 22 words per stride are never copied and stay zero in restored.
    for (int64_t i = 0; i < n; ++i)
      for (int64_t k = 0; k < 16; ++k)
        ASSERT_EQ(restored[2 * i * stride + k], source[2 * i * stride + k]) << "build " << build.tag;
  });
}

}  // namespace
}  // namespace nxr::test
