# SPDX-License-Identifier: GPL-3.0-or-later
"""The results journal Results.csv written by the runner on a real desktop:
a finished run, a run the time limit ends, a cancelled run, and a classroom
of runners whose common time limit ends every run at the same moment."""
import datetime
import os
import re
import socket

import desk

HEADER = ("Дата;Смещение UTC;Тема;База;Ученик;Вопросов;Верно;Неверно;Время;Итог;Ответы;"
          "Правильные ответы;Компьютер;Продолжений;Потерь фокуса;Вне окна;Код прогона\r\n"
          ).encode("utf-8")
RUN_ID = r"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"
BOM = b"\xef\xbb\xbf"
DATE = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$")
# The date as a spreadsheet reads it, and its offset beside it.
SHEET_DATE = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
OFFSET = re.compile(r"^UTC[+-]\d\d:\d\d$")


QUESTIONS = [("Два плюс два?", ["4", "5", "6", "none"], 1),
             ("Столица Франции?", ["Лион", "Париж", "Ницца", "Марсель"], 2),
             ("Сколько ног у паука?", ["8", "6", "4", "10"], 1)]
TOPIC = 'Журнал; "проверка"'


class Journal(desk.DesktopTest):
    def setUp(self):
        super().setUp()
        self.run_ids = []

    def write_base(self, name, test_limit="00:00:00", folder=None):
        path = os.path.join(folder or self.prog.file("Tests"), name)
        with open(path, "wb") as f:
            f.write(desk.base_bytes(TOPIC, QUESTIONS, flags=(True, False, True, True, True, True),
                                    test_limit=test_limit))
        return path

    def journal(self):
        path = self.prog.file("Results.csv")
        return self.prog.read("Results.csv") if os.path.exists(path) else b""

    def window_starting(self, proc, caption, what, limit=desk.LIMIT):
        """A window of proc whose caption begins with caption (the desktop
        may add the program's name after it)."""
        def find():
            for wid in self.desk.windows(pid=proc.pid):
                if (self.desk.caption(wid) or "").startswith(caption):
                    return wid
            return None
        return desk.wait_for(find, what, limit=limit)

    def wait_test_window(self, proc):
        return self.window_starting(proc, "%s (3)" % TOPIC, "the test window", limit=60)

    def results_shown(self, proc):
        for wid in self.desk.windows(pid=proc.pid):
            if (self.desk.caption(wid) or "").startswith("  Результаты"):
                return True
        return False

    def node(self, proc, role, *names):
        """The shown control of that role whose accessible name or
        description is one of names."""
        def find():
            for n in self.desk.a11y_nodes(proc.pid, role):
                if (n["name"] in names or n["description"] in names) and \
                        n.get("extents", [0, 0, 0, 0])[2] > 0:
                    return n
            return None
        return desk.wait_for(find, "%s %r" % (role, names))

    def choose_and_next(self, proc, variant):
        self.desk.click_node(self.node(proc, "text", "Вариант %s" % variant))
        self.desk.click_node(self.node(proc, "push button", "Следующий вопрос"))

    def record(self):
        """The one record of the journal, split into its fields."""
        data = self.journal()
        self.assertTrue(data.startswith(BOM + HEADER), data[:120])
        rows = data[len(BOM + HEADER):].decode("utf-8").split("\r\n")
        self.assertEqual(rows[-1], "")
        self.assertEqual(len(rows), 2, rows)
        return rows[0]

    def fields_after_topic(self, row):
        """The date (ISO 8601 with its offset, made of its two columns) and
        the fields after the topic, the run id kept apart."""
        # The topic is the one quoted field; the rest splits on ';'.
        local, offset, rest = row.split(";", 2)
        self.assertRegex(local, SHEET_DATE)
        self.assertRegex(offset, OFFSET)
        date = local.replace(" ", "T") + offset[len("UTC"):]
        quoted = '"Журнал; ""проверка"""'
        self.assertTrue(rest.startswith(quoted + ";"), rest)
        # The run id closes every record; the fields before it are returned.
        fields = rest[len(quoted) + 1:].split(";")
        self.assertRegex(fields[-1], RUN_ID)
        self.run_ids.append(fields[-1])
        return date, fields[:-1]

    def test_a_finished_run_appends_the_exact_record(self):
        before = datetime.datetime.now().astimezone().replace(microsecond=0)
        runner = self.start("test", self.write_base("journal.bse"))
        self.wait_test_window(runner)
        self.choose_and_next(runner, "а)")   # right
        self.choose_and_next(runner, "в)")   # wrong
        self.choose_and_next(runner, "а)")   # right
        desk.wait_for(lambda: self.results_shown(runner), "the results window")
        row = self.record()
        date, rest = self.fields_after_topic(row)
        self.assertRegex(date, DATE)
        moment = datetime.datetime.fromisoformat(date)
        self.assertLessEqual(before, moment)
        self.assertLessEqual(moment, datetime.datetime.now().astimezone())
        self.assertEqual(moment.utcoffset(), before.utcoffset())
        self.assertEqual(rest[:6], ["journal.bse", "Тестируемый", "3", "2", "1", rest[5]])
        self.assertRegex(rest[5], r"^0:00:\d\d$")
        self.assertEqual(rest[6:], ["завершён", "1 3 1", "1 2 1", socket.gethostname(),
                                    "0", "0", "0:00:00"])
        self.assertEqual(self.prog.read("Result.res"),
                         "Тестируемый=   1  3  1  True= 2  False= 1\r\n".encode("cp1251"))

    def test_a_run_the_time_limit_ends_records_time(self):
        # Long enough for one answer on a busy machine (a sanitizer build
        # among many tests), short enough to wait for.
        runner = self.start("test", self.write_base("timed.bse", "00:00:10"))
        self.wait_test_window(runner)
        self.choose_and_next(runner, "б)")  # wrong, then the time runs out on question 2
        desk.wait_for(lambda: self.results_shown(runner), "the results window after the time limit",
                      limit=60)
        _, rest = self.fields_after_topic(self.record())
        self.assertEqual(rest, ["timed.bse", "Тестируемый", "3", "0", "3", "0:00:10", "время вышло",
                                "2 0 0", "1 2 1", socket.gethostname(), "0", "0", "0:00:00"])
        self.assertEqual(self.prog.read("Result.res"),
                         "Тестируемый=   2  0  0  True= 0  False= 3\r\n".encode("cp1251"))

    def test_a_cancelled_run_is_recorded_but_not_logged(self):
        runner = self.start("test", self.write_base("cancel.bse"))
        self.wait_test_window(runner)
        self.choose_and_next(runner, "а)")
        self.desk.click_node(self.node(runner, "push button", "Выход из теста"))
        yes = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(runner.pid, "push button")
                     if n["name"] in ("Да", "&Да", "Yes", "&Yes") and n.get("extents")],
            "the Yes button of the cancel box")
        self.desk.click_node(yes[0])
        desk.wait_for(lambda: runner.poll() is not None, "the runner to end")
        _, rest = self.fields_after_topic(self.record())
        self.assertEqual(rest[:5], ["cancel.bse", "Тестируемый", "3", "1", "2"])
        self.assertEqual(rest[6:], ["остановлен", "1 0 0", "1 2 1", socket.gethostname(),
                                    "0", "0", "0:00:00"])
        self.assertFalse(os.path.exists(self.prog.file("Result.res")))

    def test_a_journal_that_cannot_be_written_is_told_and_the_run_goes_on(self):
        os.mkdir(self.prog.file("Results.csv"))  # a folder in its place
        runner = self.start("test", self.write_base("journal.bse"))
        self.wait_test_window(runner)
        for _ in range(3):
            self.choose_and_next(runner, "а)")
        box = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(runner.pid, "label")
                     if "Не удалось записать журнал результатов" in (n["name"] or "")],
            "the warning about the journal")
        self.assertIn(self.prog.file("Results.csv"), box[0]["name"])
        self.desk.key("Return")
        desk.wait_for(lambda: self.results_shown(runner), "the results window after the warning")
        self.assertEqual(self.prog.read("Result.res"),
                         "Тестируемый=   1  1  1  True= 2  False= 1\r\n".encode("cp1251"))

    def test_twenty_runners_ending_at_once_leave_twenty_whole_records(self):
        count = 20
        base = self.write_base("class.bse", "00:00:12")
        runners = []
        for i in range(count):
            # Each as on its own computer: its own home, runtime and temporary folder.
            own = os.path.join(self.desk.root, "pc%02d" % i)
            for sub in ("home", "runtime", "tmp"):
                os.makedirs(os.path.join(own, sub), mode=0o700)
            env = {"HOME": os.path.join(own, "home"),
                   "XDG_RUNTIME_DIR": os.path.join(own, "runtime"),
                   "TMPDIR": os.path.join(own, "tmp"),
                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "0"}
            runners.append(self.desk.spawn([self.prog.file("test"), base], "test-%02d" % i, env=env))
        for r in runners:
            desk.wait_for(lambda: self.desk.windows(pid=r.pid), "a test window of each runner",
                          limit=90)
        desk.wait_for(lambda: all(self.results_shown(r) for r in runners),
                      "every runner's results window", limit=120)
        data = self.journal()
        self.assertTrue(data.startswith(BOM + HEADER))
        self.assertEqual(data.count("Дата;Смещение UTC".encode("utf-8")), 1)
        rows = data[len(BOM + HEADER):].decode("utf-8").split("\r\n")
        self.assertEqual(rows[-1], "")
        rows = rows[:-1]
        self.assertEqual(len(rows), count)
        for row in rows:
            date, rest = self.fields_after_topic(row)
            self.assertRegex(date, DATE)
            # Twenty windows opening take the focus from one another: counted, not asserted.
            self.assertEqual(rest[:-2], ["class.bse", "Тестируемый", "3", "0", "3", "0:00:12",
                                         "время вышло", "0 0 0", "1 2 1", socket.gethostname(), "0"])
            self.assertRegex(rest[-2], r"^\d+$")
            self.assertRegex(rest[-1], r"^0:00:\d\d$")
        self.assertEqual(len(set(self.run_ids)), count)
        self.assertEqual(self.prog.read("Result.res").count(b"\r\n"), count)


if __name__ == "__main__":
    desk.main()
