// SPDX-License-Identifier: GPL-3.0-or-later
// Saving: Save, Save As, a save that cannot be written, and round trips
// through the readers of both programs.
#include "editor_fixture.h"
#include "failure.h"
#include "keptText.h"
#include "log_capture.h"
#include "reference_read.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

namespace editortest {
namespace {

namespace fs = std::filesystem;
using Outcome = editor::EditorWindow::LoadOutcome;

// What the readers make of a saved file, as a save would write it again.
bse::BaseData readBack(const fs::path& path) {
    const bse::Result<bse::Base> r = bse::readBaseFile(path);
    EXPECT_TRUE(r) << path;
    return r ? bse::toData(*r) : bse::BaseData{};
}

// The lines of bytes cut at each CR LF; bytes after the last one make a last line.
std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(bytes.substr(at, end - at));
    if (at < bytes.size())
        lines.push_back(bytes.substr(at));
    return lines;
}

class SaveTest : public EditorTest {
protected:
    // A base with a checked mark, a Cyrillic text and an out-of-range answer.
    void openMixed() {
        ASSERT_EQ(open(baseOf(record("Сколько?", "один", "два", "none", "NONE", "подсказка", "2") +
                              record("Q2", "a", "b", "c", "d", "", "9") +
                              record("Q3", "x", "none", "y", "z", "h3", "04"))),
                  Outcome::Loaded);
    }
    // The model as a save writes it: the shown question's switched-off
    // variants are held as empty text while it is on screen.
    bse::BaseData modelAsSaved() const {
        bse::BaseData d = editor::toBaseData(m);
        for (int j = 1; j <= 4; ++j)
            if (mark(j)->isChecked())
                d.questions[static_cast<std::size_t>(m.CurrentQuestion - 1)]
                    .answers[static_cast<std::size_t>(j - 1)] = "none";
        return d;
    }
    std::string savedBytes() const { return testfs::readBytes(fs::path(m.BasePath.toStdString())); }
};

TEST_F(SaveTest, SaveWritesTheModelAndTheReadersAgree) {
    openMixed();
    w->questionBox_->setText(QStringLiteral("Изменён"));
    clickMark(1);
    w->rightAnswerBox_->setCurrentIndex(2);
    desktop.answers.push_back(ui::Answer::Yes); // keeps questions 1 and 2 as they are
    w->saveAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(isUnanswerableWarning(desktop.messages[0]));
    EXPECT_EQ(desktop.unexpected, 0);
    const bse::BaseData saved = readBack(m.BasePath.toStdString());
    EXPECT_EQ(saved, modelAsSaved());
    EXPECT_EQ(saved.questions[0].question, cp("Изменён"));
    EXPECT_EQ(saved.questions[0].answers[0], "none");
    EXPECT_EQ(saved.questions[0].answers[2], "none");
    EXPECT_EQ(saved.questions[0].answers[3], "NONE");
    EXPECT_EQ(saved.questions[0].rightAnswer, 3);
    EXPECT_EQ(saved.questions[1].rightAnswer, 9);
    EXPECT_EQ(saved.questions[2].rightAnswer, 4);
    EXPECT_EQ(saved.testLimit, (bse::TimeParts{"01", "30", "05"}));
    EXPECT_EQ(saved.title, cp("Физика"));
    // The literal reader, which the runner's read is held to, agrees too.
    const reference::Outcome ref = reference::read(savedBytes());
    ASSERT_FALSE(ref.failure);
    EXPECT_EQ(ref.data, saved);
    EXPECT_EQ(ref.testLimitText, "01:30:05");
    // After the save the question shows as before: the mark, an empty box.
    EXPECT_TRUE(mark(1)->isChecked());
    EXPECT_EQ(w->answerBoxes_[1]->text(), QString());
    EXPECT_EQ(w->windowTitle(), m.BasePath + QStringLiteral(" - Varnekon Test"));
}

// "[QUESTION]" in any text would come back from the file as a question of
// its own, one more at each save and read. Typed or pasted into any box it
// is refused with a message, the box keeps its text, and the count holds.
TEST_F(SaveTest, TheQuestionMarkerIsRefusedInEveryBoxAndTheCountHolds) {
    openSample(2);
    for (QLineEdit* box : {w->questionBox_, w->answerBoxes_[1], w->answerBoxes_[2],
                           w->answerBoxes_[3], w->answerBoxes_[4], w->hintBox_}) {
        SCOPED_TRACE(box->objectName().toStdString());
        const QString before = box->text();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral(" [QUESTION]="));
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), before + QStringLiteral(" [QUESTION="));
        box->setText(before);
        QApplication::clipboard()->setText(QStringLiteral("x[QUESTION]y"));
        box->paste();
        QCoreApplication::processEvents();
        EXPECT_EQ(box->text(), before);
    }
    ASSERT_EQ(desktop.messages.size(), 12u);
    EXPECT_EQ(desktop.messages.front().text, ui::markerReason());
    EXPECT_EQ(desktop.messages.front().icon, ui::Icon::Warning);
    desktop.messages.clear();
    for (int round = 0; round < 2; ++round) {
        w->saveAction_->trigger();
        EXPECT_TRUE(desktop.messages.empty());
        ASSERT_EQ(open(savedBytes()), Outcome::Loaded);
        EXPECT_EQ(m.QuestionCount, 2);
    }
}

