# Cross-compiling for Windows x86-64 with Debian's mingw-w64. The -posix compilers, because the
# win32-thread ones have no std::thread, std::mutex or std::jthread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

# Libraries, headers and packages come from the Windows root only (the host's would link or
# include Linux builds); programs such as moc or python3 run on the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config of the Windows root, so a module that only the host has is not found.
set(PKG_CONFIG_EXECUTABLE ${mingw_target}-pkg-config CACHE FILEPATH "")

# ctest and gtest_discover_tests run the .exe files through wine.
find_program(VERDANE_WINE wine)
if(VERDANE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VERDANE_WINE})
endif()
