# Fuzzer of the KPK analyzer, for i386 (the @UTF records have their 32-bit
# layouts): `cmake --build <dir> --target kpk_fuzz`, then run it through
# qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(kpk_fuzz i386 "KPK analyzer" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kpk_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/fs/kelkpk_analyzer.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_utfrtv.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
