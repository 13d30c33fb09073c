# dos-program.cmake: the DOS program's own runtime, and TALLYMOR.COM made
# from the linked image (the platform body is os_file_dos.cc and
# process_dos.cc). Included by CMakeLists.txt
# when the toolchain (cmake/dos-i386.cmake) says DOS.
enable_language(ASM)

# Start-up, heap, operator new and delete, the C routines and the throw
# functions: an object library, so that every piece is linked.
add_library(tallymoor_dos_runtime OBJECT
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

# A DOS program of the toolchain: the ELF image as linked, and NAME.COM
# beside it. The linker script fails the link when the image is too large.
function(tallymoor_dos_program target com_name)
  # The stop of a full heap is the program's, like main.
  target_sources(${target} PRIVATE
    ${PROJECT_SOURCE_DIR}/src/app/out_of_memory_dos.cc)
  target_link_libraries(${target} PRIVATE tallymoor_dos_runtime)
  set_target_properties(${target} PROPERTIES SUFFIX ".elf"
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos-com.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${target}>
            ${CMAKE_CURRENT_BINARY_DIR}/${com_name}
    COMMENT "Making ${com_name}")
endfunction()

tallymoor_dos_program(tallymoor TALLYMOR.COM)

# Helpers of the DOS tests, run under DOSBox by scripts/test-dos.sh.
add_executable(tallymoor_screen tests/dos/screen_dump.cc)
target_link_libraries(tallymoor_screen PRIVATE tallymoor_core tallymoor_platform)
tallymoor_dos_program(tallymoor_screen SCREEN.COM)

add_executable(tallymoor_dos_platform_test tests/dos/platform_test.cc)
target_link_libraries(tallymoor_dos_platform_test PRIVATE tallymoor_core
  tallymoor_platform)
tallymoor_dos_program(tallymoor_dos_platform_test DOSTEST.COM)

# BLOCKFIT.COM runs a program in a block of a chosen size; assembly alone,
# so that it needs next to no memory itself.
add_executable(tallymoor_block_loader tests/dos/block_loader.S)
set_target_properties(tallymoor_block_loader PROPERTIES SUFFIX ".elf"
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos-com.ld)
add_custom_command(TARGET tallymoor_block_loader POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:tallymoor_block_loader>
          ${CMAKE_CURRENT_BINARY_DIR}/BLOCKFIT.COM
  COMMENT "Making BLOCKFIT.COM")

# BREAKIN.COM stays resident and raises a user break in this project's
# programs, as a typed Ctrl-C would; assembly alone, like BLOCKFIT.COM.
add_executable(tallymoor_break_injector tests/dos/break_injector.S)
set_target_properties(tallymoor_break_injector PROPERTIES SUFFIX ".elf"
  LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos-com.ld)
add_custom_command(TARGET tallymoor_break_injector POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:tallymoor_break_injector>
          ${CMAKE_CURRENT_BINARY_DIR}/BREAKIN.COM
  COMMENT "Making BREAKIN.COM")