// A base made by hand can bring the marker in (a hint holding it reads as
// the hint of one question and the start of another): a save refuses to
// write it back, names the text, and the file stays as it was.
TEST_F(SaveTest, AMarkerBroughtInByTheFileIsNotWrittenBack) {
    const std::string bytes = baseOf(record("Q1", "a", "b", "c", "d", "h [QUESTION]=x", "1"));
    ASSERT_EQ(open(bytes), Outcome::Loaded);
    ASSERT_EQ(m.QuestionCount, 2);
    desktop.answers.push_back(ui::Answer::Yes); // question 2 has no variants
    w->saveAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_EQ(desktop.messages[1].icon, ui::Icon::Critical);
    EXPECT_TRUE(desktop.messages[1].text.contains(QStringLiteral("вопрос 1, подсказка")))
        << desktop.messages[1].text.toStdString();
    EXPECT_EQ(savedBytes(), bytes);
}

TEST_F(SaveTest, AnUncheckedMarkOnANoneQuestionStoresTheTypedText) {
    openMixed();
    clickMark(3); // unchecks variant 3
    w->answerBoxes_[3]->setText(QStringLiteral("три"));
    desktop.answers.push_back(ui::Answer::Yes); // question 2's answer 9
    w->saveAction_->trigger();
    EXPECT_EQ(readBack(m.BasePath.toStdString()).questions[0].answers[2], cp("три"));
    EXPECT_NE(savedBytes().find("ANSWER3=" + cp("три") + "\r\n"), std::string::npos);
}

TEST_F(SaveTest, AnEmptyQuestionIsWrittenAsSeventeenLines) {
    ASSERT_EQ(open(baseOf(record("", "", "", "", "", "", "1"))), Outcome::Loaded);
    m.DisplayFlags.ShowTime = m.DisplayFlags.ShowQuestionTest = m.DisplayFlags.ShowTrueAnswers =
        false;
    m.BaseTitle = std::string(100, 'T');
    desktop.answers.push_back(ui::Answer::Yes); // its right answer is an empty variant
    w->saveAction_->trigger();
    const std::vector<std::string> lines = crlfLines(savedBytes());
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[1], "//" + std::string(100, 'T'));
    const std::vector<std::string> record{
        "[QUESTION]=", "ANSWER1=", "ANSWER2=", "ANSWER3=", "ANSWER4=", "HELP=", "flag=1"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 11), record);
    for (std::size_t k = 11; k < 17; ++k)
        EXPECT_TRUE(lines[k].ends_with("=False")) << lines[k];
}

