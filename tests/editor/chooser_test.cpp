// SPDX-License-Identifier: GPL-3.0-or-later
// The base chooser: lists, Open, Create and the association at load.
#include "baseChooser.h"

#include "base.h"
#include "scripted_desktop.h"
#include "testfs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QTest>
#include <gtest/gtest.h>

using editor::BaseChooser;

namespace {

// The path's bytes are read as UTF-8, which the Cyrillic folder and file names below depend on.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Runs a test in its own current folder, as the chooser starts there.
class CurrentFolder {
public:
    // old_ is filled in the initializer list, before the body changes the current folder; read any
    // later, it would hold the new path.
    explicit CurrentFolder(const QString& path) : old_(QDir::currentPath()) {
        QDir::setCurrent(path);
    }
    // Going back in the destructor also covers a test that an ASSERT ends early. In the fixture,
    // cwd is declared after dir and so destroyed first: the process has left the folder by the
    // time dir is destroyed.
    ~CurrentFolder() { QDir::setCurrent(old_); }

private:
    QString old_;
};

// Expected content for the Create tests. It comes from the program's own function, so comparing
// against it shows that the bytes reach the disk unchanged; the content itself is pinned just by
// the line count in one test.
std::string freshBase() {
    return bse::freshBaseBytes();
}

// Member order matters here: folder is built from dir, cwd from folder and places from data, and
// members are initialised in the order they are declared. The choosers are locals of the tests, so
// they are gone before the state, desktop and places they were given.
struct Chooser : ::testing::Test {
    testfs::TempDir dir;
    testfs::TempDir data;
    QString folder = qpath(dir.path());
    CurrentFolder cwd{folder};
    // Replies are queued in inputs and answers before the action that asks for them, and what was
    // shown is read from messages afterwards.
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    // The data folder is a temporary one, so the association store the last test reads lies there.
    // The program folder need not exist: it just turns up in the stored command as /opt/Quiz/test.
    editor::Places places{QStringLiteral("/opt/Quiz"),
                          QStringLiteral("Quizwright"),
                          qpath(data.path()),
                          false,
                          false,
                          QString()};
    // Counts baseChosen signals; no editor window is built in these tests.
    int editorShown = 0;
    QString pathWhenShown;

    std::unique_ptr<BaseChooser> make() {
        auto w = std::make_unique<BaseChooser>(state, desktop, places);
        // The path is copied while the signal is being delivered, so a test that checks
        // pathWhenShown also proves that BasePath was set before baseChosen went out. With the
        // chooser as context object, the connection ends with it.
        QObject::connect(w.get(), &BaseChooser::baseChosen, w.get(), [this] {
            ++editorShown;
            pathWhenShown = state.BasePath;
        });
        w->show();
        return w;
    }
    static QListWidget* files(BaseChooser& w) {
        return w.findChild<QListWidget*>(QStringLiteral("File1"));
    }
    // Sends real press and release events, so the link from the button to its handler is tested
    // too. Tests that call onCreateClicked() directly leave that link out.
    static void click(BaseChooser& w, const char* button) {
        QTest::mouseClick(w.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
    }
};

TEST_F(Chooser, OpensOnTheCurrentFolderWithNothingSelected) {
    testfs::writeBytes(dir / "a.bse", freshBase());
    auto w = make();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Выбор базы"));
    EXPECT_TRUE(w->testAttribute(Qt::WA_QuitOnClose)); // closing the last window ends the program
    EXPECT_EQ(w->dirPath(), folder);
    EXPECT_EQ(files(*w)->count(), 1);
    EXPECT_TRUE(files(*w)->selectedItems().isEmpty());
    auto* drives = w->findChild<QComboBox*>(QStringLiteral("Drive1"));
    EXPECT_EQ(drives->itemData(0).toString(), QStringLiteral("/"));
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("cmdOpen"))->text(),
              QStringLiteral("&Открыть"));
    EXPECT_EQ(w->findChild<QPushButton*>(QStringLiteral("cmdNew"))->text(),
              QStringLiteral("&Создать"));
}

