# Fuzzer of the AFS partition loader over the memory device, for i386 (the
# partition record has its 32-bit layout): `cmake --build <dir> --target
# kdxf_fuzz`, then run it through qemu-i386. The loader runs on the playback
# servers, so the whole KDX library comes along.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
file(GLOB kdxf_fuzz_libs ${CMAKE_SOURCE_DIR}/middleware/kdx/*.cpp)
arcade_fuzz_target(kdxf_fuzz i386 "AFS partition loader" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kdxf_fuzz.cc
    ${kdxf_fuzz_libs}
    ${CMAKE_SOURCE_DIR}/varenholt/psmalsa/psmalsa.cpp
    LIBS -lasound)
