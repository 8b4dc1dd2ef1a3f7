# Registers a GoogleTest program with CTest as a few shards instead of one
# CTest test per case: under the user-mode emulator a process costs most of a
# second before its first case runs, so one process per shard saves most of
# the run. A shard runs the program with GoogleTest's own sharding variables
# and writes GoogleTest's results as JSON into gtest-results/<test name>.json
# of the build, from which tools/gtest-failures names every failed case.
#
# arcade_add_gtest_shards(<target> PREFIX <name> LABEL <label>
#                         [CASES_PER_SHARD <n>] [DISPLAY] [TIMEOUT <s>]
#                         [COST <s>] [FIRST_COST <s>] [FIXTURES <name>...]
#                         [ALONE <case>...] [ALONE_COST <s>] [ALONE_TIMEOUT <s>])
# DISPLAY shards each run under an X server of their own (tools/headless-x
# run), so they can run in parallel without seeing each other's windows.
# TIMEOUT is a shard's bound on a quiet machine: CTest multiplies it by the
# run's time factor (cmake/gtest_shards_time.cmake). COST is the seconds a
# shard is expected to take (its time-out when not given); CTest starts the
# costliest first when it has no times of its own from an earlier run, so
# that a cold run does not leave a long shard for its end. FIRST_COST is the
# first shard's, when the program's first case is longer than the rest.
# FIXTURES are CTest fixtures every shard requires (display shards require
# the run's warm-up, run_tree, besides). ALONE names cases (GoogleTest
# patterns, such as Suite.Case or Suite.Prefix*) that cost far more than the
# rest: each pattern's cases run as a shard of their own,
# <PREFIX><pattern>, with ALONE_COST and ALONE_TIMEOUT (COST and TIMEOUT when
# not given), and the other shards leave them out; a pattern that names no
# case of the program fails by name.

include_guard(GLOBAL)
set(ARCADE_GTEST_SHARDS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(arcade_add_gtest_shards target)
  cmake_parse_arguments(A "DISPLAY" "PREFIX;LABEL;CASES_PER_SHARD;TIMEOUT;COST;FIRST_COST;ALONE_COST;ALONE_TIMEOUT"
                        "FIXTURES;ALONE" ${ARGN})
  if(NOT A_CASES_PER_SHARD)
    set(A_CASES_PER_SHARD 60)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  if(NOT A_COST)
    set(A_COST ${A_TIMEOUT})
  endif()
  if(NOT A_ALONE_TIMEOUT)
    set(A_ALONE_TIMEOUT ${A_TIMEOUT})
  endif()
  if(NOT A_ALONE_COST)
    set(A_ALONE_COST ${A_COST})
  endif()
  foreach(pattern IN LISTS A_ALONE)
    if(pattern MATCHES "[-: ]")
      message(FATAL_ERROR "arcade_add_gtest_shards(${target}): ALONE takes one positive pattern a case: ${pattern}")
    endif()
  endforeach()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}.cases)
  # The case list is taken right after linking, in parallel with the rest of
  # the build, so the test run starts without listing every program first.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} "-DEXE=$<TARGET_FILE:${target}>"
            "-DEMULATOR=${ARCADE_EMULATOR}" "-DOUT=${list_file}"
            -P ${ARCADE_GTEST_SHARDS_DIR}/gtest_list_cases.cmake
    VERBATIM)
  if(NOT A_FIRST_COST)
    set(A_FIRST_COST ${A_COST})
  endif()
  if(A_DISPLAY)
    set(display 1)
  else()
    set(display 0)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(ARCADE_SHARD_EXE \"$<TARGET_FILE:${target}>\")
set(ARCADE_SHARD_LIST \"${list_file}\")
set(ARCADE_SHARD_PREFIX \"${A_PREFIX}\")
set(ARCADE_SHARD_LABEL \"${A_LABEL}\")
set(ARCADE_SHARD_CASES \"${A_CASES_PER_SHARD}\")
set(ARCADE_SHARD_DISPLAY ${display})
set(ARCADE_SHARD_FIXTURES \"${A_FIXTURES}\")
set(ARCADE_SHARD_TIMEOUT ${A_TIMEOUT})
set(ARCADE_SHARD_COST ${A_COST})
set(ARCADE_SHARD_FIRST_COST ${A_FIRST_COST})
set(ARCADE_SHARD_ALONE \"${A_ALONE}\")
set(ARCADE_SHARD_ALONE_TIMEOUT ${A_ALONE_TIMEOUT})
set(ARCADE_SHARD_ALONE_COST ${A_ALONE_COST})
set(ARCADE_SHARD_EMULATOR \"${ARCADE_EMULATOR}\")
set(ARCADE_SHARD_CMAKE \"${CMAKE_COMMAND}\")
set(ARCADE_SHARD_WORKDIR \"${CMAKE_BINARY_DIR}\")
set(ARCADE_SHARD_HEADLESS_X \"${CMAKE_SOURCE_DIR}/tools/headless-x\")
include(\"${ARCADE_GTEST_SHARDS_DIR}/gtest_shards_ctest.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Registers one CTest test whose TIMEOUT, the seconds it may take on a quiet
# machine, CTest multiplies by the run's time factor: the test is added by an
# include file that CTest reads when it runs (add_test's own TIMEOUT is fixed
# at configure time).
#
# arcade_add_scaled_test(<name> TIMEOUT <s> COMMAND <program or target> <args>...
#                        [PROPERTIES <property> <value>...])
# A target as the program runs through the build's emulator, as add_test
# runs it. Arguments may hold generator expressions.
function(arcade_add_scaled_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "COMMAND;PROPERTIES" ${ARGN})
  if(NOT A_TIMEOUT OR NOT A_COMMAND)
    message(FATAL_ERROR "arcade_add_scaled_test(${name}): TIMEOUT and COMMAND are needed")
  endif()
  list(POP_FRONT A_COMMAND program)
  set(words)
  if(TARGET ${program})
    if(ARCADE_EMULATOR)
      list(APPEND words ${ARCADE_EMULATOR})
    endif()
    list(APPEND words "$<TARGET_FILE:${program}>")
  else()
    list(APPEND words ${program})
  endif()
  list(APPEND words ${A_COMMAND})
  # Each word as a bracket argument, so that no character of it is read as
  # CMake syntax.
  set(command "")
  foreach(word IN LISTS words)
    string(APPEND command " [==[${word}]==]")
  endforeach()
  set(properties "")
  foreach(word IN LISTS A_PROPERTIES)
    string(APPEND properties " [==[${word}]==]")
  endforeach()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/scaled_tests/${name}.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"include(\"${ARCADE_GTEST_SHARDS_DIR}/gtest_shards_time.cmake\")
arcade_scaled_timeout(timeout ${A_TIMEOUT})
add_test([==[${name}]==]${command})
set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT \${timeout}${properties})
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
