# Fuzzer of the text box and the "MBUN" bank readers, native, over stand-ins
# of the font and the base object (text_host/) and of the heap (host/):
# `cmake --build <dir> --target ml_text_fuzz`, then
# `<dir>/bin/ml_text_fuzz -max_total_time=600`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(ml_text_fuzz native "text box" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ml_text_fuzz.cc
    ${CMAKE_CURRENT_LIST_DIR}/text_host/host_font.cc
    ${CMAKE_CURRENT_LIST_DIR}/host/host_system.cc
    ${CMAKE_SOURCE_DIR}/toolkit/text/ml_text.cpp
    INCLUDES ${CMAKE_CURRENT_LIST_DIR}/text_host ${CMAKE_CURRENT_LIST_DIR}/host)
