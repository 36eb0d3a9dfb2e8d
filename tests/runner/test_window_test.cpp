// SPDX-License-Identifier: GPL-3.0-or-later
#include "failure.h"
#include "log_capture.h"
#include "resultsWindow.h"
#include "runner_fixture.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cerrno>
#include <cstring>

using namespace runnertest;
using runner::TestWindow;

namespace {

// Plays the test window from the loading of a base to its end: results, a cancelled run, a closed
// window or a failed load. A typical test writes a base, shows the window through load(), then
// clicks widgets or calls handlers directly and compares state.Run with what the labels show. The
// desktop object takes the place of message boxes, time and the end of the program: answers are
// set before a box opens, and messages and endCount are read afterwards.
class TestWindowTest : public RunnerFixture {
protected:
    // Loads the test window on a base written with bytes.
    TestWindow* load(std::string_view bytes, const char* title = "Проба") {
        // The bytes are written as they are, so a damaged base can be passed too. showTest() takes
        // no arguments, so the path, title and name must be in state before the call. A failed
        // load gives null.
        const auto path = dir / "base.bse";
        testfs::writeBytes(path, bytes);
        state.BasePath = qpath(path);
        state.TopicTitle = QString::fromUtf8(title);
        state.LearnerName = QStringLiteral("Ученик");
        windows.showTest();
        return window<TestWindow>("frmMain");
    }
    // QPixmap has no equality operator, so the pictures are compared as images. The window's own
    // tickMark_ is the pattern.
    static bool ticked(QLabel* opt, const TestWindow& w) {
        return opt->pixmap().toImage() == w.tickMark_->pixmap().toImage();
    }
    static bool empty(QLabel* opt, const TestWindow& w) {
        return opt->pixmap().toImage() == w.emptyMark_->pixmap().toImage();
    }
    // A failed load, Cancel and the close box must leave no Result.res; a run that times out
    // writes it.
    bool logExists() const { return std::filesystem::exists(dir / "Result.res"); }
};

// Replaces what stands before the first CRLF and keeps the CRLF. Without one, find() gives npos
// and the whole text would be replaced.
std::string withFirstLine(std::string bytes, std::string_view line1) {
    bytes.replace(0, bytes.find("\r\n"), line1);
    return bytes;
}

} // namespace

TEST_F(TestWindowTest, LoadFailuresAreReportedAndFollowedAsTheyShouldBe) {
    const std::string good = baseWith({question("Q", 1)});
    std::string badFlag = good;
    // Old and new text are both six characters, so nothing else in the base moves. If the text
    // were not found, replace() would throw at position npos.
    badFlag.replace(badFlag.find("flag=1"), 6, "flag=x");
    struct Case {
        const char* what;
        std::string bytes;
        QString message;
        bool backToStart;
    };
    // The wrong header differs from [VarnekonBaseFile.2.0] in letter case alone, so the match is
    // case sensitive. It is also the one row that leads back to the start window; the other three
    // end the program.
    const Case cases[] = {
        {"empty file", "", QStringLiteral("Пустой файл!"), false},
        {"no questions", testfs::cp1251Lines({"[VarnekonBaseFile.2.0]", "T=x", "a", "b"}),
         QStringLiteral("База не содержит вопросов!"), false},
        {"wrong header", withFirstLine(good, "[varnekonbasefile.2.0]"),
         QStringLiteral("Неверная кодировка базы!"), true},
        {"unreadable flag", badFlag,
         QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages and endCount are compared as totals, so a row must not inherit those of the row
        // before.
        freshProgram();
        EXPECT_EQ(load(c.bytes), nullptr);
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text, c.message);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::Ok);
        // A failed load has one of two outcomes, never both: the program ends, or the start window
        // opens and the program goes on.
        EXPECT_EQ(desktop.endCount, c.backToStart ? 0 : 1);
        auto* start = window<runner::StartWindow>("frmChose");
        EXPECT_EQ(start != nullptr, c.backToStart);
        if (start) {
            EXPECT_TRUE(start->isModal());
        }
        EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
        EXPECT_FALSE(logExists());
    }
}

