# Fuzzers of the stream-joint decoders, for i386: khx_fuzz drives the KHX
# decoder (header reader, frame decoder, synthesis filter and stream-joint
# front), kix_fuzz the KIX demultiplexer; `cmake --build <dir> --target
# khx_fuzz kix_fuzz`, then run them through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
set(kdx_joint_fuzz_libs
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
arcade_fuzz_target(khx_fuzz i386 "KHX decoder" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/khx_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_bsr.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_cmn.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_dcd.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_sbf.cpp
    ${CMAKE_SOURCE_DIR}/middleware/kdx/khx_sjd.cpp
    ${kdx_joint_fuzz_libs})
arcade_fuzz_target(kix_fuzz i386 "KIX demultiplexer" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/kix_fuzz.cc ${CMAKE_SOURCE_DIR}/middleware/kdx/kix_sjd.cpp ${kdx_joint_fuzz_libs})
