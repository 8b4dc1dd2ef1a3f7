# Fuzzer of the LLZ decoder, for i386: `cmake --build <dir> --target
# llz_fuzz`, then run it through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(llz_fuzz i386 "LLZ decoder" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/llz_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_lldecomp_layla.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