TEST_F(TestWindowTest, AFailedLoadIsLoggedWithItsCausePathAndLine) {
    std::string badFlag = baseWith({question("Q", 1)});
    badFlag.replace(badFlag.find("flag=1"), 6, "flag=x");
    testui::LogCapture log;
    EXPECT_EQ(load(badFlag), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    const QString where = qpath(dir / "base.bse") + QStringLiteral(":11");
    EXPECT_EQ(log.warnings("quiz.runner",
                           {QStringLiteral("cannot load the base"), QStringLiteral("format error"),
                            where, QStringLiteral("flag=")}),
              1);

    freshProgram();
    testui::LogCapture missing;
    state.BasePath = qpath(dir / "missing.bse");
    windows.showTest();
    // The log tells a missing file from a damaged one by the text for ENOENT. The message box does
    // not: it shows the same words for both.
    EXPECT_EQ(missing.warnings("quiz.runner", {qpath(dir / "missing.bse"),
                                               QString::fromStdString(bse::failureText(ENOENT))}),
              1);
}

TEST_F(TestWindowTest, AFileThatCannotBeOpenedEndsTheProgram) {
    // load() would create the file, so the path is set by hand.
    state.BasePath = qpath(dir / "missing.bse");
    windows.showTest();
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    EXPECT_EQ(desktop.texts(),
              QStringList{
                  QStringLiteral("Данный файл не соответствует кодировке Varnekon Base File 2.0")});
    EXPECT_EQ(desktop.endCount, 1);
}

TEST_F(TestWindowTest, LoadShowsQuestionOneWithVariantOneChosen) {
    TestWindow* w =
        load(baseWith({question("Первый?", 2, {"да", "нет", "может", "никогда"}, "Подумай"),
                       question("Второй?", 1)}));
    ASSERT_NE(w, nullptr);
    // The number in brackets is the count of questions, not the current question.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Проба (2)"));
    EXPECT_EQ(w->questionText_->toPlainText(), QStringLiteral("Первый?"));
    EXPECT_EQ(w->variantTextA_->toPlainText(), QStringLiteral("да"));
    EXPECT_EQ(w->variantTextD_->toPlainText(), QStringLiteral("никогда"));
    EXPECT_EQ(w->hintIcon_->toolTip(), QStringLiteral("Подумай"));
    EXPECT_EQ(w->numberLabel_->text(), QStringLiteral("1"));
    EXPECT_EQ(w->rightLabel_->text(), QStringLiteral("0"));
    EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("0"));
    EXPECT_EQ(w->testTimeLabel_->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(w->questionTimeLabel_->text(), QStringLiteral("00:00:00"));
    // A limit of 00:00:00 is no limit: the labels still show it, but the run reports neither limit
    // as set.
    EXPECT_FALSE(state.Run->hasTestLimit());
    EXPECT_FALSE(state.Run->hasQuestionLimit());
    EXPECT_TRUE((state.Run->chosen() == 1) && !(state.Run->chosen() == 2) &&
                !(state.Run->chosen() == 3) && !(state.Run->chosen() == 4));
    EXPECT_TRUE(ticked(w->markA_, *w));
    EXPECT_TRUE(empty(w->markB_, *w));
    EXPECT_EQ(state.Run->currentQuestion(), 1);
    // 0 stands for a question not answered yet; the variant chosen at the start counts only after
    // Next.
    EXPECT_EQ(state.Run->answers(), (std::vector<int>{0, 0}));
    EXPECT_EQ(w->emptyMark_->pixmap().size(), QSize(17, 17));
    EXPECT_EQ(w->tickMark_->pixmap().size(), QSize(17, 17));
    // A hidden holder of the picture that empty() compares the visible marks with.
    EXPECT_FALSE(w->emptyMark_->isVisible());
    EXPECT_FALSE(w->questionElapsedLabel_->isVisible());
    // Milliseconds. The clock ticks three times as often as the countdowns, which work from the
    // elapsed time its last tick stored.
    EXPECT_EQ(w->clockTimer_->interval(), 100);
    EXPECT_EQ(w->testCountdownTimer_->interval(), 300);
    EXPECT_EQ(w->questionCountdownTimer_->interval(), 300);
    // All three timers run even here, where no limit is set.
    EXPECT_TRUE(w->clockTimer_->isActive() && w->testCountdownTimer_->isActive() &&
                w->questionCountdownTimer_->isActive());
    EXPECT_EQ(w->nextButton_->toolTip(), QStringLiteral("Следующий вопрос"));
    EXPECT_EQ(w->cancelButton_->toolTip(), QStringLiteral("Выход из теста"));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(TestWindowTest, AnEmptyTitleLeavesTheSpaceBeforeTheCount) {
    // Both the base's own title and state.TopicTitle are empty, so neither can fill the gap.
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}, ""), "");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral(" (2)"));
}

