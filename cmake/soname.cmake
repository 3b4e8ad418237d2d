# The soname of a shared library found at configure time: what a program that loads the library
# itself (dlopen) asks for, instead of linking it.
function(library_soname out library)
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${dynamic}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no soname in ${library}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
