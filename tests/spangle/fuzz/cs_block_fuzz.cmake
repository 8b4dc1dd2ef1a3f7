# Fuzzer of the CellSprite block readers and player; native (the readers take
# every field by value, so they do not depend on the 32-bit layouts):
# `cmake --build <dir> --target cs_block_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(cs_block_fuzz native "CellSprite block" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/cs_block_fuzz.cc
    ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_datablock.cpp
    ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_data.cpp
    ${CMAKE_SOURCE_DIR}/spangle/cellsprite/cs_player.cpp)
