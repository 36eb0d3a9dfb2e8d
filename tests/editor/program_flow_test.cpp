// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's windows together: chooser to editor window and back.
#include "editorWindows.h"
#include "testOptionsDialog.h"

#include "base.h"
#include "scripted_desktop.h"
#include "testfs.h"
#include "windowText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Goes through std::string, so a path compares equal to the QString paths the windows report.
QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// Members are built in the order declared: the two temporary folders first, since folder and
// windows take their paths, then desktop and state, which windows is given. They are destroyed in
// reverse, so windows goes before what it was built on.
class ProgramFlow : public ::testing::Test {
protected:
    testfs::TempDir dir;
    testfs::TempDir data;
    QString folder = qpath(dir.path());
    // Read while the fixture is constructed, before SetUp moves into the temporary folder, so it
    // still holds the folder the test program was started in.
    QString oldCurrent = QDir::currentPath();
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    editor::EditorWindows windows{state,
                                  desktop,
                                  {QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"),
                                   qpath(data.path()), false, false, QString()}};

    void SetUp() override { QDir::setCurrent(folder); }
    // Runs before the members are destroyed, so the current folder is restored before the
    // temporary one goes. A test may leave either window, both or neither open; deleting a null
    // pointer does nothing.
    void TearDown() override {
        delete windows.chooser();
        delete windows.editorWindow();
        QDir::setCurrent(oldCurrent);
    }
    // An object released with deleteLater() lives until its DeferredDelete event is delivered. No
    // event loop runs in these tests, so this must be called before a QPointer is expected to have
    // gone null. The null receiver means the events of all objects.
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Built from the same data folder windows is given. The tests take the presence of this file
    // as the sign that the chooser has written the association.
    QString store() const {
        return editor::registryStorePath(qpath(data.path()), editor::HKEY_CLASSES_ROOT);
    }
    // Counts over all messages kept so far, not just the latest. A count that stays the same
    // across a command means the command asked no save question.
    int prompts() const {
        int n = 0;
        for (const testui::Shown& s : desktop.messages)
            n += s.text.endsWith(QStringLiteral("Вы желаете сохранить изменения?"));
        return n;
    }
};

TEST_F(ProgramFlow, CreateOpensTheFreshBaseInTheEditor) {
    // A QPointer turns null when its object is destroyed, which is how the test later sees that
    // the chooser is gone.
    QPointer<editor::BaseChooser> chooser = windows.showChooser();
    EXPECT_TRUE(QFile::exists(store()));
    // Must be queued before the click, because the name is asked for inside onCreateClicked.
    // Physics becomes Physics.bse in the current folder.
    desktop.inputs.push_back(QStringLiteral("Physics"));
    chooser->onCreateClicked();
    flushDeletes();

    EXPECT_TRUE(chooser.isNull());
    editor::EditorWindow* w = windows.editorWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(state.BasePath, folder + QStringLiteral("/Physics.bse"));
    EXPECT_EQ(testfs::readBytes(dir / "Physics.bse"), bse::freshBaseBytes());
    // A fresh base is not empty: it holds one question with blank text.
    EXPECT_EQ(state.QuestionCount, 1);
    EXPECT_TRUE(w->questionBox_->text().isEmpty());
    EXPECT_TRUE(desktop.messages.empty());

    // The dialog still exists when the command returns, so it can be looked up by object name and
    // inspected without a modal handler.
    w->optionsCommand();
    auto* dlg = w->findChild<editor::TestOptionsDialog*>(QStringLiteral("frmTestOptions"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
              QStringLiteral("NewBase"));
    // The object names are numbered from one: Combo1 to Combo6 all show 00 and Check1 to Check6
    // are all ticked in a fresh base.
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i))->currentText(),
                  QStringLiteral("00"));
        EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->isChecked());
    }
    dlg->onCancelClicked();
}

TEST_F(ProgramFlow, OpenAndDeleteBringANewChooserWhichWritesTheAssociationAgain) {
    // The two bases differ in size, so a count of 2 shows that a.bse was loaded and not b.bse.
    testfs::writeBytes(dir / "a.bse", testfs::sampleBase(2));
    testfs::writeBytes(dir / "b.bse", testfs::sampleBase(3));
    state.BasePath = folder + QStringLiteral("/a.bse");
    QPointer<editor::EditorWindow> first = windows.showEditor();
    ASSERT_EQ(state.QuestionCount, 2);

    // Removed so that the file found again further down can only have been written after this
    // point, when the new chooser came up.
    QFile::remove(store());
    // Answers the save question, so the open command goes on without saving.
    desktop.answers.push_back(ui::Answer::No);
    first->openCommand();
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(prompts(), 1);
    QPointer<editor::BaseChooser> chooser = windows.chooser();
    ASSERT_FALSE(chooser.isNull());
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::NonModal);
    EXPECT_TRUE(QFile::exists(store()));

    chooser->onFolderChanged(); // selects a.bse, the first base
    chooser->onOpenClicked();
    flushDeletes();
    QPointer<editor::EditorWindow> second = windows.editorWindow();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(state.BasePath, folder + QStringLiteral("/a.bse"));

    // Agrees to the deletion. The count of save prompts stays at 1 below: a base about to be
    // deleted is not offered for saving.
    desktop.answers.push_back(ui::Answer::Yes);
    second->deleteCommand();
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.bse")));
    EXPECT_EQ(prompts(), 1);
    ASSERT_NE(windows.chooser(), nullptr);
    EXPECT_TRUE(windows.chooser()->isVisible());
    EXPECT_EQ(desktop.unexpected, 0);
}

