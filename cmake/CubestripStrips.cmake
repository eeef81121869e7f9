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
  if(DEFINED CS_STRIPS_FACTOR)
    if(NOT CS_STRIPS_FACTOR MATCHES "^(1|2|4|8|16|32)$")
      message(FATAL_ERROR "cubestrip_add_strips: FACTOR must be 1, 2, 4, 8, 16 or 32, not ${CS_STRIPS_FACTOR}")
    endif()
    list(APPEND options --factor ${CS_STRIPS_FACTOR})
  endif()
  if(DEFINED CS_STRIPS_LAYOUT)
    if(NOT CS_STRIPS_LAYOUT MATCHES "^(auto|vertical|horizontal)$")
      message(FATAL_ERROR "cubestrip_add_strips: LAYOUT must be auto, vertical or horizontal, not ${CS_STRIPS_LAYOUT}")
    endif()
    list(APPEND options --layout ${CS_STRIPS_LAYOUT})
  endif()
  if(DEFINED CS_STRIPS_FILTER)
    if(NOT CS_STRIPS_FILTER MATCHES "^(bilinear|box)$")
      message(FATAL_ERROR "cubestrip_add_strips: FILTER must be bilinear or box, not ${CS_STRIPS_FILTER}")
    endif()
    list(APPEND options --filter ${CS_STRIPS_FILTER})
  endif()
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
