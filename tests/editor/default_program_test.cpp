// SPDX-License-Identifier: GPL-3.0-or-later
// Which program opens a test base from a file manager, as the desktop's own
// tools answer it (xdg-mime and gio), for an installed suite, a portable
// copy beside it and a portable copy deleted; and that an unchanged
// association writes nothing and starts no tool.
#include "shellAssociation.h"

#include "program.h"
#include "scripted_desktop.h"
#include "testfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <chrono>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::string kType = "application/x-varnekon-base";

QString qpath(const fs::path& p) {
    return QString::fromStdString(p.string());
}

void writeScript(const fs::path& path) {
    fs::create_directories(path.parent_path());
    testfs::writeBytes(path, "#!/bin/sh\nexit 0\n");
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
}

// Waits until done() holds, 20 s at most.
bool waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool holds(const fs::path& file, const std::string& text) {
    std::error_code ec;
    return fs::exists(file, ec) && testfs::readBytes(file).find(text) != std::string::npos;
}

// A desktop of its own: the installed suite's files under a system share
// (XDG_DATA_DIRS) with the caches a package's triggers build, and the user's
// data and settings folders, all empty at first.
class DefaultProgram : public ::testing::Test {
protected:
    testfs::TempDir dir;
    fs::path system = dir / "system";
    fs::path data = dir / "data";
    fs::path config = dir / "config";
    fs::path bin = dir / "bin";
    testui::ScriptedDesktop desktop;

