# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor as an author walks it on a real desktop: a base opened from the
chooser, edited and saved, saved under another name; a base created (and
Cancel creating nothing), its options changed and saved, then deleted; the
editor's fixed windows asking the window manager for no minimise or maximise;
and a base opened from the file manager starting the runner."""
import os
import signal

import desk

CHOOSER = "Выбор базы"
SUFFIX = " - Varnekon Test"
# _MOTIF_WM_HINTS bits: the minimise and maximise functions and buttons.
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE = 0x08, 0x10
MWM_DECOR_MINIMIZE, MWM_DECOR_MAXIMIZE = 0x20, 0x40


def lines(data):
    return data.decode("cp1251").split("\r\n")


class Editor(desk.DesktopTest):
    def start_editor(self):
        editor = self.start("Quizwright", cwd=self.prog.file("Tests"))
        chooser = self.desk.window_with_caption(CHOOSER, pid=editor.pid)
        return editor, chooser

    def assert_fixed(self, wid, what):
        """The window asks for neither minimise nor maximise, and the window
        manager offers it no maximise and no resize. (Openbox keeps a
        minimise button on every titled window whatever the hints say.)"""
        hints = self.desk.motif_hints(wid)
        self.assertIsNotNone(hints, what + ": no _MOTIF_WM_HINTS")
        functions, decorations = hints
        self.assertIsNotNone(functions, what + ": the hints name no functions")
        self.assertFalse(functions & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE), what)
        self.assertFalse((decorations or 0) & (MWM_DECOR_MINIMIZE | MWM_DECOR_MAXIMIZE), what)
        actions = desk.wait_for(lambda: self.desk.allowed_actions(wid), what + "'s actions")
        self.assertFalse(actions & {"MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"},
                         "%s: %s" % (what, sorted(actions)))

    def file_bytes(self, path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def press(self, pid, name, role="push button"):
        self.desk.click_node(self.desk.node(pid, role, name=name))

    def test_open_edit_save_and_save_as(self):
        editor, chooser = self.start_editor()
        self.assert_fixed(chooser, "the chooser")
        base = self.prog.file("Tests", "arithmetic.bse")
        before = lines(self.prog.read("Tests", "arithmetic.bse"))
        # A double click on a file opens it.
        item = self.desk.node(editor.pid, "list item", name="arithmetic.bse")
        x, y, w, h = item["extents"]
        self.desk.xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
        self.desk.xdotool("click", "--repeat", 2, "--delay", 80, 1)
        main = self.desk.window_with_caption(base + SUFFIX, pid=editor.pid)
        self.assertTrue(self.desk.gone(chooser))
        self.assert_fixed(main, "the editor window")
        self.shot("editor")

        question = self.desk.node(editor.pid, "text", name="Вопрос")
        self.assertEqual(question["text"], "Сколько будет 7 · 8?")
        self.desk.activate(main)
        self.desk.click_node(question)
        self.desk.key("ctrl+a")
        # Pasted: typing letters missing from the keyboard map loses some
        # when the machine is busy.
        self.desk.paste("Семью восемь — сколько?")
        desk.wait_for(lambda: self.desk.node(editor.pid, "text", name="Вопрос")["text"] ==
                      "Семью восемь — сколько?", "the typed question")
        self.desk.key("ctrl+s")
        saved = desk.wait_for(
            lambda: (lambda d: d if d and "[QUESTION]=Семью восемь — сколько?" in lines(d)
                     else None)(self.file_bytes(base)), "the edited question on disk")
        # Windows-1251 with CR LF, nothing else of the base changed.
        after = lines(saved)
        self.assertEqual(len(after), len(before))
        self.assertEqual([a for a, b in zip(after, before) if a != b],
                         ["[QUESTION]=Семью восемь — сколько?"])
        self.assertNotIn(b"\n", saved.replace(b"\r\n", b""))

        # Save As from the menu: the dialog takes a whole path.
        copy = self.prog.file("Tests", "copy.bse")
        self.press(editor.pid, "Файл", "menu item")
        self.press(editor.pid, "Сохранить как...", "menu item")
        dialog = self.desk.window_where(editor.pid, lambda c: c != base + SUFFIX, "the Save As dialog")
        self.desk.activate(dialog)
        self.desk.key("ctrl+a")
        self.desk.type(copy)
        self.desk.key("Return")
        self.desk.window_with_caption(copy + SUFFIX, pid=editor.pid)
        desk.wait_for(lambda: self.file_bytes(copy) == saved, "the copy, byte for byte")
        self.assertEqual(self.file_bytes(base), saved)

    def test_create_cancel_options_save_and_delete(self):
        editor, chooser = self.start_editor()
        listing = sorted(os.listdir(self.prog.file("Tests")))

        # Cancel in the name prompt creates nothing.
        self.press(editor.pid, "Создать")
        prompt = self.desk.window_with_caption("Quizwright", pid=editor.pid)
        self.assert_fixed(prompt, "the name prompt")
        self.shot("name-prompt")
        self.desk.activate(prompt)
        self.desk.key("Escape")
        desk.wait_for(lambda: self.desk.gone(prompt), "the prompt to close")
        self.assertEqual(sorted(os.listdir(self.prog.file("Tests"))), listing)
        self.assertEqual(self.desk.captions(editor.pid), [CHOOSER])

        # A name creates the fresh base and opens it.
        self.press(editor.pid, "Создать")
        prompt = self.desk.window_with_caption("Quizwright", pid=editor.pid)
        self.desk.activate(prompt)
        self.desk.type("physics")
        self.desk.key("Return")
        path = self.prog.file("Tests", "physics.bse")
        main = self.desk.window_with_caption(path + SUFFIX, pid=editor.pid)
        fresh = lines(self.prog.read("Tests", "physics.bse"))
        self.assertEqual(len(fresh), 18)  # 17 lines and the end of the last
        self.assertIn("SHOW_NUM=true", fresh)

        # The options dialog: the question number switched off lands in the file.
        self.desk.activate(main)
        self.desk.key("F5")
        options = self.desk.window_with_caption("Настройка теста", pid=editor.pid)
        self.assert_fixed(options, "the options dialog")
        self.shot("options")
        box = self.desk.node(editor.pid, "check box", name="Показывать номер вопроса")
        self.assertIn("checked", box["states"])
        self.desk.click_node(box)
        desk.wait_for(lambda: "checked" not in self.desk.node(
            editor.pid, "check box", name="Показывать номер вопроса")["states"], "the box cleared")
        self.press(editor.pid, "ОК")
        desk.wait_for(lambda: self.desk.gone(options), "the dialog to close")
        self.desk.activate(main)
        self.desk.key("ctrl+s")
        # The fresh base's one question has an empty right answer: the save
        # names it and asks first.
        warning = self.desk.node(editor.pid, "label", where=lambda n: n["name"].startswith(
            "На эти вопросы нельзя ответить правильно:"))
        self.assertIn("Вопрос 1: правильный ответ 1 - пустой вариант", warning["name"])
        self.press(editor.pid, "Да")
        def flags():
            shown = [l.upper() for l in lines(self.file_bytes(path)) if l.upper().startswith("SHOW_")]
            return shown if "SHOW_NUM=TRUE" not in shown else None
        self.assertEqual(desk.wait_for(flags, "the saved flags"),
                         ["SHOW_TIME=TRUE", "SHOW_QUESTIONTIME=TRUE", "SHOW_QUESTIONTEST=TRUE",
                          "SHOW_FALSEANSWERS=TRUE", "SHOW_TRUEANSWERS=TRUE", "SHOW_NUM=FALSE"])

        # Delete asks, removes the file and brings the chooser back.
        self.desk.activate(main)
        self.desk.key("ctrl+d")
        question = self.desk.node(editor.pid, "label",
                                  where=lambda n: "Вы действительно хотите удалить файл:" in n["name"])
        self.assertIn(path, question["name"])
        self.press(editor.pid, "Да")
        desk.wait_for(lambda: not os.path.exists(path), "the base to be deleted")
        self.desk.window_with_caption(CHOOSER, pid=editor.pid)
        desk.wait_for(lambda: self.desk.gone(main), "the editor window to close")
        self.assertEqual(sorted(os.listdir(self.prog.file("Tests"))), listing)

    def test_a_base_opened_from_the_file_manager_starts_the_runner(self):
        # The chooser registers the association in the user's data folder.
        editor, chooser = self.start_editor()
        data = self.desk.env["XDG_DATA_HOME"]
        desk.wait_for(lambda: os.path.exists(os.path.join(data, "mime", "mime.cache")) and
                      os.path.exists(os.path.join(data, "applications", "quizwright-test.desktop")),
                      "the association")
        editor.terminate()
        editor.wait(10)

        folder = os.path.join(self.desk.root, "bases")
        os.makedirs(folder)
        base = os.path.join(folder, "geo.bse")
        with open(base, "wb") as f:
            f.write(self.prog.read("Tests", "geography.bse"))
        self.assertEqual(self.desk.run(["gio", "info", "-a", "standard::content-type", base])
                         .split("standard::content-type:")[1].strip(), "application/x-varnekon-base")
        self.desk.spawn(["gio", "open", base], "gio")
        title = lines(self.prog.read("Tests", "geography.bse"))[1][2:]
        wid = self.desk.window_where(None, lambda c: c.startswith(title + " ("),
                                     "the runner's test window on the opened base")
        pid = self.desk.window_pid(wid)
        self.addCleanup(self.end, pid)
        self.assertEqual(os.path.realpath("/proc/%d/exe" % pid), os.path.realpath(self.prog.file("test")))

    @staticmethod
    def end(pid):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


if __name__ == "__main__":
    desk.main()
