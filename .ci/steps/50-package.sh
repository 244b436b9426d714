#!/usr/bin/env bash
# The Debian package: built by CPack from the test build, installed into this machine with its
# dependencies, started once from its menu entry's command under an X server of its own until
# its window "Novenix 1.1" appears, closed as a window system closes it, and removed again.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${NOVENIX_BUILD_DIR:-build}
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

(cd "$build" && cpack -G DEB)
package=$(ls "$build"/novenix_*.deb)
echo "package: $package, $(stat -c %s "$package") bytes"
dpkg-deb --field "$package" Package Version Depends

xvfb_pid=
game_pid=
installed=
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    [ -n "$installed" ] && "${sudo[@]}" dpkg -r novenix >/dev/null || true
    rm -f "${display_file:-}"
}
trap cleanup EXIT

# A package left by an earlier run would hide a broken install.
if dpkg-query -W -f='${Status}' novenix 2>/dev/null | grep -q "ok installed"; then
    "${sudo[@]}" dpkg -r novenix
fi
installed=yes
if ! DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "./$package"; then
    "${sudo[@]}" dpkg -i "$package"
fi

# The command of the menu entry, found on the PATH.
entry=/usr/share/applications/org.example.novenix.Novenix.desktop
command=$(sed -n 's/^Exec=//p' "$entry")
[ "$command" = novenix ] || { echo "unexpected Exec= in $entry: $command" >&2; exit 1; }
[ "$(command -v "$command")" = /usr/bin/novenix ] || { echo "novenix is not /usr/bin/novenix" >&2; exit 1; }

display_file=$(mktemp)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n1 "$display_file")"
export DISPLAY=$display

env -u QT_QPA_PLATFORM "$command" &
game_pid=$!
window=$(timeout 60 xdotool search --sync --name '^Novenix 1\.1$' | head -n1)
[ -n "$window" ] || { echo "no window titled Novenix 1.1" >&2; exit 1; }
echo "window $window: $(xdotool getwindowname "$window"), $(xwininfo -id "$window" | sed -n 's/^ *\(Width\|Height\): //p' | paste -sd x)"

# Close it as a window manager would: a WM_DELETE_WINDOW message to the window.
python3 - "$window" <<'PY'
import ctypes, sys
x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int), ("l", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.l[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.l[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("cannot send WM_DELETE_WINDOW")
x11.XFlush(display)
x11.XCloseDisplay(display)
PY

for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && { echo "novenix did not end when its window was closed" >&2; exit 1; }
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" -eq 0 ] || { echo "novenix exited with status $status" >&2; exit 1; }
echo "novenix closed, exit status 0"

"${sudo[@]}" dpkg -r novenix
installed=
echo "package built, installed, started, closed and removed"
