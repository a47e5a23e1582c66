# Reads common/builds.table, the one table of the processor builds, and makes
# from it what CMake and the per-build sources need:
#   NXR_BUILD_TAGS                 the tags, in table order
#   NXR_BUILD_TRAITS               the trait columns (every column but tag
#                                  and extensions)
#   NXR_BUILD_<trait>_<tag>        a trait's value (integers; yes/no as 1/0;
#                                  e.g. NXR_BUILD_code_avx2)
#   NXR_BUILD_CODE_<tag>           the processor-type code
#   NXR_BUILD_FLAGS_<tag>          the compiler flags
#   NXR_BUILD_DEFINITIONS_<tag>    the per-build macros: tag, namespace and
#                                  NXR_BUILD_<TRAIT> for every trait
# and writes the traits header generated/common/build_traits.h.
set(NXR_BUILD_TABLE "${PROJECT_SOURCE_DIR}/common/builds.table")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${NXR_BUILD_TABLE}")

file(STRINGS "${NXR_BUILD_TABLE}" _nxr_lines)
set(_nxr_columns)
set(NXR_BUILD_TAGS)
foreach(_line IN LISTS _nxr_lines)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  string(STRIP "${_line}" _line)
  string(REGEX REPLACE "[ \t]+" ";" _fields "${_line}")
  if(NOT _nxr_columns)
    set(_nxr_columns ${_fields})
    list(LENGTH _nxr_columns _nxr_width)
    list(GET _nxr_columns 0 _first)
    if(NOT _first STREQUAL "tag" OR NOT "extensions" IN_LIST _nxr_columns)
      message(FATAL_ERROR "${NXR_BUILD_TABLE}: the first line must name the columns, tag first")
    endif()
    continue()
  endif()
  list(LENGTH _fields _n)
  if(NOT _n EQUAL _nxr_width)
    message(FATAL_ERROR "${NXR_BUILD_TABLE}: row '${_line}' has ${_n} values for ${_nxr_width} columns")
  endif()
  list(GET _fields 0 _tag)
  list(APPEND NXR_BUILD_TAGS ${_tag})
  foreach(_i RANGE 1 ${_nxr_width})
    if(_i EQUAL _nxr_width)
      break()
    endif()
    list(GET _nxr_columns ${_i} _column)
    list(GET _fields ${_i} _value)
    set(_nxr_raw_${_column}_${_tag} "${_value}")
  endforeach()
endforeach()

# Trait columns and their kinds: yes/no columns are flags, the others
# integers.
set(NXR_BUILD_TRAITS ${_nxr_columns})
list(REMOVE_ITEM NXR_BUILD_TRAITS tag extensions)
foreach(_column IN LISTS NXR_BUILD_TRAITS)
  set(_nxr_kind_${_column} bool)
  foreach(_tag IN LISTS NXR_BUILD_TAGS)
    set(_value "${_nxr_raw_${_column}_${_tag}}")
    if(_value STREQUAL "yes")
      set(NXR_BUILD_${_column}_${_tag} 1)
    elseif(_value STREQUAL "no")
      set(NXR_BUILD_${_column}_${_tag} 0)
    elseif(_value MATCHES "^-?[0-9]+$")
      set(NXR_BUILD_${_column}_${_tag} ${_value})
      set(_nxr_kind_${_column} int)
    else()
      message(FATAL_ERROR "${NXR_BUILD_TABLE}: ${_column} of ${_tag} is '${_value}', not an integer or yes/no")
    endif()
  endforeach()
endforeach()

include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mtune-ctrl=sse_packed_single_insn_optimal NXR_CXX_SINGLE_FORM_MOVES)

