# Where an installation puts the programs, and the names the desktop's files share.
#
# Lumbra5 reads "skin/" and "station-demo/" beside itself and starts "upfetch" from its own folder, so
# the programs and those folders share one private folder; the command on the PATH is a link to the
# program there. The program finds its folder through /proc/self/exe, which resolves that link.
set(LUMBRA_INSTALL_PROGRAM_DIR lib/lumbra5 CACHE STRING
    "Folder (relative to the prefix) for the programs, the skin folder and the demo set")
if(IS_ABSOLUTE "${LUMBRA_INSTALL_PROGRAM_DIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
  message(FATAL_ERROR "LUMBRA_INSTALL_PROGRAM_DIR and CMAKE_INSTALL_BINDIR must be relative to the prefix")
endif()

# The software centre's name of the program (reverse domain name of the maker's site).
set(LUMBRA_APPSTREAM_ID invalid.lumbra.Lumbra5)
# Where the pictures of `cmake --build build --target lumbra_window_states` are published.
set(LUMBRA_SCREENSHOT_URL "https://www.lumbra.invalid/screenshots/${PROJECT_VERSION}" CACHE STRING
    "Web folder holding the window-state pictures that the AppStream metainfo shows")
