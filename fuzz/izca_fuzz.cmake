# Sources of the chunk-archive fuzz target, shared by the clang build here and
# the corpus replay of the test build (tests/fuzz_replay.cmake).
include_guard(GLOBAL)
get_filename_component(IZCA_FUZZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(IZCA_FUZZ_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/izca_fuzz.cpp
    ${IZCA_FUZZ_ROOT}/system/iz_chunk.cpp
    ${IZCA_FUZZ_ROOT}/system/iz_error.cpp
    ${IZCA_FUZZ_ROOT}/graphics/kf_varn/kf_notify.cpp)
