# Fuzzer of the @UTF retriever, for i386 (the records have their 32-bit
# layouts): `cmake --build <dir> --target utfrtv_fuzz`, then run it through
# qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(utfrtv_fuzz i386 "@UTF retriever" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/utfrtv_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_utfrtv.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
