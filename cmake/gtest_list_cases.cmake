# Writes the number of test cases of a GoogleTest program to OUT's first
# line, then each case's full name (Suite.Case) on a line of its own.
# Run with -DEXE=<program> -DEMULATOR=<prefix or empty> -DOUT=<file>.
if(EMULATOR)
  set(cmd ${EMULATOR} ${EXE})
else()
  set(cmd ${EXE})
endif()
execute_process(COMMAND ${cmd} --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${status})")
endif()
# Suites start in the first column, cases are indented by two blanks; either
# may be followed by a comment (a typed or parameterised test's "# ...").
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(names "")
set(count 0)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  ([^ #]+)")
    string(APPEND names "${suite}${CMAKE_MATCH_1}\n")
    math(EXPR count "${count} + 1")
  elseif(line MATCHES "^([^ #]+)")
    set(suite "${CMAKE_MATCH_1}")
  endif()
endforeach()
file(WRITE ${OUT} "${count}\n${names}")
