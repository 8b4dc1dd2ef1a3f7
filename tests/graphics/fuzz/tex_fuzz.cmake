# Fuzzer of the texture readers (DDS headers and sizes, texture headers,
# texture-data chunk walks, "HTTB" tables); native, since the readers do not
# depend on the 32-bit layouts: `cmake --build <dir> --target tex_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(tex_fuzz native "texture reader" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tex_fuzz.cc
    ${CMAKE_SOURCE_DIR}/graphics/hy_nn_texture_dds.cpp
    ${CMAKE_SOURCE_DIR}/graphics/hy_texture_data.cpp
    ${CMAKE_SOURCE_DIR}/graphics/kf_varn/kf_notify.cpp)
