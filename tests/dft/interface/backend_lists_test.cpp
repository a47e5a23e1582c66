// Every descriptor kind of every build carries the list the backend table
// gives it: the table's rows that serve the kind in the build, in table
// order, each entry that build's record of that name. A build exports the
// records of its lists and no other.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dft/interface/backend_table.h"
#include "dft/interface/descriptor.h"
#include "kit/builds.h"

namespace nxr::test::interface {
namespace {

namespace table = nxr::dft::backend_table;

bool one_dimensional(table::kind_set kind) {
  return kind == table::sc1d || kind == table::dc1d || kind == table::sr1d ||
         kind == table::dr1d;
}

// The list a kind's creator of this build stores in a new descriptor.
std::vector<const void*> created_list(const Build& build, table::kind_set kind) {
  const std::string creator = "dfti_create_" + std::string(table::kind_name(kind));
  dfti_descriptor* d = nullptr;
  if (one_dimensional(kind)) {
    auto* create = build_symbol<int(dfti_descriptor**, long)>("dft", build.tag, creator);
    EXPECT_NE(create, nullptr);
    if (!create || create(&d, 8) != 0) return {};
  } else {
    const long lengths[] = {8, 8};
    auto* create =
        build_symbol<int(dfti_descriptor**, int, const long*)>("dft", build.tag, creator);
    EXPECT_NE(create, nullptr);
    if (!create || create(&d, 2, lengths) != 0) return {};
  }
  std::vector<const void*> list;
  for (const bkd_record* const* entry = d->backend_list; *entry; ++entry) list.push_back(*entry);
  d->destroy(d);
  return list;
}

std::vector<std::string> table_list(const Build& build, table::kind_set kind) {
  std::vector<std::string> names;
  for (const table::row& row : table::rows)
    if (table::serves(row, kind, table::build_of_code(build.code)))
      names.emplace_back(row.record);
  return names;
}

class Lists : public ::testing::TestWithParam<table::kind_set> {};

TEST_P(Lists, KindCarriesTheTablesListInWalkOrder) {
  const table::kind_set kind = GetParam();
  for (const Build& build : all_builds) {
    SCOPED_TRACE(std::string(build.tag) + " " + std::string(table::kind_name(kind)));
    if (!can_run(build)) {
      std::printf("%s\n", cannot_run_reason(build).c_str());
      continue;
    }
    std::vector<const void*> expected;
    for (const std::string& name : table_list(build, kind)) {
      const void* address = find_build_symbol("dft", build.tag, name);
      EXPECT_NE(address, nullptr) << name;
      expected.push_back(address);
    }
    EXPECT_EQ(created_list(build, kind), expected);
  }
}

// The fallback ends every multi-dimensional list; in the one-dimensional
// lists only the chirp-convolution backend follows it.
TEST_P(Lists, FallbackComesLastOrBeforeTheChirpBackend) {
  const table::kind_set kind = GetParam();
  const std::string fallback = "legacy_" + std::string(table::kind_name(kind));
  for (const Build& build : all_builds) {
    SCOPED_TRACE(std::string(build.tag) + " " + std::string(table::kind_name(kind)));
    std::vector<std::string> names = table_list(build, kind);
    if (one_dimensional(kind)) {
      ASSERT_GE(names.size(), 2u);
      EXPECT_EQ(names.back().rfind("bluestein_", 0), 0u) << names.back();
      names.pop_back();
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), fallback);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Lists, ::testing::ValuesIn(table::all_kinds),
                         [](const auto& info) { return std::string(table::kind_name(info.param)); });

// The records are exported names of their builds: a build carries exactly
// the rows whose builds include it.
TEST(Lists, BuildExportsTheRecordsOfItsRowsOnly) {
  for (const Build& build : all_builds)
    for (const table::row& row : table::rows) {
      const bool carried = (row.builds & table::build_of_code(build.code)) != 0;
      EXPECT_EQ(find_build_symbol("dft", build.tag, row.record) != nullptr, carried)
          << build.tag << " " << row.record;
    }
}

}  // namespace
}  // namespace nxr::test::interface
