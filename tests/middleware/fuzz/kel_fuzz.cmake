# Fuzzers of the middleware's base readers, for i386 (the heap and @UTF
# records have their 32-bit layouts): llz_fuzz drives the LLZ decoder,
# utfrtv_fuzz the @UTF retriever, kpk_fuzz the KPK analyzer;
# `cmake --build <dir> --target llz_fuzz utfrtv_fuzz kpk_fuzz`, then run them
# through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
set(kel_fuzz_libs
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
arcade_fuzz_target(llz_fuzz i386 "LLZ decoder" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/llz_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/base/kel_lldecomp_layla.cpp ${kel_fuzz_libs})
arcade_fuzz_target(utfrtv_fuzz i386 "@UTF retriever" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/utfrtv_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/base/kel_utfrtv.cpp ${kel_fuzz_libs})
arcade_fuzz_target(kpk_fuzz i386 "KPK analyzer" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kpk_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/fs/kelkpk_analyzer.cpp
    ${CMAKE_SOURCE_DIR}/middleware/base/kel_utfrtv.cpp ${kel_fuzz_libs})
