# osprel_cross_build(NAME SOURCE_DIR BINARY_DIR TRIPLET BYPRODUCTS...): builds
# the CMake project in SOURCE_DIR with the mingw-w64 toolchain of TRIPLET
# (cmake/toolchains) into BINARY_DIR, at every build, as the ExternalProject
# NAME. The parent's compiler launcher (ccache) serves the cross build too.
include(ExternalProject)

function(osprel_cross_build name source_dir binary_dir triplet)
  set(launcher "")
  if(CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  ExternalProject_Add(${name}
    SOURCE_DIR ${source_dir}
    BINARY_DIR ${binary_dir}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/${triplet}.cmake
               -DCMAKE_BUILD_TYPE=Release ${launcher}
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ARGN}
    INSTALL_COMMAND ""
    LOG_CONFIGURE ON
    LOG_OUTPUT_ON_FAILURE ON)
endfunction()
