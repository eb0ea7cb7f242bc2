# Install rules shared by the three libraries: the library with its SONAME
# link, its public headers, a CMake package and a pkg-config file.
#
# Components, which the Debian packages follow: "libraries" (the .so.N
# files), "development" (headers, the .so links, CMake and pkg-config files),
# "programs" (the programs, their manual pages, completion and desktop files).
include(CMakePackageConfigHelpers)

set(VCD_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake)
set(VCD_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# vcd_install_library(TARGET PACKAGE DESCRIPTION [HEADER_SUBDIR DIR]
#                     [DEPENDS PACKAGE...])
#   Installs TARGET with its HEADERS file set (under include/DIR) and makes
#   find_package(PACKAGE) give PACKAGE::TARGET and `pkg-config NAME` give
#   its flags (NAME: the library's file name without lib). Packages other
#   than VcdPlatform pull VcdPlatform in, and then the packages of DEPENDS
#   (each installed by this function, with a library of the same pkg-config
#   name as its target's file name).
function(vcd_install_library target package description)
  cmake_parse_arguments(arg "" "HEADER_SUBDIR" "DEPENDS" ${ARGN})
  set(header_dir ${CMAKE_INSTALL_INCLUDEDIR})
  set(VCD_PC_INCLUDE_SUBDIR "")
  if(arg_HEADER_SUBDIR)
    string(APPEND header_dir /${arg_HEADER_SUBDIR})
    set(VCD_PC_INCLUDE_SUBDIR /${arg_HEADER_SUBDIR})
  endif()
  # A library finds the libraries it needs beside itself, whatever the depth
  # of the library folder (lib, lib/x86_64-linux-gnu).
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} EXPORT ${package}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      COMPONENT libraries NAMELINK_COMPONENT development
    FILE_SET HEADERS DESTINATION ${header_dir}
      COMPONENT development)
  install(EXPORT ${package}Targets NAMESPACE ${package}::
    DESTINATION ${VCD_CMAKE_DIR}/${package} COMPONENT development)

  set(VCD_PACKAGE ${package})
  set(VCD_PACKAGE_DEPENDS ${arg_DEPENDS})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake
    INSTALL_DESTINATION ${VCD_CMAKE_DIR}/${package})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${package}Config.cmake
                ${CMAKE_CURRENT_BINARY_DIR}/${package}ConfigVersion.cmake
    DESTINATION ${VCD_CMAKE_DIR}/${package} COMPONENT development)

  get_target_property(VCD_PC_LIBNAME ${target} OUTPUT_NAME)
  if(NOT VCD_PC_LIBNAME)
    set(VCD_PC_LIBNAME ${target})
  endif()
  set(VCD_PC_NAME ${package})
  set(VCD_PC_DESCRIPTION "${description}")
  # Relocatable: the prefix is found from the .pc file's own folder.
  file(RELATIVE_PATH VCD_PC_PREFIX_FROM_PCFILE /${VCD_PKGCONFIG_DIR} /)
  string(REGEX REPLACE "/$" "" VCD_PC_PREFIX_FROM_PCFILE "${VCD_PC_PREFIX_FROM_PCFILE}")
  if(package STREQUAL "VcdPlatform")
    set(VCD_PC_REQUIRES_PRIVATE "")
  else()
    set(VCD_PC_REQUIRES_PRIVATE "vcdplatform")
  endif()
  foreach(dependency ${arg_DEPENDS})
    string(APPEND VCD_PC_REQUIRES_PRIVATE " ${VCD_PC_NAME_OF_${dependency}}")
  endforeach()
  set(VCD_PC_NAME_OF_${package} ${VCD_PC_LIBNAME} CACHE INTERNAL "")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in
    ${CMAKE_CURRENT_BINARY_DIR}/${VCD_PC_LIBNAME}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${VCD_PC_LIBNAME}.pc
    DESTINATION ${VCD_PKGCONFIG_DIR} COMPONENT development)
endfunction()
