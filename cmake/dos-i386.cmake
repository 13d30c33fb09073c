# dos-i386.cmake: builds TALLYMOR.COM, the DOS program, with Debian's own
# g++ and binutils: real-mode code for a 386 or later (-m16), linked as a
# tiny-model .COM by cmake/dos-com.ld, with the program's own small runtime
# (src/platform/dos) in place of any library.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TALLYMOOR_DOS ON)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# There is no runtime to link a test program with.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(TALLYMOOR_DOS_FLAGS
  "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-stack-protector -fno-threadsafe-statics \
-ffunction-sections -fdata-sections -fno-tree-loop-distribute-patterns \
-idirafter \"${CMAKE_CURRENT_LIST_DIR}/dos-stub\"")
set(CMAKE_CXX_FLAGS_INIT "${TALLYMOOR_DOS_FLAGS}")
set(CMAKE_ASM_FLAGS_INIT "-m16")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Os")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Os")
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-m16 -nostdlib -static -Wl,-m,elf_i386 -Wl,--gc-sections -Wl,--build-id=none \
-Wl,--no-warn-rwx-segments \
\"-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/dos-com.ld\"")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
