# Fuzzers of the SFD header analysis, the stream probe and the demultiplexer,
# for i386: `cmake --build <dir> --target sfh_fuzz sfd_probe_fuzz
# sfd_mps_fuzz`, then run them through qemu-i386. Under the emulator a corpus
# folder reads as empty: give seeds as files with -seed_inputs=a,b instead.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/arcade_fuzz_target.cmake)
arcade_fuzz_target(sfh_fuzz i386 "SFD header" SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sfh_fuzz.cc
    ${CMAKE_SOURCE_DIR}/middleware/movie/sfh.cpp
    ${CMAKE_SOURCE_DIR}/middleware/movie/sfh_ver1.cpp
    ${CMAKE_SOURCE_DIR}/middleware/movie/sfh_ver2.cpp)

# The probe runs under the player core's library lock, so the core comes
# along; the demultiplexer runs inside a player handle.
file(GLOB sfd_core_fuzz_libs
     ${CMAKE_SOURCE_DIR}/middleware/movie/*.cpp
     ${CMAKE_SOURCE_DIR}/middleware/mpeg/*.cpp
     ${CMAKE_SOURCE_DIR}/middleware/kdx/*.cpp)
foreach(target sfd_probe_fuzz sfd_mps_fuzz)
  arcade_fuzz_target(${target} i386 "${target}" SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/${target}.cc ${sfd_core_fuzz_libs} ${CMAKE_SOURCE_DIR}/varenholt/psmalsa/psmalsa.cpp
      LIBS -lasound)
endforeach()