TEST_F(TestWindowTest, LimitTextsComeFromLinesThreeAndFour) {
    bse::BaseData d;
    d.title = "T";
    // The two limits differ, ten minutes and thirty seconds, so a mix-up of the two lines would
    // show.
    d.testLimit = {"00", "10", "00"};
    d.questionLimit = {"00", "00", "30"};
    d.questions = {question("Q", 1)};
    TestWindow* w = load(bse::formatBase(d));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->run()->testLimitText(), QStringLiteral("00:10:00"));
    EXPECT_EQ(w->run()->questionLimitText(), QStringLiteral("00:00:30"));
    EXPECT_EQ(w->testTimeLabel_->text(), QStringLiteral("00:10:00"));
    EXPECT_EQ(w->questionTimeLabel_->text(), QStringLiteral("00:00:30"));
    EXPECT_TRUE(state.Run->hasTestLimit());
    EXPECT_TRUE(state.Run->hasQuestionLimit());
}

TEST_F(TestWindowTest, CoversHideTheValuesWhoseFlagIsOff) {
    // The last two rows are exact opposites, so every cover is seen both shown and hidden, and one
    // tied to its neighbour's flag fails.
    const bse::Flags cases[] = {
        {false, false, false, false, false, false},
        {true, false, true, false, true, false},
        {false, true, false, true, false, true},
    };
    for (const bse::Flags& f : cases) {
        TestWindow* w = load(baseWith({question("Q", 1)}, "T", f));
        ASSERT_NE(w, nullptr);
        // Index 0 is a filler, so that i fits covers_[i] and the names Label1(1) to Label1(6).
        const bool flags[] = {false,
                              f.ShowTime,
                              f.ShowQuestionTime,
                              f.ShowQuestionTest,
                              f.ShowFalseAnswers,
                              f.ShowTrueAnswers,
                              f.ShowNum};
        // Must keep the order of flags[]: index 3, for one, pairs ShowQuestionTest with
        // testTimeLabel_.
        QLabel* const values[] = {nullptr,           w->elapsedLabel_, w->questionTimeLabel_,
                                  w->testTimeLabel_, w->wrongLabel_,   w->rightLabel_,
                                  w->numberLabel_};
        for (std::size_t i = 1; i <= 6; ++i) {
            QLabel* cover = w->covers_[i];
            EXPECT_EQ(cover->objectName(), QStringLiteral("Label1(%1)").arg(i));
            EXPECT_EQ(cover->isVisible(), !flags[i]) << i;
            EXPECT_EQ(state.Flags, f);
            // isVisible() is also false when an ancestor is hidden. The shared, visible parent
            // makes sure that a hidden cover comes from its own flag.
            EXPECT_EQ(cover->parentWidget(), values[i]->parentWidget()) << i;
            EXPECT_TRUE(values[i]->isVisible()) << i; // the value runs on underneath
            EXPECT_TRUE(cover->parentWidget()->isVisible()) << i;
        }
        // The next row loads another window of the same name, and the lookup by name must not find
        // this one.
        closeAll();
    }
}

