# Install rules and the Debian package: the program, its desktop entry, the
# icon theme files, the manual page.
include(GNUInstallDirs)

# What is installed is the release build (tools/setup, then `cmake --workflow
# --preset release`): optimised, without debug information, stripped.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)") # as `cmake --install --strip` would
else()
  install(CODE "message(WARNING \"Installing a ${CMAKE_BUILD_TYPE} build; the release preset builds what is meant to be installed\")")
endif()

install(TARGETS kavri RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The resident program, which `kavri` starts, goes beside it.
install(TARGETS kavri-resident RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

configure_file(${PROJECT_SOURCE_DIR}/data/kavri.desktop.in ${CMAKE_BINARY_DIR}/${KAVRI_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${KAVRI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(icon_theme ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
foreach(size 16 22 24 32 48 64 128)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png
          DESTINATION ${icon_theme}/${size}x${size}/apps RENAME ${KAVRI_APP_ID}.png)
endforeach()
# The 256 px drawing is kept under the name the icon set of other platforms uses.
install(FILES ${PROJECT_SOURCE_DIR}/icons/128x128@2x.png
        DESTINATION ${icon_theme}/256x256/apps RENAME ${KAVRI_APP_ID}.png)
install(FILES ${PROJECT_SOURCE_DIR}/icons/icon.svg
        DESTINATION ${icon_theme}/scalable/apps RENAME ${KAVRI_APP_ID}.svg)

# Manual pages are installed compressed (-n: no name or time in the header,
# so the same page gives the same file).
find_program(GZIP gzip REQUIRED)
set(KAVRI_MAN_PAGE ${CMAKE_BINARY_DIR}/kavri.1.gz)
add_custom_command(OUTPUT ${KAVRI_MAN_PAGE}
  COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/man/kavri.1 > ${KAVRI_MAN_PAGE}
  DEPENDS ${PROJECT_SOURCE_DIR}/man/kavri.1)
add_custom_target(kavri_man_page ALL DEPENDS ${KAVRI_MAN_PAGE})
install(FILES ${KAVRI_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Who holds the rights to what is shipped, where Debian looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: the package's library dependencies are read off the built
# program by dpkg-shlibdeps rather than listed by hand.
set(CPACK_PACKAGE_NAME kavri)
set(CPACK_PACKAGE_VENDOR "${KAVRI_MAKER}")
set(CPACK_PACKAGE_CONTACT "kavri maintainers <kavri@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "resident keyboard launcher for the X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "One hotkey shows a search box over open windows, files, snippets, a web search and the clipboard history. A tray icon toggles it; kavri --toggle can be bound in any desktop's key settings.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY kavri)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
