# libFuzzer target of the KDX header readers, block decoders and basic
# decoder, built natively with clang; not part of "all" and not run by CI:
# `cmake --build <dir> --target kdx_hdr_fuzz`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(kdx_fuzz_srcs
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_xpnd.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_bsc.cpp ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_pcm.cpp)
  add_custom_target(kdx_hdr_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/kdx_hdr_fuzz.cc ${kdx_fuzz_srcs}
            -o ${CMAKE_BINARY_DIR}/bin/kdx_hdr_fuzz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kdx_hdr_fuzz.cc ${kdx_fuzz_srcs}
    COMMENT "Building the KDX decoder fuzzer with clang")
endif()
