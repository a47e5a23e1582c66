// The backends of every descriptor kind and processor build, written once.
//
// Each row is one backend record: the kinds whose lists hold it, the builds
// that carry it, and whether its code has landed. A kind's backend list in
// a build is every row that serves the kind in that build, in table order,
// so the table order is the walk order of every list at once. Everything
// else is made from these rows: the per-build lists (descriptor_kinds.cpp),
// the records' declarations and the declining stand-ins of rows whose code
// has not landed (written by tools/backend_glue.cpp at build time), and the
// list test.
//
// A backend lands by adding its folder, which defines its record in the
// builds of its row, and flipping its row from `declining` to `landed`. A
// new backend is one new row, placed where it goes in the walk.
//
// The table is plain data, the same in every build and in the tests: it
// names builds by their processor-type code, not by the build compiling it.
#ifndef NXR_DFT_INTERFACE_BACKEND_TABLE_H
#define NXR_DFT_INTERFACE_BACKEND_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nxr::dft::backend_table {

// Descriptor kinds: precision (s single, d double), forward domain (r real,
// c complex), one or several dimensions.
enum kind_set : uint8_t {
  sc1d = 1u << 0,
  dc1d = 1u << 1,
  scmd = 1u << 2,
  dcmd = 1u << 3,
  srmd = 1u << 4,
  drmd = 1u << 5,
  sr1d = 1u << 6,
  dr1d = 1u << 7,
};

inline constexpr kind_set all_kinds[] = {sc1d, dc1d, scmd, dcmd, srmd, drmd, sr1d, dr1d};

constexpr std::string_view kind_name(kind_set kind) {
  switch (kind) {
    case sc1d: return "sc1d";
    case dc1d: return "dc1d";
    case scmd: return "scmd";
    case dcmd: return "dcmd";
    case srmd: return "srmd";
    case drmd: return "drmd";
    case sr1d: return "sr1d";
    case dr1d: return "dr1d";
  }
  return "";
}

// Builds, one bit per processor-type code (the code NXR_BUILD_CODE gives a
// per-build source; code 1 selects no build).
enum build_set : uint8_t {
  def = 1u << 0,
  sv = 1u << 2,
  sv3 = 1u << 3,
  avx = 1u << 4,
  avx2 = 1u << 5,
  avx512_vor = 1u << 6,
  avx512 = 1u << 7,
};

inline constexpr uint8_t every_build = def | sv | sv3 | avx | avx2 | avx512_vor | avx512;
inline constexpr uint8_t wide_builds = avx | avx2 | avx512_vor | avx512;
inline constexpr uint8_t sse_builds = def | sv | sv3;

constexpr uint8_t build_of_code(int code) { return uint8_t(1u << code); }

enum class code_state : uint8_t {
  declining,  // no code yet: a stand-in record declines every configuration
  landed,     // its own folder defines the record
};
using enum code_state;

struct row {
  std::string_view record;  // the record's name; its symbol is nxr_dft_<build>_<record>
  uint8_t kinds;
  uint8_t builds;
  code_state state;
};

