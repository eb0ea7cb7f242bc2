# cpack -G DEB (in the build folder) makes three Debian packages from the
# install components: libravelin1 (the three .so.1 libraries),
# libravelin-dev (headers, .so links, CMake and pkg-config files) and
# ravelin (the programs with their manual pages, completion, desktop files).
set(CPACK_PACKAGE_NAME ravelin)
set(CPACK_PACKAGE_VENDOR "The Ravelin developers")
set(CPACK_PACKAGE_CONTACT "The Ravelin developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description: its first line is the summary.
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL libraries development programs)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Each package depends on the exact version of the packages it needs.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The programs and the libraries need each other's libraries from this
# build, not from an installed package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)

set(CPACK_DEBIAN_LIBRARIES_PACKAGE_NAME libravelin1)
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION
  "Sevrin, Halvard and their platform layer\nlibsevrin.so.1 converts Video CD DAT files to MPEG-1 streams; libhalvard.so.1\ndrives the PCI video capture and MPEG encoder module; libvcdplatform.so.1 is\nthe layer both are built on.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libravelin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Development files of Sevrin and Halvard\nHeaders (sevrin/Sevrin.h, halvard/CChip.h, halvard/RegisterLoader.h),\npkg-config files (sevrin, halvard) and CMake packages (Sevrin, Halvard).")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ravelin)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION video)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS libraries)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "Video CD DAT to MPEG-1 converter, and the halvard module host\nravelin (a Qt dialog) and ravelin-cli convert the DAT tracks of a Video CD to\nMPEG-1 system or elementary streams; halvard drives a capture module, real or\nsimulated.")

include(CPack)