TEST_F(TestWindowTest, AVariantWithoutAnswerIsBlankAndDisabled) {
    // The word none, in any letter case, marks a variant that is not offered.
    TestWindow* w = load(baseWith({question("Q", 1, {"a", "none", "c", "NoNe"})}));
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->variantTextA_->isEnabled() && w->markA_->isEnabled());
    EXPECT_FALSE(w->variantTextB_->isEnabled());
    EXPECT_FALSE(w->markB_->isEnabled());
    EXPECT_EQ(w->variantTextB_->toPlainText(), QString());
    EXPECT_FALSE(w->variantTextD_->isEnabled());
    EXPECT_FALSE(w->markD_->isEnabled());
    // A disabled widget drops mouse events, and the run itself refuses a variant that is not
    // offered, so the choice stays at 1.
    QTest::mouseClick(w->markB_, Qt::LeftButton);
    EXPECT_TRUE((state.Run->chosen() == 1));
    EXPECT_FALSE((state.Run->chosen() == 2));
}

TEST_F(TestWindowTest, AClickOnTheMarkOrTheTextChoosesTheVariant) {
    TestWindow* w = load(baseWith({question("Q", 1)}));
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->markC_, Qt::LeftButton);
    EXPECT_TRUE((state.Run->chosen() == 3) && !(state.Run->chosen() == 1));
    EXPECT_TRUE(ticked(w->markC_, *w));
    EXPECT_TRUE(empty(w->markA_, *w));
    // A QTextEdit gets its mouse events through its viewport, so the click has to be sent there.
    QTest::mouseClick(w->variantTextB_->viewport(), Qt::LeftButton);
    EXPECT_TRUE((state.Run->chosen() == 2) && !(state.Run->chosen() == 3));
    EXPECT_TRUE(ticked(w->markB_, *w));
    EXPECT_TRUE(empty(w->markC_, *w));
    QTest::mouseClick(w->markB_, Qt::LeftButton); // already chosen: nothing changes
    EXPECT_TRUE((state.Run->chosen() == 2));
    EXPECT_TRUE(ticked(w->markB_, *w));
}

TEST_F(TestWindowTest, TheChoiceCarriesOverToTheNextQuestion) {
    TestWindow* w = load(baseWith({question("Q1", 3), question("Q2", 1),
                                   question("Q3", 1, {"a", "b", "none", "d"}), question("Q4", 3)}));
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w->markC_, Qt::LeftButton);
    w->nextButton_->click();
    EXPECT_EQ(state.Run->currentQuestion(), 2);
    EXPECT_TRUE((state.Run->chosen() == 3));
    EXPECT_TRUE(ticked(w->markC_, *w));
    w->nextButton_->click(); // at once: в) again
    // Question 3 has в) switched off; the tick stays on the disabled mark.
    EXPECT_FALSE(w->markC_->isEnabled());
    EXPECT_TRUE((state.Run->chosen() == 3));
    EXPECT_TRUE(ticked(w->markC_, *w));
    w->nextButton_->click();
    // The answers 3, 3, 3 against the right ones 3, 1, 1 make one right and two wrong. Question 4
    // is not answered yet, so it stays 0 and counts in neither label.
    EXPECT_EQ(state.Run->answers(), (std::vector<int>{3, 3, 3, 0}));
    EXPECT_EQ(state.Run->rightCount(), 1);
    EXPECT_EQ(w->numberLabel_->text(), QStringLiteral("4"));
    EXPECT_EQ(w->rightLabel_->text(), QStringLiteral("1"));
    EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("2"));
}

