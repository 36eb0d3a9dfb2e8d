// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's results journal: one record per ended run, beside the result
// log and never in its way.
#include "failure.h"
#include "resultsWindow.h"
#include "results_journal.h"
#include "runner_fixture.h"
#include "testWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <cerrno>
#include <cstring>

using namespace runnertest;
using runner::TestWindow;

namespace {

// Drives whole runs through the test window under a set clock and compares the bytes that end up
// in Results.csv. Finished, timed-out and cancelled runs all leave a record there, while
// Result.res gets a line from the first two alone. A failure of one file must not cost the other
// its entry. Run ids change with every run, so they are checked for their form and blanked before
// the comparison. load() writes the question file and opens the window, so it comes before any
// click or tick.
class Journal : public RunnerFixture {
protected:
    Journal() {
        // The offset is given explicitly, so the expected dates and the UTC+03:00 field do not
        // depend on the time zone of the machine.
        desktop.clock =
            QDateTime(QDate(2026, 12, 21), QTime(14, 3, 5), Qt::OffsetFromUTC, 3 * 3600);
    }
    std::filesystem::path journal() const { return dir / "Results.csv"; }
    std::filesystem::path log() const { return dir / "Result.res"; }

    TestWindow* load(std::string_view bytes) {
        const auto path = dir / "Проба.bse";
        testfs::writeBytes(path, bytes);
        state.BasePath = qpath(path);
        // The semicolon and the quotes force the journal to quote this field and to double the
        // quotes inside it.
        state.TopicTitle = QStringLiteral("Журнал; \"проверка\"");
        // A spreadsheet would take a leading = for a formula. The journal therefore writes
        // '=Иванов, while the log keeps the name as it is.
        state.LearnerName = QStringLiteral("=Иванов");
        windows.showTest();
        return window<TestWindow>("frmMain");
    }
    // The journal's bytes for these record lines after the mark and the
    // header; each run id, made afresh by every run, is left empty.
    static std::string journalWith(std::initializer_list<std::string_view> rows) {
        std::string out = std::string(results::kUtf8Bom) + results::journalHeader();
        // Rows are passed without their last semicolon, which is added here: the empty run id
        // still has a separator before it.
        for (const auto row : rows)
            out += std::string(row) + ";\r\n";
        return out;
    }
    // The journal's bytes with each record's run id (its last field, which
    // must be one) left empty.
    static std::string blankRunIds(const std::string& bytes) {
        std::string out;
        std::size_t at = 0;
        bool header = true;
        // The first clause just declares end. Each pass takes the text up to the next CR LF, and
        // at then skips those two bytes.
        for (std::size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2) {
            std::string row = bytes.substr(at, end - at);
            // Searched from the right because the id comes last and a quoted field, like the title
            // used here, can hold semicolons of its own.
            const std::size_t cut = row.rfind(';');
            // The exchange yields true once, for the header row, which is copied unchanged. It
            // stands first in the condition so that it runs on the very first row whatever that
            // row holds.
            if (!std::exchange(header, false) && cut != std::string::npos) {
                EXPECT_TRUE(results::isRunId(row.substr(cut + 1))) << row;
                // Keeps the semicolon itself: a;b;ID becomes a;b; and so matches what journalWith
                // builds.
                row.resize(cut + 1);
            }
            out += row + "\r\n";
        }
        // Bytes after the last line end are kept, so an unfinished record makes the comparison
        // fail instead of vanishing.
        return out + bytes.substr(at);
    }
    // The record names the machine, so the expected text has to ask for the name at run time.
    static std::string host() { return QSysInfo::machineHostName().toStdString(); }
    // The right answers are 2, 3 and 1, so a run answered 2, 4, 1 scores two of three.
    std::vector<bse::BaseData::Record> threeQuestions() const {
        return {question("Q1", 2), question("Q2", 3), question("Q3", 1)};
    }
};

} // namespace

TEST(JournalDate, LocalTimeWithItsOffsetAlwaysWritten) {
    struct Case {
        // The sign covers hours and minutes together: -19800 seconds is -05:30. A zero offset is
        // written out as +00:00.
        int offsetSeconds;
        const char* expected;
    } cases[] = {
        {3 * 3600, "2026-12-21T14:03:05+03:00"},
        {0, "2026-12-21T14:03:05+00:00"},
        {-(5 * 3600 + 30 * 60), "2026-12-21T14:03:05-05:30"},
        {5 * 3600 + 45 * 60, "2026-12-21T14:03:05+05:45"},
    };
    for (const Case& c : cases) {
        const QDateTime moment(QDate(2026, 12, 21), QTime(14, 3, 5), Qt::OffsetFromUTC,
                               c.offsetSeconds);
        EXPECT_EQ(runner::journalDate(moment).toStdString(), c.expected);
    }
}

