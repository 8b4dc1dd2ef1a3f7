# Sources and include folders of the HSL parser fuzz target, shared by its own
# clang project (CMakeLists.txt here) and the corpus replay of the test build
# (tests/fuzz_replay.cmake); host/ comes first so its stand-in headers serve.
include_guard(GLOBAL)
get_filename_component(HSL_FUZZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/../../.. ABSOLUTE)
set(HSL_PARSER_FUZZ_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hsl_parser_fuzz.cc
    ${CMAKE_CURRENT_LIST_DIR}/host/host_system.cc
    ${HSL_FUZZ_ROOT}/toolkit/string/ml_string.cpp
    ${HSL_FUZZ_ROOT}/toolkit/hsl/ml_hsl_tree.cpp
    ${HSL_FUZZ_ROOT}/toolkit/hsl/ml_hsl_parser.cpp)
set(HSL_PARSER_FUZZ_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/host ${HSL_FUZZ_ROOT})
