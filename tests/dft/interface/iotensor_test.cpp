// The dimension-list operations of every build: copy modes and array reuse,
// the exchange sort, removal of unit lengths, merging of contiguous
// dimensions, joining and printing.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "dft/interface/test_backends.h"
#include "kit/builds.h"

namespace nxr::test::interface {
namespace {

using Items = std::vector<iotensor_item>;

// One build's copies of the operations.
struct Operations {
  int (*create)(Iotensor*, int);
  void (*destroy)(Iotensor*);
  int (*copy)(Iotensor*, const Iotensor*, int);
  void (*sort)(Iotensor*);
  void (*remove1)(Iotensor*);
  int (*compress)(Iotensor*);
  int (*join)(Iotensor*, const Iotensor*, const Iotensor*);
  int (*is_inplace)(const Iotensor*);
  void (*print)(const Iotensor*, FILE*);

  // Binds the pointers by build tag, so the same test body can be run against one build after
  // another.
  explicit Operations(std::string_view tag)
      : create(build_symbol<int(Iotensor*, int)>("dft", tag, "Iotensor_create")),
        destroy(build_symbol<void(Iotensor*)>("dft", tag, "Iotensor_destroy")),
        copy(build_symbol<int(Iotensor*, const Iotensor*, int)>("dft", tag, "Iotensor_copy")),
        sort(build_symbol<void(Iotensor*)>("dft", tag, "Iotensor_sort")),
        remove1(build_symbol<void(Iotensor*)>("dft", tag, "Iotensor_remove1")),
        compress(build_symbol<int(Iotensor*)>("dft", tag, "Iotensor_compress")),
        join(build_symbol<int(Iotensor*, const Iotensor*, const Iotensor*)>("dft", tag,
                                                                            "Iotensor_join")),
        is_inplace(build_symbol<int(const Iotensor*)>("dft", tag, "Iotensor_is_inplace")),
        print(build_symbol<void(const Iotensor*, FILE*)>("dft", tag, "Iotensor_print")) {}
};

// A tensor owned by the library's allocator, filled with the given items.
struct Tensor {
  // Kept by reference for the destructor, so the Operations must outlive the tensor. The tests
  // declare ops first, and it is therefore destroyed last.
  const Operations& ops;
  Iotensor t{};
  Tensor(const Operations& o, const Items& values) : ops(o) {
    // create refuses zero dimensions, so an empty list leaves the struct zeroed, without an array,
    // ready to be the destination of a copy or join.
    if (values.empty()) return;
    EXPECT_EQ(ops.create(&t, int(values.size())), 0);
    for (size_t i = 0; i < values.size(); ++i) t.items[i] = values[i];
  }
  // Frees the array held at the end, which need not be the one create made, since copy and join
  // may replace it.
  ~Tensor() { ops.destroy(&t); }
  // Must not be called between destroy and the next copy, when the count is still set but items is
  // NULL.
  Items get() const { return {t.items, t.items + t.count}; }
};

// The three results each start from before, not from one another. In unit_lengths the merge
// therefore still meets the unit item: 3 * 1 = 3 matches its strides, the length stays 3, and that
// matches the strides of {4, 3, 3}, which gives {12, 1, 1}.
struct ShapeCase {
  const char* what;
  Items before;
  Items sorted, without_units, compressed;
};

// GoogleTest finds this by argument-dependent lookup and shows the case by name instead of dumping
// its bytes.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.what; }

// Items read as length, input stride, output stride. Neighbours merge when length times stride of
// the first equals the stride of the second on both sides: {4, 1, 1} and {3, 4, 4} give {12, 1,
// 1}, but {4, 1, 2} and {3, 4, 4} stay apart because 4 * 2 = 8 on the output side. When all
// lengths are 1, removal keeps the first item, so the list does not become empty.
const ShapeCase shape_cases[] = {
    // Equal strides are never exchanged: the former first item ends last.
    {"sort_equal_strides",
     {{2, 5, 0}, {3, 5, 1}, {4, 1, 2}},
     {{4, 1, 2}, {3, 5, 1}, {2, 5, 0}},
     {{2, 5, 0}, {3, 5, 1}, {4, 1, 2}},
     {{2, 5, 0}, {3, 5, 1}, {4, 1, 2}}},
    {"sort_signed",
     {{2, 3, 3}, {3, -1, -1}},
     {{3, -1, -1}, {2, 3, 3}},
     {{2, 3, 3}, {3, -1, -1}},
     {{2, 3, 3}, {3, -1, -1}}},
    {"unit_lengths",
     {{3, 1, 1}, {1, 3, 3}, {4, 3, 3}},
     {{3, 1, 1}, {1, 3, 3}, {4, 3, 3}},
     {{3, 1, 1}, {4, 3, 3}},
     {{12, 1, 1}}},
    {"all_units_keep_first",
     {{1, 7, 7}, {1, 1, 1}, {1, 2, 2}},
     {{1, 1, 1}, {1, 2, 2}, {1, 7, 7}},
     {{1, 7, 7}},
     {{1, 7, 7}, {1, 1, 1}, {1, 2, 2}}},
    {"contiguous_batch_merges",
     {{4, 1, 1}, {3, 4, 4}},
     {{4, 1, 1}, {3, 4, 4}},
     {{4, 1, 1}, {3, 4, 4}},
     {{12, 1, 1}}},
    {"contiguous_on_one_side_only",
     {{4, 1, 2}, {3, 4, 4}},
     {{4, 1, 2}, {3, 4, 4}},
     {{4, 1, 2}, {3, 4, 4}},
     {{4, 1, 2}, {3, 4, 4}}},
    {"three_merge_to_one",
     {{2, 1, 1}, {3, 2, 2}, {5, 6, 6}},
     {{2, 1, 1}, {3, 2, 2}, {5, 6, 6}},
     {{2, 1, 1}, {3, 2, 2}, {5, 6, 6}},
     {{30, 1, 1}}},
};

class Shapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, SortRemoveAndCompressInEveryBuild) {
  const ShapeCase& c = GetParam();
  for_each_build([&](const Build& build) {
    SCOPED_TRACE(std::string(build.tag));
    const Operations ops(build.tag);
    Tensor sorted(ops, c.before), reduced(ops, c.before), merged(ops, c.before);
    ops.sort(&sorted.t);
    ops.remove1(&reduced.t);
    const int count = ops.compress(&merged.t);
    EXPECT_EQ(sorted.get(), c.sorted);
    EXPECT_EQ(reduced.get(), c.without_units);
    EXPECT_EQ(merged.get(), c.compressed);
    EXPECT_EQ(count, int(c.compressed.size()));
  });
}

// The strings become part of the test names unchanged, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tensors, Shapes, ::testing::ValuesIn(shape_cases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Tensors, CopyModesAndArrayReuse) {
  for_each_build([&](const Build& build) {
    SCOPED_TRACE(std::string(build.tag));
    const Operations ops(build.tag);
    const Items source_items = {{8, 1, 2}, {4, 8, 16}};
    Tensor source(ops, source_items);
    // Indexed by mode: 0 keeps both strides, 1 takes the input stride for both, 2 the output
    // stride for both, and 3 exchanges them, so {8, 1, 2} becomes {8, 2, 1}.
    const Items expected[] = {{{8, 1, 2}, {4, 8, 16}},
                              {{8, 1, 1}, {4, 8, 8}},
                              {{8, 2, 2}, {4, 16, 16}},
                              {{8, 2, 1}, {4, 16, 8}}};
    for (int mode = 0; mode < 4; ++mode) {
      Tensor destination(ops, {});
      ASSERT_EQ(ops.copy(&destination.t, &source.t, mode), 0);
      EXPECT_EQ(destination.get(), expected[mode]) << "mode " << mode;
    }
    // A larger array is kept and reused; a smaller one is replaced.
    Tensor large(ops, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}});
    iotensor_item* kept = large.t.items;
    ASSERT_EQ(ops.copy(&large.t, &source.t, 0), 0);
    EXPECT_EQ(large.t.items, kept);
    EXPECT_EQ(large.get(), source_items);
    Tensor small(ops, {{1, 1, 1}});
    ASSERT_EQ(ops.copy(&small.t, &source.t, 0), 0);
    EXPECT_EQ(small.get(), source_items);
    // A destroyed tensor keeps its count but has no array: copying into it
    // must allocate, not write through NULL.
    Tensor emptied(ops, {{1, 1, 1}, {1, 1, 1}});
    ops.destroy(&emptied.t);
    EXPECT_EQ(emptied.t.items, nullptr);
    ASSERT_EQ(ops.copy(&emptied.t, &source.t, 0), 0);
    EXPECT_EQ(emptied.get(), source_items);
  });
}

