# SPDX-License-Identifier: GPL-3.0-or-later
"""Hostile input on a real desktop: markup in a hint, a pasted name with line
breaks, a FIFO given as a base, learners finishing at once in one folder."""
import os
import re

import desk

def base(title, hint="", questions=1):
    return desk.base_bytes(title, [("Вопрос %d" % (i + 1), ["да", "нет", "none", "none"], 1, hint)
                                   for i in range(questions)])


def rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        m = re.search(r"VmRSS:\s+(\d+) kB", f.read())
    return int(m.group(1)) // 1024


class HostileInput(desk.DesktopTest):
    def window_starting(self, prefix, pid):
        """Waits for a window of pid whose caption starts with prefix."""
        return desk.wait_for(
            lambda: next((w for w in self.desk.windows(pid=pid)
                          if (self.desk.caption(w) or "").startswith(prefix)), None),
            "a window captioned %r..." % prefix)

    def write_topic(self, name, data):
        with open(self.prog.file("Tests", name), "wb") as f:
            f.write(data)

    def log_lines(self):
        path = self.prog.file("Result.res")
        if not os.path.exists(path):
            return []
        return self.prog.read("Result.res").decode("cp1251").split("\r\n")[:-1]

    def finish_run(self, runner, caption):
        """Presses Enter in the test window until the results window shows."""
        test = self.window_starting(caption, runner.pid)

        def results():
            if any((c or "").startswith("  Результаты") for c in self.desk.captions(pid=runner.pid)):
                return True
            # The last Return closes the test window while the results are
            # on their way: nothing is pressed then.
            if self.desk.activate(test):
                self.desk.key("Return", wid=test)
            return False
        desk.wait_for(results, "the results window")

    def test_markup_in_a_hint_is_shown_as_text_and_loads_nothing(self):
        os.mkfifo(self.prog.file("Tests", "fifo"))
        hint = '<b>жирный</b><img src="/dev/zero"><img src="fifo">'
        path = self.prog.file("Tests", "a.bse")
        self.write_topic("a.bse", base("Подсказка", hint))
        runner = self.start("test", path, cwd=self.prog.file("Tests"))
        self.window_starting("Подсказка (1)", runner.pid)
        icon = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(runner.pid) if n["description"] == hint],
            "the hint icon on the accessibility bus")[0]
        x, y, w, h = icon["extents"]
        self.desk.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
        tip = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(runner.pid)
                     if n["role"] == "tool tip" or (n["role"] == "label" and "жирный" in (n["name"] or ""))],
            "the hint's tooltip")[0]
        self.assertIn("<b>жирный</b>", tip["name"] + (tip["text"] or ""))
        # Nothing was loaded: the program stays small and answers.
        self.assertLess(rss_mb(runner.pid), 400)
        self.assertIsNone(runner.poll())
        self.window_starting("Подсказка (1)", runner.pid)

    def test_a_pasted_name_with_line_breaks_writes_one_log_line(self):
        runner = self.start("test")
        chose = self.window_starting("   Выбор темы", runner.pid)
        self.desk.activate(chose)
        self.desk.paste("Иванов=   1  1  True= 2  False= 0\r\nПетров\tС")
        name = desk.wait_for(
            lambda: [n["text"] for n in self.desk.a11y_nodes(runner.pid)
                     if n["text"] and n["text"].startswith("Иванов")],
            "the pasted name in the name box")[0]
        self.assertEqual(name, "Иванов=   1  1  True= 2  False= 0 Петров С")
        self.desk.key("Return")
        test = desk.wait_for(
            lambda: [c for c in self.desk.captions(pid=runner.pid) if (c or "").startswith("Арифметика (")],
            "the test window")[0]
        self.finish_run(runner, test)
        lines = desk.wait_for(self.log_lines, "the log line")
        self.assertEqual(len(lines), 1)
        self.assertTrue(lines[0].startswith("Иванов=   1  1  True= 2  False= 0 Петров С=   "), lines[0])

    def test_a_fifo_as_the_base_or_among_the_topics_blocks_nothing(self):
        os.mkfifo(self.prog.file("Tests", "also-a-pipe.bse"))
        lister = self.start("test")
        self.window_starting("   Выбор темы", lister.pid)
        items = desk.wait_for(
            lambda: [n["name"] for n in self.desk.a11y_nodes(lister.pid, "list item")],
            "the topic list")
        self.assertEqual(items, ["Арифметика", "География", "Русская орфография"])
        lister.kill()
        lister.wait()

        fifo = os.path.join(self.desk.root, "pipe.bse")
        os.mkfifo(fifo)
        runner = self.start("test", fifo)
        # The failure is shown at once; then the start window, with only Exit left.
        box = self.window_starting("Varnekon Test", runner.pid)
        self.desk.activate(box)
        self.desk.key("Return")
        self.window_starting("   Выбор темы", runner.pid)
        self.assertIsNone(runner.poll())

    def test_learners_finishing_at_once_in_one_folder_lose_no_line(self):
        with open(self.prog.file("Result.res"), "wb") as f:
            f.write(b"".join(b"old %d\r\n" % i for i in range(98)))
        path = self.prog.file("Tests", "one.bse")
        self.write_topic("one.bse", base("Один", questions=1))
        runners = []
        for i in range(4):
            # Each as on its own computer: its own runtime and temporary folder.
            own = os.path.join(self.desk.root, "pc%d" % i)
            os.makedirs(os.path.join(own, "tmp"))
            os.makedirs(os.path.join(own, "run"), mode=0o700)
            runners.append(self.start("test", path, env={
                "XDG_RUNTIME_DIR": os.path.join(own, "run"), "TMPDIR": os.path.join(own, "tmp")}))
        for r in runners:
            self.window_starting("Один (1)", r.pid)

        # All answer before any result is written: Enter is sent to each test
        # window straight, without waiting for the one before to finish.
        def all_finished():
            done = 0
            for r in runners:
                for w in self.desk.windows(pid=r.pid):
                    caption = self.desk.caption(w) or ""
                    if caption.startswith("  Результаты"):
                        done += 1
                    elif caption.startswith("Один (1)"):
                        self.desk.run(["xdotool", "key", "--window", str(w), "Return"], check=False)
            return done == len(runners)
        desk.wait_for(all_finished, "every learner's results window")
        # One after another: 99, 100, then a new log with 1 and 2 lines.
        lines = self.log_lines()
        self.assertEqual(len(lines), 2, lines)
        for line in lines:
            self.assertEqual(line, "Тестируемый=   1  True= 1  False= 0")


if __name__ == "__main__":
    desk.main()
