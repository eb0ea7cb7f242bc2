# cpack -G DEB (in the build folder) makes three Debian packages from the
# install components: libravelin1 (the four .so.1 libraries),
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
# Loaded when a film is first made and when a CHD is first opened, so the
# shared-library scan does not see them.
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_DEPENDS
  "libavformat59, libavcodec59, libavutil57, libswscale6, zlib1g, liblzma5, libflac12, libzstd1")
set(CPACK_DEBIAN_LIBRARIES_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARIES_DESCRIPTION
  "Sevrin, Halvard and their platform layer\nlibsevrin-core.so.1 converts Video CD DAT files, disc images and drives to\nMPEG-1 streams, and libsevrin.so.1 offers its four C functions;\nlibhalvard.so.1 drives the PCI video capture and MPEG encoder module;\nlibvcdplatform.so.1 is the layer they are built on.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libravelin-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS libraries)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Development files of Sevrin and Halvard\nHeaders (sevrin/Sevrin.h, sevrin/SourceCatalog.h and the other sevrin/ headers,\nhalvard/CChip.h, halvard/RegisterLoader.h), pkg-config files (sevrin,\nsevrin-core, halvard) and CMake packages (Sevrin, SevrinCore, Halvard).")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ravelin)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION video)
set(CPACK_COMPONENT_PROGRAMS_DEPENDS libraries)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
  "Video CD DAT to MPEG-1 converter, and the halvard module host\nravelin (a Qt dialog) and ravelin-cli convert the DAT tracks of a Video CD to\nMPEG-1 system or elementary streams; halvard drives a capture module, real or\nsimulated.")

include(CPack)
