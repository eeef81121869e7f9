# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
#
# cubestrip_add_strips(TARGET <name> INPUTS <files...> [OUTPUT_DIRECTORY <dir>]
#                      [FACTOR <n>] [LAYOUT <l>] [FILTER <f>] [LINEAR])
#
# Adds the target <name>, part of the default build, that makes
# <dir>/STEM_strip.png of each input with the program cubestrip::cli (default
# dir: CMAKE_CURRENT_BINARY_DIR). Each strip is one build rule of its own,
# made again when its input (or the program) changes, so that Make and Ninja
# convert many skies side by side and only those that changed. Relative
# inputs are taken from CMAKE_CURRENT_SOURCE_DIR, relative output folders
# from CMAKE_CURRENT_BINARY_DIR.

function(cubestrip_add_strips)
  cmake_parse_arguments(PARSE_ARGV 0 CS_STRIPS "LINEAR" "TARGET;OUTPUT_DIRECTORY;FACTOR;LAYOUT;FILTER" "INPUTS")
  if(CS_STRIPS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "cubestrip_add_strips: unknown arguments: ${CS_STRIPS_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT CS_STRIPS_TARGET)
    message(FATAL_ERROR "cubestrip_add_strips: TARGET <name> is needed")
  endif()
  if(NOT CS_STRIPS_INPUTS)
    message(FATAL_ERROR "cubestrip_add_strips: INPUTS <files...> are needed")
  endif()
  if(NOT TARGET cubestrip::cli)
    message(FATAL_ERROR "cubestrip_add_strips: the program cubestrip::cli is not installed")
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}")
  if(CS_STRIPS_OUTPUT_DIRECTORY)
    get_filename_component(dir "${CS_STRIPS_OUTPUT_DIRECTORY}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  # Checked here, so that a mistake shows when the project is configured and
  # not in the middle of a build.
  set(options -q)
  foreach(check "FACTOR;--factor;1|2|4|8|16|32;1, 2, 4, 8, 16 or 32" "LAYOUT;--layout;auto|vertical|horizontal;auto, vertical or horizontal"
                "FILTER;--filter;bilinear|box;bilinear or box")
    list(GET check 0 name)
    list(GET check 1 option)
    list(GET check 2 pattern)
    list(GET check 3 words)
    if(DEFINED CS_STRIPS_${name})
      if(NOT CS_STRIPS_${name} MATCHES "^(${pattern})$")
        message(FATAL_ERROR "cubestrip_add_strips: ${name} must be ${words}, not ${CS_STRIPS_${name}}")
      endif()
      list(APPEND options ${option} ${CS_STRIPS_${name}})
    endif()
  endforeach()
  if(CS_STRIPS_LINEAR)
    list(APPEND options --linear)
  endif()

  file(MAKE_DIRECTORY "${dir}")
  set(strips "")
  set(stems "")
  foreach(input IN LISTS CS_STRIPS_INPUTS)
    get_filename_component(source "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    get_filename_component(stem "${input}" NAME_WLE)
    if(stem IN_LIST stems)
      message(FATAL_ERROR "cubestrip_add_strips: two inputs would both make ${stem}_strip.png")
    endif()
    list(APPEND stems "${stem}")
    set(strip "${dir}/${stem}_strip.png")
    add_custom_command(OUTPUT "${strip}"
                       COMMAND cubestrip::cli ${options} --output "${strip}" -- "${source}"
                       DEPENDS "${source}" cubestrip::cli
                       COMMENT "Making the strip ${stem}_strip.png"
                       VERBATIM)
    list(APPEND strips "${strip}")
  endforeach()
  add_custom_target(${CS_STRIPS_TARGET} ALL DEPENDS ${strips})
endfunction()
