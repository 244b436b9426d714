# The game with a real screen reader: Orca from Debian on a private D-Bus session bus and
# AT-SPI bus, speech to speech-dispatcher's dummy module, the game on its own Xvfb, played by
# keyboard alone; what Orca says is read from its debug log (scripts/packages/orca.txt). It
# runs on the same Python as the AT-SPI test, found in atspi.cmake.
add_test(NAME orca_speech
    COMMAND ${NOVENIX_ATSPI_PYTHON} -B ${CMAKE_CURRENT_SOURCE_DIR}/atspi/orca_speech.py $<TARGET_FILE:novenix>)
set_tests_properties(orca_speech PROPERTIES
    LABELS x11
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 600)
