# Fuzzer of the KDX header readers, block decoders and basic decoder; native:
# `cmake --build <dir> --target kdx_hdr_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(kdx_hdr_fuzz native "KDX decoder" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kdx_hdr_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_xpnd.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_bsc.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_pcm.cpp)
