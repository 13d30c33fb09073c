# packaging.cmake: what `cmake --install` puts where, and the package CPack
# builds from it: a Debian package for amd64, arm64, armhf or armel, or for
# a Windows build a zip (win64 or win32) holding tallymoor.exe, the README,
# the manual page as text, the licence and an example appel.bat. CPack gives every file the time
# SOURCE_DATE_EPOCH names (scripts/release.sh sets it), so a package has
# the same bytes whenever it is made.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME tallymoor)
set(CPACK_PACKAGE_VENDOR "The Tallymoor authors")
# The project has no address of its own yet: one in the reserved .invalid
# domain until it has.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER
    "The Tallymoor authors <tallymoor@tallymoor.invalid>")
set(CPACK_PACKAGE_CONTACT ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "files game score reports into the score files of an FBB BBS")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Only the program's own files, whatever else a subproject would install.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};tallymoor;/")

if(WIN32)
  # Notepad before Windows 10 shows a text with LF line ends as one line:
  # the README for Windows and the licence go as README.TXT and
  # LICENSE.TXT, CR LF.
  set(tallymoor_texts)
  foreach(pair "packaging/windows-readme.txt|README.TXT" "LICENSE|LICENSE.TXT")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 target)
    file(READ ${CMAKE_CURRENT_SOURCE_DIR}/${source} text)
    string(REPLACE "\n" "\r\n" text "${text}")
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    list(APPEND tallymoor_texts ${CMAKE_CURRENT_BINARY_DIR}/packaging/${target})
  endforeach()
  # The manual page, rendered at build time as plain ASCII with CR LF.
  set(tallymoor_manual ${CMAKE_CURRENT_BINARY_DIR}/packaging/MANUAL.TXT)
  add_custom_command(OUTPUT ${tallymoor_manual}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/manual-text.sh
            ${tallymoor_manual}
    DEPENDS docs/tallymoor.1 scripts/manual-text.sh VERBATIM)
  add_custom_target(tallymoor_manual_text ALL DEPENDS ${tallymoor_manual})
  list(APPEND tallymoor_texts ${tallymoor_manual})
  install(TARGETS tallymoor RUNTIME DESTINATION . COMPONENT tallymoor)
  install(FILES ${tallymoor_texts} examples/appel.bat DESTINATION .
          COMPONENT tallymoor)
  set(CPACK_GENERATOR ZIP)
  # The zip's name, tallymoor-VERSION-NAME.zip: the platform's package
  # zip-NAME in platforms.txt.
  tallymoor_platform_field(${TALLYMOOR_PLATFORM} packages tallymoor_packages)
  list(FILTER tallymoor_packages INCLUDE REGEX "^zip-")
  list(GET tallymoor_packages 0 CPACK_SYSTEM_NAME)
  string(REPLACE "zip-" "" CPACK_SYSTEM_NAME ${CPACK_SYSTEM_NAME})
  include(CPack)
  return()
endif()

# The Debian package: the program, its manual page, the copyright and the
# changelog, the last two in the places and forms Debian asks for. Its
# architecture is the platform's first package deb-ARCH in platforms.txt,
# unless the preset names another of them (package-armel).
if(NOT TALLYMOOR_DEB_ARCHITECTURE)
  tallymoor_platform_field(${TALLYMOOR_PLATFORM} packages tallymoor_packages)
  list(FILTER tallymoor_packages INCLUDE REGEX "^deb-")
  if(NOT tallymoor_packages)
    return()  # none: the DOS zip is scripts/package-dos.sh's
  endif()
  list(GET tallymoor_packages 0 TALLYMOOR_DEB_ARCHITECTURE)
  string(REPLACE "deb-" "" TALLYMOOR_DEB_ARCHITECTURE
         ${TALLYMOOR_DEB_ARCHITECTURE})
endif()
# A Debian revision, since the package carries a changelog of its own
# (changelog.Debian.gz); the first package was plain 1.03.
set(TALLYMOOR_DEB_REVISION 1)
set(TALLYMOOR_DEB_VERSION ${PROJECT_VERSION}-${TALLYMOOR_DEB_REVISION})
set(TALLYMOOR_DEB_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/tallymoor)

find_program(TALLYMOOR_GZIP gzip)
set(tallymoor_pkg ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/changelog.in ${tallymoor_pkg}/changelog @ONLY)
set(tallymoor_gzipped)
foreach(pair "${tallymoor_pkg}/changelog|changelog.Debian.gz"
             "${CMAKE_CURRENT_SOURCE_DIR}/docs/tallymoor.1|tallymoor.1.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  # -n leaves out the name and time, so the same sources give the same bytes.
  add_custom_command(OUTPUT ${tallymoor_pkg}/${target}
    COMMAND ${TALLYMOOR_GZIP} -9nc ${source} > ${tallymoor_pkg}/${target}
    DEPENDS ${source} VERBATIM)
  list(APPEND tallymoor_gzipped ${tallymoor_pkg}/${target})
endforeach()
add_custom_target(tallymoor_package_files ALL DEPENDS ${tallymoor_gzipped})

install(TARGETS tallymoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT tallymoor)
install(FILES ${tallymoor_pkg}/tallymoor.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tallymoor)
# What only the package needs: `cmake --install` leaves these out.
install(FILES packaging/copyright ${tallymoor_pkg}/changelog.Debian.gz
        DESTINATION ${TALLYMOOR_DEB_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
# The examples packaging/deb-examples.txt names, where a Debian sysop looks.
file(STRINGS packaging/deb-examples.txt tallymoor_examples REGEX "^[^#]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb-examples.txt)
# Each file with the mode of a text or of a program, whatever the umask of
# the checkout, so the package has the same bytes everywhere.
foreach(example IN LISTS tallymoor_examples)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/examples)
  if(IS_DIRECTORY ${source}/${example})
    file(GLOB_RECURSE files RELATIVE ${source} CONFIGURE_DEPENDS
         ${source}/${example}/*)
  else()
    set(files ${example})
  endif()
  foreach(file IN LISTS files)
    set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND test -x ${source}/${file} RESULT_VARIABLE text)
    if(NOT text)
      list(APPEND mode OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
    endif()
    get_filename_component(folder ${file} DIRECTORY)
    install(FILES ${source}/${file} PERMISSIONS ${mode}
            DESTINATION ${TALLYMOOR_DEB_DOCDIR}/examples/${folder}
            COMPONENT debian EXCLUDE_FROM_ALL)
  endforeach()
endforeach()
install(FILES packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME tallymoor COMPONENT debian EXCLUDE_FROM_ALL)
list(APPEND CPACK_INSTALL_CMAKE_PROJECTS
     "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_VERSION ${TALLYMOOR_DEB_VERSION})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TALLYMOOR_DEB_ARCHITECTURE})
set(CPACK_DEBIAN_FILE_NAME
    tallymoor_${PROJECT_VERSION}_${TALLYMOOR_DEB_ARCHITECTURE}.deb)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The long description; CPack indents each of its lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Tallymoor is an add-on for the FBB bulletin-board system. Games on the
BBS leave report files; given one, tallymoor appends every score report in
it to the score file in FBB's directory that the report names, as DOS text
with CR LF line ends. Several runs may file at once, and a run that fails
cuts the score file back to its whole reports.")
set(CPACK_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
# The static program needs no shared library; a dynamic one gets its
# dependencies from dpkg-shlibdeps.
if(NOT TALLYMOOR_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
