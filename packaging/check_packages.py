# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks of the installed tree and of the built packages.

  check_packages.py tree TREE REESTR_H   the tree of `cmake --install`
  check_packages.py deb DIR              the .deb in DIR: layout, PATH, dependencies
  check_packages.py lintian DIR          lintian on the .deb in DIR, failing on errors
  check_packages.py portable TARBALL     the portable archive unpacks to a working folder
"""
import glob
import gzip
import os
import re
import struct
import subprocess
import sys
import tarfile
import tempfile

PACKAGE = "quiz-suite"
PRIVATE = "usr/lib/" + PACKAGE
# Folders of a Debian system's PATH, for users and for root.
PATH_DIRS = ["bin", "sbin", "usr/bin", "usr/sbin", "usr/local/bin", "usr/local/sbin",
             "usr/games", "usr/local/games"]
ON_PATH = {"quizwright": "Quizwright", "bsetool": "bsetool", "quiz-test": "test"}
# Beside the programs in a portable folder, in share/quiz-suite/ when installed.
DATA_FILES = ("AboutTest.txt", "guide-ru.html")
MAN_PAGES = ("quiz-test", "quizwright", "bsetool")
# The manual pages' folders under share/man/, with the heading of their NAME section.
MAN_LANGUAGES = {"man1": "NAME", "ru/man1": "ИМЯ"}
MAN_ENV = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def bare_run(argv):
    """Runs a program with no display at all; (exit status, standard output)."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    done = subprocess.run(argv, env=env, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", path + " is a PNG")
    return struct.unpack(">II", head[16:24])


def base_type(reestr_h):
    with open(reestr_h, encoding="utf-8") as f:
        return re.search(r'kBaseMimeType = QStringLiteral\("([^"]+)"\)', f.read()).group(1)


def check_tree(tree, reestr_h):
    lib = os.path.join(tree, "lib", PACKAGE)
    for program in ("test", "Quizwright", "bsetool"):
        path = os.path.join(lib, program)
        check(os.access(path, os.X_OK), "program %s in lib/%s" % (program, PACKAGE))
    for name, target in ON_PATH.items():
        link = os.path.join(tree, "bin", name)
        check(os.path.islink(link) and not os.path.isabs(os.readlink(link)),
              "bin/%s is a relative link" % name)
        check(os.path.realpath(link) == os.path.realpath(os.path.join(lib, target)),
              "bin/%s leads to lib/%s/%s" % (name, PACKAGE, target))
        status, out = bare_run([link, "--version"])
        check(status == 0 and out.startswith(target + " "), "bin/%s --version: %r" % (name, out))
    check(not os.path.lexists(os.path.join(tree, "bin", "test")), "no bin/test")
    data = os.path.join(tree, "share", PACKAGE)
    check(glob.glob(os.path.join(data, "Tests", "*.bse")), "sample topics in share/%s/Tests" % PACKAGE)
    for f in DATA_FILES:
        check(os.path.isfile(os.path.join(data, f)), "share/%s/%s" % (PACKAGE, f))
    for app in ("org.quizsuite.Quizwright", "org.quizsuite.Test"):
        icons = os.path.join(tree, "share", "icons", "hicolor")
        check(os.path.isfile(os.path.join(icons, "scalable", "apps", app + ".svg")), app + " SVG icon")
        png = os.path.join(icons, "48x48", "apps", app + ".png")
        check(os.path.isfile(png) and png_size(png) == (48, 48), app + " 48 px icon")
    mime_icon = os.path.join(tree, "share", "icons", "hicolor", "scalable", "mimetypes",
                             "application-x-varnekon-base.svg")
    with open(mime_icon, encoding="utf-8") as f:
        svg = f.read()
    check(svg.startswith("<?xml") and svg.rstrip().endswith("</svg>"), "the base file icon is an SVG")
    mime = base_type(reestr_h)
    with open(os.path.join(tree, "share", "mime", "packages", PACKAGE + ".xml"), encoding="utf-8") as f:
        xml = f.read()
    check('type="%s"' % mime in xml and 'pattern="*.bse"' in xml,
          "the installed type is the editor's %s for *.bse" % mime)
    with open(os.path.join(tree, "share", "applications", "org.quizsuite.Quizwright.desktop"),
              encoding="utf-8") as f:
        entry = f.read()
    check(re.search(r"^MimeType=.*%s;" % re.escape(mime), entry, re.M), "the editor's MimeType")
    check(re.search(r"^Exec=quizwright %f$", entry, re.M), "the editor's entry passes the file")
    # Opening a base starts the runner; the editor is offered beside it.
    with open(os.path.join(tree, "share", "applications", "org.quizsuite.Test.desktop"),
              encoding="utf-8") as f:
        runner = f.read()
    check(re.search(r"^MimeType=.*%s;" % re.escape(mime), runner, re.M), "the runner's MimeType")
    check(re.search(r"^Exec=quiz-test %f$", runner, re.M), "the runner's entry passes the file")
    with open(os.path.join(tree, "share", "applications", "mimeapps.list"), encoding="utf-8") as f:
        defaults = f.read()
    check(re.search(r"^\[Default Applications\]$", defaults, re.M) and
          re.search(r"^%s=org\.quizsuite\.Test\.desktop;" % re.escape(mime), defaults, re.M),
          "the runner is the default program for %s" % mime)
    man = os.path.join(tree, "share", "man")
    for page in MAN_PAGES:
        for folder, name_section in MAN_LANGUAGES.items():
            path = os.path.join(man, folder, page + ".1.gz")
            check(os.path.isfile(path), "manual page " + path)
            if not os.path.isfile(path):
                continue
            with gzip.open(path, "rt", encoding="utf-8") as f:
                text = f.read()
            check(".TH " in text and ".SH %s\n" % name_section in text, "manual page " + path)
            done = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", path],
                                  capture_output=True, text=True, env=MAN_ENV)
            check(done.returncode == 0 and not done.stderr.strip(),
                  "%s formats cleanly: %s" % (path, done.stderr))
        # man -L picks the page of the language asked for from the tree.
        for language, name_section in (("ru", "ИМЯ"), ("C", "NAME")):
            done = subprocess.run(["man", "-L", language, page], capture_output=True, text=True,
                                  env=dict(MAN_ENV, MANPATH=man))
            check(done.returncode == 0 and re.search("^%s$" % name_section, done.stdout, re.M),
                  "man -L %s %s shows its %s page: %s" % (language, page, language, done.stderr))


