// SPDX-License-Identifier: GPL-3.0-or-later
// The editor from the keyboard and for a screen reader: F10 and the menus'
// access letters, Enter in the chooser, names of the controls.
#include "a11y.h"
#include "baseChooser.h"
#include "editor_fixture.h"
#include "testOptionsDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <set>

using editortest::EditorTest;

namespace {

// QString::fromStdString reads the bytes as UTF-8, so a path with letters outside ASCII comes out
// right where the path's narrow form is UTF-8.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The letter after "&" in an action's text, or a null character.
QChar accessLetter(const QAction* a) {
    // Lower case makes "&Ф" and "&ф" count as one letter, since the keyboard does not tell them
    // apart with Alt held.
    const QString t = a->text();
    const qsizetype i = t.indexOf(QLatin1Char('&'));
    // For "&Файл" i is 0 and the result is "ф". Text without "&" gives i = -1, and an "&" at the
    // very end leaves nothing to read; both return the null character, which callers test with
    // isNull().
    return i >= 0 && i + 1 < t.size() ? t[i + 1].toLower() : QChar();
}

} // namespace

TEST_F(EditorTest, F10OpensTheFileMenu) {
    openSample(1);
    // Focus and shortcuts depend on which window is active, and in a test nobody clicks the window
    // to bring it forward.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_F10);
    // Comparing with fileMenu_ itself makes the test fail if F10 activates some other entry of the
    // bar.
    EXPECT_EQ(w->menuBar()->activeAction(), w->fileMenu_);
    QMenu* file = w->fileMenu_->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isVisible());
    // An open popup takes keyboard and mouse input, so it is closed before the window goes away.
    file->close();
}

TEST_F(EditorTest, EveryMenuEntryHasItsOwnAccessLetter) {
    openSample(1);
    // Letters compete only among entries visible together, so the bar is one list and each
    // drop-down menu another. Actions on the bar must have a menu, because its entries are read
    // directly. Submenus inside a drop-down are not entered.
    std::vector<QList<QAction*>> menus;
    menus.push_back(w->menuBar()->actions());
    for (QAction* top : w->menuBar()->actions())
        menus.push_back(top->menu()->actions());
    for (const QList<QAction*>& menu : menus) {
        // A fresh set for each list lets two different menus use the same letter.
        std::set<QChar> seen;
        for (const QAction* a : menu) {
            if (a->isSeparator())
                continue;
            const QChar letter = accessLetter(a);
            EXPECT_FALSE(letter.isNull()) << a->objectName().toStdString();
            // The second member of insert's result is false when the letter is already in the set.
            // A null letter is inserted too, so two entries without a letter fail here as well as
            // in the check above.
            EXPECT_TRUE(seen.insert(letter).second)
                << a->objectName().toStdString() << " shares its letter";
        }
    }
}

