// The shared helpers of the primitive layer called with what a careless
// caller passes: a NULL pointer in every position, lengths of zero, minus
// one and the most negative int, and a NULL pointer together with a zero
// length (the pointer check comes first). Each answers its status (-8 for
// a NULL pointer, -6 for a length below 1) and leaves every array as it
// was; a valid call of an odd length writes exactly its elements. The
// allocators answer NULL for lengths below 1, and the status translation
// maps every status of the layer.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "build_under_test.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::badargs {
namespace {

constexpr int null_pointer = -8;
constexpr int size_error = -6;

// Complex values passed by value as (re, im) of their component type.
template <class T> struct Pair { T re, im; };

// Calls a routine with its pointers (the last one is the array it writes)
// and a length; the value argument of the fills and scalings is zero.
using Invoker = std::function<int(void* routine, void* const* pointers, int32_t length)>;

struct VectorRow {
  std::string name;
  int pointers;          // how many array arguments, the written one last
  std::size_t element;   // bytes of one element
  Invoker invoke;
};

Invoker copy_like() {  // (src, dst, len): copies and conjugations
  return [](void* f, void* const* p, int32_t n) {
    return reinterpret_cast<int (*)(const void*, void*, int32_t)>(f)(p[0], p[1], n);
  };
}
Invoker zero_like() {  // (dst, len)
  return [](void* f, void* const* p, int32_t n) {
    return reinterpret_cast<int (*)(void*, int32_t)>(f)(p[0], n);
  };
}
template <class Value> Invoker value_first() {  // (value, dst, len): fills and in-place scaling
  return [](void* f, void* const* p, int32_t n) {
    return reinterpret_cast<int (*)(Value, void*, int32_t)>(f)(Value{}, p[0], n);
  };
}
Invoker product() {  // (src1, src2, dst, len)
  return [](void* f, void* const* p, int32_t n) {
    return reinterpret_cast<int (*)(const void*, const void*, void*, int32_t)>(f)(p[0], p[1], p[2], n);
  };
}

std::vector<VectorRow> rows() {
  std::vector<VectorRow> table;
  const struct { const char* suffix; std::size_t bytes; } types[] = {
      {"8u", 1},  {"16s", 2}, {"16sc", 4}, {"32s", 4},  {"32sc", 8}, {"32f", 4},
      {"32fc", 8}, {"64s", 8}, {"64sc", 16}, {"64f", 8}, {"64fc", 16}};
  for (const auto& type : types) {
    table.push_back({std::string("kvqsCopy_") + type.suffix, 2, type.bytes, copy_like()});
    table.push_back({std::string("kvqsZero_") + type.suffix, 1, type.bytes, zero_like()});
  }
  table.push_back({"kvqsSet_8u", 1, 1, value_first<uint8_t>()});
  table.push_back({"kvqsSet_16s", 1, 2, value_first<int16_t>()});
  table.push_back({"kvqsSet_16sc", 1, 4, value_first<Pair<int16_t>>()});
  table.push_back({"kvqsSet_32s", 1, 4, value_first<int32_t>()});
  table.push_back({"kvqsSet_32sc", 1, 8, value_first<Pair<int32_t>>()});
  table.push_back({"kvqsSet_32f", 1, 4, value_first<float>()});
  table.push_back({"kvqsSet_32fc", 1, 8, value_first<Pair<float>>()});
  table.push_back({"kvqsSet_64s", 1, 8, value_first<int64_t>()});
  table.push_back({"kvqsSet_64sc", 1, 16, value_first<Pair<int64_t>>()});
  table.push_back({"kvqsSet_64f", 1, 8, value_first<double>()});
  table.push_back({"kvqsSet_64fc", 1, 16, value_first<Pair<double>>()});
  table.push_back({"kvqsMulC_32f_I", 1, 4, value_first<float>()});
  table.push_back({"kvqsMulC_64f_I", 1, 8, value_first<double>()});
  table.push_back({"kvqsMul_32fc", 3, 8, product()});
  table.push_back({"kvqsMul_64fc", 3, 16, product()});
  table.push_back({"kvqsMul_32fc_I", 2, 8, copy_like()});
  table.push_back({"kvqsMul_64fc_I", 2, 16, copy_like()});
  table.push_back({"kvqsConj_32fc", 2, 8, copy_like()});
  table.push_back({"kvqsConj_64fc", 2, 16, copy_like()});
  return table;
}

// Arrays of one row: sources hold zeros (a valid value of every type), the
// written array holds the never-written marker; all guarded.
struct Arrays {
  Arrays(const VectorRow& row, std::size_t count) {
    for (int k = 0; k < row.pointers; ++k)
      buffers.emplace_back(std::make_unique<GuardedBuffer<unsigned char>>(
          count * row.element,
          GuardOptions{k + 1 < row.pointers ? Interior::zero : Interior::never_written,
                       Alignment::misaligned}));
  }
  std::vector<void*> pointers() {
    std::vector<void*> all;
    for (auto& buffer : buffers) all.push_back(buffer->data());
    return all;
  }
  GuardedBuffer<unsigned char>& written() { return *buffers.back(); }
  std::vector<std::unique_ptr<GuardedBuffer<unsigned char>>> buffers;
};

struct BadCall {
  std::string what;
  int null_at;  // index of the NULL pointer, -1 for none, -2 for all
  int32_t length;
  int status;
};

std::vector<BadCall> bad_calls(int pointers) {
  std::vector<BadCall> calls;
  for (int k = 0; k < pointers; ++k)
    calls.push_back({"pointer " + std::to_string(k) + " NULL", k, 4, null_pointer});
  calls.push_back({"every pointer NULL, length 0", -2, 0, null_pointer});
  calls.push_back({"length 0", -1, 0, size_error});
  calls.push_back({"length -1", -1, -1, size_error});
  calls.push_back({"most negative length", -1, INT32_MIN, size_error});
  return calls;
}

class VectorArguments : public ::testing::TestWithParam<VectorRow> {};

TEST_P(VectorArguments, AnswerStatusAndTouchNothing) {
  const VectorRow& row = GetParam();
  for_each_build([&](const Build& build) {
    void* routine_address = routine<void>(build, "dft", row.name);
    if (!routine_address) return;
    for (const BadCall& call : bad_calls(row.pointers)) {
      SCOPED_TRACE(row_name(build, row.name, call.what));
      Arrays arrays(row, 4);
      std::vector<void*> pointers = arrays.pointers();
      for (int k = 0; k < row.pointers; ++k)
        if (call.null_at == k || call.null_at == -2) pointers[k] = nullptr;
      EXPECT_EQ(row.invoke(routine_address, pointers.data(), call.length), call.status);
      for (auto& buffer : arrays.buffers) EXPECT_TRUE(buffer->guards_intact());
      EXPECT_EQ(arrays.written().count_unwritten(), arrays.written().size()) << "array written";
    }
    // Valid calls whose lengths end in a partial vector block.
    for (const int32_t length : {1, 7, 37}) {
      SCOPED_TRACE(row_name(build, row.name, "valid length " + std::to_string(length)));
      Arrays arrays(row, std::size_t(length));
      std::vector<void*> pointers = arrays.pointers();
      EXPECT_EQ(row.invoke(routine_address, pointers.data(), length), 0);
      for (auto& buffer : arrays.buffers) EXPECT_TRUE(buffer->guards_intact());
      EXPECT_TRUE(arrays.written().all_written());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Primitives, VectorArguments, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<VectorRow>& info) { return info.param.name; });

TEST(AllocationArguments, LengthsBelowOneGiveNull) {
  const char* suffixes[] = {"8u",  "8s",  "8sc", "16u", "16s", "16sc", "32u", "32s",
                            "32sc", "32f", "32fc", "64s", "64sc", "64f", "64fc"};
  for_each_build([&](const Build& build) {
    auto release = routine<void(void*)>(build, "dft", "kvqsFree");
    if (!release) return;
    release(nullptr);  // does nothing
    for (const char* suffix : suffixes) {
      const std::string name = std::string("kvqsMalloc_") + suffix;
      auto allocate = routine<void*(int32_t)>(build, "dft", name);
      if (!allocate) continue;
      for (const int32_t length : {0, -5, INT32_MIN})
        EXPECT_EQ(allocate(length), nullptr) << row_name(build, name, std::to_string(length));
      void* block = allocate(3);
      ASSERT_NE(block, nullptr) << row_name(build, name, "3");
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 64, 0u) << row_name(build, name, "3");
      release(block);
    }
  });
}

TEST(StatusTranslation, EveryStatusOfTheLayer) {
  const struct { int status, translated; } table[] = {
      {0, 0}, {-9, 1}, {-6, 7}, {-8, 7}, {-15, 7}, {-16, 7}, {-17, 7}, {5, 7}, {INT_MIN, 7}};
  for_each_build([&](const Build& build) {
    auto translate = routine<int(int)>(build, "dft", "transfer_kvq_nxr_error");
    if (!translate) return;
    for (const auto& row : table)
      EXPECT_EQ(translate(row.status), row.translated)
          << row_name(build, "transfer_kvq_nxr_error", std::to_string(row.status));
  });
}

}  // namespace
}  // namespace nxr::test::badargs