TEST_F(SaveTest, SavingTwiceWritesIdenticalFiles) {
    openMixed();
    desktop.answers = {ui::Answer::Yes, ui::Answer::Yes}; // question 2's answer 9, twice
    w->saveAction_->trigger();
    const std::string first = savedBytes();
    w->runToolbarKey(QStringLiteral("save"));
    EXPECT_EQ(savedBytes(), first);
    ASSERT_EQ(desktop.messages.size(), 2u);
    EXPECT_TRUE(isUnanswerableWarning(desktop.messages[1]));
    EXPECT_EQ(desktop.unexpected, 0);
}

TEST_F(SaveTest, AnEditedLargeBaseSurvivesTheRoundTrip) {
    openSample(300);
    pickEntry(150);
    w->addButton_->click();
    w->questionBox_->setText(QStringLiteral("новый"));
    pickEntry(10);
    w->deleteButton_->click();
    desktop.answers.push_back(ui::Answer::Yes); // the new question's right answer is empty
    w->saveAction_->trigger();
    const bse::BaseData saved = readBack(m.BasePath.toStdString());
    EXPECT_EQ(saved, modelAsSaved());
    ASSERT_EQ(saved.questions.size(), 300u);
    EXPECT_EQ(saved.questions[149].question, cp("новый"));
    EXPECT_EQ(saved.questions[9].question, "Q11");
}

// Every kind of text a base holds, browsed through without a change: the
// save writes the very bytes the file was written with.
TEST_F(SaveTest, ABrowsedBaseSavesAsTheBytesItWasWrittenWith) {
    bse::BaseData data;
    data.title = cp("Тема «кавычки» <b>не разметка</b>");
    data.testLimit = {"01", "02", "03"};
    data.flags.ShowNum = data.flags.ShowTrueAnswers = true;
    const std::vector<std::string> texts = {"",
                                            cp("Сколько будет 2×2?"),
                                            "none",
                                            "NONE",
                                            "tab\there",
                                            std::string(5000, 'L'),
                                            "\xff\x98\x80 raw",
                                            "=",
                                            cp("[ВОПРОС] ё"),
                                            " lead and trail "};
    for (int k = 0; k < 400; ++k) {
        const auto at = [&](int d) {
            return texts[static_cast<std::size_t>(k + d) % texts.size()];
        };
        data.questions.push_back(
            {at(0) + std::to_string(k), {at(1), at(2), at(3), at(4)}, at(5), k % 256});
    }
    const std::string written = bse::formatBase(data);
    ASSERT_EQ(open(written), Outcome::Loaded);
    for (int k = 1; k < 400; ++k)
        w->nextButton_->click();
    pickEntry(7);
    desktop.answers.push_back(ui::Answer::Yes); // right answers of 0 to 255
    w->saveAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(isUnanswerableWarning(desktop.messages[0]));
    // Compared line by line: a difference shows as its line, not as two whole files.
    const std::vector<std::string> saved = crlfLines(savedBytes()), before = crlfLines(written);
    ASSERT_EQ(saved.size(), before.size());
    for (std::size_t k = 0; k < saved.size(); ++k)
        ASSERT_EQ(saved[k], before[k]) << "line " << k + 1;
}

TEST_F(SaveTest, TheSaveDialogIsPresetAndFiltered) {
    openSample(1);
    m.IsUntitled = true;
    desktop.saveNames.push_back(std::nullopt);
    w->saveAction_->trigger();
    EXPECT_EQ(desktop.saveDialogPaths, QStringList{m.BasePath});
    EXPECT_EQ(desktop.saveDialogFilters, QStringList{QStringLiteral("Файлы баз (*.bse)")});
}

struct SaveAsCase {
    const char* name;
    std::optional<QString> typed; // relative to the folder; nullopt is Cancel
    const char* written;          // relative path expected, or nullptr
    bool extensionMessage;
};

