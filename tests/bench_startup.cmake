# The start-up benchmark (not a test): the game against a bare window of the same size with as
# many child widgets, on an Xvfb of its own. Run: cmake --build <dir> --target novenix_bench_startup
# && <dir>/tests/novenix_bench_startup [RUNS]
qt_add_executable(novenix_bench_floor bench/floor.cpp)
target_link_libraries(novenix_bench_floor PRIVATE Qt6::Widgets)
novenix_target_options(novenix_bench_floor)

find_package(X11)
if(X11_FOUND)
    add_executable(novenix_bench_startup bench/startup.cpp)
    target_link_libraries(novenix_bench_startup PRIVATE X11::X11)
    target_compile_definitions(novenix_bench_startup PRIVATE
        NOVENIX_GAME_PATH="$<TARGET_FILE:novenix>"
        NOVENIX_FLOOR_PATH="$<TARGET_FILE:novenix_bench_floor>")
    add_dependencies(novenix_bench_startup novenix novenix_bench_floor)
    novenix_target_options(novenix_bench_startup)
else()
    message(STATUS "libx11-dev not found: no start-up benchmark")
endif()
