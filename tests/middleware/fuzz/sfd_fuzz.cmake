# libFuzzer targets of the SFD header analysis, the stream probe and the
# demultiplexer, built with clang for the 32-bit target with
# UndefinedBehaviorSanitizer trapping and guard pages in place of
# AddressSanitizer; not part of "all" and not run by CI:
# `cmake --build <dir> --target sfh_fuzz sfd_probe_fuzz sfd_mps_fuzz`, then
# run them through qemu-i386. Under the emulator a corpus folder reads as
# empty: give seeds as files with -seed_inputs=a,b instead.
find_program(ARCADE_CLANGXX clang++)
if(ARCADE_CLANGXX)
  set(SFH_FUZZ_SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/sfh_fuzz.cc
      ${CMAKE_SOURCE_DIR}/middleware/movie/sfh.cpp
      ${CMAKE_SOURCE_DIR}/middleware/movie/sfh_ver1.cpp
      ${CMAKE_SOURCE_DIR}/middleware/movie/sfh_ver2.cpp)
  add_custom_target(sfh_fuzz
    COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
            -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
            -I${CMAKE_SOURCE_DIR} ${SFH_FUZZ_SOURCES}
            -o ${CMAKE_BINARY_DIR}/bin/sfh_fuzz
    DEPENDS ${SFH_FUZZ_SOURCES}
    COMMENT "Building the SFD header fuzzer with clang")

  # The probe runs under the player core's library lock, so the core comes
  # along; the demultiplexer runs inside a player handle.
  file(GLOB SFD_CORE_FUZZ_SOURCES ${CMAKE_SOURCE_DIR}/middleware/movie/*.cpp ${CMAKE_SOURCE_DIR}/middleware/mpeg/*.cpp)
  list(APPEND SFD_CORE_FUZZ_SOURCES
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crs.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_crw.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_cfg.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kel_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/kdx_err.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/svm.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_mem.cpp
      ${CMAKE_SOURCE_DIR}/middleware/kdx/sj_rbf.cpp)
  foreach(target sfd_probe_fuzz sfd_mps_fuzz)
    add_custom_target(${target}
      COMMAND ${ARCADE_CLANGXX} -m32 -msse2 -mfpmath=sse -std=c++20 -g -O1
              -fsanitize=fuzzer,undefined -fsanitize-trap=undefined
              -I${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_DIR}/${target}.cc ${SFD_CORE_FUZZ_SOURCES} -lpthread
              -o ${CMAKE_BINARY_DIR}/bin/${target}
      DEPENDS ${CMAKE_CURRENT_LIST_DIR}/${target}.cc ${SFD_CORE_FUZZ_SOURCES}
      COMMENT "Building ${target} with clang")
  endforeach()
endif()
