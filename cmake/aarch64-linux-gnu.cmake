# aarch64-linux-gnu.cmake: cross-builds the static Linux program for 64-bit
# ARM with Debian's cross compiler (g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TALLYMOOR_CROSS_TRIPLE aarch64-linux-gnu)

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
