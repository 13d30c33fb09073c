# platforms.cmake: reads a platform's row of platforms.txt, the table the
# scripts read too. A preset names its platform in TALLYMOOR_PLATFORM
# (linux when none is named).
if(NOT TALLYMOOR_PLATFORM)
  set(TALLYMOOR_PLATFORM linux)
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/../platforms.txt)

# Sets OUT to the field (preset, toolchain, launch, e2e, packages, cpus) of
# the platform's row; a list field becomes a CMake list.
function(tallymoor_platform_field platform field out)
  set(fields platform preset toolchain launch e2e packages cpus)
  list(FIND fields ${field} index)
  file(STRINGS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../platforms.txt row
       REGEX "^${platform} ")
  if(index LESS 1 OR NOT row)
    message(FATAL_ERROR "platforms.txt has no ${field} of a platform ${platform}")
  endif()
  string(REGEX REPLACE " +" ";" row "${row}")
  list(GET row ${index} value)
  string(REPLACE "," ";" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()
