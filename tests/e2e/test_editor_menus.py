# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor's File > Import, Export and Print, Results > Report and
Journal, and Help > Guide driven from the keyboard through the menus (F10,
the access letters), the file dialogs answered by typing, and what lands on
disk or is handed to the desktop's opener (a stand-in xdg-open first on the
PATH records it)."""
import os
import shutil
import stat
import subprocess
import urllib.parse

import desk

SUFFIX = " - Varnekon Test"
UNTITLED = "Безымянный.bse"
GIFT = ("::Первый:: Сколько будет 2+2? {=4 ~3 ~5}\n\n"
        "::Второй:: Столица Франции? {~Лион =Париж ~Ницца ~Марсель}\n")
JOURNAL_ROWS = [
    "date;topic;base;learner;questions;right;wrong;time;ended;answers;right_answers;host",
    "2026-12-01T09:00:00+03:00;Физика;phys.bse;Иванов Пётр;2;2;0;0:01:00;finished;1 2;1 2;pc1",
    "2026-12-01T09:05:00+03:00;История;hist.bse;Сидорова Анна;2;1;1;0:02:00;finished;1 1;1 2;pc2",
]


class EditorMenus(desk.DesktopTest):
    def setUp(self):
        super().setUp()
        # What the programs hand to the desktop to open, one argument a line.
        self.opened = os.path.join(self.desk.root, "opened.txt")
        fake = os.path.join(self.desk.root, "fakebin")
        os.makedirs(fake)
        opener = os.path.join(fake, "xdg-open")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$@" >> "%s"\n' % self.opened)
        os.chmod(opener, stat.S_IRWXU)
        self.env = {"PATH": fake + ":" + self.desk.env["PATH"]}
        self.base = self.prog.file("Tests", "arithmetic.bse")
        self.editor = self.start("Quizwright", self.base, cwd=self.desk.root, env=self.env)
        self.main = self.desk.window_with_caption(self.base + SUFFIX, pid=self.editor.pid)

    def menu(self, *keys):
        """Opens the menu bar with F10 and presses keys in it."""
        self.desk.activate(self.main)
        self.desk.key("F10")
        self.desk.node(self.editor.pid, "menu item", name="Создать")  # the File menu is open
        self.desk.key(*keys)

    def answer_file_dialog(self, path, caption_before):
        """Types path into the file dialog that opens over the window
        captioned caption_before, and presses Enter."""
        dialog = self.desk.window_where(self.editor.pid, lambda c: c != caption_before,
                                        "the file dialog")
        self.desk.activate(dialog)
        self.desk.key("ctrl+a")
        self.desk.type(path)
        self.desk.key("Return")
        desk.wait_for(lambda: self.desk.gone(dialog), "the file dialog to close")

    @staticmethod
    def written(path):
        """The bytes of path once it is there (every writer replaces a file in
        one step)."""
        def read():
            try:
                with open(path, "rb") as f:
                    return f.read()
            except FileNotFoundError:
                return None
        return desk.wait_for(read, "%s to be written" % path)

    def opened_urls(self):
        try:
            with open(self.opened) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def opened_file(self):
        """The one file handed to the opener, once it has been."""
        urls = desk.wait_for(self.opened_urls, "the opener to be called")
        self.assertEqual(len(urls), 1, urls)
        url = urllib.parse.urlparse(urls[0])
        self.assertEqual(url.scheme, "file")
        return urllib.parse.unquote(url.path)

    def question_shown(self):
        return [n["text"] for n in self.desk.a11y_nodes(self.editor.pid)
                if n["name"] == "Вопрос" and n["role"] == "text"]

    def test_import_makes_an_untitled_base_that_saves(self):
        gift = os.path.join(self.desk.root, "quiz.gift")
        with open(gift, "w", encoding="utf-8") as f:
            f.write(GIFT)
        self.menu("Cyrillic_i")
        self.answer_file_dialog(gift, self.base + SUFFIX)
        # The base shown is let go without saving: Esc is No.
        desk.wait_for(lambda: [n for n in self.desk.a11y_nodes(self.editor.pid, "label")
                               if "Вы желаете сохранить изменения?" in n["name"]],
                      "the save prompt")
        self.desk.key("Escape")
        untitled = self.desk.window_with_caption(UNTITLED + SUFFIX, pid=self.editor.pid)
        self.assertEqual(desk.wait_for(self.question_shown, "the imported question"),
                         ["Сколько будет 2+2?"])
        # Saving an untitled base asks for its name.
        saved = os.path.join(self.desk.root, "imported.bse")
        self.desk.activate(untitled)
        self.desk.key("ctrl+s")
        self.answer_file_dialog(saved, UNTITLED + SUFFIX)
        self.desk.window_with_caption(saved + SUFFIX, pid=self.editor.pid)
        text = self.written(saved).decode("cp1251")
        self.assertEqual([l for l in text.split("\r\n") if l.startswith("[QUESTION]=")],
                         ["[QUESTION]=Сколько будет 2+2?", "[QUESTION]=Столица Франции?"])
        self.assertIn("ANSWER2=Париж", text)

    def test_export_writes_the_base_as_gift(self):
        out = os.path.join(self.desk.root, "out.gift")
        self.menu("Cyrillic_e")
        self.answer_file_dialog(out, self.base + SUFFIX)
        text = self.written(out).decode("utf-8")
        self.assertIn("// quiz-suite:", text)
        self.assertIn("Сколько будет 7 · 8?", text)
        self.assertIn("=56", text)

    def test_print_hands_the_page_to_the_browser(self):
        self.menu("Cyrillic_pe")
        page = self.opened_file()
        with open(page, encoding="utf-8") as f:
            html = f.read()
        self.assertIn("<html", html)
        self.assertIn("Сколько будет 7 · 8?", html)

    def write_journal(self):
        with open(self.prog.file("Results.csv"), "wb") as f:
            f.write(b"\xef\xbb\xbf" + "".join(r + "\r\n" for r in JOURNAL_ROWS).encode("utf-8"))

    def test_the_journal_and_the_guide_go_to_the_opener(self):
        self.write_journal()
        self.menu("Right", "Right")
        self.desk.node(self.editor.pid, "menu item", name="Отчёт...")
        self.desk.key("Cyrillic_zhe")
        self.assertEqual(self.opened_file(), self.prog.file("Results.csv"))
        self.prog.write("<html><body>Руководство</body></html>".encode("utf-8"), "guide-ru.html")
        self.desk.activate(self.main)
        self.desk.key("F1")
        desk.wait_for(lambda: len(self.opened_urls()) == 2, "the guide handed to the opener")
        self.assertEqual(urllib.parse.unquote(urllib.parse.urlparse(self.opened_urls()[1]).path),
                         self.prog.file("guide-ru.html"))

    def test_the_report_of_one_learner_opens_in_the_browser(self):
        self.write_journal()
        # File, Edit, then Results; its first letter is the report's.
        self.menu("Right", "Right")
        self.desk.node(self.editor.pid, "menu item", name="Журнал в таблице")
        self.desk.key("Cyrillic_o")
        dialog = self.desk.window_with_caption("Отчёт по результатам", pid=self.editor.pid)
        self.shot("report-dialog")
        journal = self.desk.node(self.editor.pid, "text", name="Журнал")
        self.assertEqual(journal["text"], self.prog.file("Results.csv"))
        # Tab goes on past the browse button and the two day marks.
        self.desk.activate(dialog)
        self.desk.key("Tab", "Tab", "Tab", "Tab")
        desk.wait_for(lambda: "focused" in self.desk.node(
            self.editor.pid, "text", name="Ученик")["states"], "the learner box focused")
        self.desk.paste("иванов")
        desk.wait_for(lambda: self.desk.node(self.editor.pid, "text", name="Ученик")["text"] ==
                      "иванов", "the learner typed")
        self.desk.key("Return")
        page = self.opened_file()
        cache = os.path.join(self.desk.env["XDG_CACHE_HOME"], "Quizwright")
        self.assertEqual(os.path.dirname(page), cache)
        self.assertRegex(os.path.basename(page), r"^results-report-\d{4}-\d\d-\d\d-\d{6}\.html$")
        desk.wait_for(lambda: self.desk.gone(dialog), "the dialog to close")
        # The page as the browser shows it: only the learner asked for.
        dom = self.chromium_dom(page)
        self.assertIn("<title>Результаты тестирования</title>", dom)
        self.assertIn("Иванов Пётр", dom)
        self.assertNotIn("Сидорова", dom)

    def chromium_dom(self, page):
        """The page's document as headless Chromium builds it, with a profile
        of its own; Chromium ends by itself once it is done."""
        chromium = shutil.which("chromium") or "/usr/bin/chromium"
        profile = os.path.join(self.desk.root, "chromium")
        done = subprocess.run(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-extensions", "--user-data-dir=" + profile, "--dump-dom",
             "file://" + page],
            capture_output=True, timeout=120,
            env=dict(os.environ, HOME=os.path.join(self.desk.root, "home")))
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace")[-2000:])
        return done.stdout.decode("utf-8")


if __name__ == "__main__":
    desk.main()
