# Link dependencies of the library, each declared once by its subsystem in
# src/<subsystem>/deps.cmake:
#
#   pdfc_dependency(PACKAGE <find_package name> TARGET <imported target>
#                   [PKGCONFIG <pkg-config module>] [LIBS <plain library names>])
#
# From these come the library's link line (PDFC_DEP_TARGETS), the Requires of pdfcodecs.pc
# (PDFC_PC_REQUIRES) or its Libs.private where a dependency has no pkg-config module
# (PDFC_PC_LIBS_PRIVATE), and the find_dependency calls of the CMake package
# (PDFC_FIND_DEPENDENCIES).

set(PDFC_DEP_TARGETS)
set(PDFC_PC_REQUIRES)
set(PDFC_PC_LIBS_PRIVATE)
set(PDFC_FIND_DEPENDENCIES)

macro(pdfc_dependency)
  cmake_parse_arguments(PDFC_DEP "" "PACKAGE;TARGET;PKGCONFIG" "LIBS" ${ARGN})
  if(PDFC_DEP_PACKAGE)
    find_package(${PDFC_DEP_PACKAGE} REQUIRED)
    string(APPEND PDFC_FIND_DEPENDENCIES "find_dependency(${PDFC_DEP_PACKAGE})\n")
  endif()
  if(PDFC_DEP_TARGET)
    list(APPEND PDFC_DEP_TARGETS ${PDFC_DEP_TARGET})
  endif()
  foreach(lib ${PDFC_DEP_LIBS})
    list(APPEND PDFC_DEP_TARGETS ${lib})
    list(APPEND PDFC_PC_LIBS_PRIVATE "-l${lib}")
  endforeach()
  if(PDFC_DEP_PKGCONFIG)
    list(APPEND PDFC_PC_REQUIRES ${PDFC_DEP_PKGCONFIG})
  endif()
endmacro()

# Reads the deps.cmake of each subsystem in `subsystems` that has one.
macro(pdfc_read_dependencies subsystems)
  foreach(sub ${subsystems})
    if(EXISTS ${CMAKE_SOURCE_DIR}/src/${sub}/deps.cmake)
      include(${CMAKE_SOURCE_DIR}/src/${sub}/deps.cmake)
    endif()
  endforeach()
  list(JOIN PDFC_PC_REQUIRES ", " PDFC_PC_REQUIRES)
  list(JOIN PDFC_PC_LIBS_PRIVATE " " PDFC_PC_LIBS_PRIVATE)
endmacro()
