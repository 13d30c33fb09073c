# packaging.cmake: what `cmake --install` puts where, and the package CPack
# builds from it: a Debian package, or for a Windows build a zip holding
# tallymoor.exe, the README and an example appel.bat.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS tallymoor RUNTIME DESTINATION . COMPONENT tallymoor)
  install(FILES README.md examples/appel.bat DESTINATION . COMPONENT tallymoor)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  install(TARGETS tallymoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT tallymoor)
  install(FILES docs/tallymoor.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT tallymoor)
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME tallymoor)
set(CPACK_PACKAGE_VENDOR "The Tallymoor authors")
set(CPACK_PACKAGE_CONTACT "The Tallymoor authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "files the score reports of FBB report files into FBB's score files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tallymoor is an add-on for the FBB bulletin-board system. Given a report file that games left, it appends every score report in it to the score file in FBB's directory that the report names.")
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Only the program's own files, whatever else a subproject would install.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};${PROJECT_NAME};tallymoor;/")

if(NOT WIN32)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The static program needs no shared library; a dynamic one gets its
# dependencies from dpkg-shlibdeps.
if(NOT TALLYMOOR_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
