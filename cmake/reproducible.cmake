# reproducible.cmake: the release builds give the same bytes whatever the
# folder they are built in (the presets that make packages include this
# after project()). No build path in any program: the source and build
# folders are renamed in what the compiler writes, and a Windows program
# carries no link time.
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}=."
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}=build")
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()
