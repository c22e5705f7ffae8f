# Finds the OpenCV modules the project uses from Debian's per-module -dev
# packages, which ship headers and libraries but no CMake package file.
# Defines OpenCV::<module> imported targets and OpenCV_LIBS (the modules
# found); a module asked for in OPTIONAL_COMPONENTS may be missing.
find_path(OpenCVParts_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
set(OpenCV_LIBS "")
set(_missing "")
foreach(module ${OpenCVParts_FIND_COMPONENTS})
  find_library(OpenCVParts_${module}_LIBRARY opencv_${module})
  if(OpenCVParts_${module}_LIBRARY AND OpenCVParts_INCLUDE_DIR)
    if(NOT TARGET OpenCV::${module})
      add_library(OpenCV::${module} SHARED IMPORTED)
      set_target_properties(OpenCV::${module} PROPERTIES
        IMPORTED_LOCATION ${OpenCVParts_${module}_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${OpenCVParts_INCLUDE_DIR})
    endif()
    list(APPEND OpenCV_LIBS OpenCV::${module})
  elseif(OpenCVParts_FIND_REQUIRED_${module})
    list(APPEND _missing ${module})
  endif()
endforeach()
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVParts REQUIRED_VARS OpenCVParts_INCLUDE_DIR OpenCV_LIBS
  REASON_FAILURE_MESSAGE "missing OpenCV modules: ${_missing} (run scripts/setup.sh)")
if(_missing)
  set(OpenCVParts_FOUND FALSE)
endif()
