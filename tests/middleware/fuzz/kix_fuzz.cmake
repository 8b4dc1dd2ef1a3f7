# libFuzzer target of the KIX demultiplexer, built with clang for the 32-bit
# target with UndefinedBehaviorSanitizer trapping and a guard page behind the
# input; not part of "all" and not run by CI:
# `cmake --build <dir> --target kix_fuzz`, then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(KIX_FUZZ_SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/kix_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kix_sjd.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_hdr.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crw.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_cfg.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/svm.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_mem.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_rbf.cpp)
  add_custom_target(kix_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
            -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
            -I${CMAKE_SOURCE_DIR} ${KIX_FUZZ_SOURCES} -lpthread
            -o ${CMAKE_BINARY_DIR}/bin/kix_fuzz
    DEPENDS ${KIX_FUZZ_SOURCES}
    COMMENT "Building the KIX demultiplexer fuzzer with clang")
endif()
