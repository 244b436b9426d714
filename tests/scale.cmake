# The window at any screen scale: tst_scale draws the window in two processes, at scale 1 and
# at scale 2 (the toolkit reads its scale factor at start-up), and compares the pictures.
qt_add_executable(novenix_grab_window tools/grab_window.cpp)
target_link_libraries(novenix_grab_window PRIVATE novenix_core)
novenix_target_options(novenix_grab_window)

add_dependencies(tst_scale novenix_grab_window)
target_compile_definitions(tst_scale PRIVATE NOVENIX_GRAB_WINDOW="$<TARGET_FILE:novenix_grab_window>")