TEST_F(TestWindowTest, ACorrectAnswerOutsideOneToFourNeverScores) {
    for (int right : {0, 5, 255}) {
        // The second question keeps the window open after Next, so its labels can still be read.
        TestWindow* w = load(baseWith({question("Q1", right), question("Q2", 1)}));
        ASSERT_NE(w, nullptr);
        // Choosing alone scores nothing. The loop leaves variant 4 chosen, and that is the answer
        // Next then records as wrong.
        for (int k = 1; k <= 4; ++k) {
            w->onMarkClicked(k);
            EXPECT_EQ(state.Run->rightCount(), 0);
        }
        w->nextButton_->click();
        EXPECT_EQ(state.Run->rightCount(), 0) << right;
        EXPECT_EQ(state.Run->answer(1), 4);
        EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("1"));
        closeAll();
    }
}

TEST_F(TestWindowTest, EnterPressesNextWhereverTheFocusIs) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1), question("Q3", 1),
                                   question("Q4", 1), question("Q5", 1)}));
    ASSERT_NE(w, nullptr);
    // The cancel button is among the targets: Enter on it must move on and not open the cancel
    // box.
    QWidget* const targets[] = {w->variantTextA_, w->questionText_, w->cancelButton_, w};
    // Four presses lead from question 1 to question 5, so the keypad's Enter below answers the
    // last one and opens the results.
    int expected = 1;
    for (QWidget* target : targets) {
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(state.Run->currentQuestion(), ++expected) << target->objectName().toStdString();
    }
    QTest::keyClick(w->variantTextD_, Qt::Key_Enter); // the keypad's Enter as well
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd") != nullptr, true);
}

TEST_F(TestWindowTest, CancelAsksAndStopsOnlyOnYes) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}));
    ASSERT_NE(w, nullptr);
    desktop.answers = {ui::Answer::No};
    w->cancelButton_->click();
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Вы уверены, что хотите прекратить тестирование?"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(window<TestWindow>("frmMain"), w);
    EXPECT_EQ(desktop.endCount, 0);
    w->nextButton_->click();
    EXPECT_EQ(state.Run->currentQuestion(), 2); // the run goes on

    desktop.answers = {ui::Answer::Yes};
    w->cancelButton_->click();
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    // Yes ends the program directly: no results window and no Result.res, although question 1 was
    // already answered.
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(logExists());
    EXPECT_EQ(desktop.unexpected, 0);
}

