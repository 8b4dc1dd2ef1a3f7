# Writes the number of test cases of a GoogleTest program to OUT.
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
# Suites start in the first column, cases are indented by two blanks.
string(REGEX MATCHALL "\n  [^ \n][^\n]*" cases "\n${listing}")
list(LENGTH cases count)
file(WRITE ${OUT} "${count}\n")
