# arm-linux-gnueabi.cmake: cross-builds the static Linux program for every
# 32-bit ARM with Debian's armel cross compiler (g++-arm-linux-gnueabi):
# ARMv5TE code with the soft-float calling convention, which every Raspberry
# Pi runs, from the Pi 1 and Zero on. Debian's armhf compiler cannot serve
# them: its C library's start code is Thumb-2, which the Pi 1's ARMv6 lacks.
# A static program carries its own calling convention, so the same program
# runs on armhf and on armel systems and is packaged for both.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)

set(TALLYMOOR_CROSS_TRIPLE arm-linux-gnueabi)
# 64-bit file offsets and times. With 32-bit offsets, reading a directory
# on a file system with 64-bit entry offsets fails with EOVERFLOW, so the
# case-blind lookup in FBB's directory would see no entries at all and
# create a second score file beside the one it should have found.
set(CMAKE_CXX_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")
set(CMAKE_C_FLAGS_INIT "-D_FILE_OFFSET_BITS=64 -D_TIME_BITS=64")

include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
