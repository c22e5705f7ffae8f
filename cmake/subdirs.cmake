# Adds every direct sub-folder of the current source folder that holds a
# CMakeLists.txt, in name order, so each subsystem's tests, tools and
# benchmarks own their folder without editing a shared list.
function(osprel_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()