# Each build's whole instruction set: its own extensions and every earlier
# row's. The first row's set is the x86-64 baseline, which -march gives.
set(_nxr_set)
set(_nxr_all_extensions)
foreach(_tag IN LISTS NXR_BUILD_TAGS)
  string(REPLACE "," ";" _adds "${_nxr_raw_extensions_${_tag}}")
  if(NOT _nxr_set)
    set(_nxr_baseline ${_adds})
  endif()
  list(APPEND _nxr_set ${_adds})
  list(APPEND _nxr_all_extensions ${_adds})
  set(NXR_BUILD_EXTENSIONS_${_tag} ${_nxr_set})
  set(NXR_BUILD_CODE_${_tag} ${NXR_BUILD_code_${_tag}})
  set(NXR_BUILD_FLAGS_${_tag} -march=x86-64 -mtune=generic)
  foreach(_extension IN LISTS _nxr_set)
    if(NOT _extension IN_LIST _nxr_baseline)
      list(APPEND NXR_BUILD_FLAGS_${_tag} -m${_extension})
    endif()
  endforeach()
  # Without VEX, GCC's generic tuning writes moves and bitwise operations of
  # double vectors in their packed-double forms, a byte longer than the
  # packed-single ones that do the same; long straight-line kernels are
  # bound by fetching their code (the 128-bit builds' 128-point double
  # kernel ran 8-10 % faster with the shorter forms, nothing else changed).
  if(NXR_BUILD_vector_bits_${_tag} EQUAL 128 AND NXR_CXX_SINGLE_FORM_MOVES)
    list(APPEND NXR_BUILD_FLAGS_${_tag} -mtune-ctrl=sse_packed_single_insn_optimal)
  endif()
  # The compiler's generic tuning keeps to 256-bit vectors unless told.
  if(NXR_BUILD_vector_bits_${_tag} EQUAL 512)
    list(APPEND NXR_BUILD_FLAGS_${_tag} -mprefer-vector-width=512)
  endif()
  set(NXR_BUILD_DEFINITIONS_${_tag} NXR_BUILD_TAG=${_tag} NXR_BUILD_NS=nxr_${_tag}
      NXR_BUILD_IS_${_tag}=1)
  foreach(_column IN LISTS NXR_BUILD_TRAITS)
    string(TOUPPER "${_column}" _macro)
    list(APPEND NXR_BUILD_DEFINITIONS_${_tag} NXR_BUILD_${_macro}=${NXR_BUILD_${_column}_${_tag}})
  endforeach()
endforeach()

# ---- The traits header ------------------------------------------------------
# The compiler's macro for an extension: sse4.1 -> __SSE4_1__.
function(_nxr_extension_macro extension out)
  string(TOUPPER "${extension}" name)
  string(REPLACE "." "_" name "${name}")
  set(${out} "__${name}__" PARENT_SCOPE)
endfunction()

set(_h "// generated from common/builds.table by cmake/NxrBuildTable.cmake, do not edit\n")
string(APPEND _h "#ifndef NXR_COMMON_BUILD_TRAITS_H\n#define NXR_COMMON_BUILD_TRAITS_H\n\n")
string(APPEND _h "#include <cstddef>\n#include <iterator>\n#include <string_view>\n\n")
string(APPEND _h "// X(tag, code) for every build, in table order.\n#define NXR_FOR_EACH_BUILD(X)")
foreach(_tag IN LISTS NXR_BUILD_TAGS)
  string(APPEND _h " X(${_tag}, ${NXR_BUILD_code_${_tag}})")
endforeach()
string(APPEND _h "\n\nnamespace nxr::builds {\n\nstruct row {\n  std::string_view tag;\n")
foreach(_column IN LISTS NXR_BUILD_TRAITS)
  string(APPEND _h "  ${_nxr_kind_${_column}} ${_column};\n")
endforeach()
string(APPEND _h "  std::string_view extensions;  // the build's whole set, comma-separated\n};\n\n")
string(APPEND _h "inline constexpr row all[] = {\n")
foreach(_tag IN LISTS NXR_BUILD_TAGS)
  set(_values "\"${_tag}\"")
  foreach(_column IN LISTS NXR_BUILD_TRAITS)
    set(_value ${NXR_BUILD_${_column}_${_tag}})
    if(_nxr_kind_${_column} STREQUAL "bool")
      if(_value)
        set(_value true)
      else()
        set(_value false)
      endif()
    endif()
    string(APPEND _values ", ${_value}")
  endforeach()
  string(REPLACE ";" "," _set "${NXR_BUILD_EXTENSIONS_${_tag}}")
  string(APPEND _h "    {${_values}, \"${_set}\"},\n")
