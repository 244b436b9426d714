"""Throws the input soak of the X11 end-to-end test at the game natively on Wayland.

    soak_wayland.py PATH-TO-NOVENIX PATH-TO-NOVENIX_VIRTUAL_INPUT [SECONDS [SEED]]

The same random clicks, Ctrl-drags, keys, texts, pastes and bursts as tests/e2e/soak.py, with
the same checks after every burst and bounds of the same kind on the memory the game keeps, on
the headless sway of play_wayland.py: the input through the virtual pointer and keyboard (and
wtype for the letters a US layout lacks), the clipboard through wl-copy. SECONDS defaults to
$NOVENIX_SOAK_SECONDS, else 30; the growth allowed, $NOVENIX_SOAK_GROWTH_KIB, to 8 MiB.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

try:
    import novenix_x11
    import soak
    from play_wayland import WaylandSession
except ImportError as error:
    print(f"FAIL: the driver needs the X11 end-to-end test's modules and python3-xlib: {error}", flush=True)
    sys.exit(1)

if __name__ == "__main__":
    os.environ.setdefault("MALLOC_MMAP_THRESHOLD_", "131072")
    # On Wayland the game's heap settles higher than on X11 under the same input (the same seed
    # grew it by 0.4 MiB in 10 s, 4.4 to 4.9 MiB in 30 s and 4.7 MiB in 90 s, against 3 MiB on
    # X11 in 60 s), then stays: the bound is set above where it settles, and a leak that grows
    # with the input still passes it within seconds.
    os.environ.setdefault("NOVENIX_SOAK_GROWTH_KIB", "8192")
    novenix_x11.main(lambda s: soak.soak(s, first=3, seconds="30"), WaylandSession,
                     ("PATH-TO-NOVENIX", "PATH-TO-NOVENIX_VIRTUAL_INPUT"))
