# libFuzzer target of kit chunk relocation, built with clang for i386; not part
# of "all" and not run by CI: `cmake --build <dir> --target spk_chunk_fuzz`,
# then run it through qemu-i386 with ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=4
# (the leak check hangs under qemu, and a large quarantine outgrows the
# sanitizer's shadow).
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(spk_chunk_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/spk_chunk_fuzz.cc
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_chunk.cpp
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_base.cpp
      ${CMAKE_SOURCE_DIR}/spangle/kernel/hy_spk_heap.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_heapcore.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_memory.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
  add_custom_target(spk_chunk_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${spk_chunk_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/spk_chunk_fuzz
    DEPENDS ${spk_chunk_fuzz_srcs}
    COMMENT "Building the kit chunk relocation fuzzer with clang")
endif()
