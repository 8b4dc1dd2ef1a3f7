# libFuzzer target of the text box and the "MBUN" bank readers, built natively
# with clang and AddressSanitizer over stand-ins of the font and the base
# object (text_host/) and of the heap (host/); not part of "all" and not run by
# CI: `cmake --build <dir> --target ml_text_fuzz`, then
# `<dir>/bin/ml_text_fuzz -max_total_time=600`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(ml_text_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/ml_text_fuzz.cc
      ${CMAKE_CURRENT_LIST_DIR}/text_host/host_font.cc
      ${CMAKE_CURRENT_LIST_DIR}/host/host_system.cc
      ${CMAKE_SOURCE_DIR}/toolkit/text/ml_text.cpp)
  add_custom_target(ml_text_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -I${CMAKE_CURRENT_LIST_DIR}/text_host -I${CMAKE_CURRENT_LIST_DIR}/host -I${CMAKE_SOURCE_DIR}
            ${ml_text_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/ml_text_fuzz
    DEPENDS ${ml_text_fuzz_srcs}
    COMMENT "Building the text box fuzzer with clang")
endif()
