# SPDX-License-Identifier: GPL-3.0-or-later
"""A whole test run answered with the keyboard alone, on a real desktop."""
import desk

START = "   Выбор темы для тестирования"


class KeyboardRun(desk.DesktopTest):
    def test_a_run_answered_by_keys_writes_the_result_line(self):
        self.prog.topics_only(**{"geo.bse": desk.base_bytes("География", [
            ("Столица Франции?", ["Лион", "Париж", "Ницца", "Марсель"], 2, ""),
            ("Самая длинная река?", ["Нил", "Волга", "Дон", "Обь"], 1, ""),
            ("Где Эверест?", ["Альпы", "Анды", "Гималаи", "none"], 3, ""),
            ("Где Монблан?", ["Анды", "Урал", "Альпы", "Карпаты"], 3, "")])})
        runner = self.start("test")
        start = self.desk.window_with_caption(START, pid=runner.pid, prefix=True)
        self.desk.activate(start)
        # The name box has the focus with its text selected: typing replaces it.
        self.desk.type("Ira")
        self.desk.key("Return")
        test = self.desk.window_with_caption("География (4)", pid=runner.pid, prefix=True)
        self.desk.activate(test)
        def question(text):
            desk.wait_for(lambda: any(n["name"] == "Вопрос" and n["text"] == text
                                      for n in self.desk.a11y_nodes(runner.pid)),
                          "the question %r read out" % text)

        # 1: "2" is right. 2: Latin "b" chooses variant 2, wrong. 3: "d" names
        # the variant the question does not offer, so the choice carried over
        # (2) stays. 4: Cyrillic "в" chooses variant 3, right.
        for keys, text in ((["2"], "Столица Франции?"), (["b"], "Самая длинная река?"),
                           (["d"], "Где Эверест?"), (["Cyrillic_ve"], "Где Монблан?")):
            question(text)
            self.desk.key(*keys)
            self.desk.key("Return")
        expected = "Ira=   2  2  2  3  True= 2  False= 2\r\n".encode("cp1251")
        desk.wait_for(lambda: self._log() == expected, "the result line in Result.res")
        self.desk.window_with_caption("  Результаты", pid=runner.pid, prefix=True)

    def _log(self):
        try:
            return self.prog.read("Result.res")
        except FileNotFoundError:
            return None

    def test_a_base_named_like_an_option_opens_through_a_path(self):
        self.prog.write(desk.base_bytes("Опция", [("Q?", ["a", "b", "c", "d"], 1, "")]),
                        "--version")
        runner = self.start("test", "./--version", cwd=self.prog.path)
        self.desk.window_with_caption("Опция (1)", pid=runner.pid, prefix=True)


if __name__ == "__main__":
    desk.main()
