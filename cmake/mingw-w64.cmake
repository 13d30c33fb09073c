# mingw-w64.cmake: what both Windows toolchain files share, for the
# TALLYMOOR_CROSS_TRIPLE they set: Debian's mingw-w64 compilers of the win32
# thread model, and headers and libraries from the Windows side only.
set(TALLYMOOR_CROSS_SUFFIX -win32)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
set(CMAKE_RC_COMPILER ${TALLYMOOR_CROSS_TRIPLE}-windres)
