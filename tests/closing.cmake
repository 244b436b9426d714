# Closing the window during a new game's reveal: a separate program, run by tst_window.
qt_add_executable(closing_probe tools/closing_probe.cpp)
target_link_libraries(closing_probe PRIVATE novenix_core)
novenix_target_options(closing_probe)

if(TARGET tst_window)
    add_dependencies(tst_window closing_probe)
    target_compile_definitions(tst_window PRIVATE NOVENIX_CLOSING_PROBE="$<TARGET_FILE:closing_probe>")
endif()
