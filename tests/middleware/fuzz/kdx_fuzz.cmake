# Fuzzers of the KDX decoding, native: kdx_hdr_fuzz drives the header
# readers, block decoders and basic decoder, kdx_pcm_fuzz the PCM container
# readers and jobs; `cmake --build <dir> --target kdx_hdr_fuzz kdx_pcm_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
set(kdx_fuzz_libs
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_xpnd.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_bsc.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_pcm.cpp)
arcade_fuzz_target(kdx_hdr_fuzz native "KDX decoder" SOURCES ${CMAKE_CURRENT_LIST_DIR}/kdx_hdr_fuzz.cc ${kdx_fuzz_libs})
arcade_fuzz_target(kdx_pcm_fuzz native "PCM container" SOURCES ${CMAKE_CURRENT_LIST_DIR}/kdx_pcm_fuzz.cc ${kdx_fuzz_libs})
