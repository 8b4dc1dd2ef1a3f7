# libFuzzer target of the CellSprite block readers and player, built natively
# with clang and AddressSanitizer (the readers take every field by value, so
# they do not depend on the 32-bit layouts; AddressSanitizer does not start
# under qemu); not part of "all" and not run by CI:
# `cmake --build <dir> --target cs_block_fuzz`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(cs_block_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/cs_block_fuzz.cc
      ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_datablock.cpp
      ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_data.cpp
      ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_player.cpp)
  add_custom_target(cs_block_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${cs_block_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/cs_block_fuzz
    DEPENDS ${cs_block_fuzz_srcs}
    COMMENT "Building the CellSprite block fuzzer with clang")
endif()
