# libFuzzer target of the texture readers (DDS headers and sizes, texture
# headers, texture-data chunk walks, "HTTB" tables), built natively with clang
# and AddressSanitizer (the readers do not depend on the 32-bit layouts); not
# part of "all" and not run by CI: `cmake --build <dir> --target tex_fuzz`.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(tex_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/tex_fuzz.cc
      ${CMAKE_SOURCE_DIR}/graphics/hy_nn_texture_dds.cpp
      ${CMAKE_SOURCE_DIR}/graphics/hy_texture_data.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
  add_custom_target(tex_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -I${CMAKE_SOURCE_DIR} ${tex_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/tex_fuzz
    DEPENDS ${tex_fuzz_srcs}
    COMMENT "Building the texture reader fuzzer with clang")
endif()