TEST_F(EditorTest, EveryControlOfTheEditorWindowHasAName) {
    openSample(2);
    // Comparing with an empty list, instead of testing for emptiness, lets a failure show what was
    // found.
    EXPECT_EQ(testui::unnamedControls(w.get()), QStringList());
    // The marks are counted from 1, so index 3 belongs to the third option, "в".
    EXPECT_EQ(testui::accessibleName(w->noAnswerMarks_[3]),
              QStringLiteral("Нет ответа: Вариант в)"));
    // A label's buddy receives the focus when the label's access letter is pressed, and Qt also
    // takes the accessible name of an unnamed control from that label.
    EXPECT_EQ(w->rightAnswerLabel_->buddy(), w->rightAnswerBox_);
    // The dialog is looked up while it is still open, so the test needs optionsCommand to return
    // without waiting for it to be closed.
    w->optionsCommand();
    auto* options = w->findChild<editor::TestOptionsDialog*>(QStringLiteral("frmTestOptions"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(testui::unnamedControls(options), QStringList());
    // On this desktop a drop-down list is read by its value and the label
    // it is the buddy of; the name set for it is read as well by some readers.
    EXPECT_EQ(options->findChild<QComboBox*>(QStringLiteral("Combo5"))->accessibleName(),
              QStringLiteral("Минуты на вопрос"));
    options->close();
}

TEST_F(EditorTest, TabGoesThroughTheOptionsDialogInReadingOrder) {
    openSample(1);
    w->optionsCommand();
    auto* options = w->findChild<editor::TestOptionsDialog*>(QStringLiteral("frmTestOptions"));
    ASSERT_NE(options, nullptr);
    const auto named = [options](const QString& n) { return options->findChild<QWidget*>(n); };
    // The expected chain has 15 stops: the text field, six drop-downs, six check boxes and two
    // buttons. A name that finds no widget puts a null pointer into the list, which then cannot
    // match a real stop.
    std::vector<QWidget*> expected{named(QStringLiteral("Text1"))};
    for (int i = 1; i <= 6; ++i)
        expected.push_back(named(QStringLiteral("Combo%1").arg(i)));
    for (int i = 1; i <= 6; ++i)
        expected.push_back(named(QStringLiteral("Check%1").arg(i)));
    expected.push_back(named(QStringLiteral("cmdOK")));
    expected.push_back(named(QStringLiteral("cmdCancel")));
    // Whole sequences are compared, so an extra stop, a missing one or two in the wrong order all
    // fail.
    EXPECT_EQ(testui::tabChain(expected.front()), expected);
    options->close();
}

TEST(EditorChooserKeys, EnterOnAFileOpensItAsADoubleClickDoes) {
    testfs::TempDir dir, data;
    // Two bases are needed so that the key press opens something other than the first row.
    testfs::writeBytes(dir / "a.bse", testfs::sampleBase(1));
    testfs::writeBytes(dir / "b.bse", testfs::sampleBase(1));
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    const editor::Places places{QStringLiteral("/opt/Quiz"),
                                QStringLiteral("Quizwright"),
                                qpath(data.path()),
                                false,
                                false,
                                QString()};
    editor::BaseChooser chooser(state, desktop, places, nullptr, qpath(dir.path()));
    int opened = 0;
    QObject::connect(&chooser, &editor::BaseChooser::baseChosen, [&opened] { ++opened; });
    chooser.show();
    EXPECT_EQ(testui::unnamedControls(&chooser), QStringList());
    const auto named = [&chooser](const char* n) {
        return chooser.findChild<QWidget*>(QString::fromLatin1(n));
    };
    const std::vector<QWidget*> chain{named("Drive1"), named("Dir1"), named("File1"),
                                      named("cmdOpen"), named("cmdNew")};
    EXPECT_EQ(testui::tabChain(chain.front()), chain);
    auto* files = chooser.findChild<QListWidget*>(QStringLiteral("File1"));
    ASSERT_NE(files, nullptr);
    // Rows count from 0, so row 1 is b.bse, the last of the two files.
    files->setCurrentRow(1);
    QTest::keyClick(files, Qt::Key_Down); // no wrap, stays on the last
    QTest::keyClick(files, Qt::Key_Return);
    // Exactly one signal: a count of 2 would mean that a single key press opened the base twice.
    EXPECT_EQ(opened, 1);
    // The choice comes back through the state object given to the constructor, as folder, slash
    // and file name.
    EXPECT_EQ(state.BasePath, qpath(dir.path()) + QStringLiteral("/b.bse"));
    EXPECT_TRUE(desktop.messages.empty());
}

namespace {

// Every push button of window has an access letter of its own.
void expectAccessLettersOnEveryButton(QWidget* window) {
    std::set<QChar> seen;
    // findChildren searches all depths, so buttons inside panels and group boxes compete for
    // letters too.
    const QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
    // Without this check a window with no buttons would pass, as the loop would have nothing to
    // test.
    EXPECT_FALSE(buttons.isEmpty());
    for (const QPushButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        const QString t = b->text();
        const qsizetype i = t.indexOf(QLatin1Char('&'));
        // ASSERT in a helper returns from the helper alone; the remaining buttons go unchecked,
        // but the calling test continues.
        ASSERT_TRUE(i >= 0 && i + 1 < t.size()) << t.toStdString();
        EXPECT_TRUE(seen.insert(t[i + 1].toLower()).second) << "shares its letter";
        EXPECT_EQ(b->shortcut(), QKeySequence::mnemonic(t)); // Alt and the letter click it
    }
}

} // namespace

TEST_F(EditorTest, EveryButtonHasItsOwnAccessLetter) {
    openSample(2);
    expectAccessLettersOnEveryButton(w.get());
    // Qt's key code for a Cyrillic letter is the Unicode value of its capital, hence u'Д' and not
    // u'д'.
    EXPECT_EQ(w->addButton_->shortcut(), QKeySequence(Qt::ALT | Qt::Key(u'Д')));
    EXPECT_EQ(w->deleteButton_->shortcut(), QKeySequence(Qt::ALT | Qt::Key(u'У')));
}

TEST_F(EditorTest, AddPutsTheFocusInTheNewQuestionsText) {
    openSample(2);
    QApplication::setActiveWindow(w.get());
    w->addButton_->setFocus();
    QTest::keyClick(w->addButton_, Qt::Key_Space);
    // The base opens at question 1 of 2, so the new question goes right after the current one; at
    // the end it would be number 3.
    EXPECT_EQ(m.CurrentQuestion, 2);
    EXPECT_TRUE(w->questionBox_->hasFocus());
    // The keys go to whatever widget really has the focus, as they would for a user, and not to
    // the box by name.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New"));
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("New"));
}

// A screen reader reads each drop-down by its name and its entry as its value.
TEST_F(EditorTest, EveryDropDownIsReadByItsName) {
    openSample(1);
    const auto expectRead = [](QComboBox* box, const QString& name) {
        ASSERT_NE(box, nullptr) << name.toStdString();
        // Qt keeps the interface in its own cache, so the test must not delete it.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), name);
        EXPECT_EQ(a->text(QAccessible::Value), box->currentText()) << name.toStdString();
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
    };
    expectRead(w->rightAnswerBox_, QStringLiteral("Правильный ответ"));
    w->optionsCommand();
    auto* options = w->findChild<editor::TestOptionsDialog*>(QStringLiteral("frmTestOptions"));
    ASSERT_NE(options, nullptr);
    const char* const names[] = {"Часы на тест",   "Минуты на тест",   "Секунды на тест",
                                 "Часы на вопрос", "Минуты на вопрос", "Секунды на вопрос"};
    // Combo numbers start at 1 and the array at 0: Combo5 is checked against names[4], "Минуты на
    // вопрос".
    for (int i = 1; i <= 6; ++i)
        expectRead(options->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i)),
                   QString::fromUtf8(names[i - 1]));
    options->close();
}

