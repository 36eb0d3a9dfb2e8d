# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks of the teacher's guide as it is built.

  check_guide.py GUIDE.html

The page must work offline: nothing it names may be fetched (no stylesheet,
script, picture or font from elsewhere), every link inside it must lead to
a place in it, and its elements must close in order. Printed by headless
Chromium it must give A4 pages on which every section's heading is found.
"""
import html.parser
import os
import re
import subprocess
import sys
import tempfile

# Elements that have no end tag, and those whose end tag may be left out.
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
OPTIONAL_END = {"p", "li", "dt", "dd", "tr", "td", "th", "thead", "tbody", "option"}
# Attributes that make a browser fetch or go somewhere.
URL_ATTRIBUTES = {"href", "src", "srcset", "action", "data", "poster", "background", "formaction"}
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.links = []
        self.urls = []
        self.open = []
        self.styles = []
        self.headings = []  # the texts of the h2 headings
        self._in_style = False
        self._heading = None

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id":
                check(value not in self.ids, "the id %r is given once" % value)
                self.ids.add(value)
            elif name in URL_ATTRIBUTES and value is not None:
                (self.links if value.startswith("#") else self.urls).append((tag, name, value))
            elif name == "style" and value:
                self.styles.append(value)
        check(tag not in ("link", "script", "iframe", "object", "embed", "base"),
              "no <%s> element" % tag)
        if tag in VOID:
            return
        self.open.append((tag, self.getpos()))
        if tag == "style":
            self._in_style = True
        if tag == "h2":
            self._heading = ""

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        while self.open and self.open[-1][0] != tag and self.open[-1][0] in OPTIONAL_END:
            self.open.pop()
        if not self.open or self.open[-1][0] != tag:
            at = self.open[-1] if self.open else ("nothing", self.getpos())
            failures.append("</%s> at line %d closes <%s> of line %d"
                            % (tag, self.getpos()[0], at[0], at[1][0]))
            return
        self.open.pop()
        if tag == "style":
            self._in_style = False
        if tag == "h2" and self._heading is not None:
            self.headings.append(" ".join(self._heading.split()))
            self._heading = None

    def handle_data(self, data):
        if self._in_style:
            self.styles.append(data)
        if self._heading is not None:
            self._heading += data


def check_source(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    page = Page()
    page.feed(text)
    page.close()
    unclosed = [t for t, _ in page.open if t not in OPTIONAL_END]
    check(not unclosed, "every element is closed: %s left open" % unclosed)
    check(re.search(r'<meta\s+charset="utf-8"', text, re.I), "the page says it is UTF-8")
    for tag, name, value in page.urls:
        check(value.startswith("data:") or value.startswith("mailto:"),
              "nothing fetched: <%s %s=%r>" % (tag, name, value))
    for _, _, value in page.links:
        check(value[1:] in page.ids, "the link %s leads to a place in the page" % value)
    css = "\n".join(page.styles)
    check(not re.search(r"@import|url\s*\(", css), "the styles fetch nothing")
    check(re.search(r"@page\s*\{[^}]*size\s*:\s*A4", css), "the print styles ask for A4 pages")
    check(len(page.headings) >= 2, "the page has sections: %s" % page.headings)
    return page.headings


def printed_text(path, tmp):
    pdf = os.path.join(tmp, "guide.pdf")
    done = subprocess.run(
        ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--user-data-dir=" + os.path.join(tmp, "profile"), "--no-pdf-header-footer",
         "--print-to-pdf=" + pdf, "file://" + os.path.abspath(path)],
        capture_output=True, text=True, timeout=240)
    check(done.returncode == 0 and os.path.isfile(pdf), "Chromium prints the page: " + done.stderr)
    if not os.path.isfile(pdf):
        return 0, ""
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    size = re.search(r"^Page size:\s*([\d.]+) x ([\d.]+) pts", info, re.M)
    # A4 is 210 x 297 mm: 595.28 x 841.89 points.
    check(size and abs(float(size.group(1)) - 595.28) < 1 and abs(float(size.group(2)) - 841.89) < 1,
          "A4 pages: " + (size.group(0) if size else info))
    pages = int(re.search(r"^Pages:\s*(\d+)", info, re.M).group(1))
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    return pages, text


def main():
    path = sys.argv[1]
    headings = check_source(path)
    with tempfile.TemporaryDirectory() as tmp:
        pages, text = printed_text(path, tmp)
    check(pages >= len(headings) // 2, "the printout has %d pages for %d sections"
          % (pages, len(headings)))
    # The contents list the sections as their headings read, so the printout
    # holds the sections' headings twice in order: in the contents, then on
    # the pages of the sections themselves.
    printed = " ".join(text.split())
    at = 0
    sections = headings[1:]
    for n, h in enumerate(sections + sections):
        found = printed.find(h, at)
        check(found >= 0, "the printout holds %r %s" % (h, "in the contents" if n < len(sections)
                                                        else "as a section"))
        at = found + len(h) if found >= 0 else at
    for f in failures:
        print("FAIL: " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
