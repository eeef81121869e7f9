# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT

# The library: each floor (runtime/, stream/, pixmap/, codecs/, converter/)
# is an internal object target, cubestrip_<floor>, and their objects make
# one library, libcubestrip (cubestrip::cubestrip), static and position-
# independent unless BUILD_SHARED_LIBS asks for a shared one. Every symbol
# is hidden but what CUBESTRIP_API marks in the installed headers.

include(GenerateExportHeader)

# A user includes <cubestrip/...>: in the build tree from forwarding headers
# made here, one for each installed header, so that the private ones stay
# out of reach there too. The export header is written to a folder of its
# own and installed beside runtime/Api.h.
set(CS_INCLUDE_DIR ${PROJECT_BINARY_DIR}/include)
set(CS_EXPORT_DIR ${PROJECT_BINARY_DIR}/export)
set(CS_EXPORT_HEADER ${CS_EXPORT_DIR}/CubestripExport.h)
file(CONFIGURE OUTPUT ${CS_INCLUDE_DIR}/cubestrip/cubestrip.h
     CONTENT "#include \"${PROJECT_SOURCE_DIR}/cubestrip.h\"\n")

# On Windows a static library's users must not import from a DLL.
set(CS_STATIC_WINDOWS OFF)
if(WIN32 AND NOT BUILD_SHARED_LIBS)
  set(CS_STATIC_WINDOWS ON)
endif()

# What every piece built from the library's sources needs: its own sources
# name each other from the top of the tree.
add_library(cs_library_sources INTERFACE)
target_include_directories(cs_library_sources INTERFACE ${PROJECT_SOURCE_DIR} ${CS_EXPORT_DIR})
target_compile_features(cs_library_sources INTERFACE cxx_std_20)
if(CS_STATIC_WINDOWS)
  target_compile_definitions(cs_library_sources INTERFACE CUBESTRIP_STATIC)
endif()

set(CS_FLOORS "")

# cs_add_floor(NAME SOURCES ... POSIX ... WINDOWS ... HEADERS ... LIBRARIES ...)
# HEADERS are the ones installed; LIBRARIES what the floor's sources include.
function(cs_add_floor floor)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;POSIX;WINDOWS;HEADERS;LIBRARIES")
  if(WIN32)
    set(platform ${arg_WINDOWS})
  else()
    set(platform ${arg_POSIX})
  endif()
  add_library(cubestrip_${floor} OBJECT ${arg_SOURCES} ${platform})
  set_target_properties(cubestrip_${floor} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(cubestrip_${floor} PRIVATE CUBESTRIP_BUILDING)
  target_link_libraries(cubestrip_${floor} PRIVATE cs_library_sources ${arg_LIBRARIES})
  foreach(header ${arg_HEADERS})
    file(CONFIGURE OUTPUT ${CS_INCLUDE_DIR}/cubestrip/${floor}/${header}
         CONTENT "#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
    set_property(GLOBAL APPEND PROPERTY CS_PUBLIC_HEADERS ${floor}/${header})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY CS_FLOORS ${floor})
endfunction()

# cs_library_target(TARGET TYPE): one library of all the floors' objects.
function(cs_library_target target type)
  get_property(floors GLOBAL PROPERTY CS_FLOORS)
  set(objects "")
  foreach(floor ${floors})
    list(APPEND objects $<TARGET_OBJECTS:cubestrip_${floor}>)
  endforeach()
  add_library(${target} ${type} ${objects})
  set_target_properties(${target} PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    DEFINE_SYMBOL CUBESTRIP_BUILDING)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CS_INCLUDE_DIR}> $<BUILD_INTERFACE:${CS_EXPORT_DIR}>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} PUBLIC cxx_std_20)
  if(CS_STATIC_WINDOWS)
    target_compile_definitions(${target} PUBLIC CUBESTRIP_STATIC)
  endif()
  # The strip's save builds bands on a thread of its own.
  target_link_libraries(${target} PUBLIC Threads::Threads PRIVATE PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endfunction()

function(cs_add_library)
  # The library users link: static or shared as BUILD_SHARED_LIBS says.
  cs_library_target(cubestrip_library "")
  add_library(cubestrip::cubestrip ALIAS cubestrip_library)
  set_target_properties(cubestrip_library PROPERTIES OUTPUT_NAME cubestrip EXPORT_NAME cubestrip)
  # On Linux a static build makes the shared library too, from the same
  # objects: installed beside the static one, and what the export check reads.
  if(NOT WIN32 AND NOT BUILD_SHARED_LIBS)
    cs_library_target(cubestrip_shared SHARED)
    set_target_properties(cubestrip_shared PROPERTIES OUTPUT_NAME cubestrip)
    set(CS_SHARED_LIBRARY cubestrip_shared PARENT_SCOPE)
  elseif(BUILD_SHARED_LIBS)
    set(CS_SHARED_LIBRARY cubestrip_library PARENT_SCOPE)
  else()
    set(CS_SHARED_LIBRARY "" PARENT_SCOPE)
  endif()
  # The marks of a shared library's interface, which a static library's
  # users on Windows turn off (CUBESTRIP_STATIC).
  if(NOT WIN32 AND NOT BUILD_SHARED_LIBS)
    set(marked cubestrip_shared)
  else()
    set(marked cubestrip_library)
  endif()
  generate_export_header(${marked} BASE_NAME CUBESTRIP EXPORT_MACRO_NAME CUBESTRIP_API
                         EXPORT_FILE_NAME ${CS_EXPORT_HEADER} STATIC_DEFINE CUBESTRIP_STATIC)
  # The whole library as a static archive for what is built here and reaches
  # inside it: the tests, the fuzz targets and the benchmarks.
  cs_library_target(cubestrip_internal STATIC)
  set_target_properties(cubestrip_internal PROPERTIES EXCLUDE_FROM_ALL ON)
  target_link_libraries(cubestrip_internal PUBLIC cs_library_sources PNG::PNG JPEG::JPEG ZLIB::ZLIB)
endfunction()
