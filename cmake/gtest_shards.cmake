# Registers a GoogleTest program with CTest as a few shards instead of one
# CTest test per case: under the user-mode emulator a process costs most of a
# second before its first case runs, so one process per shard saves most of
# the run. A shard runs the program with GoogleTest's own sharding variables
# and writes GoogleTest's results as JSON into gtest-results/<test name>.json
# of the build, from which tools/gtest-failures names every failed case.
#
# arcade_add_gtest_shards(<target> PREFIX <name> LABEL <label>
#                         [CASES_PER_SHARD <n>] [DISPLAY] [TIMEOUT <s>]
#                         [COST <s>] [FIRST_COST <s>] [FIXTURES <name>...])
# DISPLAY shards each run under an X server of their own (tools/headless-x
# run), so they can run in parallel without seeing each other's windows.
# COST is the seconds a shard is expected to take (its time-out when not
# given); CTest starts the costliest first when it has no times of its own
# from an earlier run, so that a cold run does not leave a long shard for
# its end. FIRST_COST is the first shard's, when the program's first case is
# longer than the rest. FIXTURES are CTest fixtures every shard requires
# (display shards require the run's warm-up, run_tree, besides).

set(ARCADE_GTEST_SHARDS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(arcade_add_gtest_shards target)
  cmake_parse_arguments(A "DISPLAY" "PREFIX;LABEL;CASES_PER_SHARD;TIMEOUT;COST;FIRST_COST" "FIXTURES" ${ARGN})
  if(NOT A_CASES_PER_SHARD)
    set(A_CASES_PER_SHARD 60)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 600)
  endif()
  if(NOT A_COST)
    set(A_COST ${A_TIMEOUT})
  endif()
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
set(ARCADE_SHARD_EMULATOR \"${ARCADE_EMULATOR}\")
set(ARCADE_SHARD_CMAKE \"${CMAKE_COMMAND}\")
set(ARCADE_SHARD_WORKDIR \"${CMAKE_BINARY_DIR}\")
set(ARCADE_SHARD_HEADLESS_X \"${CMAKE_SOURCE_DIR}/tools/headless-x\")
include(\"${ARCADE_GTEST_SHARDS_DIR}/gtest_shards_ctest.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
