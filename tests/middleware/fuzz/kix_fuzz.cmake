# Fuzzer of the KIX demultiplexer, for i386: `cmake --build <dir> --target
# kix_fuzz`, then run it through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(kix_fuzz i386 "KIX demultiplexer" SOURCES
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
