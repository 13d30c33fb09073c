# mingw-w64-i686.cmake: cross-builds tallymoor.exe for 32-bit Windows (and
# so for every Windows from XP on) with Debian's mingw-w64 toolchain
# (g++-mingw-w64-i686-win32), in the win32 thread model like the 64-bit
# program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TALLYMOOR_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLYMOOR_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${TALLYMOOR_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${TALLYMOOR_MINGW_TRIPLE}-windres)

# Headers and libraries come from the Windows side only; build tools from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLYMOOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