// The clocks run on while the learner is asked; a time-out then ends the
// run under the open box. The window, the box's parent, outlives the box
// (the program's windows keep it), and Yes afterwards changes nothing.
TEST(CancelBox, ARunThatTimesOutWhileTheLearnerIsAskedEndsWithItsResults) {
    // Set up by hand, as this test needs a LoopingDesktop, whose duringMessage runs while the box
    // is open. Desktop and state are declared before windows, which takes both, and so are
    // destroyed after it.
    testfs::TempDir dir;
    LoopingDesktop desktop;
    runner::RunnerState state;
    state.ProgramDir = QFile::decodeName(dir.path().c_str());
    bse::BaseData d;
    d.title = "T";
    d.testLimit = {"00", "00", "10"};
    d.questions = {{"Q1", {"a", "b", "c", "d"}, "", 1}, {"Q2", {"a", "b", "c", "d"}, "", 1}};
    testfs::writeBytes(dir / "t.bse", bse::formatBase(d));
    state.BasePath = QFile::decodeName((dir / "t.bse").c_str());
    runner::RunnerWindows windows(state, desktop);
    windows.showTest();
    // A QPointer turns null when its window is deleted, which a plain pointer could not tell the
    // check below.
    QPointer<TestWindow> w;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* m = dynamic_cast<TestWindow*>(top))
            w = m;
    ASSERT_TRUE(w);

    desktop.answers = {ui::Answer::Yes};
    // The order matters: the clock tick stores the ten elapsed seconds, and the countdown then
    // finds the ten-second limit used up. Before a first clock tick the countdown does nothing.
    desktop.duringMessage = [&] {
        desktop.advance(10);
        w->onClockTick();
        w->onTestCountdownTick();
    };
    w->onCancelClicked();
    EXPECT_EQ(desktop.parentsLost, 0);
    // Carries out any deletion left pending by deleteLater(), so a window that was due to go would
    // be gone before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w.isNull()); // kept, closed
    EXPECT_FALSE(w->isVisible());
    // The time-out came first, so the late Yes must not turn the ending into a cancelled one.
    EXPECT_EQ(state.Run->ending(), results::Ended::Time);
    EXPECT_EQ(state.Run->resultTime(), QStringLiteral("0:00:10"));
    EXPECT_EQ(desktop.endCount, 0);
    // Variant 1, the right answer, was chosen on Q1 but never confirmed with Next, so it counts as
    // False just like Q2, which was not reached.
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              testfs::cp1251Lines({"=   0  0  True= 0  False= 2"}));
    bool resultsShown = false;
    for (QWidget* top : QApplication::topLevelWidgets())
        resultsShown |= top->objectName() == QLatin1String("frmEnd") && top->isVisible();
    EXPECT_TRUE(resultsShown);
    // Deletes the windows while desktop, state and windows still exist. deleteLater() keeps the
    // pointers in the list valid during the loop, even if one window owns another.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName().startsWith(QLatin1String("frm")))
            top->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TestWindowTest, TheCloseBoxEndsTheProgramWithoutResults) {
    TestWindow* w = load(baseWith({question("Q1", 1)}));
    ASSERT_NE(w, nullptr);
    // Unlike the cancel button, closing the window asks nothing.
    w->close();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_FALSE(logExists());
}

TEST_F(TestWindowTest, NoHandlerRunsOnceTheProgramEnds) {
    TestWindow* w = load(baseWith({question("Q1", 1), question("Q2", 1)}));
    ASSERT_NE(w, nullptr);
    // From here on every handler must return without effect. An accepted Next would show as
    // question 2, an accepted mark as choice 3, and an accepted cancel as a message.
    desktop.quit();
    w->onNextClicked();
    w->onMarkClicked(3);
    w->onCancelClicked();
    w->onClockTick();
    w->onTestCountdownTick();
    EXPECT_EQ(state.Run->currentQuestion(), 1);
    EXPECT_TRUE((state.Run->chosen() == 1));
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(window<runner::ResultsWindow>("frmEnd"), nullptr);
    EXPECT_FALSE(w->running());
}

TEST_F(TestWindowTest, TheLastQuestionEndsTheRunWithTheShownTime) {
    TestWindow* w = load(baseWith({question("Q1", 2)}));
    ASSERT_NE(w, nullptr);
    // This moves the desktop's time only; the clock tick brings the seven seconds to the run
    // before the last answer ends it.
    desktop.advance(7); // the clock shows 0:00:07
    w->onClockTick();
    w->onMarkClicked(2);
    w->nextButton_->click();
    EXPECT_EQ(state.Run->resultTime(), QStringLiteral("0:00:07"));
    EXPECT_EQ(state.Run->rightCount(), 1);
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    auto* end = window<runner::ResultsWindow>("frmEnd");
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->questionsLabel_->text(), QStringLiteral("1"));
    // The end of a run opens the results and does not end the program.
    EXPECT_EQ(desktop.endCount, 0);
}

TEST_F(TestWindowTest, LoadHoldsTheMinimumOuterSize) {
    TestWindow* w = load(baseWith({question("Q1", 1)}));
    ASSERT_NE(w, nullptr);
    // The limit of 641 by 489 holds for the outer size. With a frame adding 2 by 30, for example,
    // minimumSize() would be 639 by 459. No maximum is set, so Qt's default stays.
    const QSize margins = w->frameGeometry().size() - w->size();
    EXPECT_EQ(w->minimumSize() + margins, QSize(641, 489));
    EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
