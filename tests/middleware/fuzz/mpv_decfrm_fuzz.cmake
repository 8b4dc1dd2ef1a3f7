# libFuzzer target of the picture decoder, built with clang for the 32-bit
# target with UndefinedBehaviorSanitizer trapping and guard pages in place of
# AddressSanitizer; not part of "all" and not run by CI:
# `cmake --build <dir> --target mpv_decfrm_fuzz`, then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(MPV_DECFRM_FUZZ_SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/mpv_decfrm_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvlib.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvhdec.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvdec.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvumc.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvbdec.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/mpvvlc.cpp
      ${CMAKE_SOURCE_DIR}/middleware/mpeg/dct.cpp
      ${CMAKE_SOURCE_DIR}/middleware/movie/uty.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_mem.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_rbf.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/svm.cpp)
  add_custom_target(mpv_decfrm_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
            -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
            -I${CMAKE_SOURCE_DIR} ${MPV_DECFRM_FUZZ_SOURCES} -lpthread
            -o ${CMAKE_BINARY_DIR}/bin/mpv_decfrm_fuzz
    DEPENDS ${MPV_DECFRM_FUZZ_SOURCES}
    COMMENT "Building the picture decoder fuzzer with clang")
endif()
