# mingw-w64-x86_64.cmake: cross-builds tallymoor.exe for 64-bit Windows with
# Debian's mingw-w64 toolchain (g++-mingw-w64-x86-64-win32). The win32
# thread model, not the posix one: the posix thread library imports
# GetTickCount64, which Windows XP x64 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLYMOOR_MINGW_TRIPLE x86_64-w64-mingw32)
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
