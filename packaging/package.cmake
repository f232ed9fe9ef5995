# What the Debian package installs, and the package itself (CPack's DEB
# generator): `cmake --build build --target package` writes
# build/veskor-lumivo_<version>-1_<arch>.deb.

include(GNUInstallDirs)

add_executable(write_icons packaging/write_icons.cpp)
target_link_libraries(write_icons PRIVATE vsk_ui)

set(PACKAGED ${CMAKE_BINARY_DIR}/packaged)
set(ICON_256 ${PACKAGED}/icons/256x256/apps/veskor-lumivo.png)
add_custom_command(OUTPUT ${ICON_256}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:write_icons> ${PACKAGED}/icons
  DEPENDS write_icons
  COMMENT "Drawing the program's icons")
# Debian wants documents compressed, without a time stamp.
foreach(document veskor-lumivo.1 changelog)
  add_custom_command(OUTPUT ${PACKAGED}/${document}.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/${document} > ${PACKAGED}/${document}.gz
    DEPENDS packaging/${document})
endforeach()
add_custom_target(packaged_files ALL DEPENDS ${ICON_256} ${PACKAGED}/veskor-lumivo.1.gz ${PACKAGED}/changelog.gz)

install(TARGETS veskor-lumivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS veskor-lumivo-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/veskor-lumivo)
install(FILES packaging/veskor-lumivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${PACKAGED}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${PACKAGED}/veskor-lumivo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskor-lumivo)
install(FILES ${PACKAGED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veskor-lumivo RENAME changelog.Debian.gz)
install(FILES "packaging/veskor-lumivo-watch@.service" DESTINATION lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veskor-lumivo)
set(CPACK_PACKAGE_VENDOR "Veskor·Lumivo 工作室")
set(CPACK_PACKAGE_CONTACT "Veskor·Lumivo 工作室 <packages@vsklumivo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find files by size, time or access list; watch a tree for changes")
set(CPACK_PACKAGE_DESCRIPTION "A tool for the administrator of a server that hosts web sites, with a
Simplified Chinese interface: finds files by type or name, size and time
(and deletes them), finds every file and folder whose access list names a
user or group, and watches a folder tree for changes, naming the process
of each. In a window, or as commands (find, perm, watch) on servers
without a display; the monitor also runs as a systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.vsklumivo.example/")
# Libraries are found from the programs; what they load by name is said here:
# the Chinese texts of Qt's dialogs, a font with the Chinese characters, the
# desktop's opener for revealing files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
include(CPack)
