# What `cmake --install` puts where, the CMake package and pkg-config files
# that let other builds find the library, and the Debian package (cpack).
#
#   include/OsprelKTR.h
#   lib/libOsprelKTR.so.4.0.0 (+ the SONAME and development links)
#   bin/osprel                      RUNPATH $ORIGIN/../lib
#   share/osprel/models/            HS.data, KTR.data (with the trained head cascade), the layout notes
#   share/doc/osprel/               readme, model and network provenance, licences
#   lib/cmake/OsprelKTR/            find_package(OsprelKTR) -> OsprelKTR::OsprelKTR
#   lib/pkgconfig/osprel-ktr.pc     relocatable: the prefix follows the file
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
# Installing (and cpack) copies what the build made and builds nothing: build
# first, then install or package.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(OSPREL_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/OsprelKTR)
set(OSPREL_INSTALL_MODELDIR ${CMAKE_INSTALL_DATADIR}/osprel/models)
set(OSPREL_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/osprel)

target_include_directories(OsprelKTR INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(OsprelKTR PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/include/OsprelKTR.h)
install(TARGETS OsprelKTR EXPORT OsprelKTRTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)

# The program finds the library and the model pack from its own location, so
# an installed tree can be moved as a whole.
file(RELATIVE_PATH osprel_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
file(RELATIVE_PATH osprel_bin_to_models /${CMAKE_INSTALL_BINDIR} /${OSPREL_INSTALL_MODELDIR})
set_target_properties(osprel PROPERTIES INSTALL_RPATH "$ORIGIN/${osprel_bin_to_lib}")
target_compile_definitions(osprel PRIVATE OSPREL_INSTALLED_MODELS="${osprel_bin_to_models}")
install(TARGETS osprel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

install(FILES ${PROJECT_BINARY_DIR}/models/HS.data DESTINATION ${OSPREL_INSTALL_MODELDIR} COMPONENT Runtime)
install(FILES ${PROJECT_BINARY_DIR}/models/KTR.data DESTINATION ${OSPREL_INSTALL_MODELDIR} COMPONENT Runtime
  OPTIONAL)
install(FILES models/README.md models/annotation_layout.csv models/annotation_layout.md
  DESTINATION ${OSPREL_INSTALL_MODELDIR} COMPONENT Runtime)
install(FILES README.md DESTINATION ${OSPREL_INSTALL_DOCDIR} COMPONENT Runtime)
install(FILES models/README.md DESTINATION ${OSPREL_INSTALL_DOCDIR} RENAME models.md COMPONENT Runtime)
install(FILES detect/networks/README.md DESTINATION ${OSPREL_INSTALL_DOCDIR} RENAME networks.md
  COMPONENT Runtime)
install(FILES detect/networks/training-record.txt DESTINATION ${OSPREL_INSTALL_DOCDIR}
  RENAME networks-training-record.txt COMPONENT Runtime)

install(EXPORT OsprelKTRTargets NAMESPACE OsprelKTR:: DESTINATION ${OSPREL_INSTALL_CMAKEDIR}
  COMPONENT Development)
configure_package_config_file(packaging/OsprelKTRConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/OsprelKTRConfig.cmake INSTALL_DESTINATION ${OSPREL_INSTALL_CMAKEDIR} PATH_VARS OSPREL_INSTALL_MODELDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/OsprelKTRConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/OsprelKTRConfig.cmake
  ${PROJECT_BINARY_DIR}/packaging/OsprelKTRConfigVersion.cmake
  DESTINATION ${OSPREL_INSTALL_CMAKEDIR} COMPONENT Development)

file(RELATIVE_PATH osprel_pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" osprel_pc_to_prefix "${osprel_pc_to_prefix}")
configure_file(packaging/osprel-ktr.pc.in ${PROJECT_BINARY_DIR}/packaging/osprel-ktr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/osprel-ktr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

include(${PROJECT_SOURCE_DIR}/packaging/debian.cmake)
