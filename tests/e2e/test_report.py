# SPDX-License-Identifier: GPL-3.0-or-later
"""The teacher's report from bsetool as headless Chromium shows and prints it."""
import csv
import io
import os
import shutil
import subprocess
import tempfile
import unittest

import desk

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"
HOSTILE_LEARNER = '<b id="injected">Жирный</b><script>document.title="x"</script>'
HOSTILE_TOPIC = 'Тема <img src="x" onerror="alert(1)">'
HOSTILE_QUESTION = "Что <i id=\"q\">больше</i> & почему?"
KEYS = [1, 2, 3, 4]
RUNS = [[1, 2, 3, 1], [1, 2, 3, 1], [1, 2, 4, 4], [1, 3, 3, 1], [1, 3, 1, 4], [1, 0, 2, 4],
        [1, 0, 0, 0]]


def journal_bytes():
    out = io.StringIO()
    w = csv.writer(out, delimiter=";", lineterminator="\r\n")
    w.writerow(["date", "topic", "base", "learner", "questions", "right", "wrong", "time",
                "ended", "answers", "right_answers", "host"])
    for i, answers in enumerate(RUNS):
        right = sum(1 for a, k in zip(answers, KEYS) if a == k)
        w.writerow(["2026-12-21T10:%02d:00+03:00" % i, HOSTILE_TOPIC, "report.bse",
                    HOSTILE_LEARNER if i == 0 else "Ученик %d" % i, 4, right, 4 - right,
                    "0:05:%02d" % i, "finished", " ".join(map(str, answers)),
                    " ".join(map(str, KEYS)), "pc"])
    return b"\xef\xbb\xbf" + out.getvalue().encode("utf-8")


def base_bytes():
    questions = [(HOSTILE_QUESTION if n == 1 else "Вопрос номер %d" % n,
                  ["один", "два", "три", "четыре"], key) for n, key in enumerate(KEYS, 1)]
    return desk.base_bytes("Отчёт", questions, flags=(True, False, False, False, True, True))


class Report(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="quiz-report-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.prog = desk.ProgramFolder(self.root)
        with open(self.prog.file("Results.csv"), "wb") as f:
            f.write(journal_bytes())
        with open(self.prog.file("Tests", "report.bse"), "wb") as f:
            f.write(base_bytes())
        self.page = os.path.join(self.root, "report.html")
        subprocess.run([self.prog.file("bsetool"), "report", self.prog.file("Results.csv"),
                        "-o", self.page], check=True, timeout=desk.LIMIT)

    def chromium(self, *args):
        """Runs headless Chromium on the page with a profile of its own; it
        ends by itself once its one job is done."""
        profile = tempfile.mkdtemp(dir=self.root)
        done = subprocess.run(
            [CHROMIUM, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--user-data-dir=" + profile] + list(args)
            + ["file://" + self.page],
            capture_output=True, timeout=120, env=dict(os.environ, HOME=self.root))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace")[-2000:])
        return done.stdout.decode("utf-8")

    def test_nothing_from_the_journal_or_the_base_becomes_markup(self):
        dom = self.chromium("--dump-dom")
        self.assertNotIn("<script", dom)
        self.assertNotIn('<b id="injected"', dom)
        self.assertNotIn("<img", dom)
        self.assertNotIn('<i id="q"', dom)
        self.assertIn("&lt;b id=\"injected\"&gt;Жирный&lt;/b&gt;", dom)
        self.assertIn("Что &lt;i id=\"q\"&gt;больше&lt;/i&gt; &amp; почему?", dom)
        self.assertIn("<title>Результаты тестирования</title>", dom)
        # the histogram and one chart of variants per question
        self.assertEqual(dom.count("<svg"), 1 + len(KEYS))

    def test_a_screenshot_shows_the_charts(self):
        shot = os.path.join(self.root, "report.png")
        self.chromium("--screenshot=" + shot, "--window-size=1100,1600", "--hide-scrollbars")
        colours = subprocess.run(["convert", shot, "-format", "%c", "histogram:info:-"],
                                 capture_output=True, text=True, check=True,
                                 timeout=desk.LIMIT).stdout.upper()

        def pixels(hex_colour):
            return sum(int(line.split(":")[0]) for line in colours.splitlines()
                       if "#" + hex_colour in line)
        self.assertGreater(pixels("6A6AD0"), 2000)  # the histogram's bars
        self.assertGreater(pixels("3A9A3A"), 1000)  # the right variants' bars
        self.assertGreater(pixels("9A9AAA"), 500)   # the wrong variants' bars
        self.assertGreater(pixels("FFF0E0"), 1000)  # the rows of flagged questions
        os.makedirs(desk.ARTIFACTS, exist_ok=True)
        shutil.copy(shot, os.path.join(desk.ARTIFACTS, "report.png"))

    def test_printing_to_pdf_keeps_the_text(self):
        pdf = os.path.join(self.root, "report.pdf")
        self.chromium("--print-to-pdf=" + pdf, "--no-pdf-header-footer")
        with open(pdf, "rb") as f:
            self.assertTrue(f.read(5) == b"%PDF-")
        text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True,
                              check=True, timeout=desk.LIMIT).stdout
        text = " ".join(text.split())  # lines as the page broke them, joined
        self.assertIn("Результаты тестирования", text)
        self.assertIn("Надёжность (KR-20)", text)
        self.assertIn("Отрицательная дискриминация", text)
        self.assertIn('<b id="injected">Жирный</b>', text)
        self.assertIn('Что <i id="q">больше</i> & почему?', text)
        self.assertIn("а) один", text)
        pages = subprocess.run(["pdftoppm", "-png", "-r", "50", pdf, os.path.join(self.root, "page")],
                               capture_output=True, timeout=desk.LIMIT)
        self.assertEqual(pages.returncode, 0)
        self.assertTrue(os.path.exists(os.path.join(self.root, "page-1.png")))


if __name__ == "__main__":
    unittest.main(verbosity=2)
