# A part of the tests or benchmarks whose tools are not installed is left out
# of the build, and the configuration says which and why. With
# TOBBELIN_EVERY_SUITE (scripts/test.sh sets it, where every test must run)
# that fails the configuration instead.
option(TOBBELIN_EVERY_SUITE "Fail the configuration when a suite's tools are missing" OFF)
function(tobbelin_left_out what needs)
  if(TOBBELIN_EVERY_SUITE)
    message(FATAL_ERROR "${what} cannot be built without ${needs}: scripts/setup-debian.sh test "
                        "installs them")
  endif()
  message(STATUS "Left out: ${what}, for want of ${needs} (scripts/setup-debian.sh test "
                 "installs them)")
endfunction()
