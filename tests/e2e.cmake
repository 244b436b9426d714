# The game played as a separate process on its own Xvfb, with real X input (XTest through
# xdotool) and judged from the screen: one scripted game, and a soak of random hostile input.
# The soak runs for $NOVENIX_SOAK_SECONDS seconds (default 60); $NOVENIX_SOAK_SEED repeats a run.
#
# The drivers need Debian's own Python, which has python3-xlib (scripts/packages/e2e.txt).
find_program(NOVENIX_E2E_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT NOVENIX_E2E_PYTHON)
    find_program(NOVENIX_E2E_PYTHON python3 REQUIRED)
endif()

set(e2e_dir ${CMAKE_CURRENT_SOURCE_DIR}/e2e)

add_test(NAME e2e_play COMMAND ${NOVENIX_E2E_PYTHON} -B ${e2e_dir}/play.py $<TARGET_FILE:novenix>)
add_test(NAME e2e_soak COMMAND ${NOVENIX_E2E_PYTHON} -B ${e2e_dir}/soak.py $<TARGET_FILE:novenix>)
set_tests_properties(e2e_play e2e_soak PROPERTIES
    LABELS x11
    ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1"
    TIMEOUT 900)
# Under AddressSanitizer the resident memory holds the sanitizer's quarantine: the soak prints
# its figures and does not hold them to the bound.
if(NOVENIX_SANITIZE)
    set_property(TEST e2e_soak APPEND PROPERTY ENVIRONMENT "NOVENIX_SOAK_SANITIZED=1")
endif()
