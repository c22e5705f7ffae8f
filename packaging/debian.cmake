# The Debian package (`cpack -G DEB` in the build folder): the library, its
# header and CMake/pkg-config files, the osprel program and the model pack,
# installed under /usr. dpkg-shlibdeps derives the dependencies from the
# binaries: zlib and the C/C++ runtime for the library, OpenCV's image
# decoding for the program.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME osprel)
set(CPACK_PACKAGE_VENDOR "Osprel")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "face analysis library (head box, eyes, facial landmarks) and the osprel program")
set(CPACK_PACKAGE_DESCRIPTION
  "The OsprelKTR shared library finds the head in a still picture, places the eyes and, with a full model pack, fits facial landmarks and the head pose. The osprel program analyses photographs with it and prints JSON.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Osprel developers <osprel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/engine)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
