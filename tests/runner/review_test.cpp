// SPDX-License-Identifier: GPL-3.0-or-later
// What the teacher may add to a run: the review of the answers after it
// (Test.conf), and the count of times the learner left the test window.
#include "resultsWindow.h"
#include "reviewWindow.h"
#include "runner_fixture.h"
#include "testConf.h"
#include "testWindow.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

using namespace runnertest;
using runner::SteadyTime;

// Checks the optional review of answers and the count of absences from the test window, from the
// setting in Test.conf up to the open windows. The configuration tests parse text and a file into
// the review flag. The Review tests finish a run, show the results window and read the table its
// button opens. The focus tests first drive a run with explicit times, then send activation events
// to a real test window, whose run must record them in the same way.
TEST(TestConfFile, KeysValuesCommentsAndWhatIsIgnored) {
    // Pairs a file's text with the review flag it must give. Case and surrounding blanks don't
    // matter, and the last valid line wins: yes then no gives false, while yes then perhaps stays
    // true because a bad value leaves the earlier one in force.
    struct Case {
        const char* text;
        bool review;
    } cases[] = {
        {"", false},
        {"review = yes\n", true},
        {"# review = yes\n", false},
        {"  Review=YES  \r\n", true},
        {"review = yes\nreview = no\n", false},
        {"review = perhaps\n", false}, // a bad value: ignored
        {"review = yes\nreview = perhaps\n", true},
        {"colour = red\nreview = on\n", true}, // an unknown key: ignored
        {"review\nreview = 1\n", true},        // a line without '=': ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            runner::parseTestConf(QString::fromUtf8(c.text), QStringLiteral("Test.conf")).review,
            c.review)
            << c.text;
}

// Calls the reader twice on one folder, before and after the file is written, so a missing file
// must give false and the second call must read the disk again.
TEST(TestConfFile, ReadFromTheProgramFolder) {
    testfs::TempDir dir;
    const QString folder = QFile::decodeName(dir.path().c_str());
    EXPECT_FALSE(runner::readTestConf(folder).review); // no file: as before
    testfs::writeBytes(dir / "Test.conf", "# the teacher's settings\nreview = yes\n");
    EXPECT_TRUE(runner::readTestConf(folder).review);
}

namespace {

class Review : public RunnerFixture {
protected:
    // A run of three questions, answered б), none right, а): hints as given.
    void endThreeQuestionRun(std::string_view hint) {
        // Only the first question carries the hint passed in, so an empty hint leaves the whole
        // run without any.
        const auto path =
            writeTopic("r.bse", baseWith({question("Столица <b>Франции</b>?", 2,
                                                   {"Лион", "Париж", "none", "none"}, hint),
                                          question("Q2", 1), question("Q3", 1)}));
        state.BasePath = qpath(path);
        state.TopicTitle = QStringLiteral("Проба");
        state.LearnerName = QStringLiteral("Петров");
        windows.showTest();
        auto* w = window<runner::TestWindow>("frmMain");
        // A failed assertion here leaves only this helper; the calling test goes on after it.
        ASSERT_NE(w, nullptr);
        // Mark 2 matches the right answer of question 1, while mark 3 on question 2 misses its
        // right answer 1, which gives one right and one wrong row.
        w->onMarkClicked(2);
        w->onNextClicked();
        w->onMarkClicked(3);
        w->onNextClicked();
        // Cut off on question 3: no answer.
        w->run()->interrupt();
    }
    runner::ResultsWindow* results() { return window<runner::ResultsWindow>("frmEnd"); }
};

} // namespace

TEST_F(Review, OffTheResultsWindowIsAsBefore) {
    state.Run.reset();
    endRun(QStringLiteral("Петров"), {1, 2}, {1, 1});
    windows.showResults();
    runner::ResultsWindow* r = results();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->findChild<QPushButton*>(QStringLiteral("cmdReview")), nullptr);
    // With the review off, only the about and exit buttons may exist.
    EXPECT_EQ(r->findChildren<QPushButton*>().size(), 2);
}

