# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
# The build folder keeps working as it always has: nothing here changes where the build puts
# its files.

set(VORN_APP_ID org.vorn.Vorn)
# The day this version was released, for the AppStream release entry.
set(VORN_RELEASE_DATE 2027-01-02)

install(TARGETS vorn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vorn_sound LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vorn)
install(FILES ${PROJECT_SOURCE_DIR}/sounds/online.wav ${PROJECT_SOURCE_DIR}/sounds/message.wav
  DESTINATION ${CMAKE_INSTALL_DATADIR}/vorn/sounds)
install(FILES ${PROJECT_SOURCE_DIR}/tools/package/${VORN_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${PROJECT_SOURCE_DIR}/tools/package/${VORN_APP_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/${VORN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VORN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${VORN_ICON_DIR}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

set(VORN_PACKAGE_MAINTAINER "The Vorn developers <vorn@example.org>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VENDOR "The Vorn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tray program that watches Battle.net users")
set(CPACK_PACKAGE_DESCRIPTION
  "Vorn logs into a Battle.net chat gateway or a PvPGN server, asks it where each user on a
watch list is, and tells with a tray notice and a sound when one of them comes online. It
also whispers with other users in chat windows with history logs, looks up game statistics,
keeps an ignore list, and shows the gateway's traffic and ping time.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executable and the sound module link come from dpkg-shlibdeps; what Qt
# loads by name at run time it cannot see: the platform plugins (xcb), without which
# no window opens. The notices' sounds need a sound server.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
include(CPack)
