# debian-cross.cmake: what every build with one of Debian's cross compilers
# shares, for the TALLYMOOR_CROSS_TRIPLE its toolchain file sets (and
# TALLYMOOR_CROSS_SUFFIX, the suffix of the compilers' names, if any): the
# compilers, and headers and libraries from the target's side only
# (/usr/TRIPLE); build tools come from the host.
set(CMAKE_C_COMPILER ${TALLYMOOR_CROSS_TRIPLE}-gcc${TALLYMOOR_CROSS_SUFFIX})
set(CMAKE_CXX_COMPILER ${TALLYMOOR_CROSS_TRIPLE}-g++${TALLYMOOR_CROSS_SUFFIX})

set(CMAKE_FIND_ROOT_PATH /usr/${TALLYMOOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
