# libFuzzer target of the effect data and resource package readers and of a
# data instance over them, built with clang for the 32-bit target with
# UndefinedBehaviorSanitizer trapping and a guard page behind each chunk; not
# part of "all" and not run by CI: `cmake --build <dir> --target ack_data_fuzz`,
# then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  file(GLOB ACK_FUZZ_VUZURARA ${CMAKE_SOURCE_DIR}/utility/vuzurara/ack_*.cpp)
  set(ACK_FUZZ_SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/ack_data_fuzz.cc
      ${CMAKE_SOURCE_DIR}/tests/utility/vuzurara/ack_data_writer.cpp
      ${ACK_FUZZ_VUZURARA}
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_chunk.cpp
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_base.cpp
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_heap.cpp
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_essence.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_heapcore.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_memory.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
  add_custom_target(ack_data_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
            -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
            -I${CMAKE_SOURCE_DIR} ${ACK_FUZZ_SOURCES} -lpthread
            -o ${CMAKE_BINARY_DIR}/bin/ack_data_fuzz
    DEPENDS ${ACK_FUZZ_SOURCES}
    COMMENT "Building the effect data fuzzer with clang")
endif()
