# SPDX-License-Identifier: GPL-3.0-or-later
"""The runner in a Wayland session: under a headless weston with XWayland it
runs as an X client, so that its borderless windows keep their places and
their rounded shapes; without XWayland it runs natively, and a caption taken
from a base is never shown as rich text."""
import ctypes
import ctypes.util
import glob
import os
import re
import shutil
import subprocess
import time
import unittest

import desk

START_CAPTION = "   Выбор темы для тестирования"
SHAPE_BOUNDING = 0
QT_WAYLAND_PLUGIN = "/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so"


class XRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort)]


class Weston(desk.Desktop):
    """A headless weston, with XWayland or without, in place of Xvfb and openbox."""

    def __init__(self, xwayland=True):
        super().__init__()
        self.xwayland = xwayland

    def start(self):
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        home = self._dir("home")
        socket = "quiz-wayland"
        log_path = os.path.join(self._dir("logs"), "weston.log")
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER",
                     "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE"):
            self.env.pop(name, None)
        self.env.update({
            "HOME": home, "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "TMPDIR": self._dir("tmp"), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
        })
        with open(log_path, "ab") as log:
            weston = subprocess.Popen(
                ["weston", "--backend=headless-backend.so", "--socket=" + socket,
                 "--width=%d" % self.width, "--height=%d" % self.height, "--idle-time=0"]
                + (["--xwayland"] if self.xwayland else []),
                env=self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                start_new_session=True)
        self.procs.append(weston)

        def ready():
            if weston.poll() is not None:
                return "ended"
            with open(log_path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if not self.xwayland:
                # The desktop shell is started once the socket listens.
                listening = os.path.exists(os.path.join(runtime, socket)) and "desktop-shell" in text
                return listening and "ready"
            m = re.search(r"xserver listening on display (:\d+)", text)
            return m and m.group(1)

        found = desk.wait_for(ready, "weston to listen")
        if found == "ended":
            with open(log_path, encoding="utf-8", errors="replace") as f:
                raise unittest.SkipTest("weston cannot start here: " + f.read()[-600:])
        # What a Wayland session gives its programs; no plugin is chosen for them.
        self.env.update({"WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland"})
        if self.xwayland:
            self.display = found
            self.env["DISPLAY"] = found
        return self

    def x_windows(self):
        """Every window on the X display, as ids."""
        out = self.run(["xwininfo", "-root", "-tree"], check=False)
        return [int(w, 16) for w in re.findall(r"^\s+(0x[0-9a-f]+)", out, re.M)]

    def x_window_of(self, pid, caption):
        """A viewable X window of process pid with caption, or None."""
        for wid in self.x_windows():
            if self.window_pid(wid) == pid and self.caption(wid) == caption and self.mapped(wid):
                return wid
        return None

    def bounding_rectangles(self, wid):
        """The rectangles of the window's bounding region as the X Shape
        extension gives them (xwininfo -shape tells only their extents), as
        (x, y, width, height); empty while the window has no shape of its own."""
        if "Window shape extents" not in self.run(["xwininfo", "-shape", "-id", str(wid)]):
            return []
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        xext.XShapeGetRectangles.restype = ctypes.POINTER(XRectangle)
        xext.XShapeGetRectangles.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise AssertionError("cannot open the X display " + self.display)
        try:
            count, ordering = ctypes.c_int(0), ctypes.c_int(0)
            rects = xext.XShapeGetRectangles(display, wid, SHAPE_BOUNDING,
                                             ctypes.byref(count), ctypes.byref(ordering))
            found = [(rects[i].x, rects[i].y, rects[i].width, rects[i].height)
                     for i in range(count.value)]
            if rects:
                x11.XFree(rects)
            return found
        finally:
            x11.XCloseDisplay(display)


class WestonTest(unittest.TestCase):
    xwayland = True

    def setUp(self):
        self.desk = Weston(self.xwayland)
        self.addCleanup(self.desk.stop)
        self.desk.start()
        self.prog = desk.ProgramFolder(self.desk.root)


@unittest.skipUnless(shutil.which("weston") and shutil.which("Xwayland"),
                     "weston and Xwayland are not installed (setup.sh installs them)")
class UnderWayland(WestonTest):

    def test_the_runner_is_an_x_client_with_its_shape(self):
        runner = self.desk.spawn([self.prog.file("test")], "test")
        wid = desk.wait_for(lambda: self.desk.x_window_of(runner.pid, START_CAPTION),
                            "the start window on weston's X display")
        rectangles = desk.wait_for(lambda: self.desk.bounding_rectangles(wid),
                                   "the start window's bounding region")
        # A rounded rectangle is many rectangles, none of which holds the
        # corner pixel; a window without a shape has one, its whole self.
        self.assertGreater(len(rectangles), 1, rectangles)
        corner = [r for r in rectangles if r[0] <= 0 < r[0] + r[2] and r[1] <= 0 < r[1] + r[3]]
        self.assertEqual(corner, [], "the top left corner is cut off")
        self.assertIsNone(runner.poll())



@unittest.skipUnless(shutil.which("weston") and glob.glob(QT_WAYLAND_PLUGIN),
                     "weston or Qt's Wayland plugin is not installed (setup.sh installs them)")
class NativeWayland(WestonTest):
    xwayland = False

    def test_the_runner_runs_natively_with_a_plain_caption(self):
        title = "<b>Физика</b>"
        base = self.prog.write_base("rich.bse", title, [("Вопрос?", ["а", "б", "в", "г"], 1)])
        # The client's own trace of what it asks the compositor for.
        runner = self.desk.spawn([self.prog.file("test"), base], "test",
                                 env={"WAYLAND_DEBUG": "client"})
        log = os.path.join(self.desk.root, "logs", "test.log")

        def titles():
            with open(log, encoding="utf-8", errors="replace") as f:
                return re.findall(r'xdg_toplevel@\d+\.set_title\("(.*)"\)', f.read())

        # A word joiner after each "<" keeps Qt's own title bar from taking
        # the caption for HTML; it reads as the title itself.
        plain = title.replace("<", "<\u2060") + " (1)"
        shown = desk.wait_for(lambda: plain in titles() and titles(),
                              "the test window's caption from the runner")
        self.assertNotIn(title + " (1)", shown)
        self.assertIsNone(runner.poll())


if __name__ == "__main__":
    desk.main()
