# dos-program.cmake: the DOS programs' own runtime, and
# tallymoor_dos_program, which makes a .COM of a linked image: TALLYMOR.COM
# and the test programs of tests/dos_programs/ (the platform body is
# os_file_dos.cc and process_dos.cc). Included by CMakeLists.txt when the toolchain
# (cmake/dos-i386.cmake) says DOS.
enable_language(ASM)

# Start-up, heap, operator new and delete, the C routines and the throw
# functions: the bottom of the ladder, below the base, as a C library is.
# Each program links it whole and first, like a C library's start-up code,
# since most of it is needed only by the libraries after it.
add_library(tallymoor_dos_runtime STATIC
  src/platform/dos/start.S
  src/platform/dos/dos_start.cc
  src/platform/dos/heap.cc
  src/platform/dos/new_delete.cc
  src/platform/dos/out_of_memory.cc
  src/platform/dos/c_routines.cc)
target_include_directories(tallymoor_dos_runtime PRIVATE src)
option(TALLYMOOR_DOS_PEAKS
  "Make the DOS program write its peak heap and stack to PEAKS.TXT" OFF)
if(TALLYMOOR_DOS_PEAKS)
  target_compile_definitions(tallymoor_dos_runtime PRIVATE TALLYMOOR_DOS_PEAKS)
endif()
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Makes `target` a DOS program of the toolchain: the ELF image as linked,
# and NAME.COM in the top of the build directory, where the DOS tests
# find every program. The linker script fails the link when the image is
# too large. Called before the target links its libraries, so that the
# runtime comes first.
function(tallymoor_dos_program target com_name)
  # The stops for want of memory are the program's, like main: the
  # runtime calls them.
  target_sources(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/src/app/out_of_memory_dos.cc)
  target_link_libraries(${target} PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,tallymoor_dos_runtime>")
  tallymoor_dos_com(${target} ${com_name})
endfunction()

# NAME.COM made from the target's linked image alone: also for a program of
# assembly alone, which needs no runtime.
function(tallymoor_dos_com target com_name)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf"
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos-com.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
            ${PROJECT_BINARY_DIR}/${com_name}
    COMMENT "Making ${com_name}")
endfunction()
