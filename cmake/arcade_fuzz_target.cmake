# libFuzzer targets of the parsers. arcade_fuzz_target() records a target's
# sources (read again by the corpus replay, tests/fuzz_replay.cmake) and, when
# clang is present, adds a custom target that builds the fuzzer into bin/; the
# fuzzers are not part of "all". "native" builds for the host with
# AddressSanitizer; "i386" builds for the 32-bit layouts, where only
# UndefinedBehaviorSanitizer (trapping) runs under qemu-i386, with guard pages
# standing in for AddressSanitizer.
include_guard(GLOBAL)
find_program(ARCADE_CLANGXX clang++)

# arcade_fuzz_target(<name> <native|i386> <what it fuzzes>
#                    SOURCES <files...> [INCLUDES <folders...>] [LIBS <flags...>])
function(arcade_fuzz_target name mode what)
  cmake_parse_arguments(F "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ARCADE_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY ARCADE_FUZZ_SOURCES_${name} ${F_SOURCES})
  set_property(GLOBAL PROPERTY ARCADE_FUZZ_INCLUDES_${name} ${F_INCLUDES})
  set_property(GLOBAL PROPERTY ARCADE_FUZZ_LIBS_${name} ${F_LIBS})
  if(NOT ARCADE_CLANGXX)
    return()
  endif()
  if(mode STREQUAL "i386")
    set(flags -m32 -msse2 -mfpmath=sse -fsanitize=fuzzer,undefined -fsanitize-trap=undefined)
  else()
    set(flags -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  endif()
  set(includes)
  foreach(dir IN LISTS F_INCLUDES)
    list(APPEND includes -I${dir})
  endforeach()
  add_custom_target(${name}
    COMMAND ${ARCADE_CLANGXX} ${flags} -std=c++20 -g -O1 -pthread ${includes} -I${CMAKE_SOURCE_DIR}
            ${F_SOURCES} ${F_LIBS} -o ${CMAKE_BINARY_DIR}/bin/${name}
    DEPENDS ${F_SOURCES}
    COMMENT "Building the ${what} fuzzer with clang")
endfunction()
