# Corpus replays of the fuzz targets. Each target's corpus (its seed inputs and
# every input that once crashed it) lives in fuzz_replay/corpus/<target>/; the
# target's entry point is built with the normal compiler and sanitizers beside
# a small driver (fuzz_replay/fuzz_replay_main.cc) that feeds it every file of
# that folder once. Each replay is one CTest test, "fuzz_replay.<target>",
# labelled "fuzz"; CTest runs it through the emulator like every test program.
include_guard(GLOBAL)

# The fuzz scripts give each target's sources; they guard against a second
# inclusion, so including them here is safe whether or not the test list
# above already did.
file(GLOB fuzz_replay_scripts CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/fuzz/*.cmake)
foreach(script IN LISTS fuzz_replay_scripts)
  include(${script})
endforeach()
include(${CMAKE_SOURCE_DIR}/fuzz/izca_fuzz.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/toolkit/fuzz/hsl_parser_fuzz.cmake)

set(FUZZ_REPLAY_DIR ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay)

# arcade_fuzz_replay(<target> SOURCES <files...> [INCLUDES <folders...>] [LIBS <libraries...>])
function(arcade_fuzz_replay target)
  cmake_parse_arguments(R "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  set(srcs ${R_SOURCES})
  list(REMOVE_DUPLICATES srcs)
  add_executable(${target}_replay ${FUZZ_REPLAY_DIR}/fuzz_replay_main.cc ${srcs})
  if(R_INCLUDES)
    target_include_directories(${target}_replay BEFORE PRIVATE ${R_INCLUDES})
  endif()
  target_link_libraries(${target}_replay PRIVATE Threads::Threads ${R_LIBS})
  add_test(NAME fuzz_replay.${target} COMMAND ${target}_replay ${FUZZ_REPLAY_DIR}/corpus/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()

get_property(fuzz_replay_targets GLOBAL PROPERTY ARCADE_FUZZ_TARGETS)
foreach(target IN LISTS fuzz_replay_targets)
  get_property(srcs GLOBAL PROPERTY ARCADE_FUZZ_SOURCES_${target})
  get_property(includes GLOBAL PROPERTY ARCADE_FUZZ_INCLUDES_${target})
  get_property(libs GLOBAL PROPERTY ARCADE_FUZZ_LIBS_${target})
  arcade_fuzz_replay(${target} SOURCES ${srcs} INCLUDES ${includes} LIBS ${libs})
endforeach()
arcade_fuzz_replay(izca_fuzz SOURCES ${IZCA_FUZZ_SOURCES})
arcade_fuzz_replay(hsl_parser_fuzz SOURCES ${HSL_PARSER_FUZZ_SOURCES} INCLUDES ${HSL_PARSER_FUZZ_INCLUDES})

# The program that wrote the seeds (not built by default; see its source).
add_executable(fuzz_seeds EXCLUDE_FROM_ALL
  ${FUZZ_REPLAY_DIR}/fuzz_seeds.cc ${FUZZ_REPLAY_DIR}/fuzz_seeds_media.cc ${FUZZ_REPLAY_DIR}/fuzz_seeds_data.cc
  ${CMAKE_CURRENT_LIST_DIR}/middleware/kpk_writer.cpp ${CMAKE_CURRENT_LIST_DIR}/middleware/utf_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/middleware/csb_writer.cpp)
target_link_libraries(fuzz_seeds PRIVATE test_common)
