# Fuzzer of the system-stream header decoder; native (AddressSanitizer needs
# the host's own word size): `cmake --build <dir> --target mps_dechd_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(mps_dechd_fuzz native "system-stream header decoder" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mps_dechd_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/mpeg/mps.cpp)
