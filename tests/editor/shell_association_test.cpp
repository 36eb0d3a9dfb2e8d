// SPDX-License-Identifier: GPL-3.0-or-later
// The registry store, the six association rows and the desktop's files.
#include "shellAssociation.h"

#include "scripted_desktop.h"
#include "testfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>

#include <chrono>
#include <gtest/gtest.h>

using editor::HKEY_CLASSES_ROOT;

namespace {

// Goes through the path's narrow string, which fromStdString reads as UTF-8, so temporary folders
// can be joined with Qt paths.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// A file that can't be opened gives the same empty result as an empty file, so a missing file
// shows up as a failed content check in the caller.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The store as text: UTF-16LE after its byte order mark.
QString storeText(const QString& dataDir) {
    const QByteArray bytes = fileBytes(editor::registryStorePath(dataDir, HKEY_CLASSES_ROOT));
    // The marker text is returned in place of a failure, so the caller's comparison prints the
    // reason. A missing store ends here too, since empty bytes don't start with FF FE.
    if (!bytes.startsWith("\xff\xfe"))
        return QStringLiteral("<no UTF-16LE byte order mark>");
    QStringDecoder decode(QStringDecoder::Utf16LE);
    // The two mark bytes are cut off first and the byte order is named outright, so the result
    // holds the text alone and can be compared with storeOf.
    return decode(bytes.mid(2));
}

// Builds expected text with CR LF after each line, the last one included. An empty string
// therefore stands for a blank line: {"a", ""} gives a, CR LF, CR LF.
QString storeOf(std::initializer_list<const char*> lines) {
    QString out;
    for (const char* l : lines)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

// Each test gets its own folder and its own list of messages. The data path is made from dir, so
// dir has to be declared before it: members are initialised in the order of declaration.
struct Store : ::testing::Test {
    testfs::TempDir dir;
    testui::ScriptedDesktop desktop;
    QString data = qpath(dir.path());

    // An empty name addresses the key's default value, which the store writes as @.
    bool set(const QString& key, const QString& name, const QString& value) {
        return editor::setRegValue(desktop, nullptr, data, HKEY_CLASSES_ROOT, key, name, value);
    }
};

TEST_F(Store, WritesTheExportFormatWithEscapes) {
    EXPECT_TRUE(set(QStringLiteral(".bse"), QString(), QStringLiteral("Varnekon.BaseFile")));
    // The nested key brings its parent along: a section for A without values comes before A\B. In
    // names and data a quote gets a backslash and a backslash is doubled, so C:\dir "x" is stored
    // as C:\\dir \"x\". The key path in brackets keeps its single backslashes.
    EXPECT_TRUE(
        set(QStringLiteral("A\\B"), QStringLiteral("say \"hi\""), QStringLiteral("C:\\dir \"x\"")));
    EXPECT_EQ(storeText(data), storeOf({"Windows Registry Editor Version 5.00", "",
                                        "[HKEY_CLASSES_ROOT\\.bse]", "@=\"Varnekon.BaseFile\"", "",
                                        "[HKEY_CLASSES_ROOT\\A]", "", "[HKEY_CLASSES_ROOT\\A\\B]",
                                        "\"say \\\"hi\\\"\"=\"C:\\\\dir \\\"x\\\"\"", ""}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Store, ReplacesAValueAndKeepsTheRestOfTheFile) {
    // Holds what the setter has to carry through untouched: another key's default, a dword, a hex
    // value continued on a second line, and a named value standing before the default to be
    // replaced.
    const QString before =
        storeOf({"Windows Registry Editor Version 5.00", "", "[HKEY_CLASSES_ROOT\\Other]",
                 "@=\"kept\"", "\"Size\"=dword:00000010", "\"Bin\"=hex:00,01,\\", "  02,03", "",
                 "[HKEY_CLASSES_ROOT\\.bse]", "\"Name\"=\"n\"", "@=\"old\"", ""});
    // QFile creates the file but not its folder, so the folder has to be there before the open.
    QDir().mkpath(data + QStringLiteral("/Quizwright"));
    QFile f(editor::registryStorePath(data, HKEY_CLASSES_ROOT));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as UTF-8 without a byte order mark, while storeText accepts nothing but UTF-16LE
    // with one. The comparison below thus also covers reading the plain form and converting it on
    // save.
    f.write(before.toUtf8());
    // Closing flushes the text to disk before the setter reads the file.
    f.close();

    // The key is asked for in capitals and must match the .bse section that is there, without a
    // second section and without a change to the header's spelling.
    EXPECT_TRUE(set(QStringLiteral(".BSE"), QString(), QStringLiteral("new")));
    QString expected = before;
    expected.replace(QStringLiteral("@=\"old\""), QStringLiteral("@=\"new\""));
    EXPECT_EQ(storeText(data), expected);
}

TEST_F(Store, ALineBreakInTheDataIsWrittenAsHex) {
    // A quoted value has to fit on one line, so this one is stored as the bytes of its UTF-16LE
    // text: 61,00 is a, 0a,00 the line feed, 62,00 is b, and 00,00 the closing zero.
    EXPECT_TRUE(set(QStringLiteral("K"), QString(), QStringLiteral("a\nb")));
    EXPECT_TRUE(storeText(data).contains(QStringLiteral("@=hex(1):61,00,0a,00,62,00,00,00\r\n")));
}

TEST_F(Store, ARequestTheStoreCannotHoldShowsTheMessage) {
    // In order: an unknown root, an empty key, a key with an empty part between two backslashes, a
    // line break in the key, and a line break in the value's name.
    struct Case {
        QString root, key, name;
    } cases[] = {
        {QStringLiteral("HKEY_NOWHERE"), QStringLiteral(".bse"), QString()},
        {HKEY_CLASSES_ROOT, QString(), QString()},
        {HKEY_CLASSES_ROOT, QStringLiteral("a\\\\b"), QString()},
        {HKEY_CLASSES_ROOT, QStringLiteral("a\nb"), QString()},
        {HKEY_CLASSES_ROOT, QStringLiteral("a"), QStringLiteral("x\ny")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the count of one below belongs to this request alone.
        desktop.messages.clear();
        EXPECT_FALSE(
            editor::setRegValue(desktop, nullptr, data, c.root, c.key, c.name, QStringLiteral("v")))
            << c.key.toStdString();
        // Has to stop the test when it fails, because the next lines read messages[0].
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Введено неправильное имя"));
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    }
    // The refused requests must not leave even an empty store behind.
    EXPECT_FALSE(QFile::exists(editor::registryStorePath(data, HKEY_CLASSES_ROOT)));
}

TEST_F(Store, AStoreThatCannotBeWrittenGoesUnnoticed) {
    // A file where the store's folder should be: nothing can be written.
    testfs::writeBytes(dir / "Quizwright", "in the way");
    // The result is true although nothing reaches the disk: false stands for a request that was
    // refused, not for a failed write.
    EXPECT_TRUE(set(QStringLiteral(".bse"), QString(), QStringLiteral("v")));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(testfs::readBytes(dir / "Quizwright"), "in the way");
}

TEST(StoreWithoutADataFolder, WritesNothingAndSaysNothing) {
    testfs::TempDir dir;
    const QString old = QDir::currentPath();
    // The working folder is moved into the empty temporary one, so a file written by relative path
    // would land there and be caught by the is_empty check.
    QDir::setCurrent(qpath(dir.path()));
    testui::ScriptedDesktop desktop;
    editor::writeShellAssociation(desktop, nullptr,
                                  {QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"),
                                   QString(), false, false, QString()});
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder goes away and later tests run.
    QDir::setCurrent(old);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// --- The six rows --------------------------------------------------------

TEST(AssociationRows, SixRowsInOrderWithThisPlatformsPaths) {
    const auto rows =
        editor::associationRows({QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"),
                                 QString(), false, false, QString()});
    // The rows are compared by index, so their order is part of what is checked. In the command
    // row the quotes enclose the program's path alone and %1 stays outside them.
    const QString expected[6][2] = {
        {".bse", "Varnekon.BaseFile"},
        {"Varnekon.BaseFile", "Base file"},
        {"Varnekon.BaseFile\\defaulticon", "/opt/Quiz/Quizwright,1"},
        {"Varnekon.BaseFile\\Shell", "Load"},
        {"Varnekon.BaseFile\\Shell\\Load", "&Load Base"},
        {"Varnekon.BaseFile\\Shell\\Load\\command", "\"/opt/Quiz/test\" %1"},
    };
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i].key, expected[i][0]) << i;
        EXPECT_EQ(rows[i].data, expected[i][1]) << i;
    }
}

TEST(AssociationRows, TheRootFolderGetsOneSeparatorAndARenamedEditorItsName) {
    // Joining the folder and the name with a fixed slash would give //qw-editor here. The editor's
    // name shows in the icon row, while the command row still names test.
    const auto rows = editor::associationRows(
        {QStringLiteral("/"), QStringLiteral("qw-editor"), QString(), false, false, QString()});
    EXPECT_EQ(rows[2].data, QStringLiteral("/qw-editor,1"));
    EXPECT_EQ(rows[5].data, QStringLiteral("\"/test\" %1"));
}

TEST_F(Store, TheAssociationIsWrittenWholeAndAgainTheSame) {
    // The space in the folder shows that the paths go into the store whole, and that the command's
    // own quotes are escaped there: "/opt/My Quiz/test" %1 is stored with a backslash before each
    // quote.
    const editor::Places places{QStringLiteral("/opt/My Quiz"),
                                QStringLiteral("Quizwright"),
                                data,
                                false,
                                false,
                                QString()};
    editor::writeShellAssociation(desktop, nullptr, places);
    const QString first = storeText(data);
    EXPECT_EQ(first, storeOf({"Windows Registry Editor Version 5.00",
                              "",
                              "[HKEY_CLASSES_ROOT\\.bse]",
                              "@=\"Varnekon.BaseFile\"",
                              "",
                              "[HKEY_CLASSES_ROOT\\Varnekon.BaseFile]",
                              "@=\"Base file\"",
                              "",
                              "[HKEY_CLASSES_ROOT\\Varnekon.BaseFile\\defaulticon]",
                              "@=\"/opt/My Quiz/Quizwright,1\"",
                              "",
                              "[HKEY_CLASSES_ROOT\\Varnekon.BaseFile\\Shell]",
                              "@=\"Load\"",
                              "",
                              "[HKEY_CLASSES_ROOT\\Varnekon.BaseFile\\Shell\\Load]",
                              "@=\"&Load Base\"",
                              "",
                              "[HKEY_CLASSES_ROOT\\Varnekon.BaseFile\\Shell\\Load\\command]",
                              "@=\"\\\"/opt/My Quiz/test\\\" %1\"",
                              ""}));
    // The second run has to find the sections of the first and set the same values in them.
    // Appending them again would double the text and fail the comparison.
    editor::writeShellAssociation(desktop, nullptr, places);
    EXPECT_EQ(storeText(data), first);
    EXPECT_TRUE(desktop.messages.empty());
}

// --- The desktop's files ----------------------------------------------------

// Reads an Exec value back as the Desktop Entry rules say: the string
// escapes first, then the quoting, then the field codes with file for %f.
QStringList execArguments(const QString& value, const QString& file) {
    // First pass, the string escapes. It must run before the quoting is read: a quote inside the
    // path stands in the file as two backslashes and a quote, becomes one backslash and a quote
    // here, and a bare quote in the next pass.
    QString s;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            // Any other character after a backslash stands for itself, which is how two
            // backslashes become one.
            s += n == QLatin1Char('n')   ? QChar('\n')
                 : n == QLatin1Char('t') ? QChar('\t')
                 : n == QLatin1Char('r') ? QChar('\r')
                 : n == QLatin1Char('s') ? QChar(' ')
                                         : n;
        } else {
            s += value[i];
        }
    }
    QStringList args;
    QString arg;
    // inArg is kept apart from the text in arg, so a pair of quotes with nothing between them
    // still counts as an argument.
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            // Inside quotes a backslash makes the next character literal, so an escaped quote
            // doesn't end the quoted part.
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                arg += s[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                arg += c;
        } else if (c == QLatin1Char(' ')) {
            // Several spaces in a row, or one at the start, add no empty arguments.
            if (inArg)
                args << arg;
            arg.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = true;
        } else {
            arg += c;
            inArg = true;
        }
    }
    // The last argument has no space after it to push it onto the list.
    if (inArg)
        args << arg;
    // The field codes come after the splitting, so a file name with spaces or quotes stays one
    // argument. %f counts only when it is the whole argument; elsewhere %% shrinks to %.
    for (QString& a : args) {
        if (a == QLatin1String("%f"))
            a = file;
        else
            a.replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return args;
}

TEST(DesktopExec, TheRunnersPathComesBackWholeWhateverItHolds) {
    // Holds a space, quotes, a dollar sign and Cyrillic letters, none of which may break the
    // argument list.
    const QString file = QStringLiteral("/home/u/Мои тесты/\"a\" $x.bse");
    const QString runners[] = {
        QStringLiteral("/opt/Quiz/test"),
        QStringLiteral("/home/u/My \"Quiz\" folder/test"),
        QStringLiteral("/home/u/$HOME `id` 100%/test"),
        QStringLiteral("/home/u/back\\slash 'single'/test"),
        QStringLiteral("/home/u/Тесты и викторины/test"),
        QStringLiteral("/home/u/100% a=b \"q\"/test"),
    };
    for (const QString& runner : runners) {
        const QString exec = editor::desktopExecLine(runner);
        // GLib must find the program with the %% of the line still doubled:
        // a path with % is run by env from its folder.
        const QStringList expected =
            runner.contains(QLatin1Char('%'))
                ? QStringList{QStringLiteral("env"),
                              QStringLiteral("--chdir=") + QFileInfo(runner).path(),
                              QStringLiteral("./test"), file}
                : QStringList{runner, file};
        EXPECT_EQ(execArguments(exec, file), expected) << exec.toStdString();
        // Looks at the raw text before the first space, because execArguments has already turned
        // %% into % and could not show the difference.
        EXPECT_FALSE(exec.section(QLatin1Char(' '), 0, 0).contains(QLatin1Char('%')))
            << exec.toStdString();
    }
}

TEST(DesktopExec, TheLineIsQuotedAndEscapedOnceForEachRule) {
    // The quoting puts one backslash before each inner quote, then the string rule doubles it, so
    // two stand in the file.
    EXPECT_EQ(editor::desktopExecLine(QStringLiteral("/a b/\"q\"/test")),
              QStringLiteral("\"/a b/\\\\\"q\\\\\"/test\" %f"));
    // Each rule doubles the backslash in turn: one becomes two, then four. The path is quoted
    // although it has no space.
    EXPECT_EQ(editor::desktopExecLine(QStringLiteral("/a\\b/test")),
              QStringLiteral("\"/a\\\\\\\\b/test\" %f"));
}

TEST_F(Store, TheDesktopFilesAreWrittenUnderTheDataFolder) {
    // This folder is never created: the entry is built from the path's text. Its space and quotes
    // send the Exec line through the quoting.
    const QString programDir = qpath(dir.path()) + QStringLiteral("/My \"Quiz\"");
    editor::writeShellAssociation(
        desktop, nullptr,
        {programDir, QStringLiteral("Quizwright"), data, false, false, QString()});
    const QString mime = QString::fromUtf8(fileBytes(editor::mimePackagePath(data)));
    EXPECT_TRUE(mime.contains(QStringLiteral("<mime-type type=\"application/x-varnekon-base\">")));
    EXPECT_TRUE(mime.contains(QStringLiteral("<glob pattern=\"*.bse\"/>")));

    // Split into lines, so the contains checks below compare whole lines and not parts of them.
    const QStringList entry =
        QString::fromUtf8(fileBytes(editor::desktopEntryPath(data))).split(QLatin1Char('\n'));
    EXPECT_EQ(entry.value(0), QStringLiteral("[Desktop Entry]"));
    EXPECT_TRUE(entry.contains(QStringLiteral("MimeType=application/x-varnekon-base;")));
    EXPECT_TRUE(entry.contains(QStringLiteral("Icon=application-x-varnekon-base")));
    const QStringList exec = entry.filter(QRegularExpression(QStringLiteral("^Exec=")));
    // Stops the test unless there is exactly one Exec line, since exec[0] is read next.
    ASSERT_EQ(exec.size(), 1);
    // Skips the five characters of Exec= and reads the rest back, so the check is on the arguments
    // and not on one particular way of quoting.
    EXPECT_EQ(execArguments(exec[0].mid(5), QStringLiteral("/x.bse")),
              (QStringList{programDir + QStringLiteral("/test"), QStringLiteral("/x.bse")}));

    EXPECT_TRUE(fileBytes(editor::baseIconPath(data)).contains("<svg"));
    // The file's base name has to equal the Icon value of the entry, as the icon theme is searched
    // by that name.
    EXPECT_TRUE(editor::baseIconPath(data).endsWith(
        QStringLiteral("/icons/hicolor/scalable/mimetypes/application-x-varnekon-base.svg")));
}

TEST_F(Store, TheDesktopToolsBuildTheirCachesWhereInstalled) {
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
        GTEST_SKIP() << "update-mime-database is not installed";
    // The fourth field is true here, and the returned changes then name the tool among those
    // started.
    const editor::AssociationChanges changes = editor::writeShellAssociation(
        desktop, nullptr,
        {QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"), data, true, false, QString()});
    EXPECT_TRUE(changes.started.contains(QStringLiteral("update-mime-database")));
    // Started, not waited for: the chooser goes on while the tool works.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Done when its last file, mime.cache, is there and no NAME.new is left.
    const auto built = [&] {
        // A globs2 line begins with a weight, so the search is for the part after it, the type and
        // its pattern.
        return QString::fromUtf8(fileBytes(data + QStringLiteral("/mime/globs2")))
                   .contains(QStringLiteral("application/x-varnekon-base:*.bse")) &&
               QFile::exists(data + QStringLiteral("/mime/mime.cache")) &&
               QDir(data + QStringLiteral("/mime"))
                   .entryList({QStringLiteral("*.new")}, QDir::Files)
                   .isEmpty();
    };
    // Leaves the loop as soon as the caches are there; the deadline only limits how long a failing
    // run takes.
    while (!built() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(20);
    EXPECT_TRUE(built());
}

} // namespace

namespace {

// The user's mimeapps.list as the chooser changes it, whatever it held.
TEST(UserDefault, OursComesFirstOrGoesAndEveryOtherLineStays) {
    struct Case {
        const char* what;
        const char* before;
        // An empty optional means that the text needs no change, which differs from a text that
        // becomes empty.
        std::optional<const char*> ours, notOurs; // the text after; none: left as it was
    };
    const char* const kOurs = "application/x-varnekon-base=quizwright-test.desktop;";
    // A new line goes right below the group's header, ahead of the entries already there. When
    // ours is listed second it moves to the front and isn't listed twice. Taking ours away keeps
    // the other defaults, or drops the type's line when none is left, while the header stays. The
    // last case also gains the missing line end.
    const Case cases[] = {
        {"no file", "", "[Default Applications]\n%1\n", std::nullopt},
        {"another group only", "[Added Associations]\na/b=x.desktop;\n",
         "[Added Associations]\na/b=x.desktop;\n[Default Applications]\n%1\n", std::nullopt},
        {"the group without the type", "[Default Applications]\na/b=x.desktop;\n",
         "[Default Applications]\n%1\na/b=x.desktop;\n", std::nullopt},
        {"another default", "[Default Applications]\napplication/x-varnekon-base=o.desktop;\n",
         "[Default Applications]\napplication/x-varnekon-base=quizwright-test.desktop;o.desktop;\n",
         std::nullopt},
        {"ours already", "[Default Applications]\n%1\n", std::nullopt, "[Default Applications]\n"},
        {"ours second",
         "[Default Applications]\napplication/x-varnekon-base=o.desktop;quizwright-test.desktop;\n",
         "[Default Applications]\napplication/x-varnekon-base=quizwright-test.desktop;o.desktop;\n",
         "[Default Applications]\napplication/x-varnekon-base=o.desktop;\n"},
        {"the type in another group only",
         "[Added Associations]\napplication/x-varnekon-base=quizwright-test.desktop;\n",
         "[Added Associations]\napplication/x-varnekon-base=quizwright-test.desktop;\n"
         "[Default Applications]\n%1\n",
         std::nullopt},
        {"no line end at the end", "[Default Applications]\na/b=x.desktop;",
         "[Default Applications]\n%1\na/b=x.desktop;\n", std::nullopt},
    };
    // Puts our line in place of %1; a text without %1 comes back as it is.
    const auto text = [&](const char* t) { return QString::fromUtf8(t).arg(kOurs); };
    for (const Case& c : cases) {
        const QString before = text(c.before);
        const std::optional<QString> ours = editor::withUserDefault(before, true);
        const std::optional<QString> notOurs = editor::withUserDefault(before, false);
        EXPECT_EQ(ours, c.ours ? std::optional<QString>(text(*c.ours)) : std::nullopt) << c.what;
        EXPECT_EQ(notOurs, c.notOurs ? std::optional<QString>(text(*c.notOurs)) : std::nullopt)
            << c.what;
        // Once written, the same request changes nothing more.
        if (ours) {
            // The result is fed back in, so a second request can't add our entry twice or move it
            // again.
            EXPECT_EQ(editor::withUserDefault(*ours, true), std::nullopt) << c.what;
        }
        if (notOurs) {
            EXPECT_EQ(editor::withUserDefault(*notOurs, false), std::nullopt) << c.what;
        }
    }
}

// The runner an entry names, from its TryExec or, in an older entry, its Exec line.
TEST(EntryRunner, TryExecFirstThenTheExecLine) {
    // The path with % gets the env form of the Exec line, so its runner has to be put together
    // again from the --chdir folder and ./test.
    const QString runners[] = {QStringLiteral("/opt/Quiz/test"),
                               QStringLiteral("/home/u/My \"Quiz\" $x/test"),
                               QStringLiteral("/home/u/100% a=b/test")};
    for (const QString& runner : runners) {
        const QString exec = QStringLiteral("Exec=") + editor::desktopExecLine(runner);
        EXPECT_EQ(editor::entryRunner(QStringLiteral("[Desktop Entry]\n") + exec + "\n"), runner)
            << exec.toStdString();
    }
    // TryExec wins over the Exec line, whose x would be a different answer. The string escapes are
    // undone here too: the two backslashes in the entry come back as one.
    EXPECT_EQ(
        editor::entryRunner(QStringLiteral("[Desktop Entry]\nTryExec=/a\\\\b/test\nExec=x\n")),
        QStringLiteral("/a\\b/test"));
    // With neither key in the entry the result is an empty string.
    EXPECT_EQ(editor::entryRunner(QStringLiteral("[Desktop Entry]\nName=x\n")), QString());
}

} // namespace
