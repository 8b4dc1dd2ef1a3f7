# Fuzzer of the effect data and resource package readers and of a data
# instance over them, for i386 (the chunk records have their 32-bit layouts):
# `cmake --build <dir> --target ack_data_fuzz`, then run it through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(ack_data_fuzz i386 "effect data" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ack_data_fuzz.cc
    ${CMAKE_SOURCE_DIR}/tests/utility/vuzurara/ack_data_writer.cpp
    ${CMAKE_SOURCE_DIR}/utility/vuzurara/ack_data_format.cpp
    ${CMAKE_SOURCE_DIR}/utility/vuzurara/ack_data_inst.cpp
    ${CMAKE_SOURCE_DIR}/utility/vuzurara/ack_base.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_chunk.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_base.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_heap.cpp
    ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_essence.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_heapcore.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_memory.cpp
    ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
    ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
