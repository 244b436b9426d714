# The game as a screen reader meets it: a private D-Bus session bus, the AT-SPI bus launcher on
# it, the game on its own Xvfb, and a client on libatspi (python3-pyatspi) that reads the tree,
# plays a game by keyboard alone and makes hostile calls on every object.
#
# The client needs Debian's own Python, which has the pyatspi and gi modules
# (scripts/packages/atspi.txt).
find_program(NOVENIX_ATSPI_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT NOVENIX_ATSPI_PYTHON)
    find_program(NOVENIX_ATSPI_PYTHON python3 REQUIRED)
endif()

add_test(NAME atspi_bus
    COMMAND ${NOVENIX_ATSPI_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/atspi/atspi_bus.py $<TARGET_FILE:novenix>)
set_tests_properties(atspi_bus PROPERTIES
    LABELS x11
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 300)