endforeach()
string(APPEND _h [[};

// Whether the comma-separated list holds the word.
constexpr bool lists(std::string_view list, std::string_view word) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (list.substr(0, comma) == word) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

// The row of the build with that code, nullptr when none has it.
constexpr const row* find(int code) {
  for (const row& build : all)
    if (build.code == code) return &build;
  return nullptr;
}

]])
string(APPEND _h "// Whether this processor, and the operating system's saving of its\n")
string(APPEND _h "// registers, run every instruction of the build with that code.\n")
string(APPEND _h "inline bool processor_runs(int code) {\n  __builtin_cpu_init();\n  switch (code) {\n")
foreach(_tag IN LISTS NXR_BUILD_TAGS)
  set(_tests)
  foreach(_extension IN LISTS NXR_BUILD_EXTENSIONS_${_tag})
    list(APPEND _tests "__builtin_cpu_supports(\"${_extension}\")")
  endforeach()
  list(JOIN _tests " &&\n             " _tests)
  string(APPEND _h "    case ${NXR_BUILD_code_${_tag}}:\n      return ${_tests};\n")
endforeach()
string(APPEND _h "  }\n  return false;\n}\n\n}  // namespace nxr::builds\n\n")

# The build being compiled: its compiler flags must give exactly its
# instruction set, so that a mis-flagged build fails here rather than run
# foreign instructions on a processor that lacks them.
string(APPEND _h "#if defined(NXR_BUILD_TAG)\n#include \"common/build_tag.h\"\n\n")
set(_keyword "#if")
foreach(_tag IN LISTS NXR_BUILD_TAGS)
  set(_wrong)
  foreach(_extension IN LISTS _nxr_all_extensions)
    _nxr_extension_macro(${_extension} _macro)
    if(_extension IN_LIST NXR_BUILD_EXTENSIONS_${_tag})
      list(APPEND _wrong "!defined(${_macro})")
    else()
      list(APPEND _wrong "defined(${_macro})")
    endif()
  endforeach()
  list(JOIN _wrong " || \\\n    " _wrong)
  string(REPLACE ";" ", " _set "${NXR_BUILD_EXTENSIONS_${_tag}}")
  string(APPEND _h "${_keyword} NXR_BUILD_CODE == ${NXR_BUILD_code_${_tag}}\n#if ${_wrong}\n")
  string(APPEND _h "#error \"build ${_tag} must be compiled for exactly ${_set}\"\n#endif\n")
  set(_keyword "#elif")
endforeach()
string(APPEND _h "#else\n#error \"unknown processor build\"\n#endif\n\n")
string(APPEND _h "namespace NXR_BUILD_NS::build {\n\n")
string(APPEND _h "inline constexpr std::string_view tag = NXR_BUILD_NAME;\n")
foreach(_column IN LISTS NXR_BUILD_TRAITS)
  string(TOUPPER "${_column}" _macro)
  string(APPEND _h "inline constexpr ${_nxr_kind_${_column}} ${_column} = NXR_BUILD_${_macro};\n")
endforeach()
string(APPEND _h [[

inline constexpr std::string_view extensions = nxr::builds::find(NXR_BUILD_CODE)->extensions;

// Whether this is the build named; a name the table lacks does not compile.
consteval bool is(std::string_view name) {
  bool known = false;
  for (const nxr::builds::row& row : nxr::builds::all) known = known || row.tag == name;
  if (!known) throw "no processor build has this name";
  return name == tag;
}

// Whether the build's instruction set has the extension (compiler
// spelling); an extension no build has does not compile.
consteval bool has(std::string_view extension) {
  if (!nxr::builds::lists(nxr::builds::all[std::size(nxr::builds::all) - 1].extensions, extension))
    throw "no processor build has this extension";
  return nxr::builds::lists(extensions, extension);
}

}  // namespace NXR_BUILD_NS::build
#endif

#endif
]])

set(_nxr_header "${CMAKE_BINARY_DIR}/generated/common/build_traits.h")
file(WRITE "${_nxr_header}.new" "${_h}")
configure_file("${_nxr_header}.new" "${_nxr_header}" COPYONLY)
file(REMOVE "${_nxr_header}.new")
