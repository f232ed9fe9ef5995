# What the Debian package installs, and the package itself (CPack's DEB
# generator): `cmake --build build --target package` writes
# build/veskor-lumivo_<version>-1_<arch>.deb.

include(GNUInstallDirs)

add_executable(write_icons packaging/write_icons.cpp)
set_target_properties(write_icons PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/packaged)
target_link_libraries(write_icons PRIVATE vsk_ui)

set(PACKAGED ${CMAKE_BINARY_DIR}/packaged)
set(ICON_256 ${PACKAGED}/icons/256x256/apps/veskor-lumivo.png)
add_custom_command(OUTPUT ${ICON_256}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:write_icons> ${PACKAGED}/icons
  DEPENDS write_icons
  COMMENT "Drawing the program's icons")
# Debian wants documents compressed, without a time stamp.
add_custom_command(OUTPUT ${PACKAGED}/changelog.gz
  COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/packaging/changelog > ${PACKAGED}/changelog.gz
  DEPENDS packaging/changelog)

# The man pages, made by help2man from the commands' own --help, so they
# say what the parser takes: veskor-lumivo(1), and a page per command,
# each read through a small script named after it.
find_program(HELP2MAN help2man REQUIRED)
set(MAN_PAGES)
foreach(command "" find perm watch index)
  if(command STREQUAL "")
    set(page veskor-lumivo)
    set(program $<TARGET_FILE:veskor-lumivo>)
    set(include ${CMAKE_CURRENT_SOURCE_DIR}/packaging/veskor-lumivo.h2m)
    set(name "find files by size, time or access list and watch a folder tree for changes")
  else()
    set(page veskor-lumivo-${command})
    set(program ${PACKAGED}/bin/${page})
    file(GENERATE OUTPUT ${program} CONTENT "#!/bin/sh\nexec '$<TARGET_FILE:veskor-lumivo>' ${command} \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    set(include ${CMAKE_CURRENT_SOURCE_DIR}/packaging/command.h2m)
    set(name "the ${command} command of veskor-lumivo")
  endif()
  add_custom_command(OUTPUT ${PACKAGED}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${HELP2MAN} --no-info --locale=C.UTF-8 --section=1 --name=${name} --include=${include}
            --version-string=${PROJECT_VERSION} --output=${PACKAGED}/${page}.1 ${program}
    COMMAND gzip -9nf ${PACKAGED}/${page}.1
    DEPENDS veskor-lumivo ${include}
    VERBATIM)
  list(APPEND MAN_PAGES ${PACKAGED}/${page}.1.gz)
endforeach()
add_custom_target(packaged_files ALL DEPENDS ${ICON_256} ${PACKAGED}/changelog.gz ${MAN_PAGES})

# Two packages: the commands with their service, alone on a server; the
# window beside them where there is a desktop.
install(TARGETS veskor-lumivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(FILES ${MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES "packaging/veskor-lumivo-watch@.service" "packaging/veskor-lumivo-index@.service"
        DESTINATION lib/systemd/system COMPONENT cli)
install(FILES packaging/veskor-lumivo.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME veskor-lumivo COMPONENT cli)
install(FILES packaging/veskor-lumivo.logrotate DESTINATION /etc/logrotate.d RENAME veskor-lumivo COMPONENT cli)
install(TARGETS veskor-lumivo-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/veskor-lumivo COMPONENT gui)
install(FILES packaging/veskor-lumivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT gui)
install(DIRECTORY ${PACKAGED}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor COMPONENT gui)
foreach(component_package cli:veskor-lumivo gui:veskor-lumivo-gui)
  string(REPLACE ":" ";" pair ${component_package})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${PACKAGED}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
          RENAME changelog.Debian.gz COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli gui)
set(CPACK_PACKAGE_NAME veskor-lumivo)
set(CPACK_PACKAGE_VENDOR "Veskor·Lumivo 工作室")
set(CPACK_PACKAGE_CONTACT "Veskor·Lumivo 工作室 <packages@vsklumivo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "http://www.vsklumivo.example/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME veskor-lumivo)
set(CPACK_DEBIAN_CLI_DESCRIPTION "find files by size, time or access list; watch a tree for changes
A tool for the administrator of a server that hosts web sites: finds files
by type or name, size and time (and deletes them), finds every file and
folder whose access list names a user or group, and watches a folder tree
for changes, naming the process of each, as commands (find, perm, watch)
and as a systemd service. The window is in veskor-lumivo-gui.")
set(CPACK_DEBIAN_CLI_PACKAGE_SUGGESTS "veskor-lumivo-gui")
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/conffiles ${CMAKE_CURRENT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_CLI_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_GUI_PACKAGE_NAME veskor-lumivo-gui)
set(CPACK_DEBIAN_GUI_DESCRIPTION "window of veskor-lumivo, with a Simplified Chinese interface
The three tools of veskor-lumivo (the size/time search, the permission
search and the monitor) on three tabs of one window, each list inspected,
revealed in the file manager, checked, sorted, cleared and exported.")
# Libraries are found from the programs; what they load by name is said here:
# the Chinese texts of Qt's dialogs, a font with the Chinese characters, the
# desktop's opener for revealing files.
set(CPACK_DEBIAN_GUI_PACKAGE_DEPENDS
    "veskor-lumivo (= ${PROJECT_VERSION}-1), qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk, xdg-utils")
set(CPACK_DEBIAN_GUI_PACKAGE_RECOMMENDS "qt6-qpa-plugins")
include(CPack)