TEST_F(Chooser, OpenWithNothingSelectedAsksForAFile) {
    testfs::writeBytes(dir / "a.bse", freshBase());
    auto w = make();
    click(*w, "cmdOpen");
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Выберите файл"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(editorShown, 0);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(Chooser, AFolderChangeSelectsItsFirstBaseAndOpenTakesIt) {
    std::filesystem::create_directory(dir / "Тесты 1");
    // Two of the four names count as bases: the extension is matched whatever its letter case
    // (b.BSE) but in full (not d.bsex). b.BSE is written first and still expected second, so the
    // list must be sorted.
    for (const char* n : {"b.BSE", "a.bse", "c.txt", "d.bsex"})
        testfs::writeBytes(dir / "Тесты 1" / n, freshBase());
    auto w = make();
    auto* dirs = w->findChild<QListWidget*>(QStringLiteral("Dir1"));
    QListWidgetItem* sub = nullptr;
    for (int i = 0; i < dirs->count(); ++i)
        if (dirs->item(i)->text().trimmed() == QStringLiteral("Тесты 1"))
            sub = dirs->item(i);
    ASSERT_NE(sub, nullptr);
    // Which gesture activates an item depends on the desktop style, one click or two, so the
    // signal is emitted directly.
    emit dirs->itemActivated(sub);

    EXPECT_EQ(w->dirPath(), folder + QStringLiteral("/Тесты 1"));
    ASSERT_EQ(files(*w)->count(), 2);
    EXPECT_EQ(files(*w)->item(1)->text(), QStringLiteral("b.BSE"));
    // Nothing was clicked in the file list: the folder change itself made the selection, unlike at
    // start, where none is made.
    ASSERT_EQ(files(*w)->selectedItems().size(), 1);
    click(*w, "cmdOpen");
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(pathWhenShown, folder + QStringLiteral("/Тесты 1/a.bse"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Chooser, ADoubleClickOpensAndTheRootGetsOneSeparator) {
    auto w = make();
    ASSERT_TRUE(w->setDirPath(QStringLiteral("/")));
    EXPECT_EQ(w->dirPath(), QStringLiteral("/"));
    // No base is expected at the root; the join is what matters here.
    EXPECT_EQ(editor::joinPath(QStringLiteral("/"), QStringLiteral("x.bse")),
              QStringLiteral("/x.bse"));
    ASSERT_TRUE(w->setDirPath(folder));
    testfs::writeBytes(dir / "x.bse", freshBase());
    // The base was written after the folder had been listed, so the list is read again before its
    // first item is used.
    w->onFolderChanged();
    emit files(*w)->itemDoubleClicked(files(*w)->item(0));
    EXPECT_EQ(pathWhenShown, folder + QStringLiteral("/x.bse"));
}

TEST_F(Chooser, AnUnavailableDriveFallsBackToTheRoot) {
    auto w = make();
    auto* drives = w->findChild<QComboBox*>(QStringLiteral("Drive1"));
    // This folder is never created, so choosing it has to fail. Afterwards the folder shown and
    // the drive box must both say the root, or the two would disagree.
    const QString gone = folder + QStringLiteral("/gone");
    drives->addItem(gone, gone);
    drives->setCurrentIndex(drives->count() - 1);
    w->onDriveChosen();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Устройство недоступно"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(w->dirPath(), QStringLiteral("/"));
    EXPECT_EQ(drives->currentData().toString(), QStringLiteral("/"));
}

TEST_F(Chooser, CreateWritesTheFreshBaseAndOpensIt) {
    // The reply has to be queued before the click, because the prompt is answered while the click
    // is being handled.
    desktop.inputs.push_back(QStringLiteral("Физика 10"));
    auto w = make();
    click(*w, "cmdNew");
    EXPECT_EQ(desktop.inputPrompts, QStringList{QStringLiteral("Введите имя файла")});
    const QString path = folder + QStringLiteral("/Физика 10.bse");
    EXPECT_EQ(testfs::readBytes(dir / "Физика 10.bse"), freshBase());
    int lines = 0;
    for (char c : freshBase())
        lines += c == '\n';
    EXPECT_EQ(lines, 17);
    EXPECT_EQ(editorShown, 1);
    EXPECT_EQ(pathWhenShown, path);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(desktop.messages.empty());
}

// A hidden ".bse" would be listed first by the runner and run empty.
TEST_F(Chooser, CreateWithCancelOrNoNameCreatesNothing) {
    // Three ways to give no name: cancelled, confirmed empty, and blanks alone.
    const std::optional<QString> answers[] = {std::nullopt, QString(), QStringLiteral("   ")};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.value_or(QStringLiteral("<cancel>")).toStdString());
        desktop.inputs.push_back(answer);
        auto w = make();
        w->onCreateClicked();
        EXPECT_FALSE(std::filesystem::exists(dir / ".bse"));
        // Both spellings are checked, since a blank name could be written trimmed or as typed.
        EXPECT_FALSE(std::filesystem::exists(dir / "   .bse"));
        EXPECT_EQ(editorShown, 0);
        EXPECT_TRUE(desktop.messages.empty());
        // An empty queue proves that the prompt was shown and took its reply, so the test cannot
        // pass because nothing happened.
        EXPECT_TRUE(desktop.inputs.empty());
    }
}

