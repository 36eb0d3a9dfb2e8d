# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears in the runner's and the editor's windows, over AT-SPI."""
import desk

START = "   Выбор темы для тестирования"


class AccessibleNames(desk.DesktopTest):
    def buttons(self, pid):
        return sorted(n["name"] for n in self.desk.a11y_nodes(pid, "push button")
                      if "showing" in n["states"])

    def wait_for_buttons(self, pid, names, what):
        return desk.wait_for(lambda: self.buttons(pid) == sorted(names) or None,
                             "the push buttons of %s, named %s (now %s)"
                             % (what, names, self.buttons(pid)))

    def test_every_push_button_of_the_three_windows_has_a_name(self):
        self.prog.topics_only(**{"a.bse": desk.base_bytes("Проба", [
            ("Сколько будет 2 + 2?", ["3", "4", "5", "none"], 2, "Посчитайте на пальцах")])})
        runner = self.start("test")
        start = self.desk.window_with_caption(START, pid=runner.pid, prefix=True)
        self.wait_for_buttons(runner.pid, ["Выход", "Принять"], "the start window")
        names = {n["name"]: n for n in self.desk.a11y_nodes(runner.pid)}
        self.assertIn("Ваше имя", names)
        self.assertEqual(names["Ваше имя"]["text"], "Тестируемый")

        self.desk.activate(start)
        self.desk.key("Return")
        test = self.desk.window_with_caption("Проба (1)", pid=runner.pid, prefix=True)
        self.wait_for_buttons(runner.pid, ["Выход из теста", "Следующий вопрос"], "the test window")
        nodes = self.desk.a11y_nodes(runner.pid)
        texts = {n["name"]: n["text"] for n in nodes if n["role"] == "text"}
        self.assertEqual(texts.get("Вопрос"), "Сколько будет 2 + 2?")
        self.assertEqual([texts.get("Вариант " + v) for v in ("а)", "б)", "в)")], ["3", "4", "5"])
        hint = [n for n in nodes if n["name"] == "Подсказка"]
        self.assertEqual([n["description"] for n in hint], ["Посчитайте на пальцах"])

        self.desk.activate(test)
        self.desk.key("Return")
        self.desk.window_with_caption("  Результаты", pid=runner.pid, prefix=True)
        self.wait_for_buttons(runner.pid, ["Выход", "О программе"], "the results window")

    def test_the_marks_are_radio_buttons_and_the_values_are_read_with_their_captions(self):
        self.prog.topics_only(**{"a.bse": desk.base_bytes("Проба", [
            ("Сколько будет 2 + 2?", ["3", "4", "5", "none"], 2, "")])})
        runner = self.start("test")
        start = self.desk.window_with_caption(START, pid=runner.pid, prefix=True)
        self.wait_for_buttons(runner.pid, ["Выход", "Принять"], "the start window")
        self.desk.activate(start)
        self.desk.key("Return")
        test = self.desk.window_with_caption("Проба (1)", pid=runner.pid, prefix=True)

        def marks():
            return sorted((n["name"], "checked" in n["states"])
                          for n in self.desk.a11y_nodes(runner.pid, "radio button")
                          if "showing" in n["states"])
        want = [("Отметка: Вариант " + v, v == "в)") for v in ("а)", "б)", "в)", "г)")]
        self.desk.activate(test)
        self.desk.key("3")
        desk.wait_for(lambda: marks() == want or None,
                      "four marks, в) checked (now %s)" % (marks(),))
        desk.wait_for(lambda: [n for n in self.desk.a11y_nodes(runner.pid)
                               if n["description"] == "Правильных ответов: 0"] or None,
                      "the right answers read with their caption")
        self.desk.key("Return")
        self.desk.window_with_caption("  Результаты", pid=runner.pid, prefix=True)
        desk.wait_for(lambda: {"Тестируемый: Тестируемый", "Правильных ответов: 0",
                               "Всего вопросов: 1"}
                      <= {n["description"] for n in self.desk.a11y_nodes(runner.pid)} or None,
                      "the results read with their captions")

    def combo_boxes(self, pid):
        return sorted(n["name"] for n in self.desk.a11y_nodes(pid, "combo box")
                      if "showing" in n["states"])

    def test_the_editors_drop_downs_are_read_by_their_names(self):
        base = self.prog.file("Tests", "arithmetic.bse")
        editor = self.start("Quizwright", base, cwd=self.desk.root)
        main = self.desk.window_with_caption(base + " - Varnekon Test", pid=editor.pid,
                                             prefix=True)
        desk.wait_for(lambda: self.combo_boxes(editor.pid) == ["Правильный ответ"] or None,
                      "the right answer box by its name")
        buttons = self.buttons(editor.pid)
        for name in ("Добавить вопрос", "Удалить вопрос"):
            self.assertIn(name, buttons)
        self.desk.activate(main)
        self.desk.key("F5")
        self.desk.window_with_caption("Настройка теста", pid=editor.pid, prefix=True)
        times = ["Часы на тест", "Минуты на тест", "Секунды на тест",
                 "Часы на вопрос", "Минуты на вопрос", "Секунды на вопрос"]
        desk.wait_for(lambda: set(times) <= set(self.combo_boxes(editor.pid)) or None,
                      "the six time boxes by their names")


if __name__ == "__main__":
    desk.main()
