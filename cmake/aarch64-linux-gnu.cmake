# aarch64-linux-gnu.cmake: cross-builds the static Linux program for 64-bit
# ARM with Debian's cross compiler (g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALLYMOOR_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TALLYMOOR_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TALLYMOOR_CROSS_TRIPLE}-g++)
# The Debian architecture the package is built for.
set(TALLYMOOR_DEB_ARCHITECTURE arm64)
# How a test on this machine runs the program.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)

# Headers and libraries come from the target's side only; build tools from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLYMOOR_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
