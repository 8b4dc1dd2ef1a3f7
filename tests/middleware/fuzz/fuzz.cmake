# libFuzzer target of the system-stream header decoder, built natively with
# clang (AddressSanitizer needs the host's own word size); not part of "all"
# and not run by CI: `cmake --build <dir> --target mps_dechd_fuzz`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  add_custom_target(mps_dechd_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/mps_dechd_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/mpeg/mps.cpp
            -o ${CMAKE_BINARY_DIR}/bin/mps_dechd_fuzz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mps_dechd_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/mpeg/mps.cpp
    COMMENT "Building the header-decoder fuzzer with clang")
endif()
