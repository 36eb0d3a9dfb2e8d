// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's load: its failures in their order and what follows each, and
// what a successful load leaves in the model and the window.
#include "editor_fixture.h"
#include "hostile.h"
#include "path.h"

#include <cctype>
#include <map>

namespace editortest {
namespace {

using Outcome = editor::EditorWindow::LoadOutcome;

// Shared by the cases of a bad answer flag, missing or misplaced display flags, and a path that
// cannot be read as a base. Messages are compared whole, so a change of wording in the editor has
// to be made here too.
const QString kFormatError =
    QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0");

// One broken base and what must follow from loading it. The name also becomes part of the test's
// name, so names must still differ once their spaces and punctuation are replaced.
struct FailureCase {
    const char* name;
    std::string bytes;
    QString message;
    Outcome outcome;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// FailureCase. It keeps the file's bytes out of the test output.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// Two cases carry two errors at once and so fix the order of the checks. A base with neither a
// question marker nor a proper header reports the missing questions; one with a wrong header and
// the flag 300 reports the header. Changing the order of the checks in the load would show the
// user a different message and, in the second case, end the program instead of showing the
// chooser.
std::vector<FailureCase> failureCases() {
    // A valid record, for the cases whose error lies outside the questions. Its arguments are the
    // question, four answers, the hint and the number of the right answer.
    const LineList q = record("Q", "a", "b", "c", "d", "h", "1");
    return {
        {"empty file", "", QStringLiteral("Пустой файл!"), Outcome::Ended},
        {"no marker, header wrong too", bytesOf({"junk", "//t", "more"}),
         QStringLiteral("База не содержит вопросов!"), Outcome::Ended},
        {"header in lower case", baseOf(q, "[varnekonbasefile.2.0]"),
         QStringLiteral("Неверная кодировка базы!"), Outcome::ChooserShown},
        {"header on line 2 only",
         bytesOf(LineList{"x", "[VarnekonBaseFile.2.0]", "ALLTIME=00:00:00",
                          "TIMEONQUESTION=00:00:00"} +
                 q + kFlagLines),
         QStringLiteral("Неверная кодировка базы!"), Outcome::ChooserShown},
        {"wrong header before a bad flag", baseOf(record("Q", "a", "b", "c", "d", "h", "300"), "x"),
         QStringLiteral("Неверная кодировка базы!"), Outcome::ChooserShown},
        {"flag 300", baseOf(record("Q", "a", "b", "c", "d", "h", "300")), kFormatError,
         Outcome::Ended},
        {"flag empty", baseOf(record("Q", "a", "b", "c", "d", "h", "")), kFormatError,
         Outcome::Ended},
        {"flag a letter", baseOf(record("Q", "a", "b", "c", "d", "h", "x")), kFormatError,
         Outcome::Ended},
        {"display flags missing",
         bytesOf(LineList{"[VarnekonBaseFile.2.0]", "//t", "ALLTIME=00:00:00",
                          "TIMEONQUESTION=00:00:00"} +
                 q),
         kFormatError, Outcome::Ended},
        {"display flags before the last question",
         bytesOf(LineList{"[VarnekonBaseFile.2.0]", "//t", "ALLTIME=00:00:00",
                          "TIMEONQUESTION=00:00:00"} +
                 q + kFlagLines + q),
         kFormatError, Outcome::Ended},
    };
}

// Joining the fixture with the parameter interface gives the parameterised test the same window,
// model and scripted desktop as the plain tests.
class LoadFailureTest : public EditorTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(LoadFailureTest, ShowsItsMessageAndEndsAsItRequires) {
    const FailureCase& c = GetParam();
    const Outcome outcome = open(c.bytes);
    EXPECT_EQ(outcome, c.outcome);
    // The assertion stops the test here if there is no message, since the lines below read element
    // 0. It also requires that a base with two errors reports just one.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, c.message);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(desktop.messages[0].title, QStringLiteral("Quizwright"));
    // Ending the program and asking for the chooser exclude each other: Ended expects the counts 1
    // and 0, ChooserShown 0 and 1.
    EXPECT_EQ(desktop.endCount, c.outcome == Outcome::Ended ? 1 : 0);
    EXPECT_EQ(chooserCalls, c.outcome == Outcome::ChooserShown ? 1 : 0);
    // The message decides here because the outcome cannot: an empty file and the flag 300 both
    // give Ended. For the empty file the window stays visible and SkipSavePrompt stays false; for
    // the flag 300 the window is hidden and SkipSavePrompt is true.
    const bool emptyOrNoQuestions = c.message == QStringLiteral("Пустой файл!") ||
                                    c.message == QStringLiteral("База не содержит вопросов!");
    // Those two end the program at once, without closing the window.
    EXPECT_EQ(m.SkipSavePrompt, !emptyOrNoQuestions);
    EXPECT_EQ(w->isVisible(), emptyOrNoQuestions);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadFailureTest, testing::ValuesIn(failureCases()),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             std::string n;
                             // GoogleTest does not accept spaces or punctuation in test names, so
                             // "flag 300" becomes "flag_300". The cast is needed because isalnum
                             // is undefined for negative char values.
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(EditorTest, APathThatNamesNoFileIsAFormatError) {
    // Nothing was written under this name. The load reports it like a malformed base, not like an
    // empty file.
    EXPECT_EQ(openPath(pathOf("missing.bse")), Outcome::Ended);
    EXPECT_EQ(desktop.texts(), QStringList{kFormatError});
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_TRUE(m.SkipSavePrompt);
    EXPECT_FALSE(w->isVisible());
}

TEST_F(EditorTest, TheChooserIsAskedForOnlyOnceTheWindowHasClosed) {
    // Starts as true, so the test also fails if the signal is not sent at all. The lambda shares
    // ownership because the connection lasts as long as the fixture's window, which outlives this
    // function's locals.
    auto visibleWhenAsked = std::make_shared<bool>(true);
    testfs::writeBytes(dir / "b.bse", baseOf(record("Q", "a", "b", "c", "d", "h", "1"), "nope"));
    m.BasePath = pathOf("b.bse");
    // The window is built by hand because the signal must be connected before loadBase runs.
    w = std::make_unique<editor::EditorWindow>(m, desktop);
    QObject::connect(w.get(), &editor::EditorWindow::chooserWanted, w.get(),
                     [this, visibleWhenAsked] { *visibleWhenAsked = w->isVisible(); });
    EXPECT_EQ(w->loadBase(), Outcome::ChooserShown);
    EXPECT_FALSE(*visibleWhenAsked);
}

TEST_F(EditorTest, AHeaderWithTextAroundItIsAccepted) {
    EXPECT_EQ(open(baseOf(record("Q", "a", "b", "c", "d", "h", "1"), "xx[VarnekonBaseFile.2.0]yy")),
              Outcome::Loaded);
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(EditorTest, ASuccessfulLoadShowsQuestionOneAndClearsTheFlags) {
    // Both flags are set the wrong way round first, so the checks below prove that the load clears
    // them and not merely that they started out false.
    m.SkipSavePrompt = true;
    m.IsUntitled = true;
    openSample(3);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_FALSE(m.SkipSavePrompt);
    EXPECT_FALSE(m.IsUntitled);
    EXPECT_FALSE(m.ListClickGuard);
    EXPECT_EQ(m.QuestionCount, 3);
    EXPECT_EQ(m.CurrentQuestion, 1);
    EXPECT_EQ(listTexts(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(selectedEntry(), QStringLiteral("1"));
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q1"));
    EXPECT_EQ(w->answerBoxes_[1]->text(), QStringLiteral("a1"));
    EXPECT_EQ(w->answerBoxes_[4]->text(), QStringLiteral("d1"));
    EXPECT_EQ(w->hintBox_->text(), QStringLiteral("h1"));
    // The box shows the number of the right answer, counted from 1, as the answer boxes are.
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QStringLiteral("2"));
    // Question 1 of 3 has nothing before it but has a question after it, so one button is off and
    // the other on.
    EXPECT_FALSE(w->backButton_->isEnabled());
    EXPECT_TRUE(w->nextButton_->isEnabled());
    EXPECT_EQ(w->windowTitle(), m.BasePath + QStringLiteral(" - Varnekon Test"));
    // The model keeps text as bytes in the base's encoding, while the widgets hold QString. Model
    // fields are therefore compared with cp(...) and widget texts with QStringLiteral.
    EXPECT_EQ(m.BaseTitle, cp("Проба"));
    EXPECT_TRUE(m.DisplayFlags.ShowTime && m.DisplayFlags.ShowQuestionTime &&
                m.DisplayFlags.ShowQuestionTest && m.DisplayFlags.ShowFalseAnswers &&
                m.DisplayFlags.ShowTrueAnswers && m.DisplayFlags.ShowNum);
}

TEST_F(EditorTest, ASingleQuestionDisablesBothBrowsingButtons) {
    openSample(1);
    // The one question is both first and last, so there is nowhere to go in either direction.
    EXPECT_FALSE(w->backButton_->isEnabled());
    EXPECT_FALSE(w->nextButton_->isEnabled());
    EXPECT_EQ(listTexts(), QStringList{"1"});
}

TEST_F(EditorTest, AHintContainingTheMarkerAddsAQuestionFromThatLineOn) {
    ASSERT_EQ(open(baseOf(record("Q1", "a", "b", "c", "d", "see [QUESTION] here", "2") +
                          record("Q2", "e", "f", "g", "h", "h2", "3"))),
              Outcome::Loaded);
    // Two records give three questions because the marker is counted wherever it occurs in a line:
    // in the first question line, in the hint and in the second question line.
    ASSERT_EQ(m.QuestionCount, 3);
    // The hint line's question takes the first matching lines after it.
    EXPECT_EQ(m.Questions[1], "Q2");
    EXPECT_EQ(m.Answer1[1], "e");
    // The search starts at the hint line itself, so question 2 gets that line as its hint and the
    // "2" that follows it, while its text and answers come from the second record.
    EXPECT_EQ(m.Hints[1], "see [QUESTION] here");
    EXPECT_EQ(m.RightAnswer[1], "2");
    EXPECT_EQ(listTexts(), (QStringList{"1", "2", "3"}));
}

TEST_F(EditorTest, AMarkerWithBlanksInFrontTakesTheTextOfTheNextQuestionLine) {
    LineList first = record("Q1", "a", "b", "c", "d", "h", "1");
    // Element 0 is the question line. With blanks in front it still counts as a question, but its
    // own text is not read, since that needs a line beginning with the marker.
    first[0] = "  [QUESTION]=indented";
    ASSERT_EQ(open(baseOf(first + record("Q2", "e", "f", "g", "h", "h2", "2"))), Outcome::Loaded);
    ASSERT_EQ(m.QuestionCount, 2);
    // The count stays 2 and the answers stay with their own record, so question 1 shows the text
    // "Q2" above the answer "a".
    EXPECT_EQ(m.Questions[0], "Q2");
    EXPECT_EQ(m.Answer1[0], "a");
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Q2"));
}

TEST_F(EditorTest, AMissingAnswerLineIsTakenFromALaterQuestion) {
    LineList first = record("Q1", "a", "b", "c", "d", "h", "1");
    LineList last = record("Q2", "e", "f", "g", "h", "h", "1");
    first.erase(first.begin() + 3); // ANSWER3= of question 1
    last.erase(last.begin() + 3);
    // The complete record stands between the two incomplete ones, so the first has a later
    // ANSWER3= to find and the last has none.
    ASSERT_EQ(open(baseOf(first + record("Qm", "x", "y", "z", "w", "h", "1") + last)),
              Outcome::Loaded);
    // Question 1 borrows "z" from the middle record. Question 3 finds nothing further down and
    // gets an empty answer, and the load still succeeds.
    EXPECT_EQ(m.Answer3[0], "z");
    EXPECT_EQ(m.Answer3[2], "");
}

TEST_F(EditorTest, ALeadingZeroIsDroppedFromTheCorrectAnswer) {
    ASSERT_EQ(open(baseOf(record("Q", "a", "b", "c", "d", "h", "03"))), Outcome::Loaded);
    // The model must hold "3" and not "03", the same form as the entry shown in the drop-down.
    EXPECT_EQ(m.RightAnswer[0], "3");
    EXPECT_EQ(w->rightAnswerBox_->currentText(), QStringLiteral("3"));
}

TEST_F(EditorTest, TimePartsAreTakenByPosition) {
    ASSERT_EQ(open(baseOf(record("Q", "a", "b", "c", "d", "h", "1"))), Outcome::Loaded);
    // In "01:30:05" the hours stand at characters 0 and 1, the minutes at 3 and 4, the seconds at
    // 6 and 7. Leading zeros are kept, unlike in the number of the right answer.
    EXPECT_EQ(m.TestHours, "01");
    EXPECT_EQ(m.TestMinutes, "30");
    EXPECT_EQ(m.TestSeconds, "05");
    EXPECT_EQ(m.QuestionHours, "00");
    EXPECT_EQ(m.QuestionMinutes, "05");
    EXPECT_EQ(m.QuestionSeconds, "00");
}

TEST_F(EditorTest, AShortTimeLineGivesShortParts) {
    ASSERT_EQ(open(bytesOf(LineList{"[VarnekonBaseFile.2.0]", "//t", "ALLTIME=0",
                                    "TIMEONQUESTION=00:00:00"} +
                           record("Q", "a", "b", "c", "d", "h", "1") + kFlagLines)),
              Outcome::Loaded);
    // "0" ends after one character, so the hours get that character, and the minutes and seconds,
    // which would start beyond the end, are empty. A short time is no reason to refuse the base.
    EXPECT_EQ(m.TestHours, "0");
    EXPECT_EQ(m.TestMinutes, "");
    EXPECT_EQ(m.TestSeconds, "");
}

TEST_F(EditorTest, DisplayFlagsAcceptAnyLetterCase) {
    // Keys and values both vary in case. The last two lines use numbers: 1 is read as true and 0
    // as false.
    const LineList flags{"show_time=true",         "SHOW_QUESTIONTIME=True",
                         "Show_QuestionTest=TRUE", "SHOW_FALSEANSWERS=FALSE",
                         "SHOW_TRUEANSWERS=1",     "SHOW_NUM=0"};
    ASSERT_EQ(open(bytesOf(LineList{"[VarnekonBaseFile.2.0]", "//t", "ALLTIME=00:00:00",
                                    "TIMEONQUESTION=00:00:00"} +
                           record("Q", "a", "b", "c", "d", "h", "1") + flags)),
              Outcome::Loaded);
    EXPECT_TRUE(m.DisplayFlags.ShowTime);
    EXPECT_TRUE(m.DisplayFlags.ShowQuestionTime);
    EXPECT_TRUE(m.DisplayFlags.ShowQuestionTest);
    EXPECT_FALSE(m.DisplayFlags.ShowFalseAnswers);
    EXPECT_TRUE(m.DisplayFlags.ShowTrueAnswers);
    EXPECT_FALSE(m.DisplayFlags.ShowNum);
}

TEST_F(EditorTest, ALoadReplacesWhatAnEarlierBaseLeft) {
    openSample(5);
    const QString first = m.BasePath;
    // The old window goes first and the model stays, so whatever is left over from the five
    // questions could only come from the model.
    w.reset();
    ASSERT_EQ(open(baseOf(record("Only", "a", "b", "c", "d", "h", "1")), "other.bse"),
              Outcome::Loaded);
    EXPECT_NE(m.BasePath, first);
    EXPECT_EQ(m.QuestionCount, 1);
    // The vector's size is checked besides the counter, because four old questions could remain
    // behind a count of 1.
    EXPECT_EQ(m.Questions.size(), 1u);
    EXPECT_EQ(m.Questions[0], "Only");
    // The sample's title was "Проба", so this shows that the title was replaced as well.
    EXPECT_EQ(m.BaseTitle, cp("Физика"));
}

TEST_F(EditorTest, EveryHostileTextLoadsAndShowsAsItStands) {
    for (const hostile::Text& t : hostile::texts()) {
        SCOPED_TRACE(t.what);
        // The fixture is set up once for the whole loop, so the window and the messages of the
        // previous text must be cleared before the next one is opened.
        w.reset();
        desktop.messages.clear();
        ASSERT_EQ(open(hostile::baseWith(t.bytes)), Outcome::Loaded);
        EXPECT_TRUE(desktop.messages.empty());
        // The model must keep the bytes unchanged; what the boxes show is compared with a separate
        // expected text, because the two forms can differ.
        EXPECT_EQ(m.BaseTitle, t.bytes);
        EXPECT_EQ(m.Questions[0], t.bytes);
        const QString shown = QString::fromUtf8(t.shownUtf8);
        EXPECT_EQ(w->questionBox_->text(), shown);
        EXPECT_EQ(w->answerBoxes_[4]->text(), shown);
        EXPECT_EQ(w->hintBox_->text(), shown);
    }
}

TEST_F(EditorTest, EveryHostileFileLoadsOrIsReportedAtOnce) {
    // The message each file that is no base gets; the others load.
    const QString wrongHeader = QStringLiteral("Неверная кодировка базы!");
    // Keyed by the file's description, which must match exactly. A file not listed here is
    // expected to load, so a new one that should be refused needs an entry.
    const std::map<std::string, QString> refused = {
        {"a FIFO", kFormatError},
        {"a link to an endless device", kFormatError},
        {"a huge sparse file", kFormatError}, // too large to hold
        {"a folder named like a base", kFormatError},
        {"a header line of 3 MiB zeros", wrongHeader},
        {"a huge sparse file of zeros", wrongHeader},
    };
    for (const hostile::File& f : hostile::files()) {
        SCOPED_TRACE(f.what);
        // A folder of its own for each file keeps the special files of one round away from the
        // next.
        testfs::TempDir folder;
        ASSERT_TRUE(hostile::make(folder.path(), f));
        w.reset();
        desktop.messages.clear();
        const Outcome outcome = openPath(ui::fromFsPath(folder / f.name));
        const auto message = refused.find(f.what);
        if (message == refused.end()) {
            EXPECT_EQ(outcome, Outcome::Loaded);
            EXPECT_TRUE(desktop.messages.empty());
            EXPECT_EQ(m.QuestionCount, 1);
            continue;
        }
        // The refused files do not share one outcome, so this check just rules out Loaded, and the
        // message below tells a format error from a wrong header.
        EXPECT_NE(outcome, Outcome::Loaded);
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        EXPECT_EQ(desktop.messages[0].text, message->second);
    }
}

// A base written in UTF-8: its lines as they are, no Windows-1251 bytes.
std::string utf8Base(const LineList& questionLines) {
    // The literals are joined as they stand; the conversion to Windows-1251 that baseOf makes is
    // left out on purpose. The title and the remarks after the times are Cyrillic too, so there is
    // UTF-8 text outside the questions.
    const LineList head{"[VarnekonBaseFile.2.0]", "//Физика", "ALLTIME=01:30:05 'Не изменяйте",
                        "TIMEONQUESTION=00:05:00 'Не изменяйте"};
    std::string out;
    for (const std::string& line : head + questionLines + kFlagLines)
        out += line + "\r\n";
    return out;
}

// The offer is recognised by its mention of UTF-8, its icon and its Yes and No buttons, so the
// rest of its wording may change without breaking the tests.
bool isUtf8Offer(const testui::Shown& s) {
    return s.text.contains(QStringLiteral("UTF-8")) && s.icon == ui::Icon::Information &&
           s.buttons == ui::Buttons::YesNo;
}

TEST_F(EditorTest, ABaseWrittenInUtf8IsOfferedToBeReadAsUtf8) {
    const struct {
        const char* name;
        std::string bytes;
        ui::Answer answer;
        std::string question; // the model's bytes of question 1
        std::string hint;
        QStringList laterMessages;
    } cases[] = {
        {"read as UTF-8",
         utf8Base(record("Вопрос", "а", "б", "в", "г", "Подсказка", "1")),
         ui::Answer::Yes,
         cp("Вопрос"),
         cp("Подсказка"),
         {}},
        {"with a byte-order mark",
         "\xEF\xBB\xBF" + utf8Base(record("Вопрос", "а", "б", "в", "г", "h", "1")),
         ui::Answer::Yes,
         cp("Вопрос"),
         "h",
         {}},
        {"kept as it is",
         utf8Base(record("Вопрос", "а", "б", "в", "г", "h", "1")),
         ui::Answer::No,
         "Вопрос",
         "h",
         {}},
        {"characters Windows-1251 lacks",
         utf8Base(record("Вопрос", "а", "б", "в", "г", "日本 и 日", "1")),
         ui::Answer::Yes,
         cp("Вопрос"),
         cp("?? и ?"),
         {QStringLiteral("В кодировке Windows-1251 нет этих знаков, они заменены на «?»: "
                         "«日» (U+65E5), «本» (U+672C).")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        desktop.messages.clear();
        // The answer must be in place before the load, which asks its question while it runs.
        desktop.answers = {c.answer};
        ASSERT_EQ(open(c.bytes), Outcome::Loaded);
        ASSERT_GE(desktop.messages.size(), 1u);
        EXPECT_TRUE(isUtf8Offer(desktop.messages[0])) << desktop.messages[0].text.toStdString();
        // The first message is the offer, checked above, so the comparison starts with the second.
        // An empty list means that nothing else was shown.
        EXPECT_EQ(desktop.texts().mid(1), c.laterMessages);
        EXPECT_EQ(desktop.unexpected, 0);
        EXPECT_EQ(m.QuestionCount, 1);
        EXPECT_EQ(m.Questions[0], c.question);
        EXPECT_EQ(m.Hints[0], c.hint);
        // The answer applies to the whole file, so the title must change encoding together with
        // the questions.
        EXPECT_EQ(m.BaseTitle, c.answer == ui::Answer::Yes ? cp("Физика") : "Физика");
    }
}

TEST_F(EditorTest, ABaseReadAsUtf8IsSavedInWindows1251) {
    desktop.answers = {ui::Answer::Yes};
    ASSERT_EQ(open(utf8Base(record("Вопрос", "а", "б", "в", "г", "h", "2"))), Outcome::Loaded);
    EXPECT_EQ(w->questionBox_->text(), QStringLiteral("Вопрос"));
    ASSERT_EQ(w->save(), editor::EditorWindow::SaveOutcome::Saved);
    const std::string saved = testfs::readBytes(dir / "base.bse");
    // The saved file must no longer pass for UTF-8, or opening it again would bring back the same
    // offer.
    EXPECT_FALSE(bse::readsAsUtf8Cyrillic(saved));
    // The searched text includes the line end, so the line must be complete and end in CR LF.
    EXPECT_NE(saved.find(cp("[QUESTION]=Вопрос\r\n")), std::string::npos);
    EXPECT_NE(saved.find(cp("//Физика\r\n")), std::string::npos);
}

TEST_F(EditorTest, AWindows1251BaseIsNotTakenForUtf8) {
    ASSERT_EQ(open(baseOf(record("Вопрос", "а", "б", "в", "г", "h", "1"))), Outcome::Loaded);
    // The counterpart of the UTF-8 cases: the same Cyrillic words in Windows-1251 must load
    // without any question to the user.
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(m.Questions[0], cp("Вопрос"));
}

} // namespace
} // namespace editortest
