# SPDX-License-Identifier: GPL-3.0-or-later
"""A run cut off is never lost: the runner killed mid-run and started again
is taken up where it stood, or recorded as interrupted; the review of the
answers that Test.conf allows; and the leaving of the test window for
another program, counted once per switch."""
import os
import re
import signal
import socket

import glob

import desk

QUESTIONS = [("Два плюс два?", ["4", "5", "6", "none"], 1, "Сложите"),
             ("Столица Франции?", ["Лион", "Париж", "Ницца", "Марсель"], 2),
             ("Сколько ног у паука?", ["8", "6", "4", "10"], 1)]
TOPIC = "Обрыв"
BOM = b"\xef\xbb\xbf"


class PowerCut(desk.DesktopTest):
    def setUp(self):
        super().setUp()
        self.base = os.path.join(self.prog.file("Tests"), "cut.bse")
        with open(self.base, "wb") as f:
            f.write(desk.base_bytes(TOPIC, QUESTIONS))
        self.host = re.sub(r"[^A-Za-z0-9._-]", "_", socket.gethostname()) or "computer"

    def states(self):
        return glob.glob(self.prog.file("Run-%s-*.state" % self.host))

    def saved(self):
        for path in self.states():
            try:
                with open(path, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                pass
        return b""

    def records(self):
        path = self.prog.file("Results.csv")
        if not os.path.exists(path):
            return []
        data = self.prog.read("Results.csv")
        self.assertTrue(data.startswith(BOM))
        rows = data[len(BOM):].decode("utf-8").split("\r\n")
        header = rows[0].split(";")
        return [dict(zip(header, row.split(";"))) for row in rows[1:] if row]

    def wait_test_window(self, proc):
        return desk.wait_for(
            lambda: [w for w in self.desk.windows(pid=proc.pid)
                     if (self.desk.caption(w) or "").startswith("%s (3)" % TOPIC)],
            "the test window", limit=60)[0]

    def node(self, proc, role, where, what):
        return desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(proc.pid, role)
                     if where(n) and n.get("extents", [0, 0, 0, 0])[2] > 0],
            what)[0]

    def question_shown(self, proc, text):
        return self.node(proc, "text", lambda n: n["name"] == "Вопрос" and
                         (n["text"] or "").strip() == text, "the question %r" % text)

    def answer(self, proc, variant):
        self.desk.click_node(self.node(proc, "text", lambda n: n["name"] == "Вариант " + variant,
                                       "the variant " + variant))
        self.desk.click_node(self.node(proc, "push button",
                                       lambda n: n["name"] == "Следующий вопрос", "the next button"))

    def results_shown(self, proc):
        return any((self.desk.caption(w) or "").startswith("  Результаты")
                   for w in self.desk.windows(pid=proc.pid))

    def cut_after_two_answers(self):
        runner = self.start("test", self.base)
        self.wait_test_window(runner)
        self.question_shown(runner, "Два плюс два?")
        self.answer(runner, "а)")
        self.question_shown(runner, "Столица Франции?")
        self.answer(runner, "в)")
        self.question_shown(runner, "Сколько ног у паука?")
        desk.wait_for(lambda: b"answers=1 3 0\n" in self.saved(), "the two answers kept")
        runner.send_signal(signal.SIGKILL)
        runner.wait()
        self.assertEqual(self.records(), [])
        return self.start("test", self.base)

    def the_question(self, proc):
        return self.node(proc, "label", lambda n: "Продолжить прерванный тест?" in (n["name"] or ""),
                         "the question whether to go on")

    def test_killed_then_continued_goes_on_at_question_three(self):
        runner = self.cut_after_two_answers()
        label = self.the_question(runner)
        self.assertRegex(label["name"], r"^Продолжить прерванный тест\?\nОтвечено вопросов: 2 из 3\n"
                                        r"Прошло времени: 0:00:\d\d$")
        self.desk.key("Return")  # Да is the default
        self.wait_test_window(runner)
        self.question_shown(runner, "Сколько ног у паука?")
        self.answer(runner, "б)")
        desk.wait_for(lambda: self.results_shown(runner), "the results window")
        records = self.records()
        self.assertEqual(len(records), 1, records)
        self.assertEqual([records[0][k] for k in ("Итог", "Ответы", "Верно", "Продолжений")],
                         ["завершён", "1 3 2", "1", "1"])
        self.assertEqual(self.prog.read("Result.res"),
                         "Тестируемый=   1  3  2  True= 1  False= 2\r\n".encode("cp1251"))
        self.assertEqual(self.states(), [])

    def test_killed_and_not_continued_is_one_interrupted_record(self):
        runner = self.cut_after_two_answers()
        self.the_question(runner)
        no = self.node(runner, "push button", lambda n: n["name"] in ("Нет", "&Нет", "No", "&No"),
                       "the No button")
        self.desk.click_node(no)
        self.wait_test_window(runner)
        self.question_shown(runner, "Два плюс два?")  # afresh
        records = self.records()
        self.assertEqual(len(records), 1, records)
        self.assertEqual([records[0][k] for k in ("Итог", "Ответы", "Верно", "Неверно",
                                                  "Продолжений")],
                         ["прерван", "1 3 0", "1", "2", "0"])
        self.assertFalse(os.path.exists(self.prog.file("Result.res")))
        desk.wait_for(lambda: b"answers=0 0 0\n" in self.saved(), "the new run kept")

    def finish(self, review):
        if review is not None:
            self.prog.write(("# the teacher's settings\nreview = %s\n" % review).encode(), "Test.conf")
        runner = self.start("test", self.base)
        self.wait_test_window(runner)
        for variant in ("а)", "в)", "а)"):
            self.answer(runner, variant)
        desk.wait_for(lambda: self.results_shown(runner), "the results window")
        return runner

    def test_review_off_offers_no_review(self):
        for review in (None, "no"):
            runner = self.finish(review)
            self.node(runner, "push button", lambda n: n["name"] == "Выход", "the exit button")
            self.assertFalse([n for n in self.desk.a11y_nodes(runner.pid, "push button")
                              if n["name"] == "Разбор ответов"])
            runner.kill()
            runner.wait()

    def test_review_on_lists_every_answer_and_esc_closes_it(self):
        runner = self.finish("yes")
        self.desk.click_node(self.node(runner, "push button", lambda n: n["name"] == "Разбор ответов",
                                       "the review button"))
        cells = desk.wait_for(
            lambda: [n["name"] for n in self.desk.a11y_nodes(runner.pid)
                     if n["role"] in ("table cell", "cell") and n["name"]],
            "the cells of the review")
        for spoken in ("Вопрос: Два плюс два?", "Ваш ответ: а) 4", "Результат: верно",
                       "Ваш ответ: в) Ницца", "Правильный ответ: б) Париж", "Результат: неверно",
                       "Подсказка: Сложите"):
            self.assertIn(spoken, cells)
        review = self.desk.window_with_caption("Разбор ответов", pid=runner.pid)
        self.desk.key("Escape")
        desk.wait_for(lambda: self.desk.gone(review), "the review to close")
        self.assertTrue(self.results_shown(runner))

    def test_each_switch_to_another_program_is_counted_once(self):
        other = self.desk.spawn(["xmessage", "-geometry", "+0+0", "another program"], "xmessage")
        self.addCleanup(other.kill)
        # Xaw names its windows the old way (WM_NAME, no _NET_WM_PID): before
        # the runner it is the only window there is.
        xm = desk.wait_for(self.desk.windows, "the other program's window")[0]
        runner = self.start("test", self.base)
        test = self.wait_test_window(runner)
        self.question_shown(runner, "Два плюс два?")
        for count in (1, 2):
            desk.wait_for(lambda: self.desk.active_window() == test, "the test window active")
            self.desk.activate(xm)
            desk.wait_for(lambda: b"focus_lost=%d\n" % count in self.saved(),
                          "switch %d counted" % count, limit=30)
            self.desk.activate(test)
        desk.wait_for(lambda: self.desk.active_window() == test, "the test window active")
        for variant in ("а)", "в)", "а)"):
            self.answer(runner, variant)
        desk.wait_for(lambda: self.results_shown(runner), "the results window")
        record = self.records()[0]
        self.assertEqual(record["Потерь фокуса"], "2")
        self.assertRegex(record["Вне окна"], r"^0:00:\d\d$")


if __name__ == "__main__":
    desk.main()
