# libFuzzer target of the LLZ decoder, built with clang for i386; not part of
# "all" and not run by CI: `cmake --build <dir> --target llz_fuzz`, then run
# it through qemu-i386 with ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=4
# (the leak check hangs under qemu, and a large quarantine outgrows the
# sanitizer's shadow).
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(llz_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/llz_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_lldecomp_layla.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
  add_custom_target(llz_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${llz_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/llz_fuzz
    DEPENDS ${llz_fuzz_srcs}
    COMMENT "Building the LLZ decoder fuzzer with clang")
endif()
