# The launcher keeps the exit-code policy: run under wine's cmd with a stand-in program that ends
# with 3, then 1, then 0, it starts the program three times with the site's arguments in the
# site's folder, logs each end, and stops after the 0.
#   cmake -DRUN=wine-run -DLAUNCHER=verdane-wall.cmd -DSTAND_IN=stand_in.exe -DWORK=DIR -P launcher_test.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${LAUNCHER} DESTINATION ${WORK})
file(COPY_FILE ${STAND_IN} ${WORK}/verdane.exe)
get_filename_component(launcher_name ${LAUNCHER} NAME)
# The site's folder in the wine prefix's profile (wine sets LOCALAPPDATA itself).
execute_process(COMMAND ${RUN} cmd /c "echo %LOCALAPPDATA%\\verdane\\LAUNCHERTEST"
                OUTPUT_VARIABLE state OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${RUN} winepath -u "${state}"
                OUTPUT_VARIABLE state OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${state})
set(ENV{STAND_IN_EXIT_CODES} "3,1,0")
execute_process(COMMAND ${RUN} cmd /c "Z:${WORK}/${launcher_name}" LAUNCHERTEST
                RESULT_VARIABLE result TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the launcher ended with ${result}, not 0")
endif()
file(READ ${state}/runs.txt runs)
string(REPLACE "\r" "" runs "${runs}")
if(NOT runs STREQUAL "LAUNCHERTEST 0 0\nLAUNCHERTEST 0 0\nLAUNCHERTEST 0 0\n")
  message(FATAL_ERROR "the program ran so, in ${state}:\n${runs}")
endif()
file(READ ${state}/verdane.log log)
foreach(expected "status: run 1" "ended with exit code 3" "ended with exit code 1"
                 "status: run 3" "ended with exit code 0")
  string(FIND "${log}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "no \"${expected}\" in verdane.log:\n${log}")
  endif()
endforeach()
