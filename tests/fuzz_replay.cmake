# Corpus replays of the fuzz targets. Each target's corpus (its seed inputs and
# every input that once crashed it) lives in fuzz_replay/corpus/<target>/; the
# target's entry point is built with the normal compiler and sanitizers beside
# a small driver (fuzz_replay/fuzz_replay_main.cc) that feeds it every file of
# that folder once. Each replay is one CTest test, "fuzz_replay.<target>",
# labelled "fuzz"; CTest runs it through the emulator like every test program.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/gtest_shards.cmake)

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

# The driver, one object for every replay.
add_library(fuzz_replay_main OBJECT ${FUZZ_REPLAY_DIR}/fuzz_replay_main.cc)

# arcade_fuzz_replay(<target> SOURCES <files...> [INCLUDES <folders...>] [LIBS <libraries...>])
#
# The product sources among a target's own come from the product libraries,
# which compile them with the same flags, rather than being compiled again:
# the linker takes from a library only the objects the entry point reaches.
# A target with folders of its own headers (INCLUDES) compiles its sources
# itself, as those headers stand in for product ones.
function(arcade_fuzz_replay target)
  cmake_parse_arguments(R "" "" "SOURCES;INCLUDES;LIBS" ${ARGN})
  set(srcs ${R_SOURCES})
  list(REMOVE_DUPLICATES srcs)
  set(libs)
  if(NOT R_INCLUDES)
    set(own)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      set(lib)
      set(lib_folder)
      foreach(folder IN LISTS ARCADE_LIBRARY_FOLDERS)
        string(LENGTH "${lib_folder}" longest)
        string(LENGTH "${folder}" length)
        if(rel MATCHES "^${folder}/" AND length GREATER longest)
          set(lib_folder ${folder})
        endif()
      endforeach()
      if(lib_folder)
        string(REPLACE "/" "_" lib ${lib_folder})
        if(lib STREQUAL "game")
          set(lib game_lib)
        endif()
      endif()
      if(lib AND TARGET ${lib})
        list(APPEND libs ${lib})
      else()
        list(APPEND own ${src})
      endif()
    endforeach()
    set(srcs ${own})
    list(REMOVE_DUPLICATES libs)
  endif()
  add_executable(${target}_replay ${srcs})
  if(R_INCLUDES)
    target_include_directories(${target}_replay BEFORE PRIVATE ${R_INCLUDES})
  endif()
  if(libs)
    target_link_libraries(${target}_replay PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  endif()
  target_link_libraries(${target}_replay PRIVATE fuzz_replay_main Threads::Threads ${R_LIBS})
  # Its bound is multiplied by the run's time factor (cmake/gtest_shards.cmake).
  arcade_add_scaled_test(fuzz_replay.${target} TIMEOUT 300
    COMMAND ${target}_replay ${FUZZ_REPLAY_DIR}/corpus/${target} PROPERTIES LABELS fuzz)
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
