# The game played natively on Wayland: a headless sway with software rendering, a virtual
# pointer and keyboard on its seat (novenix_virtual_input, with wtype for letters beyond a US
# layout), the game with QT_QPA_PLATFORM=wayland, and Python drivers that read the screen through
# grim and the windows through sway's IPC.
#
# The virtual input client is built from the two protocols' XML with wayland-scanner and
# libwayland-client, and takes its keymap from xkbcommon (scripts/packages/wayland.txt). Where
# they are missing the test is still added, and fails saying what is missing.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
    pkg_check_modules(WAYLAND_CLIENT QUIET IMPORTED_TARGET wayland-client xkbcommon)
endif()
find_program(NOVENIX_WAYLAND_SCANNER wayland-scanner)

find_program(NOVENIX_WAYLAND_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT NOVENIX_WAYLAND_PYTHON)
    find_program(NOVENIX_WAYLAND_PYTHON python3 REQUIRED)
endif()

if(TARGET PkgConfig::WAYLAND_CLIENT AND NOVENIX_WAYLAND_SCANNER)
    enable_language(C)
    set(protocol_dir ${CMAKE_CURRENT_SOURCE_DIR}/wayland/protocols)
    set(generated_dir ${CMAKE_CURRENT_BINARY_DIR}/wayland)
    set(protocol_sources)
    foreach(protocol wlr-virtual-pointer-unstable-v1 virtual-keyboard-unstable-v1)
        add_custom_command(
            OUTPUT ${generated_dir}/${protocol}-client-protocol.h ${generated_dir}/${protocol}-protocol.c
            COMMAND ${CMAKE_COMMAND} -E make_directory ${generated_dir}
            COMMAND ${NOVENIX_WAYLAND_SCANNER} client-header ${protocol_dir}/${protocol}.xml
                    ${generated_dir}/${protocol}-client-protocol.h
            COMMAND ${NOVENIX_WAYLAND_SCANNER} private-code ${protocol_dir}/${protocol}.xml
                    ${generated_dir}/${protocol}-protocol.c
            DEPENDS ${protocol_dir}/${protocol}.xml
            VERBATIM)
        list(APPEND protocol_sources ${generated_dir}/${protocol}-client-protocol.h ${generated_dir}/${protocol}-protocol.c)
    endforeach()
    add_executable(novenix_virtual_input wayland/virtual_input.c ${protocol_sources})
    target_include_directories(novenix_virtual_input PRIVATE ${generated_dir})
    target_link_libraries(novenix_virtual_input PRIVATE PkgConfig::WAYLAND_CLIENT)
    set_source_files_properties(wayland/virtual_input.c PROPERTIES
        COMPILE_OPTIONS "-Wall;-Wextra;-Wshadow;$<$<BOOL:${NOVENIX_WERROR}>:-Werror>")
    set(virtual_input $<TARGET_FILE:novenix_virtual_input>)
else()
    set(virtual_input "")
endif()

# The end-to-end game and the input soak of tests/e2e/, on the compositor (the soak for
# $NOVENIX_SOAK_SECONDS, default 30, with the clipboard through wl-copy).
add_test(NAME wayland_play
    COMMAND ${NOVENIX_WAYLAND_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/wayland/play_wayland.py
            $<TARGET_FILE:novenix> "${virtual_input}")
add_test(NAME wayland_soak
    COMMAND ${NOVENIX_WAYLAND_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/wayland/soak_wayland.py
            $<TARGET_FILE:novenix> "${virtual_input}")
set_tests_properties(wayland_play wayland_soak PROPERTIES
    LABELS wayland
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 600)
if(NOVENIX_SANITIZE)
    set_property(TEST wayland_soak APPEND PROPERTY ENVIRONMENT "NOVENIX_SOAK_SANITIZED=1")
endif()
