# The soname of a shared library found at configure time: what a program that loads the library
# itself (dlopen, LoadLibrary) asks for, instead of linking it. On Windows the library found is
# an import library, which records the name of its DLL.
function(library_soname out library)
  if(WIN32)
    find_program(VERDANE_DLLTOOL NAMES ${CMAKE_DLLTOOL} x86_64-w64-mingw32-dlltool dlltool REQUIRED)
    execute_process(COMMAND ${VERDANE_DLLTOOL} --identify ${library} OUTPUT_VARIABLE name
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT name)
      message(FATAL_ERROR "no DLL named in ${library}")
    endif()
    set(${out} "${name}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND objdump -p ${library} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "SONAME +([^\n ]+)" found "${dynamic}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "no soname in ${library}")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
