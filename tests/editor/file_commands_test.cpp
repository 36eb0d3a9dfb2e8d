// SPDX-License-Identifier: GPL-3.0-or-later
// The editor window's file commands and the save prompt on closing.
#include "editor_fixture.h"
#include "testOptionsDialog.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <filesystem>

namespace editortest {
namespace {

// Runs New, Open, Save, Delete, Exit, Options and window closing against a real base file in a
// temporary folder, while a scripted desktop answers the message boxes and file dialogs. Answers
// and file names are queued before the command that uses them, and the messages shown are checked
// afterwards. The fixture keeps the bytes first written, so a test can tell a save from an
// untouched file. The parameterized suites put four commands that share the save prompt through
// the same failed and cancelled saves.
const QString kUntitled = QStringLiteral("Безымянный.bse");

// The prompt in full, for exact comparison. The two sentences are parted by a bare carriage
// return, and prompts() looks only at the second one, so it counts prompts for whatever path.
QString savePrompt(const QString& path) {
    return QStringLiteral("Файл ") + path +
           QStringLiteral(" не сохранён!\rВы желаете сохранить изменения?");
}

// Opens a two-question base and counts requests for a non-modal chooser. The counter listens to
// the window made in SetUp, so after a test calls open() again it no longer hears the current
// window.
class FileCommands : public EditorTest {
protected:
    int opened = 0;
    QString base;
    std::string bytes;

