# Adds each of the given subfolders that has a CMakeLists.txt. The check is redone at every build,
# so a folder that gains its CMakeLists.txt later is picked up without a manual reconfigure.
function(vesk_add_present_subdirectories)
  foreach(dir ${ARGN})
    file(GLOB present CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    if(present)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
