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

# nxr_build_sources([BUILDS <tag>...] [FILES] <file>...): sources compiled
# once per processor build. With BUILDS, only for the builds listed: a source
# that carries nothing for a build is not compiled for it. A file named again
# with BUILDS (after a folder's glob, say) keeps the list it names.
function(nxr_build_sources)
  cmake_parse_arguments(A "" "" "BUILDS;FILES" ${ARGN})
  foreach(tag ${A_BUILDS})
    if(NOT tag IN_LIST NXR_BUILD_TAGS)
      message(FATAL_ERROR "nxr_build_sources: ${tag} is not a processor build")
    endif()
  endforeach()
  foreach(f ${A_FILES} ${A_UNPARSED_ARGUMENTS})
    get_filename_component(abs "${f}" ABSOLUTE)
    get_property(listed GLOBAL PROPERTY NXR_BUILD_SOURCES)
    if(NOT abs IN_LIST listed)
      set_property(GLOBAL APPEND PROPERTY NXR_BUILD_SOURCES "${abs}")
    endif()
    if(A_BUILDS)
      set_property(GLOBAL PROPERTY "NXR_BUILDS_OF:${abs}" ${A_BUILDS})
    endif()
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

# Sources of one folder (or of one generated family) are compiled as a few
# large translation units per build rather than one each: the headers every
# source includes cost about as much to parse as a small source's own code.
# A unit takes up to NXR_UNIT_SOURCES sources of one group; the group is the
# source's folder, and for generated sources the family's name (the file name
# without its trailing _<size>). Set NXR_UNIT_SOURCES to 1 to compile every
# source on its own.
set(NXR_UNIT_SOURCES 12 CACHE STRING "Sources per translation unit of a per-build folder or family")

# nxr_unit_apart(<label> <file>...): the files form a group of their own
# within their folder. For sources whose internal names (anonymous
# namespaces, static functions) clash with those of others in the folder:
# twins of one another, say, each go to a different label.
function(nxr_unit_apart label)
  foreach(f ${ARGN})
    get_filename_component(abs "${f}" ABSOLUTE)
    set_property(GLOBAL PROPERTY "NXR_UNIT_LABEL_OF:${abs}" "${label}")
  endforeach()
endfunction()

# nxr_unit_groups(<source>...): gives each source a UNITY_GROUP in the
# current directory's scope, "<group>_<chunk>".
function(nxr_unit_groups)
  foreach(src ${ARGN})
    get_filename_component(dir "${src}" DIRECTORY)
    get_property(label GLOBAL PROPERTY "NXR_UNIT_LABEL_OF:${src}")
    if(label)
      set(group "${dir}/${label}")
    elseif(dir MATCHES "^${CMAKE_BINARY_DIR}/")
      get_filename_component(name "${src}" NAME_WE)
      string(REGEX REPLACE "_[0-9]+$" "" name "${name}")
      file(RELATIVE_PATH dir "${CMAKE_BINARY_DIR}" "${dir}")
      set(group "${PROJECT_SOURCE_DIR}/${dir}/${name}")
    else()
      set(group "${dir}")
    endif()
    file(RELATIVE_PATH group "${PROJECT_SOURCE_DIR}" "${group}")
    string(MAKE_C_IDENTIFIER "${group}" key)
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
    endif()
    math(EXPR chunk "${count_${key}} / ${NXR_UNIT_SOURCES}")
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties("${src}" PROPERTIES UNITY_GROUP "${key}_${chunk}")
  endforeach()
endfunction()

