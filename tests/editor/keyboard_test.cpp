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
#include <QTest>
#include <set>

using editortest::EditorTest;

namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The letter after "&" in an action's text, or a null character.
QChar accessLetter(const QAction* a) {
    const QString t = a->text();
    const qsizetype i = t.indexOf(QLatin1Char('&'));
    return i >= 0 && i + 1 < t.size() ? t[i + 1].toLower() : QChar();
}

} // namespace

TEST_F(EditorTest, F10OpensTheFileMenu) {
    openSample(1);
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_F10);
    EXPECT_EQ(w->menuBar()->activeAction(), w->fileMenu_);
    QMenu* file = w->fileMenu_->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isVisible());
    file->close();
}

TEST_F(EditorTest, EveryMenuEntryHasItsOwnAccessLetter) {
    openSample(1);
    std::vector<QList<QAction*>> menus;
    menus.push_back(w->menuBar()->actions());
    for (QAction* top : w->menuBar()->actions())
        menus.push_back(top->menu()->actions());
    for (const QList<QAction*>& menu : menus) {
        std::set<QChar> seen;
        for (const QAction* a : menu) {
            if (a->isSeparator())
                continue;
            const QChar letter = accessLetter(a);
            EXPECT_FALSE(letter.isNull()) << a->objectName().toStdString();
            EXPECT_TRUE(seen.insert(letter).second)
                << a->objectName().toStdString() << " shares its letter";
        }
    }
}

TEST_F(EditorTest, EveryControlOfTheEditorWindowHasAName) {
    openSample(2);
    EXPECT_EQ(testui::unnamedControls(w.get()), QStringList());
    EXPECT_EQ(testui::accessibleName(w->noAnswerMarks_[3]),
              QStringLiteral("Нет ответа: Вариант в)"));
    EXPECT_EQ(w->rightAnswerLabel_->buddy(), w->rightAnswerBox_);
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
    std::vector<QWidget*> expected{named(QStringLiteral("Text1"))};
    for (int i = 1; i <= 6; ++i)
        expected.push_back(named(QStringLiteral("Combo%1").arg(i)));
    for (int i = 1; i <= 6; ++i)
        expected.push_back(named(QStringLiteral("Check%1").arg(i)));
    expected.push_back(named(QStringLiteral("cmdOK")));
    expected.push_back(named(QStringLiteral("cmdCancel")));
    EXPECT_EQ(testui::tabChain(expected.front()), expected);
    options->close();
}

TEST(EditorChooserKeys, EnterOnAFileOpensItAsADoubleClickDoes) {
    testfs::TempDir dir, data;
    testfs::writeBytes(dir / "a.bse", testfs::sampleBase(1));
    testfs::writeBytes(dir / "b.bse", testfs::sampleBase(1));
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    const editor::Places places{QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"),
                                qpath(data.path()), false};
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
    files->setCurrentRow(1);
    QTest::keyClick(files, Qt::Key_Down); // no wrap, stays on the last
    QTest::keyClick(files, Qt::Key_Return);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(state.BasePath, qpath(dir.path()) + QStringLiteral("/b.bse"));
    EXPECT_TRUE(desktop.messages.empty());
}