def the_deb(folder):
    debs = glob.glob(os.path.join(folder, "*.deb"))
    if len(debs) != 1:
        sys.exit("expected one .deb in %s, found %s" % (folder, debs))
    return debs[0]


def check_deb(folder):
    deb = the_deb(folder)
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True, text=True, check=True).stdout
    entries = {}
    for line in listing.splitlines():
        fields = line.split(None, 5)
        name = fields[5].split(" -> ")[0]
        entries[os.path.normpath(name.lstrip("./"))] = line
    for d in PATH_DIRS:
        check(d + "/test" not in entries, "no %s/test in the package" % d)
    check(PRIVATE + "/test" in entries, "the runner in /" + PRIVATE)
    for name, target in ON_PATH.items():
        line = entries.get("usr/bin/" + name, "")
        check(line.startswith("l") and line.endswith("../lib/%s/%s" % (PACKAGE, target)),
              "/usr/bin/%s links into /%s: %r" % (name, PRIVATE, line))
    held = ["usr/share/doc/%s/copyright" % PACKAGE, "usr/share/doc/%s/changelog.gz" % PACKAGE]
    held += ["usr/share/%s/%s" % (PACKAGE, f) for f in DATA_FILES]
    held += ["usr/share/man/%s/%s.1.gz" % (folder, page)
             for folder in MAN_LANGUAGES for page in MAN_PAGES]
    for f in held:
        check(f in entries, "/" + f + " in the package")
    for line in listing.splitlines():
        check(" root/root " in line, "owned by root: " + line)
    depends = subprocess.run(["dpkg-deb", "-f", deb, "Depends"], capture_output=True, text=True).stdout
    check("libqt6widgets6" in depends and "libc6" in depends,
          "dependencies from dpkg-shlibdeps: %r" % depends)
    check("libpq5" in depends, "libpq5, opened at run time, among the dependencies: %r" % depends)


def run_lintian(folder):
    deb = the_deb(folder)
    done = subprocess.run(["lintian", "--fail-on", "error", "--allow-root", "--tag-display-limit", "0",
                           deb], capture_output=True, text=True)
    sys.stdout.write(done.stdout + done.stderr)
    check(done.returncode == 0, "lintian finds no errors in " + os.path.basename(deb))


def check_portable(tarball):
    with tempfile.TemporaryDirectory() as tmp:
        with tarfile.open(tarball) as t:
            names = t.getnames()
            t.extractall(tmp)
        tops = {n.split("/")[0] for n in names}
        check(len(tops) == 1, "one folder at the top of the archive: %s" % tops)
        folder = os.path.join(tmp, tops.pop())
        for program in ("test", "Quizwright", "bsetool"):
            path = os.path.join(folder, program)
            check(os.access(path, os.X_OK), program + " in the program folder")
            status, out = bare_run([path, "--version"])
            check(status == 0 and out.startswith(program + " "), program + " --version runs: " + out)
        check(glob.glob(os.path.join(folder, "Tests", "*.bse")), "Tests/ beside the programs")
        for f in DATA_FILES + ("LICENSE",):
            check(os.path.isfile(os.path.join(folder, f)), f + " beside the programs")
        check(not os.path.exists(os.path.join(folder, "usr")), "no Debian layout inside")


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    {"tree": check_tree, "deb": check_deb, "lintian": run_lintian, "portable": check_portable}[mode](*args)
    for f in failures:
        print("FAIL: " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
