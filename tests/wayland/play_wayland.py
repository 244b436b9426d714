"""Plays the game of the X11 end-to-end test natively on Wayland, with real input only.

    play_wayland.py PATH-TO-NOVENIX PATH-TO-NOVENIX_VIRTUAL_INPUT

The compositor is a headless sway with software rendering, started by the test (as the
unprivileged user nobody when the test runs as root, since sway refuses to run as root). Its
seat has no input devices of its own: novenix_virtual_input adds a virtual pointer and keyboard
before the game starts and moves, clicks and types as it is told. The game runs with
QT_QPA_PLATFORM=wayland; what it shows is read back from the screen through grim, and its
windows, their places, sizes and titles, through sway's IPC.
"""

import glob
import json
import os
import pwd
import select
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

try:
    import novenix_x11
    from novenix_x11 import HEIGHT, TITLE, WIDTH, Failure, Shot, centre, poll
    import play
except ImportError as error:
    print(f"FAIL: the driver needs the X11 end-to-end test's modules and python3-xlib: {error}", flush=True)
    sys.exit(1)

OUTPUT = (1024, 768)
# The message box's title as the game sends it on Wayland (the toolkit cannot send an empty one).
BOX_TITLE = " "

# Evdev codes of the keys the game is played and soaked with, by their X keysym names.
KEYS = {str(d): 1 + d for d in range(1, 10)}
KEYS.update({"0": 11, "a": 30, "c": 46, "e": 18, "v": 47, "x": 45, "y": 21, "z": 44, " ": 57, "space": 57,
             "Return": 28, "BackSpace": 14, "Delete": 111, "Tab": 15, "\t": 15, "Escape": 1, "Left": 105,
             "Right": 106, "Up": 103, "Down": 108, "Home": 102, "End": 107, "Insert": 110, "KP_5": 76,
             "KP_Enter": 96, "F1": 59, "minus": 12, "-": 12, "equal": 13, "period": 52, ".": 52, "comma": 51,
             ",": 51, "slash": 53, "Menu": 127, "ctrl": 29, "Control_L": 29, "Control_R": 97, "shift": 42,
             "Shift_L": 42})
# Keys a US layout gives with Shift held.
SHIFTED = {"plus": "equal", "+": "equal"}
BUTTONS = {1: 272, 3: 273}
# The keymap's modifier masks: the compositor tells clients the modifiers a virtual keyboard
# holds only as it is told them.
MODIFIERS = {"ctrl": 4, "Control_L": 4, "Control_R": 4, "shift": 1, "Shift_L": 1}
# The clipboard's MIME types for the X selection targets the soak offers its bytes as.
MIME_TYPES = {"UTF8_STRING": "text/plain;charset=utf-8", "STRING": "text/plain"}


class Dialog:
    """A shown window other than the game's, as sway's tree describes it."""

    class Geometry:
        def __init__(self, rect):
            self.width, self.height = rect["width"], rect["height"]

    def __init__(self, node):
        self.node = node
        self.id = node["id"]
        self.title = node.get("name")

    def get_geometry(self):
        return Dialog.Geometry(self.node["window_rect"])