TEST_F(Chooser, CreateOverAnExistingNameAsksFirst) {
    struct Case {
        ui::Answer answer;
        bool replaced;
    } cases[] = {{ui::Answer::No, false}, {ui::Answer::Yes, true}};
    for (const Case& c : cases) {
        // Written anew in each round, with messages and counter reset, so that neither round
        // depends on what the other left behind.
        testfs::writeBytes(dir / "Old.bse", "my own work\r\n");
        desktop.messages.clear();
        desktop.inputs.push_back(QStringLiteral("Old"));
        desktop.answers.push_back(c.answer);
        editorShown = 0;
        auto w = make();
        w->onCreateClicked();
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_TRUE(desktop.messages[0].text.contains(folder + QStringLiteral("/Old.bse")));
        EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(testfs::readBytes(dir / "Old.bse"), c.replaced ? freshBase() : "my own work\r\n");
        EXPECT_EQ(editorShown, c.replaced ? 1 : 0);
        EXPECT_EQ(w->isVisible(), !c.replaced);
    }
}

TEST_F(Chooser, ANameThatCannotBeAFileShowsTheSystemsWordsInAPlainBox) {
    std::filesystem::create_directory(dir / "sub");
    std::filesystem::create_directory(dir / "taken.bse");
    // Three different failures: a name with a separator, refused although the folder sub exists; a
    // name of 304 characters with its extension, above the usual limit of 255 bytes; and a name
    // already held by a directory, where the question about replacing comes first and writing
    // fails after Yes.
    struct Case {
        QString name;
        bool asksToReplace;
    } cases[] = {
        {QStringLiteral("sub/inside"), false},
        {QString(300, QLatin1Char('n')), false},
        {QStringLiteral("taken"), true},
    };
    for (const Case& c : cases) {
        desktop.messages.clear();
        desktop.inputs.push_back(c.name);
        if (c.asksToReplace)
            desktop.answers.push_back(ui::Answer::Yes);
        auto w = make();
        w->onCreateClicked();
        ASSERT_FALSE(desktop.messages.empty()) << c.name.toStdString();
        // The last message is the one to check: for "taken" the question about replacing was shown
        // before it.
        const testui::Shown& shown = desktop.messages.back();
        EXPECT_FALSE(shown.text.isEmpty());
        EXPECT_EQ(shown.icon, ui::Icon::None);
        EXPECT_EQ(shown.buttons, ui::Buttons::Ok);
        EXPECT_TRUE(shown.title.isEmpty()); // the program's own title
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(editorShown, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "inside.bse"));
}

// Gives an empty string both when the file cannot be opened and when it lacks the two-byte
// UTF-16LE mark, so a store in another encoding fails the comparisons below.
QString utf16File(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    QStringDecoder decode(QStringDecoder::Utf16LE);
    return bytes.startsWith("\xff\xfe") ? QString(decode(bytes.mid(2))) : QString();
}

TEST_F(Chooser, EveryChooserWritesTheAssociationAgainAndKeepsTheRest) {
    const QString store = editor::registryStorePath(places.dataDir, editor::HKEY_CLASSES_ROOT);
    { auto w = make(); }
    const QString first = utf16File(store);
    EXPECT_TRUE(first.contains(
        QStringLiteral("[HKEY_CLASSES_ROOT\\Varnekon.BaseFile\\Shell\\Load\\command]\r\n"
                       "@=\"\\\"/opt/Quiz/test\\\" %1\"\r\n")));
    // Someone else's key, and a value of ours changed by hand.
    const QString extra = QStringLiteral("[HKEY_CLASSES_ROOT\\Other]\r\n@=\"kept\"\r\n\r\n");
    QString edited = first + extra;
    edited.replace(QStringLiteral("@=\"Base file\""), QStringLiteral("@=\"changed\""));
    QFile f(store);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Written as UTF-8 without a mark, as a text editor might save it. The next chooser must read
    // this form and still write UTF-16LE, as utf16File() requires.
    f.write(edited.toUtf8());
    // Closing flushes the buffered text; the next chooser would otherwise find the file empty or
    // cut short.
    f.close();
    { auto w = make(); }
    // The changed value is back, while the foreign key is kept in its place after ours.
    EXPECT_EQ(utf16File(store), first + extra);
    EXPECT_TRUE(QFile::exists(editor::desktopEntryPath(places.dataDir)));
    EXPECT_TRUE(desktop.messages.empty());
}

} // namespace
