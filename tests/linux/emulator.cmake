# A build for an ARM CPU runs its programs through the emulator that its
# toolchain names, which a program built for that CPU must show here. Where
# the emulator says that this machine cannot run them (exit status 77), the
# tests are still built, and one test tells, in one line, why they are
# skipped; any other failure stops the build. programs_run says which.
set(programs_run ON)
file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/none_ran.txt)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(probe_expected "a program for this CPU ran")
  try_run(probe_status probe_built ${CMAKE_CURRENT_BINARY_DIR}/emulator_probe
    ${CMAKE_CURRENT_LIST_DIR}/emulator_probe.cpp
    RUN_OUTPUT_VARIABLE probe_output)
  string(STRIP "${probe_output}" probe_output)
  if(probe_status EQUAL 77)
    set(programs_run OFF)
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/none_ran.txt "${probe_output}\n")
    add_test(NAME Emulator.RunsThisCpu COMMAND sh -c "echo '${probe_output}'; exit 77")
    set_tests_properties(Emulator.RunsThisCpu PROPERTIES SKIP_RETURN_CODE 77)
  elseif(NOT probe_status EQUAL 0 OR NOT probe_output STREQUAL probe_expected)
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    message(FATAL_ERROR "${emulator} ran no program for this CPU: "
      "exit status ${probe_status}, output \"${probe_output}\", not \"${probe_expected}\"")
  endif()
endif()