def views(node):
    """Every window in a sway tree."""
    if node.get("type") in ("con", "floating_con") and node.get("pid"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views(child)


class WaylandSession(novenix_x11.Session):
    """A private headless sway with a virtual pointer and keyboard, and the game on it."""

    def __init__(self, novenix, virtual_input, log=print):
        self.virtual_input = virtual_input
        self.sway = None
        self.input = None
        self.titles = []
        self.held = 0  # the modifier mask of the keys held down
        try:
            super().__init__(novenix, log)
        except BaseException:
            self.stop()
            raise

    # Set-up and tear-down

    def _start_server(self):
        for tool, package in (("sway", "sway"), ("swaymsg", "sway"), ("grim", "grim"), ("wl-copy", "wl-clipboard"),
                              ("wl-paste", "wl-clipboard"), ("wtype", "wtype")):
            if not shutil.which(tool):
                raise Failure(f"{tool} is missing: install {package} (scripts/packages/wayland.txt)")
        if not self.virtual_input or not os.access(self.virtual_input, os.X_OK):
            raise Failure("novenix_virtual_input was not built: it needs libwayland-dev (with wayland-scanner) "
                          "and libxkbcommon-dev (scripts/packages/wayland.txt); configure the build again")

        # sway runs as an ordinary user: as nobody when the test is root.
        runtime = os.path.join(self.tmp, "sway-runtime")
        os.mkdir(runtime, 0o700)
        sway_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "XDG_RUNTIME_DIR": runtime, "HOME": self.tmp,
                    "WLR_BACKENDS": "headless", "WLR_RENDERER": "pixman", "WLR_RENDERER_ALLOW_SOFTWARE": "1",
                    "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_HEADLESS_OUTPUTS": "1"}
        # The compositor draws as a desktop's does, again only where a client says its surface
        # changed (its damage): what grim reads is what a player sees, and a game that tells the
        # wrong damage leaves the screen behind, here as there.
        command = ["sway", "--config", os.path.join(self.tmp, "sway.config")]
        with open(command[2], "w") as f:
            f.write(f"output HEADLESS-1 resolution {OUTPUT[0]}x{OUTPUT[1]} position 0 0\n"
                    "xwayland disable\nfocus_follows_mouse no\n")
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.tmp, nobody.pw_uid, nobody.pw_gid)
            os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
            os.chmod(self.tmp, 0o755)
            command = ["setpriv", f"--reuid={nobody.pw_uid}", f"--regid={nobody.pw_gid}", "--clear-groups",
                       "--"] + command
        self.sway = subprocess.Popen(command, env=sway_env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.tmp, "sway.log"), "w"),
                                     cwd="/")

        def sockets():
            if self.sway.poll() is not None:
                raise Failure(f"sway ended with status {self.sway.returncode}:\n{self._sway_log()}")
            display = [p for p in glob.glob(os.path.join(runtime, "wayland-*")) if not p.endswith(".lock")]
            ipc = glob.glob(os.path.join(runtime, "sway-ipc.*.sock"))
            return (display[0], ipc[0]) if display and ipc else None

        display, ipc = poll("sway's sockets", sockets, 30, 0.05)
        # The clients' own runtime folder; the compositor's sockets are named by their paths.
        client_runtime = os.path.join(self.tmp, "client-runtime")
        os.mkdir(client_runtime, 0o700)
        self.env = dict(os.environ, WAYLAND_DISPLAY=display, SWAYSOCK=ipc, XDG_RUNTIME_DIR=client_runtime,
                        QT_QPA_PLATFORM="wayland")
        for var in ("DISPLAY", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE",
                    "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_SHELL_INTEGRATION"):
            self.env.pop(var, None)
        poll("sway's IPC", lambda: self._swaymsg("-t", "get_version", check=False), 30, 0.1)
        self._start_input()
        self.log(f"sway on {display}")

    def _start_input(self):
        self.input = subprocess.Popen([self.virtual_input, str(OUTPUT[0]), str(OUTPUT[1])], env=self.env,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=open(os.path.join(self.tmp, "input.log"), "w"), text=True, bufsize=1)
        answer = self._answer(30)
        if answer != "ready":
            raise Failure(f"the virtual pointer and keyboard did not come up: {answer}")

    def _answer(self, timeout):
        ready, _, _ = select.select([self.input.stdout], [], [], timeout)
        if not ready:
            raise Failure("novenix_virtual_input did not answer")
        line = self.input.stdout.readline().strip()
        if not line:
            raise Failure(f"novenix_virtual_input ended with status {self.input.wait(5)}")
        return line

    def _sway_log(self):
        return novenix_x11.tail(os.path.join(self.tmp, "sway.log"), 3000)

    def _swaymsg(self, *args, check=True):
        try:
            done = subprocess.run(["swaymsg", "--raw", *args], env=self.env, capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure(f"swaymsg {' '.join(args)} hung")
        if done.returncode != 0:
            if check:
                raise Failure(f"swaymsg {' '.join(args)} failed: {done.stdout.decode()} {done.stderr.decode()}")
            return None
        return json.loads(done.stdout) if done.stdout.strip() else True

    def launch(self):
        """Starts the game and waits for its window: floating, at its fixed size."""
        self.game = subprocess.Popen([self.novenix], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=open(os.path.join(self.tmp, "game.out"), "w"),
                                     stderr=subprocess.STDOUT)
        node = poll("the window titled " + TITLE, self._find_window, 60, 0.05)
        # sway floats a window whose least and greatest sizes are the same, and no other here.
        if node["type"] != "floating_con":
            raise Failure("the compositor tiles the window: it has no fixed size")
        self._measure(node)
        # The window has the keyboard focus, is drawn as the active window and stands still, where
        # the compositor last put it, before play begins.
        previous = [None]

        def settled():
            n = self._find_window()
            inner = n["window_rect"]
            if (inner["width"], inner["height"]) != (WIDTH, HEIGHT) or not n["focused"]:
                return None
            self.origin = (n["rect"]["x"] + n["window_rect"]["x"], n["rect"]["y"] + n["window_rect"]["y"])
            shot = self.shot()
            now = (self.origin, shot.data)
            same, previous[0] = now == previous[0], now
            return n if same and shot.pixel(novenix_x11.BOARD[0], novenix_x11.BOARD[1] + 100) != 0 else None

        self.window = poll("the window to stand still", settled, 30, 0.1)
        self.log("window %dx%d at %d,%d" % (WIDTH, HEIGHT, *self.origin))
        return self.window

    def _measure(self, node):
        size = node["geometry"]
        if (size["width"], size["height"]) != (WIDTH, HEIGHT):
            raise Failure(f"the window measures {size['width']}x{size['height']}, not {WIDTH}x{HEIGHT}")

    def _views(self):
        self.alive()
        return [v for v in views(self._swaymsg("-t", "get_tree")) if v.get("pid") == self.game.pid]

    def _find_window(self):
        for v in self._views():
            if v.get("name") == TITLE:
                return v
        return None

    def dialogs(self):
        found = [Dialog(v) for v in self._views() if v.get("name") != TITLE]
        for d in found:
            if d.title not in self.titles:
                self.titles.append(d.title)
        return found

    def alive(self):
        super().alive()
        if self.sway.poll() is not None:
            raise Failure(f"sway ended with status {self.sway.returncode}:\n{self._sway_log()}")

    def server_logs(self):
        return [(name, text) for name, text in (("sway's log", self._sway_log()),
                                                 ("the virtual input's log", novenix_x11.tail(
                                                     os.path.join(self.tmp, "input.log"), 2000))) if text]

    def game_output(self):
        out = super().game_output()
        if 'platform plugin "wayland"' in out:
            out += "\n(the toolkit's Wayland plugin is missing: install qt6-wayland)"
        return out

    def close_window(self):
        """Asks the game's window to close, as the compositor's close binding does."""
        self._swaymsg(f"[pid={self.game.pid} title=\"^{TITLE}$\"]", "kill")

    def close_menus(self):
        """An edit menu is a popup of the window, which the compositor's tree does not list:
        Escape closes one if it is open, and nothing else takes Escape but the message box."""
        self.key("Escape")

    def focus(self, dialog):
        self._swaymsg(f"[con_id={dialog.id}]", "focus", check=False)

    def stop(self):
        for process in (self.clip, self.input, self.game, self.sway):
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    # Reading the screen

    def shot(self):
        x, y = self.origin
        try:
            done = subprocess.run(["grim", "-g", f"{x},{y} {WIDTH}x{HEIGHT}", "-t", "ppm", "-"], env=self.env,
                                  capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure("grim hung")
        if done.returncode != 0:
            raise Failure(f"grim failed: {done.stderr.decode(errors='replace')}")
        return shot_of_ppm(done.stdout)

    # Input, through the virtual pointer and keyboard

    def send(self, *commands):
        for command in commands:
            self.input.stdin.write(command + "\n")
            self.input.stdin.flush()
            answer = self._answer(60)
            if answer != "ok":
                raise Failure(f"novenix_virtual_input, at {command!r}: {answer}")

    def move(self, x, y):
        self.send("move %d %d" % self.at(x, y))

    def park(self):
        """Moves the pointer off the game's window: the compositor draws the pointer into the
        picture grim reads (the headless output has no cursor plane), where it would hide what
        the window shows under it."""
        self.send("move %d %d" % (OUTPUT[0] - 1, OUTPUT[1] - 1))

    def click(self, rect_or_point, button=1):
        x, y = centre(rect_or_point) if len(rect_or_point) == 4 else rect_or_point
        self.move(x, y)
        self.send(f"button {BUTTONS[button]} 1", f"button {BUTTONS[button]} 0")
        self.park()

    def key_down(self, name):
        self.held |= MODIFIERS.get(name, 0)
        self.send(f"key {KEYS[name]} 1", f"mods {self.held}")

    def key_up(self, name):
        self.held &= ~MODIFIERS.get(name, 0)
        self.send(f"key {KEYS[name]} 0", f"mods {self.held}")

    def double_click(self, point):
        self.move(*point)
        press, release = f"button {BUTTONS[1]} 1", f"button {BUTTONS[1]} 0"
        self.send(press, release, "sleep 30", press, release)
        self.park()

    def click_burst(self, point, pauses):
        self.move(*point)
        for pause in pauses:
            self.send(f"button {BUTTONS[1]} 1", f"button {BUTTONS[1]} 0", "sleep %d" % (pause * 1000))
        self.park()

    def key(self, *keys):
        for chord in keys:
            names = []
            for name in chord.split("+") if chord != "+" else ["+"]:
                names += ["shift", SHIFTED[name]] if name in SHIFTED else [name]
            if any(name not in KEYS for name in names):
                raise Failure(f"the virtual keyboard has no key {chord!r}")
            for name in names:
                self.key_down(name)
            self.send("sleep 20")
            for name in reversed(names):
                self.key_up(name)
            self.send("sleep 20")

    def type(self, text):
        if all(ch in KEYS or ch in SHIFTED for ch in text):
            self.key(*text)
            return
        # Letters the keyboard's US layout lacks: wtype sends them through a virtual keyboard of
        # its own, whose layout holds them.
        try:
            done = subprocess.run(["wtype", "-d", "20", text], env=self.env, capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            raise Failure(f"wtype {text!r} hung")
        if done.returncode != 0:
            raise Failure(f"wtype {text!r} failed: {done.stderr.decode(errors='replace')}")

    def put_clipboard(self, data, target="UTF8_STRING"):
        """Offers bytes on the clipboard, as another program would."""
        mime = MIME_TYPES.get(target, target)
        if self.clip is not None and self.clip.poll() is None:
            self.clip.kill()
            self.clip.wait()
        self.clip = subprocess.Popen(["wl-copy", "--foreground", "--type", mime], env=self.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.clip.stdin.write(data)
        self.clip.stdin.close()

        def offered():
            if self.clip.poll() is not None:
                raise Failure(f"wl-copy ended with status {self.clip.returncode}")
            done = subprocess.run(["wl-paste", "--list-types"], env=self.env, capture_output=True, timeout=30)
            return mime in done.stdout.decode(errors="replace").split("\n")

        poll(f"the clipboard to offer {mime}", offered, 10)

    def ctrl_drag(self, source, target, steps=6):
        """With the source cell focused: Ctrl down, press on the source, move, release, Ctrl up."""
        sx, sy = centre(source)
        tx, ty = centre(target)
        self.key_down("ctrl")
        self.move(sx, sy)
        self.send("sleep 50", f"button {BUTTONS[1]} 1")
        for k in range(1, steps + 1):
            self.send("sleep 30")
            self.move(sx + (tx - sx) * k // steps, sy + (ty - sy) * k // steps)
        self.send("sleep 50", f"button {BUTTONS[1]} 0", "sleep 30")
        self.key_up("ctrl")
        self.park()


def shot_of_ppm(data):
    """A Shot of a binary PPM image, in the X server's byte order (blue, green, red, pad)."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    rgb = data[pos + 1:pos + 1 + 3 * width * height]
    bgra = bytearray(4 * width * height)
    bgra[0::4], bgra[1::4], bgra[2::4] = rgb[2::3], rgb[1::3], rgb[0::3]
    return Shot(bytes(bgra), width, height)


def play_on_wayland(s):
    play.play(s)
    if not s.titles:
        raise Failure("no message box was seen")
    shown = ", ".join(repr(t) for t in s.titles)
    print(f"the message box's title in the compositor: {shown}", flush=True)
    if s.titles != [BOX_TITLE]:
        raise Failure(f"the message box is titled {shown}, not {BOX_TITLE!r}")


if __name__ == "__main__":
    novenix_x11.main(play_on_wayland, WaylandSession, ("PATH-TO-NOVENIX", "PATH-TO-NOVENIX_VIRTUAL_INPUT"))
