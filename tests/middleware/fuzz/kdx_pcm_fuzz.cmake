# libFuzzer target of the PCM container readers and jobs, built natively with
# clang; not part of "all" and not run by CI:
# `cmake --build <dir> --target kdx_pcm_fuzz`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(kdx_pcm_fuzz_srcs
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_pcm.cpp ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_xpnd.cpp ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_bsc.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp)
  add_custom_target(kdx_pcm_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR}
            ${CMAKE_CURRENT_LIST_DIR}/kdx_pcm_fuzz.cc ${kdx_pcm_fuzz_srcs}
            -o ${CMAKE_BINARY_DIR}/bin/kdx_pcm_fuzz
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/kdx_pcm_fuzz.cc ${kdx_pcm_fuzz_srcs}
    COMMENT "Building the PCM container fuzzer with clang")
endif()
