# Fuzzer of the PCM container readers and jobs; native:
# `cmake --build <dir> --target kdx_pcm_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(kdx_pcm_fuzz native "PCM container" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kdx_pcm_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_pcm.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_xpnd.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_bsc.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp)
