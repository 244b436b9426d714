# What a desktop installs along with the program: its menu entry, its AppStream description,
# its icon in the hicolor theme, its manual page and its licence.
#
#   cmake --install BUILD [--prefix /usr]      (DESTDIR is honoured)
#
# The Debian package is built from debian/ (dpkg-buildpackage), which installs through these
# same rules with the program in /usr/games.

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
install(FILES packaging/novenix.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
