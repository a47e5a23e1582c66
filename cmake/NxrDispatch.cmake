# Dispatch stubs from one list per folder. tools/gen_dispatch.py writes,
# at configure time so that every target sees the declarations from the
# start, the folder's table type and stub declarations (a header under
# generated/dispatch/), its untagged stubs and the source of each build's
# table; the processor-type code of each build comes from the build list.

# nxr_dispatch_stubs(<list> [STUBS <var>]): generates the stubs of <list>,
# adds the stubs to the untagged sources and the table to the per-build
# ones; STUBS names a variable that receives the stub source.
function(nxr_dispatch_stubs list)
  cmake_parse_arguments(A "" "STUBS" "" ${ARGN})
  get_filename_component(list "${list}" ABSOLUTE)
  set(generator "${PROJECT_SOURCE_DIR}/tools/gen_dispatch.py")
  set(builds)
  foreach(tag ${NXR_BUILD_TAGS})
    list(APPEND builds "${tag}=${NXR_BUILD_CODE_${tag}}")
  endforeach()
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${generator}" "${list}" --builds ${builds}
            --root "${PROJECT_SOURCE_DIR}" --out "${CMAKE_BINARY_DIR}/generated/dispatch"
    OUTPUT_VARIABLE files
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "tools/gen_dispatch.py failed on ${list}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list}" "${generator}")
  list(GET files 1 stubs)
  list(GET files 2 table)
  nxr_untagged_sources("${stubs}")
  nxr_build_sources("${table}")
  if(A_STUBS)
    set(${A_STUBS} "${stubs}" PARENT_SCOPE)
  endif()
endfunction()