TEST_F(ProgramFlow, AWrongHeaderBringsTheChooserBackModally) {
    // Only the first line is wrong; a title and a question follow it, so the refusal comes from
    // the header.
    testfs::writeBytes(dir / "bad.bse", testfs::cp1251Lines({"[other]", "//t", "[QUESTION]=q"}));
    state.BasePath = folder + QStringLiteral("/bad.bse");
    QPointer<editor::EditorWindow> w = windows.showEditor();
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    // Comparing the whole list also shows that no second message followed.
    EXPECT_EQ(desktop.texts(), QStringList{QStringLiteral("Неверная кодировка базы!")});
    ASSERT_NE(windows.chooser(), nullptr);
    // After a failed load the chooser blocks the application, unlike the non-modal one that the
    // open command brings.
    EXPECT_EQ(windows.chooser()->windowModality(), Qt::ApplicationModal);
}

} // namespace

TEST(ProgramFlowAbout, TheEditorWindowOpenedByTheChooserReadsTheAboutTextOfTheProgramFolder) {
    // Written without the fixture, whose program folder is a fixed path; here the program folder
    // must be one the test can put files in.
    testfs::TempDir program, data;
    testfs::writeBytes(program / "AboutTest.txt", testfs::cp1251Lines({"Справка редактора"}));
    testfs::writeBytes(program / "a.bse", testfs::sampleBase(1));
    testui::ScriptedDesktop desktop;
    editor::EditorState state;
    editor::EditorWindows windows{state,
                                  desktop,
                                  {qpath(program.path()), QStringLiteral("Quizwright"),
                                   qpath(data.path()), false, false, QString()}};
    state.BasePath = qpath(program / "a.bse");
    editor::EditorWindow* w = windows.showEditor();
    ASSERT_NE(w, nullptr);
    QString shown;
    // Plays the user while the modal dialog is up: it copies the text and returns 0, the value of
    // QDialog::Rejected.
    desktop.onModal = [&](QDialog& d) {
        if (auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("Text1")))
            shown = text->toPlainText();
        return 0;
    };
    w->aboutAction_->trigger();
    EXPECT_EQ(shown.trimmed(), QStringLiteral("Справка редактора"));
    state.SkipSavePrompt = true; // closing asks nothing
    // There is no TearDown here, so the window is deleted by hand while state and desktop still
    // exist.
    delete w;
}

// A base named on the command line opens the editor window at once; one that
// fails to load gets the chooser's messages and then the chooser, and the
// program goes on.
TEST_F(ProgramFlow, ACommandLineBaseOpensWithNoChooserBeforeIt) {
    testfs::writeBytes(dir / "good.bse", testfs::sampleBase(3));
    windows.openBase(QStringLiteral("good.bse")); // relative to the current folder
    editor::EditorWindow* w = windows.editorWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    // The chooser is not merely hidden: none was made.
    EXPECT_EQ(windows.chooser(), nullptr);
    EXPECT_EQ(state.BasePath, folder + QStringLiteral("/good.bse"));
    EXPECT_EQ(w->windowTitle(), folder + QStringLiteral("/good.bse - Varnekon Test"));
    EXPECT_EQ(state.QuestionCount, 3);
    EXPECT_EQ(state.CurrentQuestion, 1);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ProgramFlow, ACommandLineBaseThatFailsBringsTheChooser) {
    struct Case {
        const char* name;
        std::string bytes; // empty with write = false: no file at all
        bool write;
        QString message;
    } const cases[] = {
        {"missing.bse", "", false,
         QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0")},
        {"empty.bse", "", true, QStringLiteral("Пустой файл!")},
        {"none.bse", "[VarnekonBaseFile.2.0]\r\n//x\r\n", true,
         QStringLiteral("База не содержит вопросов!")},
        {"header.bse", "[Other]\r\n[QUESTION]=q\r\n", true,
         QStringLiteral("Неверная кодировка базы!")},
    };
    // The rows share one fixture, so messages are cleared at the start of each turn and the
    // chooser is deleted at its end. Otherwise a chooser left from one row would satisfy the next.
    for (const Case& c : cases) {
        desktop.messages.clear();
        if (c.write)
            testfs::writeBytes(dir / c.name, c.bytes);
        windows.openBase(QString::fromLatin1(c.name));
        flushDeletes();
        EXPECT_EQ(desktop.texts(), QStringList{c.message}) << c.name;
        EXPECT_EQ(desktop.endCount, 0) << c.name;
        EXPECT_EQ(windows.editorWindow(), nullptr) << c.name;
        ASSERT_NE(windows.chooser(), nullptr) << c.name;
        EXPECT_TRUE(windows.chooser()->isVisible()) << c.name;
        delete windows.chooser();
    }
}

TEST_F(ProgramFlow, TheChooserOpensWhereItIsTold) {
    testfs::TempDir tests;
    testfs::writeBytes(tests / "a.bse", testfs::sampleBase(1));
    // A second set of windows on the same state and desktop, so the fixture's own windows stay
    // without a folder setting for the comparison below.
    editor::EditorWindows told{state,
                               desktop,
                               {QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"),
                                qpath(data.path()), false, false, QString()}};
    told.setFolders(QString(), qpath(tests.path()));
    QPointer<editor::BaseChooser> chooser = told.showChooser();
    EXPECT_EQ(chooser->dirPath(), qpath(tests.path()));
    // TearDown only deletes what belongs to windows, so this chooser is removed here. The QPointer
    // is null afterwards and can be used again.
    delete chooser;
    // Without a place of its own it opens at the current folder.
    chooser = windows.showChooser();
    EXPECT_EQ(chooser->dirPath(), folder);
}
