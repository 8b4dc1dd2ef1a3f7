# Fuzzer of the JVS answer path (receive, report indexing, every parser) over
# a stand-in baseboard; native (AddressSanitizer needs the host's own word
# size): `cmake --build <dir> --target am_jvs_fuzz`.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(am_jvs_fuzz native "JVS answer" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/am_jvs_fuzz.cc
    ${CMAKE_SOURCE_DIR}/cabinet/platform/am_jvs.cpp)
