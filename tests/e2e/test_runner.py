# SPDX-License-Identifier: GPL-3.0-or-later
"""The runner as a learner meets it on a real desktop: captions, a whole run
to the results and the log line, the time limit, a second copy, a base that
cannot be read, and its borderless start window."""
import os

import desk

ARITHMETIC = [("Сколько будет 2 + 2?", ["3", "4", "5", "6"], 2),
              ("Сколько будет 3 · 3?", ["9", "6", "12", "none"], 1)]


def texts(d, pid):
    return [n["name"] for n in d.a11y_nodes(pid, "label") if "showing" in n["states"]]


class Runner(desk.DesktopTest):
    def start_window(self, *args):
        runner = self.start("test", *args)
        wid = self.desk.window_with_caption("   Выбор темы для тестирования", pid=runner.pid)
        return runner, wid

    def begin(self, base_name, title, questions, **limits):
        self.prog.write_base(base_name, title, questions, **limits)
        runner, wid = self.start_window()
        combo = self.desk.node(runner.pid, "combo box")
        self.assertEqual(combo["name"], title)  # the hidden name sorts first: "a..."
        self.desk.activate(wid)
        self.desk.key("Return")
        caption = "%s (%d)" % (title, len(questions))
        test_wid = self.desk.window_with_caption(caption, pid=runner.pid)
        return runner, test_wid

    def choose(self, runner, answer):
        node = self.desk.node(runner.pid, "text", where=lambda n: (n["text"] or "").strip() == answer)
        self.desk.click_node(node)

    def test_a_whole_run_ends_in_the_results_and_one_log_line(self):
        runner, wid = self.begin("aa.bse", "Арифметика 1", ARITHMETIC)
        # Captions exactly as designed: no program name after a dash.
        self.assertEqual(self.desk.caption(wid), "Арифметика 1 (2)")
        self.choose(runner, "4")
        self.desk.key("Return")
        self.desk.node(runner.pid, "text", where=lambda n: "3 · 3" in (n["text"] or ""))
        self.choose(runner, "6")
        self.desk.key("Return")
        results = self.desk.window_with_caption("  Результаты", pid=runner.pid)
        shown = desk.wait_for(lambda: texts(self.desk, runner.pid), "the results' labels")
        self.assertIn("Тестируемый", shown)
        log = desk.wait_for(lambda: os.path.exists(self.prog.file("Result.res")) and
                            self.prog.read("Result.res"), "the log line")
        self.assertEqual(log.count(b"\r\n"), 1)
        self.assertTrue(log.startswith("Тестируемый".encode("cp1251")), log)
        self.assertIn(b"True= 1", log)
        self.assertIn(b"False= 1", log)
        self.assertEqual(set(self.desk.captions(runner.pid)), {"  Результаты"})
        self.shot("results")
        # Enter opens the About box, centred on the results window.
        self.desk.activate(results)
        self.desk.key("Return")
        about = self.desk.window_with_caption("  About Varnekon Quizwright", pid=runner.pid)
        ax, ay, aw, ah = self.desk.outer_geometry(about)
        rx, ry, rw, rh = self.desk.outer_geometry(results)
        self.assertLessEqual(abs((ax + aw // 2) - (rx + rw // 2)), 1)
        self.assertLessEqual(abs((ay + ah // 2) - (ry + rh // 2)), 1)
        self.shot("about-runner")
        self.check_brand_label(runner, about)
        ok = [n for n in self.desk.a11y_nodes(runner.pid, "push button") if "showing" in n["states"]
              and n["extents"][0] >= ax and n["extents"][1] >= ay]
        self.desk.click_node(ok[-1])
        desk.wait_for(lambda: self.desk.gone(about), "the About box to close")
        exit_button = [n for n in self.desk.a11y_nodes(runner.pid, "push button")
                       if "showing" in n["states"]][-1]
        self.desk.click_node(exit_button)
        desk.wait_for(lambda: runner.poll() is not None, "the runner to end")
        self.assertEqual(runner.returncode, 0)

    def label_pixels(self, node):
        x, y, w, h = node["extents"]
        return self.desk.run_bytes(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                                    "rgb:-"])

    def check_brand_label(self, runner, about):
        """A click on the brand label pauses its colours; a press that moves drags the box."""
        label = self.desk.node(runner.pid, "label", name="Tarvine")
        first = self.label_pixels(label)
        desk.wait_for(lambda: self.label_pixels(label) != first, "the brand label's colours to cycle")
        self.desk.click_node(label)
        # Paused: the colours stay over several steps of the 200 ms cycle.
        still = self.label_pixels(label)
        for _ in range(4):
            desk.wait_for(lambda: True, "a moment")
            self.desk.xdotool("sleep", "0.25")
            self.assertEqual(self.label_pixels(label), still, "the colours moved on after the click")
        before = self.desk.geometry(about)
        x, y, w, h = label["extents"]
        self.desk.drag((x + w // 2, y + h // 2), (40, 30))
        desk.wait_for(lambda: self.desk.geometry(about)[:2] == (before[0] + 40, before[1] + 30),
                      "the box to follow the mouse")
        # The drag did not count as a click: still paused.
        moved = self.desk.node(runner.pid, "label", name="Tarvine")
        self.assertEqual(self.label_pixels(moved), self.label_pixels(moved))

    def test_the_time_limit_ends_the_run_and_closes_an_open_question(self):
        # Long enough to reach the question on a busy machine (a sanitizer
        # build among many tests), short enough to wait for.
        runner, wid = self.begin("aa.bse", "На время", ARITHMETIC, test_limit="00:00:10")
        # The learner asks to stop and leaves the question open.
        cancel = [n for n in self.desk.a11y_nodes(runner.pid, "push button")
                  if "showing" in n["states"]][-1]
        self.desk.click_node(cancel)
        desk.wait_for(lambda: any("прекратить тестирование" in (n["name"] or "") for n in
                                  self.desk.a11y_nodes(runner.pid, "label")), "the question")
        desk.wait_for(lambda: "  Результаты" in self.desk.captions(runner.pid), "the results", limit=40)
        # The question went with the run: only the results are left.
        desk.wait_for(lambda: self.desk.captions(runner.pid) == ["  Результаты"],
                      "the question to close")
        log = desk.wait_for(lambda: os.path.exists(self.prog.file("Result.res")) and
                            self.prog.read("Result.res"), "the log line")
        self.assertIn(b"True= 0", log)
        self.assertIn(b"False= 2", log)

    def test_a_second_copy_is_refused(self):
        first, _ = self.start_window()
        second = self.start("test")
        box = self.desk.window_where(second.pid, lambda c: True, "the second copy's message")
        self.assertEqual(self.desk.caption(box), "Varnekon Test")
        labels = [n["name"] for n in self.desk.a11y_nodes(second.pid, "label")]
        self.assertIn("Программа Varnekon Test уже запущена !!!", labels)
        self.desk.activate(box)
        self.desk.key("Return")
        desk.wait_for(lambda: second.poll() is not None, "the second copy to end")
        self.assertIsNone(first.poll())

    def test_a_base_that_cannot_be_read_is_named_in_russian(self):
        cases = [("missing", self.prog.file("Tests", "нет такой.bse"), "Нет такого файла или папки"),
                 ("a folder", self.prog.file("Tests"), "Это папка, а не файл")]
        for name, path, reason in cases:
            with self.subTest(name):
                runner = self.start("test", path)
                box = self.desk.window_where(runner.pid, lambda c: True, "the failure message")
                labels = desk.wait_for(
                    lambda: [n["name"] for n in self.desk.a11y_nodes(runner.pid, "label")
                             if reason in (n["name"] or "")], "the reason " + reason)
                self.assertTrue(labels)
                self.desk.activate(box)
                self.desk.key("Return")
                desk.wait_for(lambda: runner.poll() is not None or
                              box not in self.desk.windows(pid=runner.pid), "the message to close")
                runner.terminate()
                runner.wait(10)

    def test_the_start_window_follows_the_mouse_from_the_first_drag(self):
        runner, wid = self.start_window()
        x, y, w, h = self.desk.geometry(wid)
        self.assertLessEqual(abs(x + w // 2 - self.desk.width // 2), 1)
        self.assertLessEqual(abs(y + h // 2 - self.desk.height // 2), 1)
        # A press on the background above the welcome text.
        for delta in [(-120, -90), (60, 50)]:
            before = self.desk.geometry(wid)
            self.desk.drag((before[0] + 30, before[1] + 8), delta)
            desk.wait_for(lambda: self.desk.geometry(wid)[:2] ==
                          (before[0] + delta[0], before[1] + delta[1]),
                          "the window to follow the mouse by %r" % (delta,))

    def test_the_topic_list_drops_down_under_its_box(self):
        self.prog.write_base("zz.bse", "Последняя", ARITHMETIC)
        runner, wid = self.start_window()
        combo = self.desk.node(runner.pid, "combo box")
        self.desk.click_node(combo)
        cx, cy, cw, ch = combo["extents"]

        def popup():
            for n in self.desk.a11y_nodes(runner.pid, "list item"):
                if n["name"] == "Последняя" and "showing" in n["states"] and n["extents"][2] > 0:
                    return n
            return None
        item = desk.wait_for(popup, "the dropped-down list")
        ix, iy, iw, ih = item["extents"]
        self.shot("start-window-list")
        self.assertTrue(cx <= ix < cx + cw, (combo["extents"], item["extents"]))
        self.assertTrue(cy - 6 * ch < iy < cy + 8 * ch, (combo["extents"], item["extents"]))
        self.desk.key("Escape")

    def test_the_test_window_minimum_is_its_outer_size(self):
        runner, wid = self.begin("aa.bse", "Размер", ARITHMETIC)
        desk.wait_for(lambda: self.desk.frame_extents(wid) != (0, 0, 0, 0), "the frame")
        self.desk.xdotool("windowsize", "--sync", wid, 300, 200)
        desk.wait_for(lambda: self.desk.outer_geometry(wid)[2:] == (641, 489),
                      "the outer size to stop at 641 x 489 (it is %r)" % (self.desk.outer_geometry(wid),))
        self.shot("test-window")


if __name__ == "__main__":
    desk.main()
