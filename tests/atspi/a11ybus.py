"""A private accessibility bus: a D-Bus session bus of its own and the AT-SPI bus launcher on it.

Nothing here touches the machine's own buses: the session bus is a new dbus-daemon with a
configuration written for it, listening in a temporary folder, and the launcher started on it
brings up its own accessibility bus and registry. Accessibility is switched on the way a
screen reader does it, by setting org.a11y.Status IsEnabled on the session bus.
"""

import ctypes
import os
import select
import signal
import subprocess
import time

from gi.repository import Gio, GLib

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class BusError(Exception):
    pass


def _die_with_parent():
    """Run in a child before it starts: it gets SIGTERM when the test's process dies, so that
    no bus outlives a test that was killed or aborted."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _read_line(fd, timeout, what, process):
    """Reads one line from a pipe, giving up after timeout seconds or when process ends."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or process.poll() is not None:
            raise BusError(f"{what} did not start")
        ready, _, _ = select.select([fd], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise BusError(f"{what} closed its pipe before reporting")
            data += chunk
    return data.decode().strip()


def _stop(process, timeout=5):
    """Ends a process started in a process group of its own, and everything in that group."""
    if process is None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        pass
    # The group may hold children (the accessibility bus, the registry) that outlive their parent.
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if process.poll() is None:
        process.wait(timeout)


class A11yBus:
    """A session bus with the AT-SPI bus launcher on it, for programs on one X display."""

    def __init__(self, tmp, display):
        self.tmp = tmp
        self.display = display
        self.daemon = None
        self.launcher = None
        self.address = None
        self.connection = None
        try:
            self._start_daemon()
            self._start_launcher()
        except BaseException:
            self.stop()
            raise

    def _start_daemon(self):
        sockets = os.path.join(self.tmp, "dbus")
        os.mkdir(sockets)
        # The launcher puts the accessibility bus's socket in the runtime folder, at a fixed
        # name; a folder of this bus's own keeps it apart from the user's and other tests'.
        self.runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(self.runtime, 0o700)
        config = os.path.join(self.tmp, "session.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(dir=sockets))
        read_fd, write_fd = os.pipe()
        try:
            self.daemon = subprocess.Popen(
                ["dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                 "--print-address=%d" % write_fd],
                pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=open(os.path.join(self.tmp, "dbus.log"), "w"), start_new_session=True,
                preexec_fn=_die_with_parent)
        finally:
            os.close(write_fd)
        try:
            self.address = _read_line(read_fd, 20, "the session bus", self.daemon)
        finally:
            os.close(read_fd)
        self.connection = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def env(self, base):
        """base with this bus as the session bus and the X display set, for a program to run."""
        env = dict(base, DBUS_SESSION_BUS_ADDRESS=self.address, DISPLAY=self.display,
                   XDG_RUNTIME_DIR=self.runtime)
        for var in ("AT_SPI_BUS_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON",
                    "QT_ACCESSIBILITY", "NO_AT_BRIDGE"):
            env.pop(var, None)
        return env

    def _call(self, name, path, interface, method, args, reply, timeout=5):
        result = self.connection.call_sync(name, path, interface, method, args,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NO_AUTO_START, int(timeout * 1000), None)
        return result.unpack() if result is not None else None

    def _start_launcher(self):
        # No X display for the launcher: it would publish the bus on the root window, and the
        # toolkit takes that as accessibility switched on. Here only the status property does.
        # Its settings stay in memory, never in the user's settings database.
        env = self.env(os.environ)
        del env["DISPLAY"]
        env["GSETTINGS_BACKEND"] = "memory"
        self.launcher = subprocess.Popen(
            [LAUNCHER, "--launch-immediately"], env=env, stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.tmp, "launcher.log"), "w"),
            start_new_session=True, preexec_fn=_die_with_parent)
        deadline = time.monotonic() + 20
        while True:
            if self.launcher.poll() is not None:
                raise BusError(f"the AT-SPI bus launcher ended with status {self.launcher.returncode}")
            owned, = self._call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "NameHasOwner", GLib.Variant("(s)", ("org.a11y.Bus",)), "(b)")
            if owned:
                break
            if time.monotonic() > deadline:
                raise BusError("the AT-SPI bus launcher did not take its name")
            time.sleep(0.05)
        address, = self._call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, "(s)", 20)
        if not address:
            raise BusError("the AT-SPI bus launcher gave no accessibility bus")
        if not address.startswith("unix:path=" + self.runtime + "/"):
            raise BusError(f"the accessibility bus {address} is not in this bus's runtime folder")
        # libatspi aborts the whole process when it cannot register there, so it is tried first.
        try:
            probe = Gio.DBusConnection.new_for_address_sync(
                address,
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
                None, None)
            probe.close_sync(None)
        except GLib.Error as error:
            raise BusError(f"the accessibility bus {address} does not answer: {error.message}")
        self.a11y_address = address

    def set_enabled(self, enabled):
        """Sets org.a11y.Status IsEnabled, as a screen reader does when it starts."""
        self._call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                   GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", enabled))), None)

    def enabled(self):
        value, = self._call("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
                            GLib.Variant("(ss)", ("org.a11y.Status", "IsEnabled")), "(v)")
        return value

    def stop(self):
        if self.connection is not None:
            try:
                self.connection.close_sync(None)
            except GLib.Error:
                pass
            self.connection = None
        _stop(self.launcher)
        self.launcher = None
        _stop(self.daemon)
        self.daemon = None