TEST_F(Journal, AFinishedRunAppendsItsRecordBeforeTheResultsShow) {
    TestWindow* w = load(baseWith(threeQuestions()));
    ASSERT_NE(w, nullptr);
    w->onMarkClicked(2);
    w->nextButton_->click(); // right
    w->onMarkClicked(4);
    w->nextButton_->click(); // wrong
    desktop.advance(67);     // the clock shows 0:01:07, the date as at the start
    // Moves back the date and time of day but not the time run: the record still says 0:01:07. The
    // timed-out run leaves this step out, and its record is dated 14:03:15, ten seconds after the
    // start.
    desktop.setWallClock(-67);
    w->onClockTick();
    w->onMarkClicked(1);
    w->nextButton_->click(); // right
    ASSERT_NE(window<runner::ResultsWindow>("frmEnd"), nullptr);
    // After the name come 3 questions, 2 right, 1 wrong, the time and the way the run ended, then
    // the given answers 2 4 1 beside the right ones 2 3 1.
    EXPECT_EQ(blankRunIds(testfs::readBytes(journal())),
              journalWith({"2026-12-21 14:03:05;UTC+03:00;\"Журнал; \"\"проверка\"\"\";Проба.bse;"
                           "'=Иванов;3;2;1;0:01:07;завершён;2 4 1;2 3 1;" +
                           host() + ";0;0;0:00:00"}));
    EXPECT_EQ(testfs::readBytes(log()),
              testfs::cp1251Lines({"=Иванов=   2  4  1  True= 2  False= 1"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(Journal, ATimedOutRunRecordsTheUnansweredQuestionsAsNone) {
    bse::BaseData d;
    d.title = "T";
    d.testLimit = {"00", "00", "10"};
    d.questions = {{"Q1", {"a", "b", "c", "d"}, "", 1},
                   {"Q2", {"a", "b", "c", "d"}, "", 1},
                   {"Q3", {"a", "b", "c", "d"}, "", 4}};
    TestWindow* w = load(bse::formatBase(d));
    ASSERT_NE(w, nullptr);
    w->onMarkClicked(3);
    w->nextButton_->click();
    desktop.advance(10);
    w->onClockTick();
    // Follows the clock tick, so that the run's clock already stands at ten seconds when the limit
    // is checked; 10 - 10 leaves nothing, and the run ends without a click.
    w->onTestCountdownTick();
    ASSERT_NE(window<runner::ResultsWindow>("frmEnd"), nullptr);
    // Questions without an answer are recorded as 0 and count as wrong: 3 0 0 against 1 1 4 gives
    // 0 right and 3 wrong.
    EXPECT_EQ(blankRunIds(testfs::readBytes(journal())),
              journalWith({"2026-12-21 14:03:15;UTC+03:00;\"Журнал; \"\"проверка\"\"\";Проба.bse;"
                           "'=Иванов;3;0;3;0:00:10;время вышло;3 0 0;1 1 4;" +
                           host() + ";0;0;0:00:00"}));
    EXPECT_EQ(testfs::readBytes(log()),
              testfs::cp1251Lines({"=Иванов=   3  0  0  True= 0  False= 3"}));
}

TEST_F(Journal, ACancelledRunIsRecordedThoughTheLogIsNot) {
    TestWindow* w = load(baseWith(threeQuestions()));
    ASSERT_NE(w, nullptr);
    w->onMarkClicked(2);
    w->nextButton_->click();
    desktop.advance(42); // the clock shows 0:00:42, the date as at the start
    desktop.setWallClock(-42);
    w->onClockTick();
    // Queued before the click, because the confirmation is asked while the click is being handled.
    desktop.answers = {ui::Answer::Yes};
    w->cancelButton_->click();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(log()));
    // The total stays at three although one question was answered: that one is right, and the two
    // not reached count as wrong.
    EXPECT_EQ(blankRunIds(testfs::readBytes(journal())),
              journalWith({"2026-12-21 14:03:05;UTC+03:00;\"Журнал; \"\"проверка\"\"\";Проба.bse;"
                           "'=Иванов;3;1;2;0:00:42;остановлен;2 0 0;2 3 1;" +
                           host() + ";0;0;0:00:00"}));
}

TEST_F(Journal, CancelAnsweredNoRecordsNothing) {
    TestWindow* w = load(baseWith(threeQuestions()));
    ASSERT_NE(w, nullptr);
    desktop.answers = {ui::Answer::No};
    w->cancelButton_->click();
    EXPECT_FALSE(std::filesystem::exists(journal()));
    EXPECT_EQ(window<TestWindow>("frmMain"), w);
}

// A journal that cannot be written is told and logged; the run then goes on
// exactly as without a journal, in each way a run can end.
TEST_F(Journal, AJournalThatCannotBeWrittenIsToldAndChangesNothingElse) {
    enum class End { Finished, Cancelled };
    for (const End end : {End::Finished, End::Cancelled}) {
        freshProgram();
        desktop.clock = QDateTime(QDate(2026, 12, 21), QTime(14, 3, 5));
        // The pass before left a folder under the journal's name and, after a finished run, a log.
        // An old log would break the check that a cancelled run writes none.
        std::filesystem::remove_all(journal());
        std::filesystem::remove_all(log());
        std::filesystem::create_directory(journal()); // a folder in the journal's place
        TestWindow* w = load(baseWith({question("Q1", 2)}));
        ASSERT_NE(w, nullptr);
        w->onMarkClicked(2);
        if (end == End::Finished) {
            w->nextButton_->click();
        } else {
            desktop.answers = {ui::Answer::Yes};
            w->cancelButton_->click();
        }
        const auto& shown = desktop.messages;
        // A cancelled run shows two messages, the question whether to stop and then the warning.
        // The warning comes last in both cases, so back() finds it.
        ASSERT_EQ(shown.size(), end == End::Finished ? 1u : 2u);
        const auto& warning = shown.back();
        EXPECT_EQ(warning.icon, ui::Icon::Warning);
        EXPECT_TRUE(warning.text.contains(qpath(journal()))) << warning.text.toStdString();
        // Opening a folder for writing fails with EISDIR, and the warning must give that reason
        // along with the path.
        EXPECT_TRUE(warning.text.contains(QString::fromStdString(bse::failureText(EISDIR))))
            << warning.text.toStdString();
        EXPECT_TRUE(std::filesystem::is_empty(journal()));
        if (end == End::Finished) {
            EXPECT_NE(window<runner::ResultsWindow>("frmEnd"), nullptr);
            EXPECT_EQ(testfs::readBytes(log()),
                      testfs::cp1251Lines({"=Иванов=   2  True= 1  False= 0"}));
            EXPECT_EQ(desktop.endCount, 0);
        } else {
            EXPECT_FALSE(std::filesystem::exists(log()));
            EXPECT_EQ(desktop.endCount, 1);
        }
    }
}

TEST_F(Journal, AResultLogThatFailsLeavesTheJournalRecordInPlace) {
    std::filesystem::create_directory(log());
    TestWindow* w = load(baseWith({question("Q1", 2)}));
    ASSERT_NE(w, nullptr);
    // No mark is clicked first, so the run goes on with answer 1; the right one is 2, which makes
    // the score 0 of 1.
    w->nextButton_->click();
    // The log line goes to the user's own folder, and the one message says so.
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Не удалось записать файл результатов\n%1\n%2\n"
                             "Результат сохранён в папке\n%3")
                  .arg(qpath(log()), QString::fromStdString(bse::failureText(EISDIR)),
                       qpath(userFolder())));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Warning);
    EXPECT_EQ(testfs::readBytes(userFolder() / "Result.res"),
              testfs::cp1251Lines({"=Иванов=   1  True= 0  False= 1"}));
    // Just the file that failed moves to the user's folder; the journal was written in its usual
    // place.
    EXPECT_FALSE(std::filesystem::exists(userFolder() / "Results.csv"));
    // The score stays on screen all the same.
    EXPECT_EQ(desktop.endCount, 0);
    // Read back as records instead of compared as bytes, so the run id needs no blanking.
    const auto read = results::readJournal(testfs::readBytes(journal()));
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].ended, results::Ended::Finished);
    EXPECT_EQ(read.records[0].answers, std::vector<int>{1});
}
