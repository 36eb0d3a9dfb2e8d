# SPDX-License-Identifier: GPL-3.0-or-later
"""The runner's start window on a real desktop."""
import desk


class StartWindow(desk.DesktopTest):
    def test_lists_the_sample_topics(self):
        runner = self.start("test")
        desk.wait_for(lambda: self.desk.windows(pid=runner.pid), "the start window")
        items = desk.wait_for(
            lambda: [n["name"] for n in self.desk.a11y_nodes(runner.pid, "list item")],
            "the topic list on the accessibility bus")
        self.assertEqual(items, ["Арифметика", "География", "Русская орфография"])


if __name__ == "__main__":
    desk.main()
