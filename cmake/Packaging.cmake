# The Debian package: `cd build && cpack -G DEB` makes lumbra5_<version>_<arch>.deb from the install
# rules of every folder, plus what only an installation needs: the command on the PATH and the man page.

# The command on the PATH: a relative link to the program in its private folder (cmake/InstallLayout.cmake).
if(NOT LUMBRA_INSTALL_PROGRAM_DIR STREQUAL CMAKE_INSTALL_BINDIR)
  file(RELATIVE_PATH program_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${LUMBRA_INSTALL_PROGRAM_DIR}/Lumbra5)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
  file(CREATE_LINK ${program_from_bin} ${CMAKE_BINARY_DIR}/install-links/Lumbra5 SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/install-links/Lumbra5 DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The man page is the program's own --help and --version, so it never disagrees with them.
find_program(LUMBRA_HELP2MAN help2man)
if(NOT LUMBRA_HELP2MAN)
  message(FATAL_ERROR "help2man is missing (Debian package help2man; scripts/install-deps.sh installs it)")
endif()
set(man_page ${CMAKE_BINARY_DIR}/man/Lumbra5.1)
add_custom_command(
  OUTPUT ${man_page}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 LUMBRA_NO_UPDATE_AGENT=1
          ${LUMBRA_HELP2MAN} --no-info --locale=C.UTF-8 --section=1 --name=${CMAKE_PROJECT_DESCRIPTION}
                             --include=${PROJECT_SOURCE_DIR}/assets/lumbra5.h2m
                             --output=${man_page} $<TARGET_FILE:Lumbra5>
  # Debian keeps man pages compressed, without a time stamp in the gzip header.
  COMMAND gzip -n -9 -f ${man_page}
  DEPENDS Lumbra5 ${PROJECT_SOURCE_DIR}/assets/lumbra5.h2m
  COMMENT "Making the man page from Lumbra5 --help"
  VERBATIM)
add_custom_target(lumbra_man_page ALL DEPENDS ${man_page}.gz)
install(FILES ${man_page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumbra5)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumbra5)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Lumbra5 developers")
set(CPACK_PACKAGE_CONTACT "The Lumbra5 developers <maintainers@lumbra.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Lumbra5 plays an internet radio service's web player in a small skinned
window of its own and shows what is playing: title, album, artist, channel,
time left and cover, with lyrics in step with the song. Without a service of
your own it plays its built-in station from the folders of your music
directory, or a demo set of its own. It offers a channel list, song download,
a tray icon and the desktop's media keys.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.lumbra.invalid/)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries give the dependencies (the web engine library's entry brings its helper process,
# libqt6webenginecore6-bin, with it); the window's Chinese texts need a CJK font on top.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, pipewire-pulse | pulseaudio")
# Without a secret service the proxy password lives for one run only.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring | kwalletmanager")
include(CPack)