# nxr_unit_groups_as_library(<target>): a test's private copy of sources
# the library compiles once (the service layer, say) takes the library's
# grouping into units, so that each of its units is a part of a unit known
# to compile; sources the library does not group are compiled alone.
function(nxr_unit_groups_as_library target)
  if(NOT NXR_UNIT_SOURCES GREATER 1)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  foreach(src ${sources})
    get_filename_component(abs "${src}" ABSOLUTE)
    get_source_file_property(group "${abs}" DIRECTORY ${PROJECT_SOURCE_DIR} UNITY_GROUP)
    if(group)
      set_source_files_properties("${abs}" PROPERTIES UNITY_GROUP "${group}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# nxr_build_object_target(<target> <tag>): the settings every object
# library of a processor build takes (its flags and tag, the internal
# includes, position-independent code; under a checking build that
# instruments only some builds, no instrumentation for the others).
function(nxr_build_object_target target tag)
  nxr_apply_build(${target} ${tag})
  target_include_directories(${target} PRIVATE ${NXR_INTERNAL_INCLUDES})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(NXR_SANITIZE_OPTIONS AND NXR_SANITIZE_BUILDS AND NOT tag IN_LIST NXR_SANITIZE_BUILDS)
    get_target_property(options ${target} COMPILE_OPTIONS)
    list(REMOVE_ITEM options ${NXR_SANITIZE_OPTIONS})
    set_property(TARGET ${target} PROPERTY COMPILE_OPTIONS ${options})
  endif()
endfunction()

# nxr_localize_objects(<out_var> <target> <tag> <comment> <pattern>...
#                      [OBJECTS <object>...]): one relocatable object of the
# target's objects (and the OBJECTS given) in which only the names the
# patterns match stay global (tools/localize_build.sh); its path in <out_var>.
function(nxr_localize_objects out_var target tag comment)
  cmake_parse_arguments(A "" "" "OBJECTS" ${ARGN})
  list(JOIN A_UNPARSED_ARGUMENTS " " patterns)
  set(out "${CMAKE_BINARY_DIR}/builds/${target}.o")
  # A target with a precompiled header lists the header's .gch among its
  # objects; it is not one.
  set(objects "$<FILTER:$<TARGET_OBJECTS:${target}>,EXCLUDE,\\.gch$>" ${A_OBJECTS})
  add_custom_command(
    OUTPUT "${out}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/builds"
    COMMAND sh "${PROJECT_SOURCE_DIR}/tools/localize_build.sh" "${tag}" "${out}"
            "${patterns}" "${objects}"
    DEPENDS ${target} ${objects}
            "${PROJECT_SOURCE_DIR}/tools/localize_build.sh"
    COMMAND_EXPAND_LISTS
    VERBATIM
    COMMENT "${comment}")
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# nxr_library_units_regex(<out_var> <source>...): a regex matching the
# objects of nxr_objs_<tag> that hold the library's per-build sources given:
# each source's own object, or with NXR_UNIT_SOURCES above 1 the unit of its
# group (which may hold more of the folder).
function(nxr_library_units_regex out_var)
  set(alternatives)
  foreach(src ${ARGN})
    get_filename_component(abs "${src}" ABSOLUTE)
    # A source with options of its own is compiled alone, never in a unit.
    get_source_file_property(options "${abs}" DIRECTORY ${PROJECT_SOURCE_DIR} COMPILE_OPTIONS)
    if(NXR_UNIT_SOURCES GREATER 1 AND NOT options)
      get_source_file_property(group "${abs}" DIRECTORY ${PROJECT_SOURCE_DIR} UNITY_GROUP)
      if(NOT group)
        message(FATAL_ERROR "nxr_library_units_regex: ${src} is not a per-build source")
      endif()
      set(name "Unity/unity_${group}_cxx.cxx")
    elseif(abs MATCHES "^${CMAKE_BINARY_DIR}/")
      file(RELATIVE_PATH name "${CMAKE_BINARY_DIR}" "${abs}")
    else()
      file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${abs}")
    endif()
    string(REGEX REPLACE "([.+])" "\\\\\\1" name "${name}")
    list(APPEND alternatives "/${name}\\.o$")
  endforeach()
  list(REMOVE_DUPLICATES alternatives)
  list(JOIN alternatives "|" regex)
  set(${out_var} "${regex}" PARENT_SCOPE)
endfunction()

# nxr_make_build_objects(<out_var> <prefix> <source>... [BUILDS <tag>... FILES <source>...]
#                        [LIBRARY_SOURCES <source>...] [EXPORTS <pattern>...]):
# compiles the sources once per build as <prefix>_<tag> (each source only for
# the builds it declares with nxr_build_sources) and returns the localised
# relocatable objects in <out_var>. BUILDS limits the whole set to the builds
# listed (a test library that only some builds use is compiled for those
# only). LIBRARY_SOURCES adds the library's own objects of each build that
# hold those sources (nxr_library_units_regex), linked as they are instead
# of compiled again; EXPORTS replaces the names kept global (the build's tagged
# names), so that such a copy does not offer the library's entry points a
# second time. When NXR_FLAGS_OVERRIDE_<prefix> is set, its flags are added to
# every build (only the instruction-set check's own test uses it, to plant a
# mis-flagged build).
function(nxr_make_build_objects out_var prefix)
  cmake_parse_arguments(A "" "" "BUILDS;FILES;LIBRARY_SOURCES;EXPORTS" ${ARGN})
  set(tags ${NXR_BUILD_TAGS})
  if(A_BUILDS)
    foreach(tag ${A_BUILDS})
      if(NOT tag IN_LIST NXR_BUILD_TAGS)
        message(FATAL_ERROR "nxr_make_build_objects: ${tag} is not a processor build")
      endif()
    endforeach()
    set(tags ${A_BUILDS})
  endif()
  set(sources)
  foreach(src ${A_UNPARSED_ARGUMENTS} ${A_FILES})
    get_filename_component(abs "${src}" ABSOLUTE)
    list(APPEND sources "${abs}")
  endforeach()
  list(REMOVE_DUPLICATES sources)
  if(A_LIBRARY_SOURCES)
    nxr_library_units_regex(library_units ${A_LIBRARY_SOURCES})
  endif()
  get_property(deps GLOBAL PROPERTY NXR_BUILD_DEPENDS)
  nxr_unit_groups(${sources})
  set(result)
  foreach(tag ${tags})
    set(target ${prefix}_${tag})
    set(build_sources)
    foreach(src ${sources})
      get_property(builds GLOBAL PROPERTY "NXR_BUILDS_OF:${src}")
      if(NOT builds OR tag IN_LIST builds)
        list(APPEND build_sources "${src}")
      endif()
    endforeach()
    add_library(${target} OBJECT ${build_sources})
    if(NXR_UNIT_SOURCES GREATER 1)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endif()
    nxr_build_object_target(${target} ${tag})
    if(DEFINED NXR_FLAGS_OVERRIDE_${prefix})
      target_compile_options(${target} PRIVATE ${NXR_FLAGS_OVERRIDE_${prefix}})
    endif()
    if(deps)
      add_dependencies(${target} ${deps})
    endif()
    if(A_EXPORTS)
      string(REPLACE "@TAG@" "${tag}" patterns "${A_EXPORTS}")
    else()
      string(REPLACE "@TAG@" "${tag}" patterns "${NXR_EXPORT_PATTERNS}")
    endif()
    set(units)
    if(A_LIBRARY_SOURCES)
      set(units OBJECTS "$<FILTER:$<TARGET_OBJECTS:nxr_objs_${tag}>,INCLUDE,${library_units}>")
      add_dependencies(${target} nxr_objs_${tag})
    endif()
    nxr_localize_objects(out ${target} ${tag} "Localising processor build ${tag} of ${prefix}"
                         ${patterns} ${units})
    list(APPEND result "${out}")
  endforeach()
  set_source_files_properties(${result} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# nxr_single_build_library(<target> <tag> [EXPORTS <pattern>...] FILES <file>...):
# a folder that exists in one processor build only, compiled once with that
# build's flags and tag into the object library <target> (which tests may
# link to reach its internal operations), in units grouped as those of the
# per-build folders are. Its localised object keeps global the build's
# tagged names and the EXPORTS patterns (the plain names of the folder's
# interface); nxr_single_build_objects gathers it.
function(nxr_single_build_library target tag)
  cmake_parse_arguments(A "" "" "EXPORTS;FILES" ${ARGN})
  if(NOT tag IN_LIST NXR_BUILD_TAGS)
    message(FATAL_ERROR "nxr_single_build_library: ${tag} is not a processor build")
  endif()
  set(sources)
  foreach(src ${A_FILES})
    get_filename_component(abs "${src}" ABSOLUTE)
    list(APPEND sources "${abs}")
  endforeach()
  add_library(${target} OBJECT ${sources})
  if(NXR_UNIT_SOURCES GREATER 1)
    nxr_unit_groups(${sources})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  endif()
  nxr_build_object_target(${target} ${tag})
  set_property(GLOBAL APPEND PROPERTY NXR_SINGLE_BUILD_TARGETS ${target})
  set_property(GLOBAL PROPERTY "NXR_SINGLE_BUILD_TAG_OF:${target}" ${tag})
  set_property(GLOBAL PROPERTY "NXR_SINGLE_BUILD_EXPORTS_OF:${target}" ${A_EXPORTS})
endfunction()

# nxr_single_build_objects(<out_var>): the localised objects of every
# single-build library, for the core library's link.
function(nxr_single_build_objects out_var)
  get_property(targets GLOBAL PROPERTY NXR_SINGLE_BUILD_TARGETS)
  set(result)
  foreach(target ${targets})
    get_property(tag GLOBAL PROPERTY "NXR_SINGLE_BUILD_TAG_OF:${target}")
    get_property(exports GLOBAL PROPERTY "NXR_SINGLE_BUILD_EXPORTS_OF:${target}")
    string(REPLACE "@TAG@" "${tag}" patterns "${NXR_EXPORT_PATTERNS}")
    nxr_localize_objects(out ${target} ${tag} "Localising ${target} (${tag} only)"
                         ${patterns} ${exports})
    list(APPEND result "${out}")
  endforeach()
  set_source_files_properties(${result} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()
