# Fuzzer of kit chunk relocation, for i386 (the chunk records have their
# 32-bit layouts): `cmake --build <dir> --target spk_chunk_fuzz`, then run it
# through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(spk_chunk_fuzz i386 "kit chunk relocation" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/spk_chunk_fuzz.cc
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_chunk.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_base.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_heap.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_heapcore.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_memory.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
    ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
