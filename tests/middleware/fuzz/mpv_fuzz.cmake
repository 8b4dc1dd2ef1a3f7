# Fuzzers of the video decoder, for i386 (the stream-joint records are 32-bit
# layouts): mpv_picatr_fuzz drives the header decoder and the empty-picture
# tests, mpv_decfrm_fuzz the picture decoder; `cmake --build <dir> --target
# mpv_picatr_fuzz mpv_decfrm_fuzz`, then run them through qemu-i386.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
set(mpv_fuzz_libs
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
arcade_fuzz_target(mpv_picatr_fuzz i386 "video header" SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpv_picatr_fuzz.cc ${mpv_fuzz_libs})
arcade_fuzz_target(mpv_decfrm_fuzz i386 "picture decoder" SOURCES ${CMAKE_CURRENT_LIST_DIR}/mpv_decfrm_fuzz.cc ${mpv_fuzz_libs})