TEST(EditorChooserReaders, TheDriveBoxIsNamedAndFoldersAreReadWithoutTheirIndent) {
    testfs::TempDir dir, data;
    // One folder inside another gives the list two known entries at its end: the open folder and
    // its subfolder.
    std::filesystem::create_directories(dir / "Физика" / "Задачи");
    testfs::writeBytes(dir / "Физика" / "a.bse", testfs::sampleBase(1));
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    const editor::Places places{QStringLiteral("/opt/Quiz"),
                                QStringLiteral("Quizwright"),
                                qpath(data.path()),
                                false,
                                false,
                                QString()};
    editor::BaseChooser chooser(state, desktop, places, nullptr, qpath(dir / "Физика"));
    chooser.show();
    expectAccessLettersOnEveryButton(&chooser);
    QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(
        chooser.findChild<QComboBox*>(QStringLiteral("Drive1")));
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->text(QAccessible::Name), QStringLiteral("Диск"));

    auto* folders = chooser.findChild<QListWidget*>(QStringLiteral("Dir1"));
    ASSERT_NE(folders, nullptr);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(folders);
    ASSERT_NE(list, nullptr);
    QStringList read;
    // A list's accessible children need not all be entries, so other roles are left out; the count
    // check below then proves that no entry was lost.
    for (int k = 0; k < list->childCount(); ++k)
        if (QAccessibleInterface* cell = list->child(k);
            cell && cell->role() == QAccessible::ListItem)
            read << cell->text(QAccessible::Name);
    ASSERT_EQ(read.size(), folders->count());
    EXPECT_EQ(read.last(), QStringLiteral("Задачи"));
    EXPECT_EQ(read[read.size() - 2], QStringLiteral("Физика"));
    // The visible text must really be indented, otherwise the loop below would pass without
    // showing that the indent is kept from the reader.
    EXPECT_TRUE(folders->item(folders->count() - 1)->text().startsWith(QLatin1Char(' ')));
    for (const QString& name : read)
        EXPECT_FALSE(name.startsWith(QLatin1Char(' '))) << name.toStdString();
}