void PrintTo(const SaveAsCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveAsTest : public SaveTest, public testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsTest, WritesOnlyALowerCaseBseName) {
    const SaveAsCase& c = GetParam();
    fs::create_directory(dir / "Sub");
    openSample(2);
    const QString oldPath = m.BasePath;
    const QString oldTitle = w->windowTitle();
    const std::string oldBytes = savedBytes();
    m.IsUntitled = true;
    if (!c.typed)
        desktop.saveNames.push_back(std::nullopt);
    else
        desktop.saveNames.push_back(c.typed->isEmpty() ? QString() : pathOf("") + *c.typed);
    w->saveAsAction_->trigger();

    if (c.written) {
        const QString expected = pathOf(c.written);
        EXPECT_TRUE(desktop.messages.empty());
        EXPECT_EQ(m.BasePath, expected);
        EXPECT_FALSE(m.IsUntitled);
        EXPECT_EQ(w->windowTitle(), expected + QStringLiteral(" - Varnekon Test"));
        EXPECT_EQ(readBack(expected.toStdString()), modelAsSaved());
    } else {
        EXPECT_EQ(m.BasePath, oldPath);
        EXPECT_TRUE(m.IsUntitled);
        EXPECT_EQ(w->windowTitle(), oldTitle);
        if (c.extensionMessage) {
            ASSERT_EQ(desktop.messages.size(), 1u);
            EXPECT_EQ(desktop.messages[0].text,
                      QStringLiteral("Пожалуйста выберите файл с расширением *.bse"));
            EXPECT_EQ(desktop.messages[0].title, QStringLiteral("Varnekon Test"));
            EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        } else {
            EXPECT_TRUE(desktop.messages.empty());
        }
        // Only the base that was opened lies in the folder.
        int files = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir.path()))
            files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1);
    }
    EXPECT_EQ(testfs::readBytes(oldPath.toStdString()), oldBytes);
    EXPECT_EQ(desktop.saveDialogPaths.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAsTest,
    testing::Values(
        SaveAsCase{"Capitals", QStringLiteral("Sub/Physics.BSE"), "Sub/physics.bse", false},
        SaveAsCase{"CyrillicCapitals", QStringLiteral("Sub/Физика.Bse"), "Sub/физика.bse", false},
        SaveAsCase{"NoExtension", QStringLiteral("physics"), nullptr, true},
        SaveAsCase{"AnotherLastExtension", QStringLiteral("physics.bse.txt"), nullptr, true},
        SaveAsCase{"Cancelled", std::nullopt, nullptr, false},
        SaveAsCase{"EmptyName", QString(), nullptr, false}),
    [](const testing::TestParamInfo<SaveAsCase>& info) { return std::string(info.param.name); });

// The dialog asks before replacing the name as chosen; lower-casing it can
// name another file, which then is another base of the folder.
TEST_F(SaveTest, ALowerCasedNameOfAnotherFileIsReplacedOnlyWithConsent) {
    struct Case {
        ui::Answer answer;
        bool replaced;
    } cases[] = {{ui::Answer::No, false}, {ui::Answer::Yes, true}};
    for (const Case& c : cases) {
        desktop.messages.clear();
        openSample(2);
        const QString oldPath = m.BasePath;
        testfs::writeBytes(dir / "physics.bse", "someone's base\r\n");
        desktop.saveNames.push_back(pathOf("Physics.bse"));
        desktop.answers.push_back(c.answer);
        w->saveAsAction_->trigger();
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_TRUE(desktop.messages[0].text.contains(pathOf("physics.bse")));
        EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
        if (c.replaced) {
            EXPECT_EQ(m.BasePath, pathOf("physics.bse"));
            EXPECT_EQ(readBack(dir / "physics.bse"), modelAsSaved());
        } else {
            EXPECT_EQ(testfs::readBytes(dir / "physics.bse"), "someone's base\r\n");
            EXPECT_EQ(m.BasePath, oldPath);
            EXPECT_EQ(w->windowTitle(), oldPath + QStringLiteral(" - Varnekon Test"));
        }
        EXPECT_FALSE(fs::exists(dir / "Physics.bse"));
        EXPECT_EQ(desktop.unexpected, 0);
        m.SkipSavePrompt = true; // the next case opens its own window
    }
}

