# SPDX-License-Identifier: GPL-3.0-or-later
"""The installed runner, started as the menu starts it: its files live in the
user's data folder, which is filled with the sample topics at the first start,
and the result of a finished run lands there."""
import os
import unittest

import desk

TREE = os.environ.get("QUIZ_INSTALLED_TREE", "")
START = "   Выбор темы для тестирования"


def questions(path):
    with open(path, "rb") as f:
        lines = f.read().decode("cp1251").split("\r\n")
    return [line[len("[QUESTION]="):] for line in lines if line.startswith("[QUESTION]=")]


@unittest.skipUnless(os.path.isdir(os.path.join(TREE, "lib", "quiz-suite")), "no installed tree")
class InstalledRunner(desk.DesktopTest):
    def test_a_learner_finishes_a_test_and_the_result_is_in_the_users_folder(self):
        folder = os.path.join(self.desk.env["XDG_DATA_HOME"], "quiz-suite")
        runner = self.desk.spawn([os.path.join(TREE, "bin", "quiz-test")], "quiz-test")
        start = self.desk.window_with_caption(START, pid=runner.pid, prefix=True)
        items = desk.wait_for(
            lambda: [n["name"] for n in self.desk.a11y_nodes(runner.pid, "list item")],
            "the topic list")
        self.assertEqual(items, ["Арифметика", "География", "Русская орфография"])
        samples = sorted(os.listdir(os.path.join(TREE, "share", "quiz-suite", "Tests")))
        self.assertEqual(sorted(os.listdir(os.path.join(folder, "Tests"))), samples)

        self.desk.activate(start)
        self.desk.key("Return")
        test = self.desk.window_with_caption("Арифметика", pid=runner.pid, prefix=True)
        self.desk.activate(test)
        texts = questions(os.path.join(folder, "Tests", "arithmetic.bse"))
        for text in texts:
            desk.wait_for(lambda: any(n["name"] == "Вопрос" and n["text"] == text
                                      for n in self.desk.a11y_nodes(runner.pid)),
                          "the question %r" % text)
            self.desk.key("1")
            self.desk.key("Return")
        self.desk.window_with_caption("  Результаты", pid=runner.pid, prefix=True)
        with open(os.path.join(folder, "Result.res"), "rb") as f:
            line = f.read().decode("cp1251")
        self.assertEqual(line.split("  True=")[0], "Тестируемый= " + "  1" * len(texts))
        self.assertFalse(os.path.exists(os.path.join(TREE, "lib", "quiz-suite", "Result.res")))


if __name__ == "__main__":
    desk.main()
