# libFuzzer target of the cue sheet tables, built with clang for i386 (the
# records have their 32-bit layouts); not part of "all" and not run by CI:
# `cmake --build <dir> --target csb_fuzz`, then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  file(GLOB csb_fuzz_srcs
       ${CMAKE_SOURCE_DIR}/middleware/base/*.cpp
       ${CMAKE_SOURCE_DIR}/middleware/fs/*.cpp
       ${CMAKE_SOURCE_DIR}/middleware/kdx/sj*.cpp
       ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crs.cpp
       ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_err.cpp
       ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
       ${CMAKE_SOURCE_DIR}/middleware/kdx/svm.cpp)
  list(APPEND csb_fuzz_srcs
       ${CMAKE_CURRENT_LIST_DIR}/csb_fuzz.cc
       ${CMAKE_SOURCE_DIR}/middleware/audio/kelau_cue_sheet.cpp
       ${CMAKE_SOURCE_DIR}/middleware/audio/kelau_tbl.cpp
       ${CMAKE_SOURCE_DIR}/middleware/audio/kelau_modac.cpp)
  add_custom_target(csb_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -pthread
            -I${CMAKE_SOURCE_DIR} ${csb_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/csb_fuzz
    DEPENDS ${csb_fuzz_srcs}
    COMMENT "Building the cue sheet fuzzer with clang")
endif()
