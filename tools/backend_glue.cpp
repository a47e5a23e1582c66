// Writes the C names of the backend table (dft/interface/backend_table.h):
// the declaration of every record, the records in table order for the
// per-build lists, and the declining stand-in of every row whose code has
// not landed, defined in exactly the builds of its row.
//
// A record is an exported name of its build, so each needs a declaration
// of its own spelled out in a source; a build must define only the records
// its lists hold. Neither can be computed by the compiler from the table
// without macros, hence this step.
//
//   backend_glue <output directory>
// writes <dir>/backend_records.h and <dir>/declining_backends.cpp.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dft/interface/backend_table.h"

namespace {

using namespace nxr::dft::backend_table;

const char* const header_note =
    "// generated, do not edit: tools/backend_glue.cpp from dft/interface/backend_table.h\n";

std::string records_header() {
  std::ostringstream out;
  out << header_note
      << "// Every backend record of the table, declared in every build; a build\n"
         "// defines only the records its lists hold.\n"
         "#ifndef NXR_DFT_INTERFACE_BACKEND_RECORDS_H\n"
         "#define NXR_DFT_INTERFACE_BACKEND_RECORDS_H\n\n"
         "#include \"common/build_tag.h\"\n"
         "#include \"dft/interface/backend_table.h\"\n"
         "#include \"dft/interface/descriptor.h\"\n\n"
         "extern \"C\" {\n\n";
  for (const row& r : rows) out << "extern const bkd_record NXR_DFT(" << r.record << ");\n";
  out << "\n}  // extern \"C\"\n\n"
         "namespace NXR_BUILD_NS::dfti {\n\n"
         "// The records in table order. Read only while the lists are computed at\n"
         "// compile time, so a record of another build is never referenced.\n"
         "inline constexpr const bkd_record* table_records[] = {\n";
  for (const row& r : rows) out << "    &NXR_DFT(" << r.record << "),\n";
  out << "};\n"
         "static_assert(sizeof(table_records) / sizeof(table_records[0]) ==\n"
         "              nxr::dft::backend_table::row_count);\n\n"
         "}  // namespace NXR_BUILD_NS::dfti\n\n"
         "#endif\n";
  return out.str();
}

std::string declining_source() {
  std::ostringstream out;
  out << header_note
      << "// Backends whose own code has not landed yet: each record declines every\n"
         "// configuration, so a commit walks past it as if the backend did not\n"
         "// serve the configuration.\n"
         "#include \"dft/interface/backend_records.h\"\n\n"
         "namespace {\n\n"
         "[[maybe_unused]] int declines(const bkd_record*, dfti_descriptor*) { return dfti_backend_declines; }\n\n"
         "}  // namespace\n\n"
         "extern \"C\" {\n";
  for (int code = 0; code < 8; ++code) {
    if ((every_build & build_of_code(code)) == 0) continue;
    out << "\n#if NXR_BUILD_CODE == " << code << "\n";
    for (const row& r : rows)
      if (r.state == declining && (r.builds & build_of_code(code)))
        out << "const bkd_record NXR_DFT(" << r.record << ") = {declines, nullptr};\n";
    out << "#endif\n";
  }
  out << "\n}  // extern \"C\"\n";
  return out.str();
}

bool write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return bool(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  if (!write(dir + "/backend_records.h", records_header()) ||
      !write(dir + "/declining_backends.cpp", declining_source())) {
    std::fprintf(stderr, "backend_glue: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