inline constexpr row rows[] = {
    // One-dimensional complex transforms.
    {"aofft_sc1d", sc1d, avx, landed},
    {"aofft_dc1d", dc1d, avx, landed},
    {"bkd_c1d_rowbatch", sc1d, avx2 | avx512, landed},
    {"bkd_z1d_rowbatch", dc1d, avx2 | avx512, landed},
    {"bkd_c1d_colbatch", sc1d, wide_builds, landed},
    {"bkd_z1d_colbatch", dc1d, wide_builds, landed},
    {"square_1d_c2c", sc1d, avx512_vor, landed},
    {"square_1d_z2z", dc1d, avx512_vor, landed},
    {"bkd_large_c1d", sc1d, avx512_vor | avx512, landed},
    {"bkd_large_z1d", dc1d, avx512_vor | avx512, landed},
    {"bkd_gene_c96", sc1d, avx | avx2 | avx512, landed},
    {"bkd_gene_z96", dc1d, avx | avx2 | avx512, landed},
    {"bkd_cpmd_c168", sc1d, avx | avx2, landed},
    {"bkd_cpmd_z168", dc1d, avx | avx2, landed},
    {"bkd1m_c2c_1d", sc1d, avx2 | avx512_vor | avx512, landed},
    {"bkd1m_z2z_1d", dc1d, avx2 | avx512_vor | avx512, landed},

    // Multi-dimensional complex transforms.
    {"square_2d_c2c", scmd, avx512_vor, landed},
    {"square_2d_z2z", dcmd, avx512_vor, landed},
    {"bkd_c2d", scmd, wide_builds, landed},
    {"bkd_z2d", dcmd, wide_builds, landed},
    {"rect_2d_c2c_sp", scmd, avx | avx2, landed},
    {"bkd_sc2c_3d", scmd, every_build, landed},
    {"bkd_dc2c_3d", dcmd, every_build, landed},

    // Split storage, over per-dimension inner descriptors.
    {"bkd_as2s_n_m", sc1d | dc1d | scmd | dcmd, every_build, landed},
    {"bkd_as2s_1_m", sc1d | dc1d | scmd | dcmd, every_build, landed},
    {"bkd_ss2s_1_1", sc1d | scmd, every_build, landed},
    {"bkd_ds2s_1_1", dc1d | dcmd, every_build, landed},

    // Straight-line power-of-two transforms of the SSE builds, then the
    // single transform of every build.
    {"bkd3_c", sc1d, sse_builds, landed},
    {"bkd3_z", dc1d, sse_builds, landed},
    {"bkd2_c", sc1d, sse_builds, landed},
    {"bkd2_z", dc1d, sse_builds, landed},
    {"bkd1_c", sc1d, every_build, landed},
    {"bkd1_z", dc1d, every_build, landed},

    // Small multi-dimensional transforms.
    {"tiny_3d_c2c", scmd, wide_builds | sv | sv3, landed},
    {"tiny_3d_z2z", dcmd, wide_builds | sv | sv3, landed},
    {"tiny_2d_c2c", scmd, wide_builds | sv | sv3, landed},
    {"tiny_2d_z2z", dcmd, wide_builds | sv | sv3, landed},
    {"tiny_2d_c2s", srmd, wide_builds | sv | sv3, landed},
    {"tiny_3d_c2s", srmd, wide_builds | sv | sv3, landed},
    {"tiny_3d_z2d", drmd, wide_builds | sv | sv3, landed},
    {"tiny_2d_z2d", drmd, wide_builds | sv | sv3, landed},

    // Multi-dimensional real transforms.
    {"bkd_sr2c_3d", srmd, every_build, landed},
    {"bkd_sr2c_2d", srmd, every_build, landed},
    {"bkd_dr2c_3d", drmd, every_build, landed},
    {"bkd_dr2c_2d", drmd, every_build, landed},
    {"dnn_s2c_2d_small_batch", srmd, wide_builds, landed},
    {"dnn_d2z_2d_small_batch", drmd, wide_builds, landed},

    // One-dimensional real transforms.
    {"even_real_f32", sr1d, avx512_vor | avx512, landed},
    {"even_real_f64", dr1d, avx512_vor | avx512, landed},
    {"par_1d_r2c_s", sr1d, every_build, landed},
    {"par_1d_r2c_d", dr1d, every_build, landed},
    {"dnn_s2c_1d_small_batch", sr1d, wide_builds, landed},
    {"dnn_d2z_1d_small_batch", dr1d, wide_builds, landed},

    // The general fallback of each kind (dft/interface/fallback_commit.cpp).
    {"legacy_sc1d", sc1d, every_build, landed},
    {"legacy_dc1d", dc1d, every_build, landed},
    {"legacy_scmd", scmd, every_build, landed},
    {"legacy_dcmd", dcmd, every_build, landed},
    {"legacy_srmd", srmd, every_build, landed},
    {"legacy_drmd", drmd, every_build, landed},
    {"legacy_sr1d", sr1d, every_build, landed},
    {"legacy_dr1d", dr1d, every_build, landed},

    // Chirp convolution, after the fallback in the one-dimensional lists.
    {"bluestein_c", sc1d, every_build, landed},
    {"bluestein_z", dc1d, every_build, landed},
    {"bluestein_s", sr1d, every_build, landed},
    {"bluestein_d", dr1d, every_build, landed},
};

inline constexpr std::size_t row_count = sizeof(rows) / sizeof(rows[0]);

constexpr bool serves(const row& r, kind_set kind, uint8_t build) {
  return (r.kinds & kind) != 0 && (r.builds & build) != 0;
}

// Entries of a kind's list in a build (without the terminator).
constexpr std::size_t list_length(kind_set kind, uint8_t build) {
  std::size_t length = 0;
  for (const row& r : rows) length += serves(r, kind, build) ? 1 : 0;
  return length;
}

// The rows are what the lists and symbols are made from: a record named
// twice, a row no build or kind uses, or a bit of no build would all make
// lists that are wrong without any compiler complaint.
constexpr bool rows_are_sound() {
  for (std::size_t i = 0; i < row_count; ++i) {
    if (rows[i].kinds == 0 || rows[i].builds == 0 || (rows[i].builds & ~every_build) != 0)
      return false;
    for (std::size_t j = i + 1; j < row_count; ++j)
      if (rows[i].record == rows[j].record) return false;
  }
  return true;
}
static_assert(rows_are_sound(), "every record once, with at least one kind and one build");

}  // namespace nxr::dft::backend_table

#endif
