# SPDX-License-Identifier: GPL-3.0-or-later
"""Opening a base from the desktop (gio open, as a file manager does) starts
the runner of the program folder whose editor last opened its chooser, on
that base, whatever the folder's path holds: a percent sign, quotes, a
backslash, a dollar sign, spaces, Cyrillic letters; also where an installed
suite's editor entry offers to open bases too."""
import os
import shutil
import signal
import subprocess

import desk

# The names of the program folders, each a case the Exec line must carry.
FOLDERS = [
    "100% тест",
    "a \"quoted\" b\\s 'single' $HOME `id` %f",
]
CHOOSER = "Выбор базы"
# An installed suite, whose editor's menu entry also opens bases.
TREE = os.environ.get("QUIZ_INSTALLED_TREE", "")


class ShellOpen(desk.DesktopTest):
    def setUp(self):
        super().setUp()
        self.opened = []
        self.addCleanup(self._end_opened)
        self.packaged = os.path.isfile(os.path.join(TREE, "share", "applications",
                                                    "org.quizsuite.Quizwright.desktop"))
        if self.packaged:
            # The installed suite's menu entries and type, with the caches a
            # package's triggers make; the user's association must come first.
            share = os.path.join(self.desk.root, "system", "share")
            for part in ("applications", "mime"):
                shutil.copytree(os.path.join(TREE, "share", part), os.path.join(share, part))
            self.desk.run(["update-mime-database", os.path.join(share, "mime")])
            self.desk.run(["update-desktop-database", os.path.join(share, "applications")])
            self.desk.env["XDG_DATA_DIRS"] = share + ":/usr/local/share:/usr/share"
            self.desk.env["PATH"] = os.path.join(TREE, "bin") + ":" + self.desk.env["PATH"]

    def _end_opened(self):
        # The runner gio starts is no child of ours: it is ended here.
        for pid in self.opened:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def _runner_pids(self, runner):
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink("/proc/%s/exe" % entry) == runner:
                        pids.append(int(entry))
                except OSError:
                    pass
        return pids

    def _associate(self, prog):
        """Starts the folder's editor, which writes the association as its chooser opens."""
        entry = os.path.join(self.desk.env["XDG_DATA_HOME"], "applications", "quizwright-test.desktop")
        if os.path.exists(entry):
            os.remove(entry)
        editor = self.start("Quizwright", cwd=self.desk.root)
        self.desk.window_with_caption(CHOOSER, pid=editor.pid, prefix=True)
        cache = os.path.join(self.desk.env["XDG_DATA_HOME"], "applications", "mimeinfo.cache")

        def written():
            if not os.path.exists(entry) or not os.path.exists(cache):
                return False
            with open(entry, encoding="utf-8") as f:
                return "Exec=" in f.read()
        desk.wait_for(written, "the association of the editor in %r" % prog.path)
        editor.kill()
        editor.wait()

    def test_gio_open_starts_the_runner_of_a_folder_with_any_path(self):
        base = os.path.join(self.desk.root, "Мои тесты 50%", "geo.bse")
        os.makedirs(os.path.dirname(base))
        with open(base, "wb") as f:
            f.write(desk.base_bytes("География",
                                    [("Столица Франции?", ["Лион", "Париж", "Рим", "none"], 2, "")]))
        for name in FOLDERS:
            with self.subTest(folder=name):
                prog = desk.ProgramFolder(self.desk.root, name)
                self.prog = prog
                self._associate(prog)
                mime = self.desk.run(["gio", "info", "-a", "standard::content-type", base])
                self.assertIn("application/x-varnekon-base", mime)
                apps = self.desk.run(["gio", "mime", "application/x-varnekon-base"])
                self.assertIn("Default application for “application/x-varnekon-base”: "
                              "quizwright-test.desktop", apps)
                if self.packaged:
                    self.assertIn("org.quizsuite.Quizwright.desktop", apps)

                runner = os.path.realpath(prog.file("test"))
                # The runner inherits gio's output: a file, not a pipe that
                # would stay open while the runner runs.
                log = os.path.join(self.desk.root, "gio.log")
                with open(log, "w+") as out:
                    done = subprocess.run(["gio", "open", base], env=self.desk.env,
                                          stdin=subprocess.DEVNULL, stdout=out, stderr=out,
                                          timeout=desk.LIMIT)
                    out.seek(0)
                    self.assertEqual(done.returncode, 0, out.read())
                pids = desk.wait_for(lambda: self._runner_pids(runner),
                                     "the runner of %r to start" % name)
                self.opened += pids
                self.assertEqual(len(pids), 1)
                with open("/proc/%d/cmdline" % pids[0], "rb") as f:
                    argv = f.read().split(b"\0")[:-1]
                self.assertEqual([a.decode() for a in argv[1:]], [base])
                self.desk.window_with_caption("География (1)", pid=pids[0], prefix=True)
                os.kill(pids[0], signal.SIGKILL)
                desk.wait_for(lambda: not self._runner_pids(runner), "the runner to end")


if __name__ == "__main__":
    desk.main()
