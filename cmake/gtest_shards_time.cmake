# Read by CTest (the include files of the shards and of the other tests):
# the run's time factor, from ARCADE_TEST_TIME_FACTOR as tools/test exports
# it (tools/lib/time-factor.bash), in tenths: every test's TIMEOUT is the
# seconds it takes on a quiet machine's bound times the factor. CMake's
# math is integer: a factor of 2.5 is 25 tenths, one of 2.25 is rounded up
# to 23. A number above 1000 counts as 1000 (the largest factor), one below
# 1 as 1. Unset, empty or no decimal number, the factor is 1 (a CTest run by
# hand).
if(NOT DEFINED ARCADE_TIME_FACTOR_TENTHS)
  set(ARCADE_TIME_FACTOR_TENTHS 10)
  set(factor "$ENV{ARCADE_TEST_TIME_FACTOR}")
  if(factor MATCHES "^0*([0-9]+)(\\.([0-9]+))?$")
    set(whole "${CMAKE_MATCH_1}")
    set(fraction "${CMAKE_MATCH_3}")
    string(LENGTH "${whole}" digits)
    # Five digits or more are above 1000 whatever follows (and kept out of
    # CMake's integer math).
    set(tenths 10000)
    if(digits LESS 5)
      set(tenth 0)
      if(fraction MATCHES "^([0-9])(.*)$")
        set(tenth "${CMAKE_MATCH_1}")
        # A fraction past the tenths rounds up.
        if(CMAKE_MATCH_2 MATCHES "[1-9]")
          math(EXPR tenth "${tenth} + 1")
        endif()
      endif()
      math(EXPR tenths "${whole} * 10 + ${tenth}")
    endif()
    if(tenths GREATER 10000)
      set(tenths 10000)
    elseif(tenths LESS 10)
      set(tenths 10)
    endif()
    set(ARCADE_TIME_FACTOR_TENTHS ${tenths})
  endif()
endif()

# Sets out to seconds times the run's time factor, rounded up.
function(arcade_scaled_timeout out seconds)
  math(EXPR scaled "(${seconds} * ${ARCADE_TIME_FACTOR_TENTHS} + 9) / 10")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()
