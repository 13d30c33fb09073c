# mingw-w64-x86_64.cmake: cross-builds tallymoor.exe for 64-bit Windows with
# Debian's mingw-w64 toolchain (g++-mingw-w64-x86-64-win32). The win32
# thread model, not the posix one: the posix thread library imports
# GetTickCount64, which Windows XP x64 lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLYMOOR_CROSS_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