TEST_F(SaveTest, ANameChosenInLowerCaseIsNotAskedAboutAgain) {
    openSample(2);
    testfs::writeBytes(dir / "physics.bse", "old\r\n");
    desktop.saveNames.push_back(pathOf("physics.bse")); // the dialog has asked already
    w->saveAsAction_->trigger();
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(readBack(dir / "physics.bse"), modelAsSaved());
}

TEST_F(SaveTest, ASaveThatCannotBeWrittenKeepsTheFileAndTheModel) {
    fs::create_directory(dir / "gone");
    testfs::writeBytes(dir / "gone" / "a.bse", testfs::sampleBase(3));
    ASSERT_EQ(openPath(pathOf("gone/a.bse")), Outcome::Loaded);
    w->questionBox_->setText(QStringLiteral("typed"));
    const QString title = w->windowTitle();
    // The folder goes away under the editor.
    fs::rename(dir / "gone", dir / "moved");
    w->saveAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains(m.BasePath));
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("Нет такого файла или папки")))
        << desktop.messages[0].text.toStdString();
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(desktop.endCount, 0);
    EXPECT_EQ(testfs::readBytes(dir / "moved" / "a.bse"), testfs::sampleBase(3));
    EXPECT_FALSE(fs::exists(dir / "gone"));
    EXPECT_EQ(m.QuestionCount, 3);
    EXPECT_EQ(m.Questions, (std::vector<std::string>{"typed", "Q2", "Q3"}));
    EXPECT_EQ(w->windowTitle(), title);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("typed"));
}

TEST_F(SaveTest, ASaveAsOntoAFolderReportsItAndKeepsTheOldName) {
    openSample(2);
    const QString oldPath = m.BasePath;
    const std::string oldBytes = savedBytes();
    fs::create_directory(dir / "taken.bse");
    desktop.saveNames.push_back(pathOf("taken.bse"));
    w->saveAsAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(desktop.messages[0].text.contains(pathOf("taken.bse")));
    EXPECT_EQ(m.BasePath, oldPath);
    EXPECT_FALSE(m.IsUntitled);
    EXPECT_EQ(w->windowTitle(), oldPath + QStringLiteral(" - Varnekon Test"));
    EXPECT_TRUE(fs::is_directory(dir / "taken.bse"));
    EXPECT_EQ(savedBytes(), oldBytes);
    // Save still goes to the file the base came from.
    w->saveAction_->trigger();
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(readBack(oldPath.toStdString()), modelAsSaved());
}

TEST_F(SaveTest, AFailedSaveIsLoggedWithItsPathAndReason) {
    openSample(1);
    testui::LogCapture log;
    m.BasePath = pathOf("no/such/folder/x.bse");
    EXPECT_FALSE(w->saveBase());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(log.warnings("quiz.editor",
                           {QStringLiteral("cannot save the base"), QStringLiteral("cannot write"),
                            m.BasePath, QString::fromStdString(bse::failureText(ENOENT))}),
              1);
}

TEST_F(SaveTest, AFailedSaveOfAnUntitledBaseLeavesItUntitled) {
    openSample(1);
    m.IsUntitled = true;
    m.BasePath = QStringLiteral("Безымянный.bse");
    desktop.saveNames.push_back(pathOf("no/such/folder/x.bse"));
    EXPECT_EQ(w->save(), editor::EditorWindow::SaveOutcome::NotWritten);
    EXPECT_EQ(desktop.messages.size(), 1u);
    EXPECT_TRUE(m.IsUntitled);
    EXPECT_EQ(m.BasePath, QStringLiteral("Безымянный.bse"));
}

