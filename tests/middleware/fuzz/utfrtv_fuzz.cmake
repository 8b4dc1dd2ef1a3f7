# libFuzzer target of the @UTF retriever, built with clang for i386 (the
# records have their 32-bit layouts); not part of "all" and not run by CI:
# `cmake --build <dir> --target utfrtv_fuzz`, then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(utfrtv_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/utfrtv_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_utfrtv.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_heap.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_cs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_allocator.cpp
      ${CMAKE_SOURCE_DIR}/middleware/base/kel_error.cpp)
  add_custom_target(utfrtv_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${utfrtv_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/utfrtv_fuzz
    DEPENDS ${utfrtv_fuzz_srcs}
    COMMENT "Building the @UTF retriever fuzzer with clang")
endif()