    void SetUp() override {
        for (const char* tool :
             {"xdg-mime", "gio", "update-mime-database", "update-desktop-database"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (packages xdg-utils, libglib2.0-bin, "
                             << "shared-mime-info, desktop-file-utils)";
        const fs::path packaging = QUIZ_PACKAGING_DIR;
        fs::create_directories(system / "applications");
        fs::create_directories(system / "mime" / "packages");
        for (const char* name :
             {"org.quizsuite.Quizwright.desktop", "org.quizsuite.Test.desktop", "mimeapps.list"})
            fs::copy_file(packaging / name, system / "applications" / name);
        fs::copy_file(packaging / "quiz-suite-mime.xml",
                      system / "mime" / "packages" / "quiz-suite.xml");
        ASSERT_EQ(run({"update-mime-database", (system / "mime").string()}).status, 0);
        ASSERT_EQ(run({"update-desktop-database", (system / "applications").string()}).status, 0);
        // GLib passes over an entry whose program is not on the PATH.
        writeScript(bin / "quiz-test");
        writeScript(bin / "quizwright");
        fs::create_directories(data);
        fs::create_directories(config);
    }

    testfs::ProgramRun run(std::vector<std::string> argv) const {
        argv[0] = QStandardPaths::findExecutable(QString::fromStdString(argv[0])).toStdString();
        const char* path = std::getenv("PATH");
        return testfs::runProgram(argv, {{"XDG_DATA_HOME", data.string()},
                                         {"XDG_DATA_DIRS", system.string()},
                                         {"XDG_CONFIG_HOME", config.string()},
                                         {"XDG_CONFIG_DIRS", (dir / "etc").string()},
                                         {"XDG_CURRENT_DESKTOP", ""},
                                         {"DESKTOP_SESSION", ""},
                                         {"PATH", bin.string() + ":" + (path ? path : "")}});
    }

    // The default program for bases, as xdg-mime and as gio tell it.
    std::string xdgDefault() const {
        std::string out = run({"xdg-mime", "query", "default", kType}).out;
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        return out;
    }
    std::string gioMime() const { return run({"gio", "mime", kType}).out; }
    std::string gioDefault() const {
        const std::string out = gioMime();
        const std::string mark = "”: ";
        const std::size_t at = out.find(mark);
        return at == std::string::npos
                   ? ""
                   : out.substr(at + mark.size(), out.find('\n', at) - at - mark.size());
    }
    // xdg-mime, away from a desktop it knows, takes the first word of an
    // Exec line for the program and so passes over an entry whose program's
    // path had to be quoted (one with a space): only gio is asked then.
    void expectDefault(const std::string& id, const char* when, bool askXdgMime = true) const {
        if (askXdgMime) {
            EXPECT_EQ(xdgDefault(), id) << when;
        }
        EXPECT_EQ(gioDefault(), id) << when << "\n" << gioMime();
    }

    editor::Places places(const fs::path& programDir, bool installed) const {
        return {qpath(programDir), QStringLiteral("Quizwright"), qpath(data), true, installed,
                qpath(config)};
    }
    editor::AssociationChanges chooser(const fs::path& programDir, bool installed) {
        return editor::writeShellAssociation(desktop, nullptr, places(programDir, installed));
    }
    // The tools started are not waited for by the editor; the test waits
    // for what they build.
    void waitForTheCaches(bool entry) const {
        const fs::path cache = data / "applications" / "mimeinfo.cache";
        EXPECT_TRUE(waitFor([&] {
            return holds(data / "mime" / "globs2", kType + ":*.bse") &&
                   fs::exists(data / "mime" / "mime.cache") && !toolAtWork() &&
                   holds(cache, kType) == entry && holds(cache, "quizwright-test.desktop") == entry;
        })) << "the desktop's caches";
    }
    // update-mime-database writes NAME.new files and renames them.
    bool toolAtWork() const {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(data / "mime", ec))
            if (e.path().extension() == ".new")
                return true;
        return false;
    }
};

} // namespace

TEST_F(DefaultProgram, TheRunnerOpensBasesInstalledOrPortableAndTheEditorIsOffered) {
    const fs::path installed = dir / "usr" / "lib" / "quiz-suite";
    writeScript(installed / "test");
    expectDefault("org.quizsuite.Test.desktop", "installed, before the chooser");
    EXPECT_NE(gioMime().find("org.quizsuite.Quizwright.desktop"), std::string::npos)
        << "the editor under \"Open with\"";

    // The installed editor's chooser writes nothing of the user's.
    const editor::AssociationChanges none = chooser(installed, true);
    EXPECT_TRUE(none.written.isEmpty()) << none.written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(none.started.isEmpty());
    EXPECT_TRUE(fs::is_empty(data));
    EXPECT_TRUE(fs::is_empty(config));
    expectDefault("org.quizsuite.Test.desktop", "installed, after the chooser");

    // A portable copy's chooser: its own runner opens bases.
    const fs::path portable = dir / "stick" / "Quiz";
    writeScript(portable / "test");
    const editor::AssociationChanges first = chooser(portable, false);
    EXPECT_TRUE(first.written.contains(editor::desktopEntryPath(qpath(data))));
    EXPECT_TRUE(first.written.contains(editor::mimeAppsPath(qpath(config))));
    EXPECT_EQ(first.started, (QStringList{QStringLiteral("update-mime-database"),
                                          QStringLiteral("update-desktop-database")}));
    waitForTheCaches(true);
    expectDefault("quizwright-test.desktop", "a portable copy beside the installed suite");
    EXPECT_NE(gioMime().find("org.quizsuite.Quizwright.desktop"), std::string::npos);
    // The installed editor leaves the portable copy's choice alone.
    EXPECT_TRUE(chooser(installed, true).written.isEmpty());
    expectDefault("quizwright-test.desktop", "the installed chooser after the portable one");

    // The portable copy deleted: the installed chooser drops its entry.
    fs::remove_all(dir / "stick");
    const editor::AssociationChanges dropped = chooser(installed, true);
    EXPECT_TRUE(dropped.written.contains(editor::desktopEntryPath(qpath(data))));
    EXPECT_TRUE(dropped.written.contains(editor::mimeAppsPath(qpath(config))));
    EXPECT_EQ(dropped.started, QStringList{QStringLiteral("update-desktop-database")});
    waitForTheCaches(false);
    EXPECT_FALSE(fs::exists(data / "applications" / "quizwright-test.desktop"));
    expectDefault("org.quizsuite.Test.desktop", "the portable copy deleted");
}

// An entry left by a copy that was moved or deleted is replaced by the
// chooser of the copy that runs now.
TEST_F(DefaultProgram, AnEntryWhoseRunnerIsGoneIsReplaced) {
    const fs::path old = dir / "old" / "Quiz";
    writeScript(old / "test");
    chooser(old, false);
    waitForTheCaches(true);
    fs::remove_all(dir / "old");
    const fs::path now = dir / "new place" / "Quiz";
    writeScript(now / "test");
    const editor::AssociationChanges changes = chooser(now, false);
    EXPECT_TRUE(changes.written.contains(editor::desktopEntryPath(qpath(data))));
    const QString entry = QString::fromStdString(
        testfs::readBytes(data / "applications" / "quizwright-test.desktop"));
    EXPECT_EQ(editor::entryRunner(entry), qpath(now / "test"));
    waitForTheCaches(true);
    expectDefault("quizwright-test.desktop", "the copy that moved", false);
}

TEST_F(DefaultProgram, AnUnchangedAssociationWritesNothingAndStartsNoTool) {
    const fs::path portable = dir / "Quiz";
    writeScript(portable / "test");
    chooser(portable, false);
    waitForTheCaches(true);
    // Every file as it is, down to its inode and time.
    std::vector<std::pair<fs::path, struct stat>> before;
    for (const fs::path& top : {data, config})
        for (const auto& e : fs::recursive_directory_iterator(top)) {
            struct stat st {};
            ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
            before.emplace_back(e.path(), st);
        }
    const editor::AssociationChanges again = chooser(portable, false);
    EXPECT_TRUE(again.written.isEmpty()) << again.written.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(again.started.isEmpty()) << again.started.join(QLatin1Char(' ')).toStdString();
    for (const auto& [path, st] : before) {
        struct stat now {};
        ASSERT_EQ(::lstat(path.c_str(), &now), 0) << path;
        EXPECT_EQ(now.st_ino, st.st_ino) << path;
        EXPECT_EQ(now.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << path;
        EXPECT_EQ(now.st_mtim.tv_sec, st.st_mtim.tv_sec) << path;
    }
}

// The user's other choices in mimeapps.list stay as they were.
TEST_F(DefaultProgram, TheUsersOtherChoicesAreKept) {
    const std::string others = "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                               "[Default Applications]\ntext/plain=gedit.desktop;\n" +
                               kType + "=other.desktop;\n";
    testfs::writeBytes(config / "mimeapps.list", others);
    const fs::path portable = dir / "Quiz";
    writeScript(portable / "test");
    chooser(portable, false);
    EXPECT_EQ(testfs::readBytes(config / "mimeapps.list"),
              "[Added Associations]\ntext/plain=gedit.desktop;\n\n"
              "[Default Applications]\ntext/plain=gedit.desktop;\n" +
                  kType + "=quizwright-test.desktop;other.desktop;\n");
    waitForTheCaches(true);
    fs::remove_all(portable);
    chooser(dir / "usr", true);
    EXPECT_EQ(testfs::readBytes(config / "mimeapps.list"), others);
    waitForTheCaches(false);
}
