# Read by CTest: adds the shards of one GoogleTest program. The variables
# ARCADE_SHARD_* are set by the include file that arcade_add_gtest_shards
# generates. A shard's cost is the seconds it is expected to take, less a
# hundredth for each shard before it: of one program's shards the first
# start first, and the long cases of the replayed plays are listed first.
# The first shard may have a cost of its own (ARCADE_SHARD_FIRST_COST).
set(count 0)
if(EXISTS "${ARCADE_SHARD_LIST}")
  file(READ "${ARCADE_SHARD_LIST}" count)
  string(STRIP "${count}" count)
endif()
if(NOT EXISTS "${ARCADE_SHARD_EXE}" OR count EQUAL 0)
  # A program that was not built (or lists no case) fails by name.
  add_test("${ARCADE_SHARD_PREFIX}NOT_BUILT" "${ARCADE_SHARD_CMAKE}" -E false)
  set_tests_properties("${ARCADE_SHARD_PREFIX}NOT_BUILT" PROPERTIES LABELS "${ARCADE_SHARD_LABEL}")
  return()
endif()
math(EXPR shards "(${count} + ${ARCADE_SHARD_CASES} - 1) / ${ARCADE_SHARD_CASES}")
if(shards LESS 1)
  set(shards 1)
endif()
set(cmd)
if(ARCADE_SHARD_DISPLAY)
  list(APPEND cmd "${ARCADE_SHARD_HEADLESS_X}" run --)
endif()
if(ARCADE_SHARD_EMULATOR)
  list(APPEND cmd ${ARCADE_SHARD_EMULATOR})
endif()
list(APPEND cmd "${ARCADE_SHARD_EXE}")
math(EXPR last "${shards} - 1")
foreach(i RANGE ${last})
  math(EXPR n "${i} + 1")
  if(i EQUAL 0 AND DEFINED ARCADE_SHARD_FIRST_COST)
    math(EXPR cost "${ARCADE_SHARD_FIRST_COST} * 100")
  else()
    math(EXPR cost "${ARCADE_SHARD_COST} * 100 - ${i}")
  endif()
  if(cost LESS 1)
    set(cost 1)
  endif()
  string(LENGTH "${cost}" digits)
  if(digits LESS 3)
    string(PREPEND cost "00")
    string(LENGTH "${cost}" digits)
  endif()
  math(EXPR whole "${digits} - 2")
  string(SUBSTRING "${cost}" 0 ${whole} cost_whole)
  string(SUBSTRING "${cost}" ${whole} 2 cost_part)
  set(cost "${cost_whole}.${cost_part}")
  set(name "${ARCADE_SHARD_PREFIX}shard-${n}-of-${shards}")
  # GoogleTest's own results of the shard, read by tools/gtest-failures:
  # CTest cuts a long output, these name every failed case in full.
  set(env "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  list(APPEND env "GTEST_OUTPUT=json:${ARCADE_SHARD_WORKDIR}/gtest-results/${name}.json")
  add_test("${name}" ${cmd})
  set_tests_properties("${name}" PROPERTIES
    ENVIRONMENT "${env}"
    WORKING_DIRECTORY "${ARCADE_SHARD_WORKDIR}"
    LABELS "${ARCADE_SHARD_LABEL}"
    TIMEOUT ${ARCADE_SHARD_TIMEOUT}
    COST ${cost})
  set(fixtures ${ARCADE_SHARD_FIXTURES})
  if(ARCADE_SHARD_DISPLAY)
    # After the run's warm-up (tests/CMakeLists.txt): its data tree is the
    # one the replayed plays link to, and the shader cache is filled.
    list(APPEND fixtures run_tree)
    set_tests_properties("${name}" PROPERTIES
      ENVIRONMENT "${env};ARCADE_RUN_TREE=${ARCADE_SHARD_WORKDIR}/run-tree/fs")
  endif()
  if(fixtures)
    set_tests_properties("${name}" PROPERTIES FIXTURES_REQUIRED "${fixtures}")
  endif()
endforeach()
