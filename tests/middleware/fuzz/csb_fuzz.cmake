# Fuzzer of the cue sheet tables, for i386 (the records have their 32-bit
# layouts): `cmake --build <dir> --target csb_fuzz`, then run it through
# qemu-i386. The cue sheet reaches the player, so the sound libraries come along.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
file(GLOB csb_fuzz_libs
     ${CMAKE_SOURCE_DIR}/middleware/base/*.cpp
     ${CMAKE_SOURCE_DIR}/middleware/fs/*.cpp
     ${CMAKE_SOURCE_DIR}/middleware/kdx/*.cpp
     ${CMAKE_SOURCE_DIR}/middleware/audio/*.cpp)
arcade_fuzz_target(csb_fuzz i386 "cue sheet" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/csb_fuzz.cc
    ${csb_fuzz_libs}
    ${CMAKE_SOURCE_DIR}/varenholt/psmalsa/psmalsa.cpp
    LIBS -lasound)
