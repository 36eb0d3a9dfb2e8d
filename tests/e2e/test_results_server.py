# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs ending on a real desktop reach the school's results server, or wait
in the outbox while it is down; a private PostgreSQL server per test."""
import csv
import io
import os
import subprocess
import sys

import desk

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import pgserver  # noqa: E402


def base_bytes(title, seconds):
    """A two-question base whose test time limit is `seconds`."""
    return desk.base_bytes(title, [("Вопрос %d" % n, ["да", "нет", "none", "none"], 1)
                                   for n in (1, 2)], test_limit="00:00:%02d" % seconds)


def journal_rows(data):
    """The records of a journal's bytes (BOM, ';', CR LF) as dictionaries."""
    text = data.decode("utf-8-sig")
    return list(csv.DictReader(io.StringIO(text, newline=""), delimiter=";"))


class ResultsServer(desk.DesktopTest):
    def setUp(self):
        super().setUp()
        try:
            self.pg = pgserver.PrivateServer()
        except pgserver.Unavailable as e:
            self.skipTest("no PostgreSQL server can be started here: %s" % e)
        self.addCleanup(self.pg.stop)
        self.pg.start()
        init = self.bsetool("db", "init", self.pg.conninfo)
        self.assertEqual(init.returncode, 0, init.stderr)
        with open(self.prog.file("Results.conf"), "w") as f:
            f.write("# the school's results server\n%s\n" % self.pg.conninfo)

    def bsetool(self, *args):
        return subprocess.run([self.prog.file("bsetool")] + list(args), capture_output=True,
                              text=True, timeout=desk.LIMIT)

    def base(self, name, title, seconds):
        path = self.prog.file("Tests", name)
        with open(path, "wb") as f:
            f.write(base_bytes(title, seconds))
        return path

    def runner(self, n, base):
        """A runner as on a computer of its own: its own runtime and temporary folder."""
        own = os.path.join(self.desk.root, "pc%02d" % n)
        for sub in ("tmp", "runtime"):
            os.makedirs(os.path.join(own, sub), mode=0o700, exist_ok=True)
        return self.start("test", base, env={"TMPDIR": os.path.join(own, "tmp"),
                                             "XDG_RUNTIME_DIR": os.path.join(own, "runtime")})

    def results_window(self, proc):
        """Waits for the runner's results window and returns its id."""
        def find():
            for wid in self.desk.windows(pid=proc.pid):
                if (self.desk.caption(wid) or "").startswith("  Результаты"):
                    return wid
            return None
        return desk.wait_for(find, "the results window of runner %d" % proc.pid)

    def rows(self):
        return int(self.pg.sql("SELECT count(*) FROM runs")[0][0])

    def journal(self, name="Results.csv"):
        path = self.prog.file(name)
        return journal_rows(self.prog.read(name)) if os.path.exists(path) else []

    def test_twenty_runners_ending_at_once_leave_twenty_rows(self):
        base = self.base("together.bse", "Контрольная", 15)
        runners = [self.runner(n, base) for n in range(20)]
        desk.wait_for(lambda: len(self.journal()) == 20, "20 journal records", limit=120)
        desk.wait_for(lambda: self.rows() == 20, "20 rows on the server", limit=60)
        for r in runners:
            self.assertIsNone(r.poll(), "each runner shows its results window")
        self.assertEqual(len(self.pg.sql("SELECT DISTINCT run_id FROM runs")), 20)
        self.assertEqual([r["Итог"] for r in self.journal()], ["время вышло"] * 20)
        self.assertEqual(self.pg.sql("SELECT DISTINCT topic, ended, answers FROM runs"),
                         [("Контрольная", "time", "{0,0}")])
        outbox = self.prog.file("Results.outbox.csv")
        self.assertFalse(os.path.exists(outbox) and os.path.getsize(outbox) > 0)

    def test_server_down_the_run_goes_to_the_outbox_and_is_pushed_once(self):
        base = self.base("alone.bse", "Пока сервер спит", 3)
        self.pg.pause()
        runner = self.runner(0, base)
        wid = self.results_window(runner)
        desk.wait_for(lambda: len(self.journal("Results.outbox.csv")) == 1, "the run in the outbox")
        self.assertEqual(self.journal("Results.outbox.csv"), self.journal())
        self.assertEqual(self.prog.read("Result.res").count(b"\r\n"), 1, "the result log as ever")

        # The learner leaves: Exit ends the program at once, server or not.
        x, y, _, _ = self.desk.geometry(wid)
        self.desk.click_at(x + 272 + 44, y + 176 + 16)  # Command1 at 4080, 2640 twips
        desk.wait_for(lambda: runner.poll() is not None, "the runner to end")
        self.assertEqual(runner.returncode, 0)

        self.pg.resume()
        first = self.bsetool("db", "push", self.pg.conninfo, self.prog.path)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertIn(": 1 runs sent, 1 new", first.stdout)
        second = self.bsetool("db", "push", self.pg.conninfo, self.prog.path)
        self.assertIn(": 0 runs sent, 0 new", second.stdout)
        self.assertEqual(self.rows(), 1)
        self.assertEqual(self.pg.sql("SELECT topic, learner, ended FROM runs"),
                         [("Пока сервер спит", "Тестируемый", "time")])

    def test_the_outbox_is_sent_on_the_next_start(self):
        base = self.base("later.bse", "Второй запуск", 3)
        self.pg.pause()
        first = self.runner(0, base)
        self.results_window(first)
        desk.wait_for(lambda: len(self.journal("Results.outbox.csv")) == 1, "the run in the outbox")
        first.terminate()
        first.wait(timeout=desk.LIMIT)
        self.pg.resume()
        second = self.runner(1, base)
        desk.wait_for(lambda: self.rows() == 2, "both runs on the server", limit=60)
        self.results_window(second)
        self.assertEqual(self.journal("Results.outbox.csv"), [])
        self.assertEqual(len(self.journal()), 2)


if __name__ == "__main__":
    desk.main()
