# Build-time generation of straight-line code. Every generated source is
# written by tools/gen_codelets.py into ${CMAKE_BINARY_DIR}/generated/<dir>,
# re-made when any part of the generator changes, and compiled once per
# processor build; the family's tables are gathered from the sources' row
# lines.

file(GLOB NXR_GENERATOR_FILES ${PROJECT_SOURCE_DIR}/tools/gen_codelets.py
     ${PROJECT_SOURCE_DIR}/tools/codegen/*.py ${PROJECT_SOURCE_DIR}/tools/codegen/families/*.py
     ${PROJECT_SOURCE_DIR}/tools/nxr_builds.py ${NXR_BUILD_TABLE})

# nxr_generate(<out_var> <output file> <generator arguments>...)
function(nxr_generate out_var output)
  get_filename_component(dir "${output}" DIRECTORY)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
    COMMAND ${Python3_EXECUTABLE} tools/gen_codelets.py ${ARGN} --out "${output}"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${NXR_GENERATOR_FILES}
    COMMENT "Generating ${output}"
    VERBATIM)
  set(${out_var} ${${out_var}} "${output}" PARENT_SCOPE)
endfunction()

# nxr_gather(<output file> <family> <precision> <sources>...)
function(nxr_gather output family precision)
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${Python3_EXECUTABLE} tools/gen_codelets.py gather --precision ${precision}
            --out "${output}" ${ARGN}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    DEPENDS ${ARGN} ${NXR_GENERATOR_FILES}
    COMMENT "Gathering the ${family} tables into ${output}"
    VERBATIM)
endfunction()
