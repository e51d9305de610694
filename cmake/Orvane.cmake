# Helpers shared by every CMakeLists.txt of the kit.

# Every name a target links is a target (CMAKE_LINK_LIBRARIES_ONLY_TARGETS),
# so the C library's parts appear as targets too: System::dl, System::rt,
# System::util.
foreach(_ov_sys dl rt util)
  add_library(System::${_ov_sys} INTERFACE IMPORTED)
  set_property(TARGET System::${_ov_sys} PROPERTY INTERFACE_LINK_LIBRARIES ${_ov_sys})
endforeach()

# ov_add_gtest(<target> SOURCES ... [LIBS ...] [LABELS ...] [RESOURCE_LOCK ...]
#              [TIMEOUT seconds] [WRAPPER cmd...])
# Builds a GoogleTest program linked with the test support library and
# registers each of its tests with CTest. WRAPPER runs every test case under a
# command (for example tests/tools/netns_run.sh for tests that bind port 161).
function(ov_add_gtest target)
  if(NOT ORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCE_LOCK;WRAPPER" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ovtest_support ${A_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set(_props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND _props LABELS "${A_LABELS}")
  endif()
  if(A_RESOURCE_LOCK)
    list(APPEND _props RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
  if(A_WRAPPER)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${A_WRAPPER})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
endfunction()

# ov_add_fuzzer(<target> SOURCES ... [LIBS ...]): a libFuzzer target, built only
# with ORVANE_FUZZ=ON (clang). Corpus seeds live in fuzz/corpus/<target>/.
# The target `fuzzers` builds every fuzzer and only what they need.
if(ORVANE_FUZZ)
  add_custom_target(fuzzers)
endif()
function(ov_add_fuzzer target)
  if(NOT ORVANE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${target} PRIVATE ${A_LIBS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${target})
endfunction()
