# libFuzzer target of the KHX decoder (header reader, frame decoder, synthesis
# filter and stream-joint front), built with clang for the 32-bit target with
# UndefinedBehaviorSanitizer trapping and guard pages in place of
# AddressSanitizer; not part of "all" and not run by CI:
# `cmake --build <dir> --target khx_fuzz`, then run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(KHX_FUZZ_SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/khx_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_bsr.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_cmn.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_dcd.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_sbf.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_sjd.cpp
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
  add_custom_target(khx_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
            -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
            -I${CMAKE_SOURCE_DIR} ${KHX_FUZZ_SOURCES} -lpthread
            -o ${CMAKE_BINARY_DIR}/bin/khx_fuzz
    DEPENDS ${KHX_FUZZ_SOURCES}
    COMMENT "Building the KHX decoder fuzzer with clang")
endif()
