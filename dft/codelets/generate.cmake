# Build-time generation of straight-line code. Each codelet family declares
# its members, its grouping of members into translation units and its table
# files in one record (tools/codegen/families/); the build asks the
# generator for them at configure time, so a new member or a regrouping
# touches only the family's declaration. Every generated source is written
# by tools/gen_codelets.py into ${CMAKE_BINARY_DIR}/generated/<dir>,
# re-made when any part of the generator changes, and compiled once per
# processor build; the family's tables are gathered from the units' row
# lines.

file(GLOB NXR_GENERATOR_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/gen_codelets.py
     ${PROJECT_SOURCE_DIR}/tools/codegen/*.py ${PROJECT_SOURCE_DIR}/tools/codegen/families/*.py
     ${PROJECT_SOURCE_DIR}/tools/nxr_builds.py ${NXR_BUILD_TABLE})
# The families' declarations are read at configure time: any change to the
# generator configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NXR_GENERATOR_FILES})

# nxr_generate_families(<out_var> <dir> [<folder>]): the custom commands
# writing the units and tables of every family that source folder <folder>
# compiles (primitives when not given) into <dir>; <out_var> receives all
# their files.
# NXR_FAMILY_BUILDS_<family> holds the processor builds the family serves,
# NXR_UNIT_BUILDS_<file> those of a unit that serves fewer.
function(nxr_generate_families out_var dir)
  set(folder primitives)
  if(ARGC GREATER 2)
    set(folder ${ARGV2})
  endif()
  execute_process(
    COMMAND ${Python3_EXECUTABLE} tools/gen_codelets.py list --folder ${folder}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/gen_codelets.py list failed (${status})")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(outputs)
  foreach(line ${lines})
    separate_arguments(fields UNIX_COMMAND "${line}")
    list(POP_FRONT fields what)
    if(what STREQUAL "family")
      list(GET fields 0 family)
    elseif(what STREQUAL "builds")
      set(NXR_FAMILY_BUILDS_${family} ${fields} PARENT_SCOPE)
    elseif(what STREQUAL "unit")
      list(GET fields 0 precision)
      list(GET fields 1 unit)
      list(GET fields 2 file)
      add_custom_command(
        OUTPUT "${dir}/${file}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
        COMMAND ${Python3_EXECUTABLE} tools/gen_codelets.py unit --family ${family}
                --precision ${precision} --unit ${unit} --out "${dir}/${file}"
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        DEPENDS ${NXR_GENERATOR_FILES}
        COMMENT "Generating ${family} ${precision} ${unit} into ${file}"
        VERBATIM)
      list(APPEND units_${family}_${precision} "${dir}/${file}")
      list(APPEND outputs "${dir}/${file}")
    elseif(what STREQUAL "unitbuilds")
      # A unit whose members exist in fewer builds than its family's.
      list(POP_FRONT fields file)
      set(NXR_UNIT_BUILDS_${file} ${fields} PARENT_SCOPE)
    elseif(what STREQUAL "tables")
      list(POP_FRONT fields precision)
      # The tables of one precision gather the rows of that precision's units.
      set(sources ${units_${family}_${precision}})
      foreach(file ${fields})
        add_custom_command(
          OUTPUT "${dir}/${file}"
          COMMAND ${Python3_EXECUTABLE} tools/gen_codelets.py gather --family ${family}
                  --precision ${precision} --out "${dir}/${file}" ${sources}
          WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
          DEPENDS ${sources} ${NXR_GENERATOR_FILES}
          COMMENT "Gathering the ${family} tables into ${file}"
          VERBATIM)
        list(APPEND outputs "${dir}/${file}")
      endforeach()
    endif()
  endforeach()
  set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
