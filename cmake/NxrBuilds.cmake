# The seven processor builds. Every per-build source is compiled once per
# build with that build's instruction-set flags and tag; the objects of one
# build are then linked into a single relocatable object in which only the
# tagged entry points stay global, so that no inline function or template
# instantiation compiled for one build can ever be picked by the linker for
# another.

# The builds, their codes, flags and traits come from common/builds.table.
include(${CMAKE_CURRENT_LIST_DIR}/NxrBuildTable.cmake)

# Names that stay global in a build's object: every C name carrying the tag
# right after its domain prefix (nxr_dft_avx2_..., nxr_trans_avx2_...).
set(NXR_EXPORT_PATTERNS "nxr_*_@TAG@_*")

define_property(GLOBAL PROPERTY NXR_BUILD_SOURCES
  BRIEF_DOCS "per-build sources" FULL_DOCS "sources compiled once per processor build")
define_property(GLOBAL PROPERTY NXR_UNTAGGED_SOURCES
  BRIEF_DOCS "untagged sources" FULL_DOCS "sources compiled once for the x86-64 baseline")
define_property(GLOBAL PROPERTY NXR_BUILD_DEPENDS
  BRIEF_DOCS "per-build generation targets" FULL_DOCS "targets the per-build objects depend on")

# nxr_build_sources(file...): sources compiled once per processor build.
function(nxr_build_sources)
  foreach(f ${ARGN})
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY NXR_BUILD_SOURCES "${abs}")
  endforeach()
endfunction()

# nxr_untagged_sources(file...): sources compiled once, for the baseline.
function(nxr_untagged_sources)
  foreach(f ${ARGN})
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY NXR_UNTAGGED_SOURCES "${abs}")
  endforeach()
endfunction()

# nxr_build_depends(target...): generation targets the per-build objects need.
function(nxr_build_depends)
  set_property(GLOBAL APPEND PROPERTY NXR_BUILD_DEPENDS ${ARGN})
endfunction()

# nxr_apply_build(target tag): compile target's sources as build <tag>.
function(nxr_apply_build target tag)
  target_compile_options(${target} PRIVATE ${NXR_BUILD_FLAGS_${tag}})
  target_compile_definitions(${target} PRIVATE ${NXR_BUILD_DEFINITIONS_${tag}})
endfunction()

# nxr_make_build_objects(<out_var> <prefix> <source>...): compiles the sources
# once per build as <prefix>_<tag> and returns the seven localised
# relocatable objects in <out_var>. When NXR_FLAGS_OVERRIDE_<prefix> is set,
# its flags are added to every build (only the instruction-set check's own
# test uses it, to plant a mis-flagged build).
function(nxr_make_build_objects out_var prefix)
  set(sources ${ARGN})
  get_property(deps GLOBAL PROPERTY NXR_BUILD_DEPENDS)
  set(result)
  foreach(tag ${NXR_BUILD_TAGS})
    set(target ${prefix}_${tag})
    add_library(${target} OBJECT ${sources})
    nxr_apply_build(${target} ${tag})
    if(DEFINED NXR_FLAGS_OVERRIDE_${prefix})
      target_compile_options(${target} PRIVATE ${NXR_FLAGS_OVERRIDE_${prefix}})
    endif()
    target_include_directories(${target} PRIVATE ${NXR_INTERNAL_INCLUDES})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    if(NXR_SANITIZE_OPTIONS AND NXR_SANITIZE_BUILDS AND NOT tag IN_LIST NXR_SANITIZE_BUILDS)
      get_target_property(options ${target} COMPILE_OPTIONS)
      list(REMOVE_ITEM options ${NXR_SANITIZE_OPTIONS})
      set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
    endif()
    if(deps)
      add_dependencies(${target} ${deps})
    endif()
    string(REPLACE "@TAG@" "${tag}" patterns "${NXR_EXPORT_PATTERNS}")
    set(out "${CMAKE_BINARY_DIR}/builds/${target}.o")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/builds"
      COMMAND sh "${PROJECT_SOURCE_DIR}/tools/localize_build.sh" "${tag}" "${out}"
              "${patterns}" "$<TARGET_OBJECTS:${target}>"
      DEPENDS ${target} $<TARGET_OBJECTS:${target}>
              "${PROJECT_SOURCE_DIR}/tools/localize_build.sh"
      COMMAND_EXPAND_LISTS
      VERBATIM
      COMMENT "Localising processor build ${tag} of ${prefix}")
    list(APPEND result "${out}")
  endforeach()
  set_source_files_properties(${result} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
