# What a desktop installs along with the program: its menu entry, its AppStream description,
# its icon in the hicolor theme and its licence; and the Debian package made of all of it.
#
#   cmake --install BUILD [--prefix /usr]      (DESTDIR is honoured)
#   cpack --config BUILD/CPackConfig.cmake -G DEB

# The application's id names the menu entry, the metainfo and the icon, and is the desktop
# file name the program reports to the window system.
set(NOVENIX_APP_ID org.example.novenix.Novenix)
# The bitmap sizes a launcher asks for; every one is drawn from the vector icon at build time.
set(NOVENIX_ICON_SIZES 16 24 32 48 64 128 256)

add_executable(novenix_render_icon packaging/render_icon.cpp)
target_link_libraries(novenix_render_icon PRIVATE Qt6::Gui Qt6::Svg)
# A build-time tool: warnings as for the game, but never sanitized, so the build runs it plainly.
target_compile_options(novenix_render_icon PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(NOVENIX_WERROR)
    target_compile_options(novenix_render_icon PRIVATE -Werror)
endif()

set(novenix_icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(novenix_icon_pngs)
foreach(size IN LISTS NOVENIX_ICON_SIZES)
    list(APPEND novenix_icon_pngs ${novenix_icon_dir}/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${novenix_icon_pngs}
    COMMAND novenix_render_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon.svg ${novenix_icon_dir} ${NOVENIX_ICON_SIZES}
    DEPENDS novenix_render_icon ${CMAKE_CURRENT_SOURCE_DIR}/resources/icon.svg
    COMMENT "Drawing the icon at ${NOVENIX_ICON_SIZES} pixels"
    VERBATIM)
add_custom_target(novenix_icons ALL DEPENDS ${novenix_icon_pngs})

install(FILES packaging/${NOVENIX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/${NOVENIX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES resources/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${NOVENIX_APP_ID}.svg)
foreach(size IN LISTS NOVENIX_ICON_SIZES)
    install(FILES ${novenix_icon_dir}/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${NOVENIX_APP_ID}.png)
endforeach()
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# The Debian package. Its library dependencies are computed from the binary by dpkg-shlibdeps;
# the fonts the game draws its texts in are no libraries, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME novenix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Novenix developers")
set(CPACK_PACKAGE_CONTACT "The Novenix developers <novenix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number-placement puzzle on a 9x9 grid")
set(CPACK_PACKAGE_DESCRIPTION
    "Fill the 81 cells so that every row, every column and every 3x3 box holds the digits\n\
1 to 9 once. Nine levels, entry by keyboard or by an on-screen keypad, marks with the\n\
right mouse button, a check that shows the first conflict, and a clock. All texts of\n\
the game are in Hungarian.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Novenix developers <novenix@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://novenix.example.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
include(CPack)
