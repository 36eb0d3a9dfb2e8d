# SPDX-License-Identifier: GPL-3.0-or-later
"""The runner on a small screen: 800 x 600 at 150 % (Qt drawing at 1.5). Its
windows open inside the screen, and the test window's next and cancel buttons
lie on the screen, where a click presses them."""
import desk

QUESTIONS = [("Сколько будет 2 + 2?", ["3", "4", "5", "6"], 2),
             ("Сколько будет 3 · 3?", ["9", "6", "12", "none"], 1)]
SCALE = 1.5  # the accessibility bus gives places before Qt's scaling
ENV = {"QT_SCALE_FACTOR": "1.5"}


class SmallScreen(desk.DesktopTest):
    width, height, dpi = 800, 600, 96

    def on_screen(self, box):
        x, y, w, h = box
        return w > 0 and h > 0 and x >= 0 and y >= 0 and x + w <= self.width and y + h <= self.height

    def assert_on_screen(self, box, what):
        self.assertTrue(self.on_screen(box), "%s at %r is not inside the %d x %d screen"
                        % (what, box, self.width, self.height))

    def settled(self, caption, pid):
        """The window captioned so, once it is framed and inside the screen."""
        wid = self.desk.window_with_caption(caption, pid=pid)
        desk.wait_for(lambda: self.desk.mapped(wid), "%r to show" % caption)
        try:
            desk.wait_for(lambda: self.on_screen(self.desk.outer_geometry(wid)),
                          "%r inside the screen" % caption, limit=10)
        except AssertionError:
            pass  # the assertion below tells where it is
        self.assert_on_screen(self.desk.outer_geometry(wid), caption)
        return wid

    def button(self, pid, name):
        """The shown button's place on the screen, in the screen's pixels."""
        node = self.desk.node(pid, "push button", name=name)
        return [round(v * SCALE) for v in node["extents"]]

    def press(self, box):
        x, y, w, h = box
        self.desk.click_at(x + w // 2, y + h // 2)

    def number_shown(self, pid):
        return [n["description"] for n in self.desk.a11y_nodes(pid, "label")
                if "showing" in n["states"] and (n.get("description") or "").startswith("№")]

    def test_the_test_window_fits_and_its_buttons_can_be_pressed(self):
        self.prog.topics_only()
        self.prog.write_base("aa.bse", "Мал", QUESTIONS)
        runner = self.start("test", env=ENV)
        start = self.settled("   Выбор темы для тестирования", runner.pid)
        self.desk.activate(start)
        self.desk.key("Return")
        test = self.settled("Мал (2)", runner.pid)
        self.shot("small-test-window")

        for name in ("Следующий вопрос", "Выход из теста"):
            self.assert_on_screen(self.button(runner.pid, name), name)
        # The buttons lie inside the window's client area, one above the other.
        x, y, w, h = self.desk.geometry(test)
        nxt, cancel = self.button(runner.pid, "Следующий вопрос"), self.button(runner.pid, "Выход из теста")
        for box in (nxt, cancel):
            self.assertTrue(x <= box[0] and box[0] + box[2] <= x + w + 1 and
                            y <= box[1] and box[1] + box[3] <= y + h + 1, (box, (x, y, w, h)))
        self.assertLessEqual(nxt[1] + nxt[3], cancel[1] + 1)

        # Next goes on to question 2.
        self.press(nxt)
        desk.wait_for(lambda: any(d.endswith(" 2") for d in self.number_shown(runner.pid)),
                      "question 2 (numbers shown: %r)" % (self.number_shown(runner.pid),))
        # Cancel asks; "Нет" goes back to the test.
        self.press(self.button(runner.pid, "Выход из теста"))
        no = desk.wait_for(lambda: [n for n in self.desk.a11y_nodes(runner.pid, "push button")
                                    if n["name"] == "Нет" and "showing" in n["states"]],
                           "the question whether to stop")[0]
        box = [round(v * SCALE) for v in no["extents"]]
        self.assert_on_screen(box, "Нет")
        self.press(box)
        desk.wait_for(lambda: not any(n["name"] == "Нет" and "showing" in n["states"]
                                      for n in self.desk.a11y_nodes(runner.pid, "push button")),
                      "the question to close")
        # Next on the last question: the results, inside the screen too.
        self.press(self.button(runner.pid, "Следующий вопрос"))
        self.settled("  Результаты", runner.pid)
        self.shot("small-results")


if __name__ == "__main__":
    desk.main()
