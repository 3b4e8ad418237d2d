# The Windows build, cross-compiled with cmake/mingw-w64.cmake: the tests run through wine with
# the DLLs found where the build has them, and `cmake --install` lays out the folder a Windows
# PC runs from (the programs, Qt's DLLs and plugins, the compiler's runtime DLLs, the font's
# licence, the examples and, from packaging/windows, the logon task), which scripts/windows zips
# and makes the installer of.

# One folder: Windows finds a program's DLLs beside it, and Qt its plugins in folders beside that.
set(CMAKE_INSTALL_BINDIR . CACHE STRING "" FORCE)
set(CMAKE_INSTALL_DATAROOTDIR . CACHE STRING "" FORCE)

# The runtime DLLs of the compiler: every program and Qt's DLLs need them (libssp the stack
# protector's checks).
set(mingw_runtime_dlls)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll libssp-0.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  get_filename_component(found "${found}" REALPATH)
  list(APPEND mingw_runtime_dlls "${found}")
endforeach()

# The tests and gtest_discover_tests run through wine in a prefix of this build (made once by
# scripts/windows; tests write to the profile's folders, so builds do not share one), with Qt's
# and the runtime's DLLs on the program path and wine's Mono and Gecko installers kept quiet.
set(VERDANE_WINEPREFIX "${PROJECT_BINARY_DIR}/wine" CACHE PATH "the wine prefix the tests run in")
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_bin_dir "${qt_core_dll}" DIRECTORY)
set(dll_dirs "${qt_bin_dir}")
foreach(dll IN LISTS mingw_runtime_dlls)
  get_filename_component(dir "${dll}" DIRECTORY)
  list(APPEND dll_dirs "${dir}")
endforeach()
list(REMOVE_DUPLICATES dll_dirs)
list(TRANSFORM dll_dirs PREPEND "Z:")
string(JOIN ";" wine_path ${dll_dirs})
if(VERDANE_WINE)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/wine-run @ONLY CONTENT [[#!/bin/sh
# Runs a program of this build under wine as the tests do: wine-run PROGRAM.exe ARGS...
export WINEPREFIX="@VERDANE_WINEPREFIX@"
export WINEPATH="@wine_path@"
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEDEBUG="${WINEDEBUG--all}"
exec "@VERDANE_WINE@" "$@"
]])
  file(CHMOD ${PROJECT_BINARY_DIR}/wine-run PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()

# What the programs load: Qt's DLLs, the windows platform plugin, the two SQL drivers.
set(qt_modules Core Gui Sql)
if(TARGET Qt6::Network)
  list(APPEND qt_modules Network)
endif()
foreach(module IN LISTS qt_modules)
  install(IMPORTED_RUNTIME_ARTIFACTS Qt6::${module} RUNTIME DESTINATION .)
endforeach()
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QWindowsIntegrationPlugin LIBRARY DESTINATION platforms
        RUNTIME DESTINATION platforms)
install(IMPORTED_RUNTIME_ARTIFACTS Qt6::QSQLiteDriverPlugin Qt6::QODBCDriverPlugin
        LIBRARY DESTINATION sqldrivers RUNTIME DESTINATION sqldrivers)
install(FILES ${mingw_runtime_dlls} DESTINATION .)
