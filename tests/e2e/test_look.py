# SPDX-License-Identifier: GPL-3.0-or-later
"""How the windows look at 96 and 120 dots per inch and on small screens: the
results' dotted separator is drawn at every setting, the runner's borderless
windows get no title bar, and a screenshot of each window is kept under the
artifacts' shots/ to be looked at."""
import desk

ONE = desk.base_bytes("Вид", [("Сколько будет 2 + 2?", ["3", "4", "5", "6"], 2, "")])
# (name, screen, dots per inch of the X server, extra environment of the
# programs, the scale Qt draws at: the accessibility bus gives unscaled places)
SETTINGS = [("96dpi", (1024, 768), 96, {}, 1),
            ("120dpi", (1024, 768), 120, {}, 1.25),
            ("scale125", (1024, 768), 96, {"QT_SCALE_FACTOR": "1.25"}, 1.25),
            ("small96", (800, 600), 96, {}, 1),
            ("small120", (800, 600), 120, {}, 1.25)]
SEPARATOR = (0, 0, 192)  # the colour of the results' line under their first row


class Look(desk.DesktopTest):
    def settle(self, name, pid):
        """Waits for the window of pid whose caption begins with name to show."""
        wid = self.desk.window_with_caption(name, pid=pid, prefix=True)
        desk.wait_for(lambda: self.desk.mapped(wid), "%r to show" % name)
        return wid

    def assert_borderless(self, wid, what):
        """No title bar, so no minimise or maximise button: the window asks for
        no decorations and the window manager frames it with none."""
        hints = self.desk.motif_hints(wid)
        self.assertIsNotNone(hints, what)
        self.assertEqual(hints[1], 0, what)
        self.assertEqual(self.desk.frame_extents(wid), (0, 0, 0, 0), what)

    def row_of(self, box, colour):
        """The longest run, in any screen row of box, of pixels near colour."""
        x, y, w, h = box
        data = self.desk.run_bytes(["import", "-window", "root", "-crop",
                                    "%dx%d+%d+%d" % (w, h, x, y), "-depth", "8", "rgb:-"])
        near = lambda p: all(abs(a - b) <= 40 for a, b in zip(p, colour))
        best = 0
        for row in range(h):
            hits = sum(1 for col in range(w) if near(data[3 * (row * w + col):3 * (row * w + col) + 3]))
            best = max(best, hits)
        return best

    def test_each_window_at_each_setting(self):
        for name, (width, height), dpi, env, scale in SETTINGS:
            with self.subTest(name):
                self.desk.stop()
                self.width, self.height, self.dpi = width, height, dpi
                self.desk = desk.Desktop(width, height, dpi).start()
                self.addCleanup(self.desk.stop)
                self.prog = desk.ProgramFolder(self.desk.root)
                self.prog.write(ONE, "Tests", "a-long.bse")
                self.walk(name, env, scale)

    def walk(self, name, env, scale):
        runner = self.start("test", env=env)
        start = self.settle("   Выбор темы для тестирования", runner.pid)
        self.assert_borderless(start, "the start window")
        self.shot("start-" + name)
        self.desk.activate(start)
        self.desk.key("Return")
        test = self.settle("Вид (1)", runner.pid)
        self.shot("test-" + name)
        self.desk.activate(test)
        self.desk.key("Return")
        results = self.settle("  Результаты", runner.pid)
        self.assert_borderless(results, "the results window")
        self.shot("results-" + name)
        # The line runs between the first row of values and the second.
        first = [round(v * scale) for v in
                 self.desk.node(runner.pid, "label", name="Всего вопросов")["extents"]]
        second = [round(v * scale) for v in
                  self.desk.node(runner.pid, "label", name="Правильных ответов")["extents"]]
        top = first[1] + first[3]
        box = (first[0] - first[2], top, first[2] * 2, max(1, second[1] - top))
        # Mapped is not yet painted: the line is given its time to show.
        enough = first[2] // 3
        try:
            desk.wait_for(lambda: self.row_of(box, SEPARATOR) > enough, "the dotted line", limit=10)
        except AssertionError:
            pass  # the assertion below says what is missing
        self.assertGreater(self.row_of(box, SEPARATOR), enough,
                           "the dotted line under the first row is missing")
        runner.terminate()
        runner.wait(10)

        editor = self.start("Quizwright", env=env, cwd=self.prog.file("Tests"))
        chooser = self.settle("Выбор базы", editor.pid)
        self.shot("chooser-" + name)
        self.desk.activate(chooser)
        x, y, w, h = self.desk.node(editor.pid, "push button", name="Создать")["extents"]
        self.desk.click_at(round((x + w / 2) * scale), round((y + h / 2) * scale))
        prompt = self.settle("Quizwright", editor.pid)
        self.shot("prompt-" + name)
        self.desk.activate(prompt)
        self.desk.type("look")
        self.desk.key("Return")
        main = self.settle(self.prog.file("Tests", "look.bse"), editor.pid)
        self.shot("editor-" + name)
        self.desk.activate(main)
        self.desk.key("F5")
        self.settle("Настройка теста", editor.pid)
        self.shot("options-" + name)
        editor.terminate()
        editor.wait(10)


if __name__ == "__main__":
    desk.main()
