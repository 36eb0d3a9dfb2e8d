# SPDX-License-Identifier: GPL-3.0-or-later
"""A private X desktop for end-to-end tests of the built programs.

Each test gets its own Xvfb display, openbox, a session bus with the
accessibility bus on it, and a program folder in a temporary directory laid
out as the build's bin/ (programs, Tests/, AboutTest.txt). Every process the
test starts is ended in tearDown; on failure a screenshot of the screen and the
programs' output are kept under $QUIZ_E2E_ARTIFACTS (build/e2e-artifacts).

Waiting is always for a condition, with a generous limit.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BIN = os.environ.get("QUIZ_BIN", os.path.join(os.path.dirname(__file__), "../../build/bin"))
ARTIFACTS = os.environ.get("QUIZ_E2E_ARTIFACTS", os.path.join(BIN, "..", "e2e-artifacts"))
SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../resources/Tests")
# Debian's python3, which has pyatspi (a virtual environment may not).
SYSTEM_PYTHON = "/usr/bin/python3"
LIMIT = float(os.environ.get("QUIZ_E2E_LIMIT", "60"))


def wait_for(condition, what, limit=LIMIT, step=0.05):
    """Polls condition() until it returns something true and returns that;
    fails with `what` after `limit` seconds."""
    end = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out after %.0f s waiting for %s" % (limit, what))
        time.sleep(step)


class Desktop:
    """One private display with a window manager; start() it, stop() it."""

    def __init__(self, width=1024, height=768, dpi=96):
        self.width, self.height, self.dpi = width, height, dpi
        self.bus_pid = None
        self.procs = []
        self.root = tempfile.mkdtemp(prefix="quiz-e2e-")
        self.env = {}

    def start(self):
        runtime = os.path.join(self.root, "runtime")
        os.makedirs(runtime, mode=0o700)
        read_fd, write_fd = os.pipe()
        log = self._log("Xvfb")
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx24" % (self.width, self.height), "-dpi", str(self.dpi),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_fd)
        os.close(log)
        self.procs.append(xvfb)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        home = os.path.join(self.root, "home")
        os.makedirs(home)
        self.env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env.update({
            "DISPLAY": self.display, "HOME": home, "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "TMPDIR": self._dir("tmp"), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
            "QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "NO_AT_BRIDGE": "0", "GTK_A11Y": "atspi",
        })
        if self.dpi != 96:
            # The dots per inch the X server reports reach Qt's fonts this way.
            self.env["QT_FONT_DPI"] = str(self.dpi)
        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                             env=self.env, capture_output=True, text=True, check=True)
        address, pid = bus.stdout.split()[:2]
        self.bus_pid = int(pid)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.spawn(["openbox", "--sm-disable"], "openbox")
        wait_for(self._wm_ready, "openbox to manage the screen")
        return self

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def _dir(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def _log(self, name):
        # The child keeps its own copy of the descriptor.
        with open(os.path.join(self._dir("logs"), name + ".log"), "ab") as f:
            return os.dup(f.fileno())

    def spawn(self, argv, name=None, env=None, cwd=None, stdin=subprocess.DEVNULL):
        """Starts a process on this display; it is ended in stop()."""
        name = name or os.path.basename(argv[0])
        merged = dict(self.env)
        merged.update(env or {})
        log = self._log(name)
        proc = subprocess.Popen(argv, env=merged, cwd=cwd, stdin=stdin,
                                stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        os.close(log)
        self.procs.append(proc)
        return proc

    def run(self, argv, check=True, input=None):
        """Runs a short command on this display and returns its standard output."""
        done = subprocess.run(argv, env=self.env, capture_output=True, text=True, input=input,
                              timeout=LIMIT)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (argv, done.stderr))
        return done.stdout

    def run_bytes(self, argv):
        """Runs a short command on this display and returns its output as bytes."""
        return subprocess.run(argv, env=self.env, capture_output=True, timeout=LIMIT).stdout

    def logs(self):
        text = []
        folder = self._dir("logs")
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                text.append("--- %s\n%s" % (name, f.read().decode("utf-8", "replace")))
        return "\n".join(text)

    def screenshot(self, path):
        self.run(["import", "-window", "root", path], check=False)

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except (ProcessLookupError, PermissionError):
                    proc.terminate()
        for proc in self.procs:
            try:
                proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                proc.wait()
        try:
            if self.bus_pid:
                os.kill(self.bus_pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        # Stopped once: a second stop must not signal a process that has
        # taken the bus's id since.
        self.bus_pid = None
        self.procs = []
        shutil.rmtree(self.root, ignore_errors=True)

    # --- accessibility ---------------------------------------------------
    def a11y_tree(self, pid):
        """The accessibility tree of process pid over AT-SPI, or None while the
        process has not registered yet."""
        done = subprocess.run([SYSTEM_PYTHON, os.path.join(os.path.dirname(__file__), "a11y_dump.py"),
                               str(pid)], env=self.env, capture_output=True, text=True, timeout=LIMIT)
        return json.loads(done.stdout) if done.returncode == 0 and done.stdout else None

    def a11y_nodes(self, pid, role=None):
        tree = wait_for(lambda: self.a11y_tree(pid), "process %d on the accessibility bus" % pid)
        return [n for n in walk(tree) if role is None or n["role"] == role]

    def click_node(self, node, button=1):
        """Clicks the middle of an accessibility node (it needs "extents")."""
        x, y, w, h = node["extents"]
        self.click_at(x + w // 2, y + h // 2, button)

    # --- windows -------------------------------------------------------
    def windows(self, pid=None):
        """Ids of the mapped top-level windows the window manager knows, of
        one process or of all, oldest first."""
        out = self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        ids = [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]
        if pid is not None:
            ids = [w for w in ids if self.window_pid(w) == pid]
        return [w for w in ids if self.mapped(w)]

    def window_pid(self, wid):
        out = self.run(["xprop", "-id", str(wid), "_NET_WM_PID"], check=False)
        m = re.search(r"= (\d+)", out)
        return int(m.group(1)) if m else None

    def mapped(self, wid):
        out = self.run(["xwininfo", "-id", str(wid)], check=False)
        return "IsViewable" in out

    def caption(self, wid):
        """The window's _NET_WM_NAME as the window manager shows it."""
        out = subprocess.run(["xprop", "-id", str(wid), "-notype", "_NET_WM_NAME"], env=self.env,
                             capture_output=True, timeout=LIMIT).stdout.decode("utf-8", "replace")
        m = re.match(r'_NET_WM_NAME = "(.*)"\s*$', out, re.S)
        return m.group(1).replace('\\"', '"').replace("\\\\", "\\") if m else None

    def window_with_caption(self, caption, pid=None, prefix=False):
        """Waits for a visible window whose caption is exactly `caption`, or
        begins with it when prefix is true (the platform may add the
        program's name)."""
        def find():
            for wid in self.windows(pid=pid):
                shown = self.caption(wid) or ""
                if shown == caption or (prefix and shown.startswith(caption)):
                    return wid
            return None
        return wait_for(find, "a window captioned %r" % caption)

    def captions(self, pid=None):
        return [self.caption(w) for w in self.windows(pid=pid)]

    def geometry(self, wid):
        """The client area: (x, y, width, height) on the screen."""
        out = self.run(["xwininfo", "-id", str(wid)])
        get = lambda key: int(re.search(key + r":\s+(-?\d+)", out).group(1))
        return (get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height"))

    def frame_extents(self, wid):
        """(left, right, top, bottom) of the window manager's frame."""
        out = self.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)

    def outer_geometry(self, wid):
        x, y, w, h = self.geometry(wid)
        left, right, top, bottom = self.frame_extents(wid)
        return (x - left, y - top, w + left + right, h + top + bottom)

    def xdotool(self, *args):
        return self.run(["xdotool"] + [str(a) for a in args])

    def key(self, *keys, wid=None):
        for k in keys:
            self._in_keymap(k.split("+")[-1])
            self.xdotool("key", "--clearmodifiers", k)

    def _in_keymap(self, keysym):
        """Puts a keysym the keyboard map lacks (a Cyrillic letter on the
        server's US map) onto a spare keycode for good. Left to xdotool, it
        is mapped for the one key press and unmapped at once, and a program
        that is slow to read the key then reads another letter."""
        table = self.run(["xmodmap", "-pke"])
        if re.search(r"=.*\b%s\b" % re.escape(keysym), table):
            return
        spare = [int(m) for m in re.findall(r"^keycode\s+(\d+) =\s*$", table, re.M)]
        if not spare:
            return
        code = spare[-1]
        self.run(["xmodmap", "-e", "keycode %d = %s %s" % (code, keysym, keysym)], check=False)
        wait_for(lambda: re.search(r"^keycode\s+%d = %s" % (code, re.escape(keysym)),
                                   self.run(["xmodmap", "-pke"]), re.M),
                 "%s on keycode %d" % (keysym, code))

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def click_at(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def activate(self, wid):
        """Makes wid the active window; false when it closed meanwhile (a last
        key may still be closing it), which is no reason to wait."""
        self.run(["xdotool", "windowactivate", "--sync", str(wid)], check=False)
        wait_for(lambda: self.active_window() == wid or self.gone(wid),
                 "window %d to be active" % wid)
        return self.active_window() == wid

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out else None

    def click_node(self, node, button=1, at=None):
        """Clicks an accessibility node: at its middle, or at (dx, dy) from its top-left."""
        x, y, w, h = node["extents"]
        dx, dy = at if at is not None else (w // 2, h // 2)
        self.click_at(x + dx, y + dy, button)

    def drag(self, start, delta, steps=6):
        """Presses button 1 at start, moves by delta in a few steps, releases."""
        x, y = start
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", x + delta[0] * i // steps, y + delta[1] * i // steps)
        self.xdotool("mouseup", 1)

    def node(self, pid, role=None, name=None, where=None):
        """Waits for the first accessibility node of pid with that role and name
        (and for which where(node) holds) that is shown on the screen."""
        def find():
            for n in self.a11y_nodes(pid, role):
                if name is not None and n["name"] != name:
                    continue
                if where is not None and not where(n):
                    continue
                if n["extents"] and n["extents"][2] > 0 and "showing" in n["states"]:
                    return n
            return None
        return wait_for(find, "a %s %r of process %d" % (role, name, pid))

    def window_where(self, pid, test, what):
        """Waits for a visible window of pid whose caption passes test."""
        def find():
            for wid in self.windows(pid=pid):
                if test(self.caption(wid) or ""):
                    return wid
            return None
        return wait_for(find, what)

    def gone(self, wid):
        return wid not in self.windows()

    def allowed_actions(self, wid):
        out = self.run(["xprop", "-id", str(wid), "_NET_WM_ALLOWED_ACTIONS"], check=False)
        return set(re.findall(r"_NET_WM_ACTION_(\w+)", out))

    def motif_hints(self, wid):
        """(functions, decorations) the window asks the window manager for, or None."""
        out = self.run(["xprop", "-id", str(wid), "_MOTIF_WM_HINTS"], check=False)
        m = re.search(r"=\s*(0x[0-9a-f]+|\d+),\s*(0x[0-9a-f]+|\d+),\s*(0x[0-9a-f]+|\d+)", out)
        if not m:
            return None
        flags, functions, decorations = (int(v, 0) for v in m.groups())
        return (functions if flags & 1 else None, decorations if flags & 2 else None)

    def pixel(self, x, y):
        """The (r, g, b) of one screen pixel."""
        out = subprocess.run(["import", "-window", "root", "-crop", "1x1+%d+%d" % (x, y), "txt:-"],
                             env=self.env, capture_output=True, text=True, timeout=LIMIT).stdout
        m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
        return tuple(int(v) for v in m.groups())

    def paste(self, text):
        """Puts text on the clipboard and pastes it with Ctrl+V."""
        # xclip serves the selection until another owner takes it; it is
        # ended with the desktop.
        clip = self.spawn(["xclip", "-selection", "clipboard", "-i", "-quiet"], "xclip",
                          stdin=subprocess.PIPE)
        clip.stdin.write(text.encode("utf-8"))
        clip.stdin.close()
        # Compared as bytes: a text read back in text mode would have its CR LF
        # turned into LF.
        held = lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.env,
                                      capture_output=True, timeout=LIMIT).stdout
        wait_for(lambda: held() == text.encode("utf-8"), "the clipboard to hold the text")
        self.key("ctrl+v")


def walk(tree):
    """Every node of an accessibility tree, depth first."""
    yield tree
    for child in tree["children"]:
        yield from walk(child)


def base_bytes(title, questions, flags=(True, True, True, True, True, True),
               test_limit="00:00:00", question_limit="00:00:00"):
    """A test base in its own encoding (Windows-1251, CR LF): questions are
    (text, [four answers, "none" for a variant not offered], right[, hint]);
    flags are SHOW_TIME to SHOW_NUM in the file's order."""
    comment = " 'Не изменяйте параметры этой строки!!!"
    lines = ["[VarnekonBaseFile.2.0]", "//" + title,
             "ALLTIME=" + test_limit + comment, "TIMEONQUESTION=" + question_limit + comment]
    for text, answers, right, *hint in questions:
        lines.append("[QUESTION]=" + text)
        lines += ["ANSWER%d=%s" % (k + 1, a) for k, a in enumerate(answers)]
        lines += ["HELP=" + "".join(hint), "flag=%d" % right]
    keys = ("SHOW_TIME", "SHOW_QUESTIONTIME", "SHOW_QUESTIONTEST", "SHOW_FALSEANSWERS",
            "SHOW_TRUEANSWERS", "SHOW_NUM")
    lines += ["%s=%s" % (k, "True" if f else "False") for k, f in zip(keys, flags)]
    return "".join(line + "\r\n" for line in lines).encode("cp1251")


class ProgramFolder:
    """A copy of the built program folder in a temporary directory."""

    def __init__(self, root, name="prog"):
        self.path = os.path.join(root, name)
        os.makedirs(self.path)
        for entry in ("test", "Quizwright", "bsetool", "AboutTest.txt"):
            source = os.path.join(BIN, entry)
            if os.path.exists(source):
                shutil.copy2(source, self.path)
        # The shipped sample topics, from the source tree: the build folder's
        # copy is a build product other tests may be rewriting meanwhile.
        shutil.copytree(SAMPLES, os.path.join(self.path, "Tests"))

    def file(self, *parts):
        return os.path.join(self.path, *parts)

    def write(self, data, *parts):
        with open(self.file(*parts), "wb") as f:
            f.write(data)

    def topics_only(self, **bases):
        """Replaces the sample topics with bases, file name to bytes."""
        shutil.rmtree(self.file("Tests"))
        os.makedirs(self.file("Tests"))
        for name, data in bases.items():
            self.write(data, "Tests", name)

    def read(self, *parts):
        with open(self.file(*parts), "rb") as f:
            return f.read()

    def write_base(self, name, title, questions, test_limit="00:00:00", question_limit="00:00:00"):
        """Writes Tests/name: questions are (text, [four answers], right variant)."""
        path = self.file("Tests", name)
        with open(path, "wb") as f:
            f.write(base_bytes(title, questions, test_limit=test_limit,
                               question_limit=question_limit))
        return path


class DesktopTest(unittest.TestCase):
    """Base of the end-to-end tests: self.desk and self.prog for each test."""
    width, height, dpi = 1024, 768, 96

    def setUp(self):
        self.desk = Desktop(self.width, self.height, self.dpi).start()
        self.addCleanup(self.desk.stop)
        self.prog = ProgramFolder(self.desk.root)

    def doCleanups(self):
        # Runs before the desktop is stopped (cleanups run last-in first-out,
        # and this hook runs ahead of them).
        outcome = getattr(self, "_outcome", None)
        if outcome is not None and not outcome.success and hasattr(self, "desk"):
            os.makedirs(ARTIFACTS, exist_ok=True)
            stem = os.path.join(ARTIFACTS, self.id())
            self.desk.screenshot(stem + ".png")
            with open(stem + ".log", "w") as f:
                f.write(self.desk.logs())
            print("\n[e2e] screenshot and output kept in %s.*" % stem)
            print(self.desk.logs()[-4000:])
        return super().doCleanups()

    def shot(self, name):
        """Keeps a screenshot of the whole screen under the artifacts' shots/."""
        folder = os.path.join(ARTIFACTS, "shots")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "%s-%dx%d-%ddpi.png" % (name, self.width, self.height, self.dpi))
        self.desk.screenshot(path)
        return path

    def start(self, program, *args, env=None, cwd=None):
        return self.desk.spawn([self.prog.file(program)] + list(args), program, env=env, cwd=cwd)


def main():
    unittest.main(verbosity=2)