// Which questions the runner could never score as right, one per row.
TEST(Unanswerable, NamesEveryQuestionWhoseRightAnswerIsNoOfferedVariant) {
    using Why = editor::Unanswerable::Why;
    struct Case {
        const char* name;
        std::array<const char*, 4> variants;
        const char* right;
        std::optional<Why> why; // nullopt: it can be answered
    } cases[] = {
        {"a plain variant", {"a", "b", "c", "d"}, "2", std::nullopt},
        {"the fourth", {"a", "none", "none", "d"}, "4", std::nullopt},
        {"a blank is text", {"a", " ", "c", "d"}, "2", std::nullopt},
        {"switched off", {"a", "b", "none", "d"}, "3", Why::SwitchedOff},
        {"switched off in capitals", {"NONE", "b", "c", "d"}, "1", Why::SwitchedOff},
        {"empty", {"a", "", "c", "d"}, "2", Why::Empty},
        {"zero", {"a", "b", "c", "d"}, "0", Why::NoSuchVariant},
        {"five", {"a", "b", "c", "d"}, "5", Why::NoSuchVariant},
        {"255", {"a", "b", "c", "d"}, "255", Why::NoSuchVariant},
        {"nonesuch is text", {"nonesuch", "b", "c", "d"}, "1", std::nullopt},
    };
    editor::EditorState m;
    std::vector<editor::Unanswerable> expected;
    for (const Case& c : cases) {
        for (int j = 1; j <= 4; ++j)
            editor::answers(m, j).push_back(c.variants[static_cast<std::size_t>(j - 1)]);
        m.Questions.push_back(c.name);
        m.Hints.push_back({});
        m.RightAnswer.push_back(c.right);
        ++m.QuestionCount;
        if (c.why)
            expected.push_back({m.QuestionCount, editor::rightAnswerNumber(c.right), *c.why});
    }
    EXPECT_EQ(editor::unanswerableQuestions(m), expected);
}

// The warning names each such question and the save waits for the answer:
// No writes nothing and keeps what was typed, Yes writes the base as it is.
TEST_F(SaveTest, AnUnanswerableQuestionIsNamedAndSavedOnlyOnYes) {
    const std::string bytes = baseOf(record("Q1", "a", "b", "c", "d", "", "1") +
                                     record("Q2", "a", "b", "c", "d", "", "7") +
                                     record("Q3", "a", "", "c", "d", "", "2"));
    ASSERT_EQ(open(bytes), Outcome::Loaded);
    clickMark(1); // question 1's right answer is switched off on screen
    w->questionBox_->setText(QStringLiteral("правка"));
    desktop.answers.push_back(ui::Answer::No);
    w->saveAction_->trigger();
    ASSERT_EQ(desktop.messages.size(), 1u);
    const testui::Shown& warning = desktop.messages[0];
    EXPECT_TRUE(isUnanswerableWarning(warning)) << warning.text.toStdString();
    EXPECT_EQ(warning.text.split(QLatin1Char('\r')).mid(1, 3),
              (QStringList{QStringLiteral("Вопрос 1: правильный ответ 1 отмечен \"Нет ответа\""),
                           QStringLiteral("Вопрос 2: правильный ответ 7 не номер варианта (1-4)"),
                           QStringLiteral("Вопрос 3: правильный ответ 2 - пустой вариант")}));
    EXPECT_EQ(savedBytes(), bytes);
    EXPECT_TRUE(mark(1)->isChecked());
    EXPECT_EQ(w->answerBoxes_[1]->text(), QString());
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("правка"));

    desktop.answers.push_back(ui::Answer::Yes);
    w->saveAction_->trigger();
    const bse::BaseData saved = readBack(m.BasePath.toStdString());
    EXPECT_EQ(saved.questions[0].question, cp("правка"));
    EXPECT_EQ(saved.questions[0].answers[0], "none");
    EXPECT_EQ(saved.questions[1].rightAnswer, 7);
    EXPECT_EQ(desktop.unexpected, 0);
}

// No to the warning from the save prompt keeps the window and the work.
TEST_F(SaveTest, AnUnanswerableBaseDeclinedFromThePromptStaysOpen) {
    const std::string bytes = baseOf(record("Q1", "a", "b", "c", "d", "", "9"));
    ASSERT_EQ(open(bytes), Outcome::Loaded);
    desktop.answers = {ui::Answer::Yes, ui::Answer::No};
    w->close();
    EXPECT_EQ(desktop.messages.size(), 2u);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(savedBytes(), bytes);
    EXPECT_EQ(m.QuestionCount, 1);
}

} // namespace
} // namespace editortest
