# Adds the fuzz folder to a build of the whole project whose folder list does not name it, e.g.
#   cmake -S . -B build-asan -DCMAKE_PROJECT_Lumbra5_INCLUDE=fuzz/add_to_project.cmake
# The folder is added after all others, so the replay programs link the folders' own libraries.
set(_lumbra_fuzz_dir ${CMAKE_CURRENT_LIST_DIR})
function(_lumbra_add_fuzz_folder)
  if(NOT TARGET fuzz_replay_main)
    add_subdirectory(${_lumbra_fuzz_dir} ${CMAKE_BINARY_DIR}/fuzz)
  endif()
endfunction()
cmake_language(DEFER CALL _lumbra_add_fuzz_folder)
