# mingw-w64.cmake: what both Windows toolchain files share, for the
# TALLYMOOR_MINGW_TRIPLE they set: Debian's mingw-w64 compilers of the win32
# thread model, and headers and libraries from the Windows side only.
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
