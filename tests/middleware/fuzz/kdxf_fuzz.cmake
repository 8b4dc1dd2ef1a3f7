# libFuzzer target of the AFS partition loader over the memory device, built
# with clang for i386 (the partition record has its 32-bit layout); not part
# of "all" and not run by CI: `cmake --build <dir> --target kdxf_fuzz`, then
# run it through qemu-i386.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(kdxf_fuzz_srcs
      ${CMAKE_CURRENT_LIST_DIR}/kdxf_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_fs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_stmc.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_cvfs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/mfci.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/lxci.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/lxsync.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_dlg_linux.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdxm.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/svm.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_rbf.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp)
  add_custom_target(kdxf_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -pthread
            -I${CMAKE_SOURCE_DIR} ${kdxf_fuzz_srcs} -o ${CMAKE_BINARY_DIR}/bin/kdxf_fuzz
    DEPENDS ${kdxf_fuzz_srcs}
    COMMENT "Building the AFS partition loader fuzzer with clang")
endif()
