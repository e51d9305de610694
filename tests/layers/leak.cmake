# One case of the layer check's test, run as a CMake script:
#   cmake -DCASE=<case> -DSOURCE=<tree> -DBINARY=<its build tree>
#         -DSCRATCH=<dir> [-DCOMPILER=<c++>] -P leak.cmake
# Copies the source tree into SCRATCH, puts in one cross-layer use of the
# case, configures the copy (no build) and expects the configure step to
# stop with a message naming the file or target; the case "clean" changes
# nothing and expects the copy to configure.

set(_src ${SCRATCH}/src)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${_src})
# Everything but the repository and the build trees (a directory holding a
# CMakeCache.txt, the test's own scratch among them).
file(GLOB _entries RELATIVE ${SOURCE} ${SOURCE}/* ${SOURCE}/.[!.]*)
foreach(_e ${_entries})
  get_filename_component(_abs ${SOURCE}/${_e} ABSOLUTE)
  string(FIND "${BINARY}/" "${_abs}/" _holds_build)
  if(_e STREQUAL ".git" OR EXISTS ${_abs}/CMakeCache.txt OR _holds_build EQUAL 0)
    continue()
  endif()
  file(COPY ${_abs} DESTINATION ${_src})
endforeach()

# Each case: the CMake lines added to one file of the copy, the sources it
# adds, and what the configure step's message must say.
set(_lead "#include <stddef.h>\nint ovLeak() { return 0; }\n")
if(CASE STREQUAL "clean")
  set(_expect "")
elseif(CASE STREQUAL "include_relative")
  # A platform source reaching print's header by a relative path.
  file(WRITE ${_src}/platform/serial/leak.cpp "#include \"../../print/include/lpdport.h\"\n${_lead}")
  file(APPEND ${_src}/platform/serial/CMakeLists.txt "target_sources(orvane_serial PRIVATE leak.cpp)\n")
  set(_expect "platform/serial/leak.cpp \\(in orvane_serial \\(platform/serial\\)\\) includes "
              "\"../../print/include/lpdport.h\", which is print/include/lpdport.h \\(print\\)")
elseif(CASE STREQUAL "include_through_header")
  # The same reached from a header of the layer, through an include
  # directory the target may use.
  file(WRITE ${_src}/platform/serial/leak.h "#include <orvane/../../../print/include/lpdport.h>\n")
  file(WRITE ${_src}/platform/serial/leak.cpp "#include \"leak.h\"\n${_lead}")
  file(APPEND ${_src}/platform/serial/CMakeLists.txt "target_sources(orvane_serial PRIVATE leak.cpp)\n")
  set(_expect "platform/serial/leak.h \\(in orvane_serial \\(platform/serial\\)\\) includes "
              "\"orvane/../../../print/include/lpdport.h\", which is print/include/lpdport.h \\(print\\)")
elseif(CASE STREQUAL "link_build_interface")
  file(APPEND ${_src}/platform/net/CMakeLists.txt
       "target_link_libraries(orvane_net PUBLIC $<BUILD_INTERFACE:print_settings>)\n")
  set(_expect "orvane_net \\(platform/net\\) uses target print_settings \\(print\\)")
elseif(CASE STREQUAL "include_dir_build_interface")
  file(APPEND ${_src}/platform/pipe/CMakeLists.txt
       "target_include_directories(orvane_pipe PRIVATE $<BUILD_INTERFACE:\${CMAKE_SOURCE_DIR}/print/include>)\n")
  set(_expect "orvane_pipe \\(platform/pipe\\) takes the include directory print/include \\(print\\)")
elseif(CASE STREQUAL "platform_inner_arrow")
  # The serial layer may use only platform/core.
  file(APPEND ${_src}/platform/serial/CMakeLists.txt
       "target_link_libraries(orvane_serial PRIVATE orvane_spooler)\n")
  set(_expect "orvane_serial \\(platform/serial\\) uses target orvane_spooler \\(platform/spooler\\)")
elseif(CASE STREQUAL "directory_without_row")
  file(MAKE_DIRECTORY ${_src}/platform/extra)
  file(WRITE ${_src}/platform/extra/extra.cpp "${_lead}")
  file(WRITE ${_src}/platform/extra/CMakeLists.txt "add_library(orvane_extra STATIC extra.cpp)\n")
  file(APPEND ${_src}/platform/CMakeLists.txt "add_subdirectory(extra)\n")
  set(_expect "target orvane_extra of platform/extra/ is in no layer")
else()
  message(FATAL_ERROR "no layer test case \"${CASE}\"")
endif()
string(JOIN "" _expect ${_expect})

set(_args -S ${_src} -B ${SCRATCH}/build -DORVANE_TESTS=OFF -DORVANE_BENCH=OFF -DORVANE_FUZZ=OFF)
if(COMPILER)
  list(APPEND _args -DCMAKE_CXX_COMPILER=${COMPILER})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} ${_args} RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(_expect STREQUAL "")
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "the unchanged copy did not configure:\n${_out}${_err}")
  endif()
else()
  if(_rc EQUAL 0)
    message(FATAL_ERROR "the copy with case ${CASE} configured; the layer check let it pass")
  endif()
  if(NOT _err MATCHES "layer rule broken" OR NOT _err MATCHES "${_expect}")
    message(FATAL_ERROR "the configure step failed, but not with the layer message expected\n"
                        "(${_expect}):\n${_err}")
  endif()
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "layer case ${CASE}: as expected")
