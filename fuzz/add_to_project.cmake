# Adds the fuzz folder to a build of the whole project whose folder list does not name it, e.g.
#   cmake -S . -B build-asan -DCMAKE_PROJECT_Lumbra5_INCLUDE=$PWD/fuzz/add_to_project.cmake
# Included from the project's project() call; the replay programs name the folders' libraries,
# which CMake finds once the folders have been added.
if(NOT EXISTS ${CMAKE_SOURCE_DIR}/fuzz/CMakeLists.txt OR NOT "${CMAKE_SOURCE_DIR}/fuzz" STREQUAL "${CMAKE_CURRENT_LIST_DIR}")
  message(FATAL_ERROR "add_to_project.cmake belongs to the fuzz folder of this source tree")
endif()
# Unless the project lists the folder itself: then it is added there.
file(READ ${CMAKE_SOURCE_DIR}/CMakeLists.txt _lumbra_top_list)
if(NOT _lumbra_top_list MATCHES "foreach\\(dir[^)]* fuzz[ )]")
  enable_testing()
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/fuzz)
endif()
unset(_lumbra_top_list)
