# libFuzzer target of the character collision data reader, built natively
# with clang and AddressSanitizer (AddressSanitizer does not start under
# qemu). The reader copies every record by value, so it does not depend on the
# 32-bit layouts; the shared headers' 32-bit size checks are switched off for
# this build only. Not part of "all" and not run by CI:
# `cmake --build <dir> --target colli_file_fuzz`, then
# `bin/colli_file_fuzz <work folder> tests/game/fuzz/colli_file_fuzz_corpus`.
include_guard(GLOBAL)
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(colli_file_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/colli_file_fuzz.cc
      ${CMAKE_SOURCE_DIR}/game/players/collision/colli_file.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_error.cpp
      ${CMAKE_SOURCE_DIR}/system/iz_const.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_vector.cpp
      ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_math.cpp)
  file(GLOB colli_file_fuzz_math ${CMAKE_SOURCE_DIR}/model/Math/Math/*.cpp)
  list(APPEND colli_file_fuzz_srcs ${colli_file_fuzz_math})
  add_custom_target(colli_file_fuzz
    COMMAND ${ARCADE_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined "-Dstatic_assert(...)=" -I${CMAKE_SOURCE_DIR} ${colli_file_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/colli_file_fuzz
    DEPENDS ${colli_file_fuzz_srcs}
    COMMENT "Building the character collision data fuzzer with clang"
    VERBATIM)
endif()