TEST(Tensors, CreateJoinInPlaceAndPrint) {
  for_each_build([&](const Build& build) {
    SCOPED_TRACE(std::string(build.tag));
    const Operations ops(build.tag);
    Iotensor none{};
    EXPECT_EQ(ops.create(&none, 0), 1);
    EXPECT_EQ(none.items, nullptr);

    Tensor a(ops, {{8, 1, 2}}), b(ops, {{4, 8, 16}, {3, 32, 64}});
    Tensor joined(ops, {});
    ASSERT_EQ(ops.join(&joined.t, &a.t, &b.t), 0);
    EXPECT_EQ(joined.get(), (Items{{8, 1, 2}, {4, 8, 16}, {3, 32, 64}}));
    // Joining into one of the sources.
    ASSERT_EQ(ops.join(&a.t, &a.t, &b.t), 0);
    // joined was built from separate sources before a changed, so it serves as the reference for
    // the aliased call.
    EXPECT_EQ(a.get(), joined.get());

    EXPECT_EQ(ops.is_inplace(&joined.t), 0);
    Tensor same(ops, {{8, 1, 1}, {4, 8, 8}});
    EXPECT_EQ(ops.is_inplace(&same.t), 1);
    Iotensor empty{};
    // With no items there is no pair of strides that could differ, so an empty tensor counts as in
    // place.
    EXPECT_EQ(ops.is_inplace(&empty), 1);

    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ops.print(&joined.t, stream);
    ops.print(nullptr, stream);
    // C requires a reposition between writing to a stream and reading from it. The NULL print
    // before it must have added nothing to the text.
    std::rewind(stream);
    // Zero-filled and read one byte short, so the text is terminated whatever the length printed.
    char text[128] = {};
    std::fread(text, 1, sizeof text - 1, stream);
    std::fclose(stream);
    EXPECT_STREQ(text, "8:1:2x4:8:16x3:32:64");
  });
}

}  // namespace
}  // namespace nxr::test::interface
