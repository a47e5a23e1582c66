// Every descriptor kind of every build carries its own backend list, in
// walk order, each entry the build's record of that name.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/builds.h"

namespace nxr::test::interface {
namespace {

// One expected list together with the builds that share it. The first two characters of kind are
// followed by "1d" or "md", which decides how the creator is called.
struct ListCase {
  const char* kind;                  // creator dfti_create_<kind>
  std::vector<const char*> builds;   // builds whose list this is
  std::vector<std::string> records;  // in walk order; "legacy" is the kind's fallback
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print the parameter
// of a failing case, instead of dumping the bytes of the struct.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.kind << " " << c.builds[0]; }

// Copied into several rows of list_cases, so it has to stay above that table: objects in one file
// are initialised from top to bottom.
const std::vector<const char*> sse_builds = {"sv3", "sv", "def"};

// The order inside a record list is part of the expectation, while the order of the rows is free.
// One-dimensional lists end with "legacy" and then a bluestein record; multi-dimensional ones end
// with "legacy". Rows of the two precisions are not mirror images: srmd has its tiny 2d record
// before the 3d one, drmd the other way round, and only scmd has rect_2d_c2c_sp.
const ListCase list_cases[] = {
    {"sc1d",
     {"avx512_vor"},
     {"bkd_c1d_colbatch", "square_1d_c2c", "bkd_large_c1d", "bkd1m_c2c_1d", "bkd_as2s_n_m",
      "bkd_as2s_1_m", "bkd_ss2s_1_1", "bkd1_c", "legacy", "bluestein_c"}},
    {"sc1d",
     {"avx512"},
     {"bkd_c1d_rowbatch", "bkd_c1d_colbatch", "bkd_large_c1d", "bkd_gene_c96", "bkd1m_c2c_1d",
      "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "bkd1_c", "legacy", "bluestein_c"}},
    {"sc1d",
     {"avx2"},
     {"bkd_c1d_rowbatch", "bkd_c1d_colbatch", "bkd_gene_c96", "bkd_cpmd_c168", "bkd1m_c2c_1d",
      "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "bkd1_c", "legacy", "bluestein_c"}},
    {"sc1d",
     {"avx"},
     {"aofft_sc1d", "bkd_c1d_colbatch", "bkd_gene_c96", "bkd_cpmd_c168", "bkd_as2s_n_m",
      "bkd_as2s_1_m", "bkd_ss2s_1_1", "bkd1_c", "legacy", "bluestein_c"}},
    {"sc1d",
     sse_builds,
     {"bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "bkd3_c", "bkd2_c", "bkd1_c", "legacy",
      "bluestein_c"}},
    {"dc1d",
     {"avx512_vor"},
     {"bkd_z1d_colbatch", "square_1d_z2z", "bkd_large_z1d", "bkd1m_z2z_1d", "bkd_as2s_n_m",
      "bkd_as2s_1_m", "bkd_ds2s_1_1", "bkd1_z", "legacy", "bluestein_z"}},
    {"dc1d",
     {"avx512"},
     {"bkd_z1d_rowbatch", "bkd_z1d_colbatch", "bkd_large_z1d", "bkd_gene_z96", "bkd1m_z2z_1d",
      "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "bkd1_z", "legacy", "bluestein_z"}},
    {"dc1d",
     {"avx2"},
     {"bkd_z1d_rowbatch", "bkd_z1d_colbatch", "bkd_gene_z96", "bkd_cpmd_z168", "bkd1m_z2z_1d",
      "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "bkd1_z", "legacy", "bluestein_z"}},
    {"dc1d",
     {"avx"},
     {"aofft_dc1d", "bkd_z1d_colbatch", "bkd_gene_z96", "bkd_cpmd_z168", "bkd_as2s_n_m",
      "bkd_as2s_1_m", "bkd_ds2s_1_1", "bkd1_z", "legacy", "bluestein_z"}},
    {"dc1d",
     sse_builds,
     {"bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "bkd3_z", "bkd2_z", "bkd1_z", "legacy",
      "bluestein_z"}},
    {"scmd",
     {"avx512_vor"},
     {"square_2d_c2c", "bkd_c2d", "bkd_sc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1",
      "tiny_3d_c2c", "tiny_2d_c2c", "legacy"}},
    {"scmd",
     {"avx512"},
     {"bkd_c2d", "bkd_sc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "tiny_3d_c2c",
      "tiny_2d_c2c", "legacy"}},
    {"scmd",
     {"avx2", "avx"},
     {"bkd_c2d", "rect_2d_c2c_sp", "bkd_sc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1",
      "tiny_3d_c2c", "tiny_2d_c2c", "legacy"}},
    {"scmd",
     {"sv3", "sv"},
     {"bkd_sc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "tiny_3d_c2c", "tiny_2d_c2c",
      "legacy"}},
    {"scmd", {"def"}, {"bkd_sc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ss2s_1_1", "legacy"}},
    {"dcmd",
     {"avx512_vor"},
     {"square_2d_z2z", "bkd_z2d", "bkd_dc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1",
      "tiny_3d_z2z", "tiny_2d_z2z", "legacy"}},
    {"dcmd",
     {"avx512", "avx2", "avx"},
     {"bkd_z2d", "bkd_dc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "tiny_3d_z2z",
      "tiny_2d_z2z", "legacy"}},
    {"dcmd",
     {"sv3", "sv"},
     {"bkd_dc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "tiny_3d_z2z", "tiny_2d_z2z",
      "legacy"}},
    {"dcmd", {"def"}, {"bkd_dc2c_3d", "bkd_as2s_n_m", "bkd_as2s_1_m", "bkd_ds2s_1_1", "legacy"}},
    {"srmd",
     {"avx512_vor", "avx512", "avx2", "avx"},
     {"tiny_2d_c2s", "tiny_3d_c2s", "bkd_sr2c_3d", "bkd_sr2c_2d", "dnn_s2c_2d_small_batch",
      "legacy"}},
    {"srmd", {"sv3", "sv"}, {"tiny_2d_c2s", "tiny_3d_c2s", "bkd_sr2c_3d", "bkd_sr2c_2d", "legacy"}},
    {"srmd", {"def"}, {"bkd_sr2c_3d", "bkd_sr2c_2d", "legacy"}},
    {"drmd",
     {"avx512_vor", "avx512", "avx2", "avx"},
     {"tiny_3d_z2d", "tiny_2d_z2d", "bkd_dr2c_3d", "bkd_dr2c_2d", "dnn_d2z_2d_small_batch",
      "legacy"}},
    {"drmd", {"sv3", "sv"}, {"tiny_3d_z2d", "tiny_2d_z2d", "bkd_dr2c_3d", "bkd_dr2c_2d", "legacy"}},
    {"drmd", {"def"}, {"bkd_dr2c_3d", "bkd_dr2c_2d", "legacy"}},
    {"sr1d",
     {"avx512_vor", "avx512"},
     {"even_real_f32", "par_1d_r2c_s", "dnn_s2c_1d_small_batch", "legacy", "bluestein_s"}},
    {"sr1d", {"avx2", "avx"}, {"par_1d_r2c_s", "dnn_s2c_1d_small_batch", "legacy", "bluestein_s"}},
    {"sr1d", sse_builds, {"par_1d_r2c_s", "legacy", "bluestein_s"}},
    {"dr1d",
     {"avx512_vor", "avx512"},
     {"even_real_f64", "par_1d_r2c_d", "dnn_d2z_1d_small_batch", "legacy", "bluestein_d"}},
    {"dr1d", {"avx2", "avx"}, {"par_1d_r2c_d", "dnn_d2z_1d_small_batch", "legacy", "bluestein_d"}},
    {"dr1d", sse_builds, {"par_1d_r2c_d", "legacy", "bluestein_d"}},
};

class Lists : public ::testing::TestWithParam<ListCase> {};

// Creates a descriptor through each build's own creator and compares the addresses in its list
// with the addresses of that build's symbols. Comparing addresses instead of names also catches a
// list that points at another build's copy of a record.
TEST_P(Lists, KindCarriesItsBuildsListInWalkOrder) {
  const ListCase& c = GetParam();
  const std::string kind = c.kind;
  // Selects the creator's signature: one-dimensional creators take a single length, the others a
  // rank and an array. Calling through the wrong function type would be undefined behaviour.
  const bool one_dimension = kind.substr(2) == "1d";
  for (const char* tag : c.builds) {
    SCOPED_TRACE(std::string(tag) + " " + kind);
    const Build build = *find_build(tag);
    // Moves on to the next build instead of skipping the test, because a row such as avx2 and avx
    // may still have a build this machine can run. A row with none passes and leaves only the
    // printed reasons.
    if (!can_run(build)) {
      std::printf("%s: %s\n", tag, cannot_run_reason(build).c_str());
      continue;
    }
    dfti_descriptor* d = nullptr;
    const long lengths[] = {8, 8};
    if (one_dimension) {
      auto* create = build_symbol<int(dfti_descriptor**, long)>("dft", tag, "dfti_create_" + kind);
      // A failed assertion returns from the whole test, so the remaining builds of the row are not
      // examined; the trace above names the build that stopped it.
      ASSERT_NE(create, nullptr);
      ASSERT_EQ(create(&d, 8), 0);
    } else {
      auto* create =
          build_symbol<int(dfti_descriptor**, int, const long*)>("dft", tag, "dfti_create_" + kind);
      ASSERT_NE(create, nullptr);
      ASSERT_EQ(create(&d, 2, lengths), 0);
    }
    std::vector<const void*> got;
    // The list ends at a null entry, which is not collected.
    for (const bkd_record* const* entry = d->backend_list; *entry; ++entry) got.push_back(*entry);
    std::vector<const void*> expected;
    for (const std::string& record : c.records) {
      // The short name is completed with the kind, so "legacy" in an sc1d row is looked up as
      // "legacy_sc1d".
      const std::string name = record == "legacy" ? "legacy_" + kind : record;
      const void* address = find_build_symbol("dft", tag, name);
      // Does not stop the test, so all unknown names of a row are reported in one run. The null
      // address is still appended, and since the walk never collects a null, the comparison below
      // fails as well.
      EXPECT_NE(address, nullptr) << name;
      expected.push_back(address);
    }
    // Vector equality checks length, order and addresses together, so an extra, missing or swapped
    // record fails. The test continues after a mismatch and still destroys the descriptor.
    EXPECT_EQ(got, expected);
    d->destroy(d);
  }
}

// The kind and the first build name the case, for example sc1d_avx512_vor. GoogleTest needs these
// names to be unique and made of letters, digits and underscores, so two rows of one kind must not
// start with the same build.
INSTANTIATE_TEST_SUITE_P(Kinds, Lists, ::testing::ValuesIn(list_cases), [](const auto& info) {
  return std::string(info.param.kind) + "_" + info.param.builds[0];
});

// Checks only the table and creates no descriptor, so gaps show up even for builds this machine
// cannot run. A build added to all_builds fails here until each kind has a row for it.
TEST(Lists, EveryKindOfEveryBuildIsCovered) {
  for (const char* kind : {"sc1d", "dc1d", "scmd", "dcmd", "srmd", "drmd", "sr1d", "dr1d"})
    for (const Build& build : all_builds) {
      int lists = 0;
      for (const ListCase& c : list_cases)
        for (const char* tag : c.builds) lists += c.kind == std::string(kind) && build.tag == tag;
      // Each match adds 1: a total of 0 means no row covers the pair, and 2 or more means that
      // rows overlap.
      EXPECT_EQ(lists, 1) << kind << " " << build.tag;
    }
}

}  // namespace
}  // namespace nxr::test::interface