TEST_F(Review, OnAButtonBetweenTheOthersOpensTheListOfAnswers) {
    endRun(QStringLiteral("Петров"), {1, 2}, {1, 1});
    windows.showResults();
    // Measured while the review is still off, these places and the size are what the window with
    // the extra button must keep.
    const QRect aboutBefore = results()->aboutButton_->geometry();
    const QRect exitBefore = results()->exitButton_->geometry();
    const QSize sizeBefore = results()->size();
    // The lookup goes by object name among visible windows, so the first results window must be
    // gone before a second one is opened.
    closeAll();

    state.ReviewAllowed = true;
    state.Run.reset();
    endThreeQuestionRun("Город на Сене");
    windows.showResults();
    runner::ResultsWindow* r = results();
    ASSERT_NE(r, nullptr);
    auto* button = r->findChild<QPushButton*>(QStringLiteral("cmdReview"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Разбор ответов"));
    EXPECT_EQ(r->aboutButton_->geometry(), aboutBefore);
    EXPECT_EQ(r->exitButton_->geometry(), exitBefore);
    EXPECT_EQ(r->size(), sizeBefore);
    EXPECT_FALSE(button->geometry().intersects(aboutBefore));
    EXPECT_FALSE(button->geometry().intersects(exitBefore));

    QStringList cells, spoken, headers;
    // Must be set before the click, since the dialog is read and closed from inside it; the lists
    // are compared once the click returns.
    desktop.onModal = [&](QDialog& d) {
        auto* table = d.findChild<QTableWidget*>(QStringLiteral("tblReview"));
        if (!table)
            return 0;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        for (int row = 0; row < table->rowCount(); ++row)
            for (int c = 0; c < table->columnCount(); ++c) {
                // Cells are gathered row by row, so with six columns the item at row r and column
                // c lands at index 6r + c.
                cells << table->item(row, c)->text();
                spoken << table->item(row, c)->data(Qt::AccessibleTextRole).toString();
            }
        // Esc closes it.
        QTest::keyClick(table, Qt::Key_Escape);
        return d.isVisible() ? 1 : d.result();
    };
    button->click();
    EXPECT_EQ(desktop.modalDialogs, 1);
    EXPECT_EQ(headers, (QStringList{"№", "Вопрос", "Ваш ответ", "Правильный ответ", "Результат",
                                    "Подсказка"}));
    // The tags in question 1 must stay visible as plain text. The unanswered question 3 still
    // shows its right answer and counts as wrong.
    EXPECT_EQ(cells, (QStringList{"1", "Столица <b>Франции</b>?", "б) Париж", "б) Париж", "верно",
                                  "Город на Сене", //
                                  "2", "Q2", "в) c", "а) a", "неверно", "", "3", "Q3", "нет ответа",
                                  "а) a", "неверно", ""}));
    // Index 2 is the learner's answer in the first row; its accessible text puts the column header
    // before the cell text.
    EXPECT_EQ(spoken[2], QStringLiteral("Ваш ответ: б) Париж"));
}

// Five columns instead of six: the hint column goes when no question has a hint, and the three
// rows stay.
TEST_F(Review, WithoutHintsThereIsNoHintColumn) {
    state.ReviewAllowed = true;
    endThreeQuestionRun("");
    runner::ReviewWindow review(*state.Run, nullptr);
    EXPECT_EQ(review.table_->columnCount(), 5);
    EXPECT_EQ(review.table_->rowCount(), 3);
}

// The run counts each spell in another window once, and its length; a run
// that has ended counts no more.
TEST(FocusLost, EachSpellAwayIsCountedOnce) {
    auto base = bse::readBase(
        std::make_shared<const std::string>(baseWith({question("Q1", 1), question("Q2", 1)})));
    // The base is moved out of the result below, so a failed read has to stop the test here.
    ASSERT_TRUE(base);
    runner::TestRun run(std::move(*base), {}, SteadyTime(0));
    // The spell runs from the first leave at 1000 to the first return at 4000, so 3000 ms; the
    // repeated calls neither restart nor extend it.
    run.leaveWindow(SteadyTime(1'000));
    run.leaveWindow(SteadyTime(2'000)); // still away
    run.returnToWindow(SteadyTime(4'000));
    run.returnToWindow(SteadyTime(5'000)); // still back
    EXPECT_EQ(run.focusLost(), 1);
    EXPECT_EQ(run.awayTime(), std::chrono::milliseconds(3'000));
    run.leaveWindow(SteadyTime(6'000));
    // A tick brings in the spell still open: 3000 + (8500 - 6000) = 5500 ms.
    run.tick(SteadyTime(8'500));
    EXPECT_EQ(run.focusLost(), 2);
    EXPECT_EQ(run.awayTime(), std::chrono::milliseconds(5'500));
    run.next(SteadyTime(9'000));
    // The second of two questions is left here, which ends the run and closes the spell: 3000 +
    // (10000 - 6000) = 7000 ms.
    run.next(SteadyTime(10'000)); // ends while away: the spell ends with it
    ASSERT_FALSE(run.running());
    EXPECT_EQ(run.awayTime(), std::chrono::milliseconds(7'000));
    run.leaveWindow(SteadyTime(11'000));
    EXPECT_EQ(run.focusLost(), 2);
}

TEST_F(RunnerFixture, TheTestWindowTellsTheRunWhenAnotherWindowTakesTheFocus) {
    state.BasePath = qpath(writeTopic("f.bse", baseWith({question("Q1", 1), question("Q2", 1)})));
    windows.showTest();
    auto* w = window<runner::TestWindow>("frmMain");
    ASSERT_NE(w, nullptr);
    QApplication::setActiveWindow(nullptr);
    desktop.advance(2);
    QEvent change(QEvent::ActivationChange);
    // The event is sent by hand after the active window is cleared, so the test doesn't depend on
    // a window manager to deliver it.
    QApplication::sendEvent(w, &change); // the focus went to another program
    EXPECT_EQ(w->run()->focusLost(), 1);

    // A box of the program's own is no leaving.
    desktop.advance(3);
    // Coming back three seconds after the leave closes the spell at 3000 ms.
    QApplication::setActiveWindow(w);
    QApplication::sendEvent(w, &change);
    EXPECT_EQ(w->run()->awayTime(), std::chrono::milliseconds(3'000));
    QMessageBox box;
    box.show();
    // The program still has an active window, the box, so the same event must leave the count at
    // 1.
    QApplication::setActiveWindow(&box);
    QApplication::sendEvent(w, &change);
    EXPECT_EQ(w->run()->focusLost(), 1);
    box.hide();
}
