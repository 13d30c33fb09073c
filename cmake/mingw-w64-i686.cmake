# mingw-w64-i686.cmake: cross-builds tallymoor.exe for 32-bit Windows (and
# so for every Windows from XP on) with Debian's mingw-w64 toolchain
# (g++-mingw-w64-i686-win32), in the win32 thread model like the 64-bit
# program.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TALLYMOOR_CROSS_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
