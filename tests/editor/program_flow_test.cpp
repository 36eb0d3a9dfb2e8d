// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's windows together: chooser to editor window and back.
#include "editorWindows.h"
#include "frmTestOptions.h"

#include "base.h"
#include "scripted_desktop.h"
#include "testfs.h"
#include "text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

class ProgramFlow : public ::testing::Test {
protected:
    testfs::TempDir dir;
    testfs::TempDir data;
    QString folder = qpath(dir.path());
    QString oldCurrent = QDir::currentPath();
    testui::ScriptedDesktop desktop;
    editor::mdlConst state;
    editor::EditorWindows windows{
        state,
        desktop,
        {QStringLiteral("/opt/Quiz"), QStringLiteral("Quizwright"), qpath(data.path()), false}};

    void SetUp() override { QDir::setCurrent(folder); }
    void TearDown() override {
        delete windows.chooser();
        delete windows.editorWindow();
        QDir::setCurrent(oldCurrent);
    }
    static void flushDeletes() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString store() const {
        return editor::registryStorePath(qpath(data.path()), editor::HKEY_CLASSES_ROOT);
    }
    int prompts() const {
        int n = 0;
        for (const testui::Shown& s : desktop.messages)
            n += s.text.endsWith(QStringLiteral("Вы желаете сохранить изменения?"));
        return n;
    }
};

TEST_F(ProgramFlow, CreateOpensTheFreshBaseInTheEditor) {
    QPointer<editor::frmChose> chooser = windows.showChooser();
    EXPECT_TRUE(QFile::exists(store()));
    desktop.inputs.push_back(QStringLiteral("Physics"));
    chooser->cmdNew_Click();
    flushDeletes();

    EXPECT_TRUE(chooser.isNull());
    editor::frmMain* w = windows.editorWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(state.BasePath, folder + QStringLiteral("/Physics.bse"));
    EXPECT_EQ(testfs::readBytes(dir / "Physics.bse"), bse::freshBaseBytes());
    EXPECT_EQ(state.QuestionCount, 1);
    EXPECT_TRUE(w->txtQuestion->text().isEmpty());
    EXPECT_TRUE(desktop.messages.empty());

    w->mnuFileOptions_Click();
    auto* dlg = w->findChild<editor::frmTestOptions*>(QStringLiteral("frmTestOptions"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
              QStringLiteral("NewBase"));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i))->currentText(),
                  QStringLiteral("00"));
        EXPECT_TRUE(dlg->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->isChecked());
    }
    dlg->cmdCancel_Click();
}

TEST_F(ProgramFlow, OpenAndDeleteBringANewChooserWhichWritesTheAssociationAgain) {
    testfs::writeBytes(dir / "a.bse", testfs::sampleBase(2));
    testfs::writeBytes(dir / "b.bse", testfs::sampleBase(3));
    state.BasePath = folder + QStringLiteral("/a.bse");
    QPointer<editor::frmMain> first = windows.showEditor();
    ASSERT_EQ(state.QuestionCount, 2);

    QFile::remove(store());
    desktop.answers.push_back(ui::Answer::No);
    first->mnuFileOpen_Click();
    flushDeletes();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(prompts(), 1);
    QPointer<editor::frmChose> chooser = windows.chooser();
    ASSERT_FALSE(chooser.isNull());
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_EQ(chooser->windowModality(), Qt::NonModal);
    EXPECT_TRUE(QFile::exists(store()));

    chooser->Dir1_Change(); // selects a.bse, the first base
    chooser->cmdOpen_Click();
    flushDeletes();
    QPointer<editor::frmMain> second = windows.editorWindow();
    ASSERT_FALSE(second.isNull());
    EXPECT_NE(second.data(), first.data());
    EXPECT_EQ(state.BasePath, folder + QStringLiteral("/a.bse"));

    desktop.answers.push_back(ui::Answer::Yes);
    second->mnuFileDelete_Click();
    flushDeletes();
    EXPECT_TRUE(second.isNull());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/a.bse")));
    EXPECT_EQ(prompts(), 1);
    ASSERT_NE(windows.chooser(), nullptr);
    EXPECT_TRUE(windows.chooser()->isVisible());
    EXPECT_EQ(desktop.unexpected, 0);
}

TEST_F(ProgramFlow, AWrongHeaderBringsTheChooserBackModally) {
    testfs::writeBytes(dir / "bad.bse", testfs::cp1251Lines({"[other]", "//t", "[QUESTION]=q"}));
    state.BasePath = folder + QStringLiteral("/bad.bse");
    QPointer<editor::frmMain> w = windows.showEditor();
    flushDeletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(desktop.texts(), QStringList{QStringLiteral("Неверная кодировка базы!")});
    ASSERT_NE(windows.chooser(), nullptr);
    EXPECT_EQ(windows.chooser()->windowModality(), Qt::ApplicationModal);
}

} // namespace

TEST(ProgramFlowAbout, TheEditorWindowOpenedByTheChooserReadsTheAboutTextOfTheProgramFolder) {
    testfs::TempDir program, data;
    testfs::writeBytes(program / "AboutTest.txt", testfs::cp1251Lines({"Справка редактора"}));
    testfs::writeBytes(program / "a.bse", testfs::sampleBase(1));
    testui::ScriptedDesktop desktop;
    editor::mdlConst state;
    editor::EditorWindows windows{state, desktop, {qpath(program.path()), QStringLiteral("Quizwright"),
                                                   qpath(data.path()), false}};
    state.BasePath = qpath(program / "a.bse");
    editor::frmMain* w = windows.showEditor();
    ASSERT_NE(w, nullptr);
    QString shown;
    desktop.onModal = [&](QDialog& d) {
        if (auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("Text1")))
            shown = text->toPlainText();
        return 0;
    };
    w->mnuHelpAbout->trigger();
    EXPECT_EQ(shown.trimmed(), QStringLiteral("Справка редактора"));
    state.SkipSavePrompt = true; // closing asks nothing
    delete w;
}