    // The connection comes after open(), which creates the window; there is no object to listen to
    // before that.
    void SetUp() override {
        bytes = baseOf(record("Q1", "a", "b", "c", "d", "h", "2") +
                       record("Q2", "e", "f", "g", "k", "", "4"));
        ASSERT_EQ(open(bytes), editor::EditorWindow::LoadOutcome::Loaded);
        base = pathOf("base.bse");
        QObject::connect(w.get(), &editor::EditorWindow::chooserWanted, w.get(),
                         [this](bool modal) {
                             if (!modal)
                                 ++opened;
                         });
    }
    std::filesystem::path file() const { return dir / "base.bse"; }
    // The number of save prompts shown so far.
    int prompts() const {
        int n = 0;
        for (const testui::Shown& s : desktop.messages)
            n += s.text.endsWith(QStringLiteral("Вы желаете сохранить изменения?"));
        return n;
    }
};

TEST_F(FileCommands, NewAfterABaseWithLimitsResetsEverything) {
    // The file already sets SHOW_TIME and SHOW_QUESTIONTEST, so with these four all six flags are
    // on, and the all-false check further down cannot pass by leftover values.
    m.DisplayFlags.ShowTrueAnswers = m.DisplayFlags.ShowFalseAnswers = m.DisplayFlags.ShowNum =
        m.DisplayFlags.ShowQuestionTime = true;
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();

    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, savePrompt(base));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Warning);
    EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(desktop.messages[0].defaultAnswer, ui::Answer::Yes); // the save prompt keeps Да
    // The file holds 01:30:05 for the test and 00:05:00 for a question, so four of these six
    // fields have to change to reach 00.
    EXPECT_EQ((std::vector<std::string>{m.TestHours, m.TestMinutes, m.TestSeconds, m.QuestionHours,
                                        m.QuestionMinutes, m.QuestionSeconds}),
              std::vector<std::string>(6, "00"));
    EXPECT_EQ((std::vector<bool>{m.DisplayFlags.ShowTime, m.DisplayFlags.ShowQuestionTime,
                                 m.DisplayFlags.ShowQuestionTest, m.DisplayFlags.ShowFalseAnswers,
                                 m.DisplayFlags.ShowTrueAnswers, m.DisplayFlags.ShowNum}),
              std::vector<bool>(6, false));
    EXPECT_EQ(m.BaseTitle, "NewBase");
    EXPECT_TRUE(m.IsUntitled);
    EXPECT_EQ(m.BasePath, kUntitled);
    EXPECT_EQ(m.QuestionCount, 1);
    EXPECT_EQ(m.CurrentQuestion, 1);
    // A new base is one blank question, not an empty base: each parallel list holds a single empty
    // string to match QuestionCount, and the right answer starts as 1.
    for (const auto* a : {&m.Questions, &m.Answer1, &m.Answer2, &m.Answer3, &m.Answer4, &m.Hints})
        EXPECT_EQ(*a, std::vector<std::string>{""});
    EXPECT_EQ(m.RightAnswer, std::vector<std::string>{"1"});
    EXPECT_EQ(listTexts(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(selectedEntry(), QStringLiteral("1"));
    EXPECT_EQ(w->windowTitle(), kUntitled + QStringLiteral(" - Varnekon Test"));
    EXPECT_TRUE(w->questionBox_->text().isEmpty());
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QStringLiteral("1"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(testfs::readBytes(file()), bytes);
}

TEST_F(FileCommands, NewWithYesSavesFirstAndSaveAfterNewAsksForAName) {
    w->questionBox_->setText(QStringLiteral("Изменённый"));
    desktop.answers.push_back(ui::Answer::Yes);
    w->runToolbarKey(QStringLiteral("new"));
    EXPECT_NE(testfs::readBytes(file()).find(cp("[QUESTION]=Изменённый")), std::string::npos);
    EXPECT_EQ(m.BasePath, kUntitled);

    desktop.saveNames.push_back(std::nullopt);
    w->saveCommand();
    EXPECT_EQ(desktop.saveDialogPaths, QStringList{kUntitled});
}

// Every command that asks the save prompt, answered Yes, when the save cannot
// be written: the author's base is the only copy of the work, so it stays.
struct FailedSaveCase {
    const char* name;
    void (*run)(editor::EditorWindow&);
};

// GoogleTest finds this by argument type and prints the case name in place of the struct's raw
// bytes.
void PrintTo(const FailedSaveCase& c, std::ostream* os) {
    *os << c.name;
}

// The commands that ask to save the base before they go on.
const FailedSaveCase kPromptingCommands[] = {
    {"CloseBox", [](editor::EditorWindow& w) { w.close(); }},
    {"Exit", [](editor::EditorWindow& w) { w.exitCommand(); }},
    {"Open", [](editor::EditorWindow& w) { w.openCommand(); }},
    {"New", [](editor::EditorWindow& w) { w.newCommand(); }},
};

std::string caseName(const testing::TestParamInfo<FailedSaveCase>& info) {
    return info.param.name;
}

class FailedSaveFromThePrompt : public FileCommands,
                                public testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSaveFromThePrompt, KeepsTheWindowAndTheBase) {
    // The folder gone does not exist, so the write fails, while the real base.bse stays in place
    // for the byte comparison below.
    m.BasePath = pathOf("gone/base.bse");
    w->questionBox_->setText(QStringLiteral("правка"));
    desktop.answers.push_back(ui::Answer::Yes);
    GetParam().run(*w);
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[0].text, savePrompt(m.BasePath));
    EXPECT_EQ(desktop.messages[1].icon, ui::Icon::Critical); // the save's own error
    EXPECT_TRUE(desktop.messages[1].text.contains(m.BasePath));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(desktop.endCount, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(m.BasePath, pathOf("gone/base.bse"));
    EXPECT_FALSE(m.IsUntitled);
    EXPECT_EQ(m.QuestionCount, 2);
    // The save takes the box text into the model before it writes, so the edit is there although
    // the file was never written.
    EXPECT_EQ(m.Questions, (std::vector<std::string>{cp("правка"), "Q2"}));
    EXPECT_EQ(listTexts(), (QStringList{"1", "2"}));
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("правка"));
    EXPECT_EQ(testfs::readBytes(file()), bytes);

    // Once the file can be written, the next close saves it and goes.
    m.BasePath = base;
    // A failed save must not leave the prompt switched off: this close asks again, and the queued
    // Yes now leads to a real write.
    desktop.answers.push_back(ui::Answer::Yes);
    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_NE(testfs::readBytes(file()).find(cp("[QUESTION]=правка")), std::string::npos);
    EXPECT_EQ(desktop.unexpected, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, FailedSaveFromThePrompt, testing::ValuesIn(kPromptingCommands),
                         caseName);

// Yes on the save prompt of an untitled base, then Cancel in Save As: the
// author asked to keep the work, so nothing closes and nothing is replaced.
class CancelledSaveAsFromThePrompt : public FileCommands,
                                     public testing::WithParamInterface<FailedSaveCase> {};

TEST_P(CancelledSaveAsFromThePrompt, KeepsTheWindowAndTheBase) {
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    w->questionBox_->setText(QStringLiteral("набрано"));
    // Adding stores the first text and selects a new blank question 2; the next text stays in the
    // box.
    w->addButton_->click();
    w->questionBox_->setText(QStringLiteral("второй"));
    desktop.messages.clear();
    desktop.answers.push_back(ui::Answer::Yes);
    desktop.saveNames.push_back(std::nullopt);
    GetParam().run(*w);
    // The warning about unanswerable questions is absent too, although these questions have no
    // answers: the name is asked for before that check.
    ASSERT_EQ(desktop.messages.size(), 1u); // the prompt, and no word of lost changes
    EXPECT_EQ(desktop.messages[0].text, savePrompt(kUntitled));
    EXPECT_EQ(desktop.saveDialogPaths, QStringList{kUntitled});
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(desktop.endCount, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(m.IsUntitled);
    EXPECT_EQ(m.BasePath, kUntitled);
    EXPECT_EQ(m.QuestionCount, 2);
    EXPECT_EQ(m.Questions[0], cp("набрано"));
    EXPECT_EQ(listTexts(), (QStringList{"1", "2"}));
    EXPECT_EQ(selectedEntry(), QStringLiteral("2"));
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("второй"));
    EXPECT_EQ(desktop.unexpected, 0);

    // No on the prompt still lets the base go.
    desktop.answers.push_back(ui::Answer::No);
    w->close();
    EXPECT_FALSE(w->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Commands, CancelledSaveAsFromThePrompt,
                         testing::ValuesIn(kPromptingCommands), caseName);

// Here a name is given, but its folder does not exist, so the save gets past the dialog and fails
// at the write.
TEST_F(FileCommands, AFailedSaveAsFromThePromptKeepsTheUntitledBase) {
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    w->questionBox_->setText(QStringLiteral("новая"));
    desktop.messages.clear();
    desktop.answers = {ui::Answer::Yes, ui::Answer::Yes}; // save, and its empty right answer
    desktop.saveNames.push_back(pathOf("no/such/folder/x.bse"));
    w->exitCommand();
    ASSERT_EQ(desktop.messages.size(), 3u);
    EXPECT_TRUE(isUnanswerableWarning(desktop.messages[1]));
    EXPECT_TRUE(desktop.messages[2].text.contains(pathOf("no/such/folder/x.bse")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(desktop.endCount, 0);
    // The chosen name is not adopted when the write fails, so the base still counts as untitled
    // and keeps its placeholder name.
    EXPECT_TRUE(m.IsUntitled);
    EXPECT_EQ(m.BasePath, kUntitled);
    EXPECT_EQ(m.Questions, std::vector<std::string>{cp("новая")});
}

// A deleted base has nothing left to save, so its window closes with no prompt and the chooser is
// asked for instead. The only message is the delete question.
TEST_F(FileCommands, DeleteConfirmedRemovesTheFileAndClosesWithoutAPrompt) {
    desktop.answers.push_back(ui::Answer::Yes);
    w->runToolbarKey(QStringLiteral("del"));
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Вы действительно хотите удалить файл:\r") + base);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(desktop.messages[0].defaultAnswer, ui::Answer::No); // Enter keeps the file
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The model outlives the window, since the fixture owns both and open() replaces only the
    // window. Opening a base therefore has to clear this flag, or the next window would close
    // without asking.
    EXPECT_TRUE(m.SkipSavePrompt);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(desktop.unexpected, 0);

    // The next base asks again when its window closes.
    ASSERT_EQ(open(bytes, "next.bse"), editor::EditorWindow::LoadOutcome::Loaded);
    desktop.answers.push_back(ui::Answer::No);
    w->close();
    EXPECT_EQ(prompts(), 1);
}

TEST_F(FileCommands, DeleteRefusedChangesNothing) {
    desktop.answers.push_back(ui::Answer::No);
    w->deleteCommand();
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(testfs::readBytes(file()), bytes);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(m.SkipSavePrompt);
    EXPECT_EQ(opened, 0);
}

// On POSIX systems the folder's permissions decide whether a file can be removed, not the file's
// own, so there the refusal has to come from the command itself.
TEST_F(FileCommands, AReadOnlyFileIsNotDeleted) {
    std::filesystem::permissions(file(), std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    desktop.answers.push_back(ui::Answer::Yes);
    w->deleteCommand();
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1].text, QStringLiteral("Не удаётся удалить файл!"));
    EXPECT_EQ(desktop.messages[1].icon, ui::Icon::Critical);
    EXPECT_EQ(testfs::readBytes(file()), bytes);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(m.SkipSavePrompt);
    EXPECT_EQ(m.QuestionCount, 2);
    EXPECT_EQ(opened, 0);
}

// An untitled base has only a bare file name, which would resolve against the current folder. A
// stranger's file of that name is placed there to show that the command does not delete it.
TEST_F(FileCommands, DeleteOfAnUntitledBaseTouchesNoFile) {
    const QString old = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(dir.path().string()));
    testfs::writeBytes(dir / "Безымянный.bse", "someone else's\r\n");
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    desktop.messages.clear();
    desktop.answers.push_back(ui::Answer::Yes);
    w->deleteCommand();
    // Restored before the assertions: a failed ASSERT returns from the test at once and would
    // leave the whole process in the temporary folder.
    QDir::setCurrent(old);
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Вы действительно хотите удалить файл:\rБезымянный.bse"));
    EXPECT_EQ(desktop.messages[1].text, QStringLiteral("Не удаётся удалить файл!"));
    EXPECT_EQ(testfs::readBytes(dir / "Безымянный.bse"), "someone else's\r\n");
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(opened, 0);
}

// A name Save As refuses (no ".bse", or a replacement the author declines)
// writes nothing; closing then would throw the work away after the author
// asked to keep it.
TEST_F(FileCommands, ANameRefusedBySaveAsFromThePromptKeepsTheBase) {
    testfs::writeBytes(dir / "physics.bse", "someone's base\r\n");
    struct Case {
        const char* name;
        QString chosen;
        std::vector<ui::Answer> answers;
    } cases[] = {
        {"no extension", pathOf("physics"), {ui::Answer::Yes}},
        {"replacement declined", pathOf("Physics.bse"), {ui::Answer::Yes, ui::Answer::No}},
    };
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    w->questionBox_->setText(QStringLiteral("новая"));
    // Both cases run on the same untitled base, which works only because a refused name leaves the
    // window open and the model unchanged.
    for (const Case& c : cases) {
        desktop.messages.clear();
        desktop.answers.assign(c.answers.begin(), c.answers.end());
        desktop.saveNames.push_back(c.chosen);
        w->exitCommand();
        EXPECT_EQ(desktop.messages.size(), 2u) << c.name;
        EXPECT_FALSE(desktop.messages.back().text.endsWith(QStringLiteral("Изменения потеряны.")))
            << c.name;
        EXPECT_TRUE(w->isVisible()) << c.name;
        EXPECT_EQ(desktop.endCount, 0) << c.name;
        EXPECT_TRUE(m.IsUntitled) << c.name;
        EXPECT_EQ(m.QuestionCount, 1) << c.name;
        EXPECT_EQ(w->questionBox_->text(), QStringLiteral("новая")) << c.name;
    }
    EXPECT_EQ(testfs::readBytes(dir / "physics.bse"), "someone's base\r\n");
    EXPECT_EQ(desktop.unexpected, 0);
}

// Exit ends the program once, so each answer gets its own run.
class ExitCommand : public FileCommands, public testing::WithParamInterface<ui::Answer> {};

TEST_P(ExitCommand, AsksOnceAndEndsTheProgramWhateverTheAnswer) {
    const ui::Answer answer = GetParam();
    w->questionBox_->setText(QStringLiteral("Q1 правка"));
    desktop.answers.push_back(answer);
    w->exitCommand();
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(w->isVisible());
    // The original file already contains Q1, so the search is for the longer edited text.
    const bool saved = testfs::readBytes(file()).find(cp("Q1 правка")) != std::string::npos;
    EXPECT_EQ(saved, answer == ui::Answer::Yes);
    EXPECT_TRUE(m.Questions.empty()); // released
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitCommand, testing::Values(ui::Answer::No, ui::Answer::Yes),
                         [](const testing::TestParamInfo<ui::Answer>& info) {
                             return std::string(info.param == ui::Answer::Yes ? "Yes" : "No");
                         });

// The second close finds the window already closed and must not ask again; only one answer is
// queued. The prompt appears although nothing was edited.
TEST_F(FileCommands, TheCloseBoxAsksOnce) {
    desktop.answers.push_back(ui::Answer::No);
    w->close();
    w->close();
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(desktop.messages[0].text, savePrompt(base));
    EXPECT_EQ(desktop.unexpected, 0);
    EXPECT_EQ(listTexts(), QStringList{});
    EXPECT_EQ(desktop.endCount, 0);
}

// The extra slot checks the order: the old window must be hidden by the time chooserWanted is
// emitted. It takes no argument, since Qt lets a slot ignore trailing ones.
TEST_F(FileCommands, OpenClosesWithThePromptThenShowsAChooser) {
    // Counted by the fixture; here only when it is asked for.
    QObject::connect(w.get(), &editor::EditorWindow::chooserWanted, w.get(),
                     [this] { EXPECT_FALSE(w->isVisible()); });
    desktop.answers.push_back(ui::Answer::No);
    w->runToolbarKey(QStringLiteral("open"));
    EXPECT_EQ(prompts(), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(testfs::readBytes(file()), bytes);
}

editor::TestOptionsDialog* optionsDialog(editor::EditorWindow& w) {
    return w.findChild<editor::TestOptionsDialog*>(QStringLiteral("frmTestOptions"));
}

TEST_F(FileCommands, OptionsIsModalAndItsOkReachesTheNextSave) {
    w->runToolbarKey(QStringLiteral("options"));
    editor::TestOptionsDialog* dlg = optionsDialog(*w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowModality(), Qt::ApplicationModal);
    // Hours, minutes and seconds of the whole test. The base has 01:30:05, so the seconds are the
    // part that shows the dialog's effect.
    const char* picks[3] = {"01", "30", "00"};
    for (int i = 0; i < 3; ++i)
        dlg->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i + 1))
            ->setCurrentText(QString::fromLatin1(picks[i]));
    QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(m.TestSeconds, "00");

    w->saveCommand();
    const std::string saved = testfs::readBytes(file());
    // Finds the first CR LF, steps over it, finds the second and steps over that. In the bytes
    // from SetUp line one is 22 characters, so line two starts at 24, its 8 bytes end at 32, and
    // line three starts at 34.
    const std::size_t line3 = saved.find("\r\n", saved.find("\r\n") + 2) + 2;
    // 17 is 8 for ALLTIME=, 8 for the time and 1 for the space before the remark that follows on
    // the line.
    EXPECT_EQ(saved.substr(line3, 17), "ALLTIME=01:30:00 ");
}

// The dialog must read the model as New left it, not the limits and flags of the base opened
// before, which had 01:30:05 and three flags on.
TEST_F(FileCommands, OptionsOnANewBaseShowsItsDefaults) {
    desktop.answers.push_back(ui::Answer::No);
    w->newCommand();
    w->optionsCommand();
    editor::TestOptionsDialog* dlg = optionsDialog(*w);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
              QStringLiteral("NewBase"));
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(dlg->findChild<QComboBox*>(QStringLiteral("Combo%1").arg(i))->currentText(),
                  QStringLiteral("00"));
        EXPECT_FALSE(dlg->findChild<QCheckBox*>(QStringLiteral("Check%1").arg(i))->isChecked());
    }
    dlg->close();
}

} // namespace
} // namespace editortest
