# Read by CTest: adds the shards of one GoogleTest program. The variables
# ARCADE_SHARD_* are set by the include file that arcade_add_gtest_shards
# generates. A shard's cost is the seconds it is expected to take, less a
# hundredth for each shard before it: of one program's shards the first
# start first, and the long cases of the replayed plays are listed first.
# The first shard may have a cost of its own (ARCADE_SHARD_FIRST_COST). The
# cases of each ARCADE_SHARD_ALONE pattern run as a shard of their own,
# which starts before the program's other shards; those leave them out. Every
# TIMEOUT is the quiet machine's bound times the run's time factor.
include("${CMAKE_CURRENT_LIST_DIR}/gtest_shards_time.cmake")
set(count 0)
set(cases "")
if(EXISTS "${ARCADE_SHARD_LIST}")
  # The first line counts the cases, each line after it names one.
  file(STRINGS "${ARCADE_SHARD_LIST}" cases)
  list(POP_FRONT cases count)
endif()
if(NOT EXISTS "${ARCADE_SHARD_EXE}" OR NOT count GREATER 0)
  # A program that was not built (or lists no case) fails by name.
  add_test("${ARCADE_SHARD_PREFIX}NOT_BUILT" "${ARCADE_SHARD_CMAKE}" -E false)
  set_tests_properties("${ARCADE_SHARD_PREFIX}NOT_BUILT" PROPERTIES LABELS "${ARCADE_SHARD_LABEL}")
  return()
endif()

# A cost in seconds times 100, as CTest's COST: "1234" is 12.34.
function(arcade_shard_cost out hundredths)
  if(hundredths LESS 1)
    set(hundredths 1)
  endif()
  string(LENGTH "${hundredths}" digits)
  if(digits LESS 3)
    string(PREPEND hundredths "00")
    string(LENGTH "${hundredths}" digits)
  endif()
  math(EXPR whole "${digits} - 2")
  string(SUBSTRING "${hundredths}" 0 ${whole} cost_whole)
  string(SUBSTRING "${hundredths}" ${whole} 2 cost_part)
  set(${out} "${cost_whole}.${cost_part}" PARENT_SCOPE)
endfunction()

set(cmd)
# Under tools/test each shard runs under the set-up's supervisor
# (tools/supervise/): a request reaches the shard once, and whatever the
# test program leaves running (a failed test's commands, an X server) ends
# with it, also when CTest ends the shard at its bound.
if(DEFINED ENV{ARCADE_SUPERVISOR} AND EXISTS "$ENV{ARCADE_SUPERVISOR}")
  list(APPEND cmd "$ENV{ARCADE_SUPERVISOR}" run --as "${ARCADE_SHARD_PREFIX}shard" --)
endif()
if(ARCADE_SHARD_DISPLAY)
  list(APPEND cmd "${ARCADE_SHARD_HEADLESS_X}" run --)
endif()
if(ARCADE_SHARD_EMULATOR)
  list(APPEND cmd ${ARCADE_SHARD_EMULATOR})
endif()
list(APPEND cmd "${ARCADE_SHARD_EXE}")
set(fixtures ${ARCADE_SHARD_FIXTURES})
set(display_env)
if(ARCADE_SHARD_DISPLAY)
  # After the run's warm-up (tests/CMakeLists.txt): its data tree is the
  # one the replayed plays link to, and the shader cache is filled.
  list(APPEND fixtures run_tree)
  set(display_env "ARCADE_RUN_TREE=${ARCADE_SHARD_WORKDIR}/run-tree/fs")
endif()

# Adds the shard name running the program with the extra arguments args
# (a list) and the variables env.
function(arcade_add_shard name args env timeout cost)
  # GoogleTest's own results of the shard, read by tools/gtest-failures:
  # CTest cuts a long output, these name every failed case in full.
  list(APPEND env "GTEST_OUTPUT=json:${ARCADE_SHARD_WORKDIR}/gtest-results/${name}.json" ${display_env})
  add_test("${name}" ${cmd} ${args})
  arcade_scaled_timeout(scaled ${timeout})
  set_tests_properties("${name}" PROPERTIES
    ENVIRONMENT "${env}"
    WORKING_DIRECTORY "${ARCADE_SHARD_WORKDIR}"
    LABELS "${ARCADE_SHARD_LABEL}"
    TIMEOUT ${scaled}
    COST ${cost})
  if(fixtures)
    set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endfunction()

# The cases alone: a shard for each pattern, named after it, the cases it
# matches counted out of the others.
set(alone_cases)
set(exclude "")
arcade_shard_cost(alone_cost "${ARCADE_SHARD_ALONE_COST}00")
foreach(pattern IN LISTS ARCADE_SHARD_ALONE)
  # GoogleTest's pattern as a regular expression: * any run, ? one character.
  string(REGEX REPLACE "([][.+^$()|\\\\])" "\\\\\\1" regex "${pattern}")
  string(REPLACE "*" ".*" regex "${regex}")
  string(REPLACE "?" "." regex "${regex}")
  if(cases)
    set(matched ${cases})
    list(FILTER matched INCLUDE REGEX "^${regex}$")
  else()
    # A list written before it named the cases (the program not linked
    # since): the pattern is taken for one case.
    set(matched "${pattern}")
  endif()
  string(REGEX REPLACE "[^A-Za-z0-9_.-]" "_" shard_name "${pattern}")
  set(name "${ARCADE_SHARD_PREFIX}${shard_name}")
  if(NOT matched)
    # A case renamed or gone: its pattern fails by name rather than let the
    # program's shards run without it unnoticed.
    add_test("${name}.NO_SUCH_CASE" "${ARCADE_SHARD_CMAKE}" -E echo "no case of ${ARCADE_SHARD_EXE} matches ${pattern}")
    set_tests_properties("${name}.NO_SUCH_CASE" PROPERTIES LABELS "${ARCADE_SHARD_LABEL}" WILL_FAIL ON)
    continue()
  endif()
  list(APPEND alone_cases ${matched})
  string(APPEND exclude ":${pattern}")
  arcade_add_shard("${name}" "--gtest_filter=${pattern}" "" ${ARCADE_SHARD_ALONE_TIMEOUT} ${alone_cost})
endforeach()
list(REMOVE_DUPLICATES alone_cases)
list(LENGTH alone_cases alone_count)
math(EXPR count "${count} - ${alone_count}")
if(count LESS 1)
  return()
endif()
set(filter)
if(exclude)
  string(SUBSTRING "${exclude}" 1 -1 exclude)
  set(filter "--gtest_filter=-${exclude}")
endif()

math(EXPR shards "(${count} + ${ARCADE_SHARD_CASES} - 1) / ${ARCADE_SHARD_CASES}")
if(shards LESS 1)
  set(shards 1)
endif()
math(EXPR last "${shards} - 1")
foreach(i RANGE ${last})
  math(EXPR n "${i} + 1")
  if(i EQUAL 0 AND DEFINED ARCADE_SHARD_FIRST_COST)
    math(EXPR cost "${ARCADE_SHARD_FIRST_COST} * 100")
  else()
    math(EXPR cost "${ARCADE_SHARD_COST} * 100 - ${i}")
  endif()
  arcade_shard_cost(cost ${cost})
  arcade_add_shard("${ARCADE_SHARD_PREFIX}shard-${n}-of-${shards}" "${filter}"
                   "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}" ${ARCADE_SHARD_TIMEOUT} ${cost})
endforeach()
