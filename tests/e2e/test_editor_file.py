# SPDX-License-Identifier: GPL-3.0-or-later
"""The editor started on a base named on its command line."""
import desk

CHOOSER = "Выбор базы"


class EditorOnAFile(desk.DesktopTest):
    def test_the_editor_window_opens_on_the_file_with_no_chooser(self):
        base = self.prog.file("Tests", "arithmetic.bse")
        editor = self.start("Quizwright", base, cwd=self.desk.root)
        self.desk.window_with_caption(base + " - Varnekon Test", pid=editor.pid, prefix=True)
        question = desk.wait_for(
            lambda: [n["text"] for n in self.desk.a11y_nodes(editor.pid)
                     if n["name"] == "Вопрос" and n["role"] == "text"],
            "the question box on the accessibility bus")
        self.assertEqual(question, ["Сколько будет 7 · 8?"])
        self.assertFalse([c for c in self.desk.captions(pid=editor.pid) if c.startswith(CHOOSER)])

    def test_a_file_that_is_no_base_is_reported_then_the_chooser_opens(self):
        self.prog.write(b"", "Tests", "empty.bse")
        editor = self.start("Quizwright", self.prog.file("Tests", "empty.bse"),
                            cwd=self.prog.file("Tests"))
        message = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(editor.pid, "label")
                     if n["name"] == "Пустой файл!" or n.get("text") == "Пустой файл!"],
            "the message about the empty file")
        self.assertTrue(message)
        self.desk.key("Return")
        self.desk.window_with_caption(CHOOSER, pid=editor.pid, prefix=True)
        self.assertTrue(editor.poll() is None, "the editor goes on")

    def test_the_question_marker_is_refused_aloud_and_the_base_keeps_its_count(self):
        base = self.prog.file("Tests", "arithmetic.bse")
        before = self.prog.read("Tests", "arithmetic.bse").decode("cp1251")
        editor = self.start("Quizwright", base, cwd=self.desk.root)
        main = self.desk.window_with_caption(base + " - Varnekon Test", pid=editor.pid,
                                             prefix=True)
        hint = self.desk.node(editor.pid, "text", name="Подсказка")
        self.desk.activate(main)
        self.desk.click_node(hint)
        self.desk.key("End")
        self.desk.paste(" [QUESTION]=")
        message = desk.wait_for(
            lambda: [n for n in self.desk.a11y_nodes(editor.pid, "label")
                     if "[QUESTION]" in (n.get("text") or n["name"])],
            "the message about the marker")
        self.assertIn("не может содержать", message[0].get("text") or message[0]["name"])
        self.desk.key("Return")
        desk.wait_for(lambda: not [n for n in self.desk.a11y_nodes(editor.pid, "label")
                                   if "[QUESTION]" in (n.get("text") or n["name"])],
                      "the message closed")
        # A change of the question makes the save seen on disk.
        self.desk.activate(main)
        self.desk.click_node(self.desk.node(editor.pid, "text", name="Вопрос"))
        self.desk.key("ctrl+a")
        self.desk.paste("Семью восемь?")
        desk.wait_for(lambda: self.desk.node(editor.pid, "text", name="Вопрос")["text"] ==
                      "Семью восемь?", "the new question")
        self.desk.key("ctrl+s")
        saved = desk.wait_for(
            lambda: (lambda t: t if "[QUESTION]=Семью восемь?" in t else None)(
                self.prog.read("Tests", "arithmetic.bse").decode("cp1251")),
            "the saved base")
        self.assertEqual(saved.count("[QUESTION]"), before.count("[QUESTION]"))
        self.assertEqual([l for l in saved.split("\r\n") if l.startswith("HELP=")],
                         [l for l in before.split("\r\n") if l.startswith("HELP=")])


if __name__ == "__main__":
    desk.main()
