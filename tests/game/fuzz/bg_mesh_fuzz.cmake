# libFuzzer target of the background collision mesh builder and the queries
# on what it builds, built natively with clang and AddressSanitizer
# (AddressSanitizer does not start under qemu). The mesh code reads every
# word by copy and every field by name, so it does not depend on the 32-bit
# layouts; the shared headers' 32-bit size checks are switched off for this
# build only. Not part of "all" and not run by CI:
# `cmake --build <dir> --target bg_mesh_fuzz`, then
# `bin/bg_mesh_fuzz <work folder> tests/game/fuzz/bg_mesh_fuzz_corpus`.
include_guard(GLOBAL)
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(bg_mesh_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/bg_mesh_fuzz.cc
      ${CMAKE_SOURCE_DIR}/game/players/bg_colli_sub.cpp
      ${CMAKE_SOURCE_DIR}/game/players/bg_colli_query.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_collision.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_const.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_vector.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_matrix.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_math.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_quaternion.cpp)
  file(GLOB bg_mesh_fuzz_math ${CMAKE_SOURCE_DIR}/model/Math/Math/*.cpp)
  list(APPEND bg_mesh_fuzz_srcs ${bg_mesh_fuzz_math})
  add_custom_target(bg_mesh_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined "-Dstatic_assert(...)=" -I${CMAKE_SOURCE_DIR} ${bg_mesh_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/bg_mesh_fuzz
    DEPENDS ${bg_mesh_fuzz_srcs}
    COMMENT "Building the background collision mesh fuzzer with clang"
    VERBATIM)
endif()
