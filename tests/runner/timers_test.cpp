// SPDX-License-Identifier: GPL-3.0-or-later
// The test window's clocks, driven by a scripted clock: each round of ticks
// runs Timer1, then Timer2 and Timer3, as the intervals order them.
#include "layout.h"
#include "resultsWindow.h"
#include "runnerWindows.h"
#include "testWindow.h"

#include "scripted_desktop.h"
#include "testfs.h"
#include "twips.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using runner::TestWindow;

namespace {

// Cuts by fixed positions, so each field must have two digits: "00:00:10" gives {"00", "00",
// "10"}. A string shorter than six characters makes substr throw.
bse::TimeParts parts(const std::string& hhmmss) {
    return {hhmmss.substr(0, 2), hhmmss.substr(3, 2), hhmmss.substr(6, 2)};
}

// A base of n questions whose right answer is variant 2, with the given limits.
std::string baseWithLimits(int n, const std::string& testLimit, const std::string& questionLimit) {
    bse::BaseData d;
    d.title = "Clocks";
    d.testLimit = parts(testLimit);
    d.questionLimit = parts(questionLimit);
    d.flags = {true, true, true, true, true, true};
    for (int i = 1; i <= n; ++i) {
        const std::string s = std::to_string(i);
        // Question 1 becomes "Q1" with variants a1 to d1, hint text "h1" and right answer 2. The
        // scenarios never choose variant 2, so a question left by time-out cannot count as right.
        d.questions.push_back({"Q" + s, {"a" + s, "b" + s, "c" + s, "d" + s}, "h" + s, 2});
    }
    return bse::formatBase(d);
}

// The visible results window, or nullptr. It searches the whole application, so a results window
// left over from an earlier run would be found too; ~TestRun deletes them for that reason.
QWidget* resultsWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmEnd") && w->isVisible())
            return w;
    }
    return nullptr;
}

// Counts hidden results windows as well as visible ones, so a second window that was created but
// not shown is still noticed.
int resultsWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->objectName() == QLatin1String("frmEnd") ? 1 : 0;
    return n;
}

// One loaded test window over a base in a temporary program folder.
struct TestRun {
    testfs::TempDir dir;
    testui::ScriptedDesktop desktop;
    runner::RunnerState state;
    runner::RunnerWindows windows{state, desktop};
    QPointer<TestWindow> window;

    // The base file, the state and the scripted clock are all set before the window is made and
    // loaded, so loading finds the chosen start time and the right folder.
    TestRun(const std::string& base, const QDateTime& start) {
        testfs::writeBytes(dir / "clocks.bse", base);
        state.ProgramDir = QString::fromStdString(dir.path().string());
        state.BasePath = QString::fromStdString((dir / "clocks.bse").string());
        state.TopicTitle = QStringLiteral("Clocks");
        state.LearnerName = QStringLiteral("L");
        desktop.clock = start;
        window = new TestWindow(state, desktop);
        // The program records the ended run and shows its results.
        QObject::connect(window, &TestWindow::runBegun, &windows, [this] {
            QObject::connect(state.Run.get(), &runner::TestRun::ended, &windows,
                             &runner::RunnerWindows::onRunEnded);
        });
        loaded = window->load();
        if (loaded) {
            // The tests tick by hand.
            window->clockTimer_->stop();
            window->testCountdownTimer_->stop();
            window->questionCountdownTimer_->stop();
        }
    }
    ~TestRun() {
        // The windows of this run, the results window among them.
        std::vector<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows.emplace_back(w);
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
    }

    // One pass of the three clocks in the order the countdowns depend on: they work from the
    // elapsed time the first tick has written. With elapsedTick false they see the old elapsed
    // time again. Does nothing once the window has been deleted.
    void round(bool elapsedTick = true) {
        if (!window)
            return;
        if (elapsedTick)
            window->onClockTick();
        // This tick can end the run and close the window, and the question tick below still comes
        // afterwards on the same window. That is how a round shows that the test limit wins when
        // both limits fall due together.
        window->onTestCountdownTick();
        window->onQuestionCountdownTick();
    }
    bool ended() const { return resultsWindow() != nullptr; }
    // Gives a fixed text for a deleted window, so a comparison fails with a readable message
    // instead of a crash. The name must be that of a QLabel in the window, as the result of
    // findChild is used directly.
    QString label(const char* name) const {
        return window ? window->findChild<QLabel*>(name)->text() : QStringLiteral("<closed>");
    }

    // Stays false when load() fails; each test asserts it before touching state.Run.
    bool loaded = false;
};

// Far from midnight, so that only the scenario with its own start at 23:59:57 crosses into the
// next day.
const QDateTime kMorning(QDate(2026, 12, 21), QTime(10, 0, 0));

// One round and what the window shows after it. In label10 and label11 the form "00:00:00" is the
// text as loaded, with no limit to count, while "0:00:00" was written by a countdown that reached
// zero. When question is 0 the labels are not compared and are left empty.
struct Step {
    int advance;             // seconds on the clock before the round of ticks
    const char* label6;      // elapsed test time
    const char* label10;     // remaining test time
    // On the round that leaves a question this still reads "0:00:00", although the next question
    // is already shown; the new question's time appears from the next countdown on.
    const char* label11;     // remaining question time
    int question;            // question shown after the round; 0: the run has ended
    bool elapsedTick = true; // false: only the countdowns tick this round
    int wallJump = 0;        // seconds the wall clock is set by, time not passing
};

// The steps run in order on one window, so their advances add up: 0, 4, 1 and 1 put the fourth
// round at 6 seconds.
struct Scenario {
    const char* name;
    const char* testLimit;
    const char* questionLimit;
    int questions;
    QDateTime start;
    std::vector<Step> steps;
    // The elapsed time at the tick that ended the run, which may lie past the limit: a 10 second
    // limit first checked at 25 seconds gives "0:00:25". It is nullptr while the run goes on.
    const char* resultTime; // after the last step, when the run has ended
    // One entry for each question: 0 for a question not left yet, 1 for one left by its time limit
    // with variant 1 still chosen.
    std::vector<int> given; // the answers at the end
};

// Each question's limit counts from the elapsed time at which the question before it was left. In
// the midnight run question 1 goes at 4 s and question 2 at 4 + 4 = 8 s; question 3 would last
// until 12 s, but the test limit ends the run at 10 s, so the answers are {1, 1, 0}. A late tick
// leaves a single question however much time has passed: at 12 s with a 5 s limit question 2 is
// shown and starts with its full 5 s.
const Scenario kScenarios[] = {
    {"test limit 0:00:10, learner idle",
     "00:00:10",
     "00:00:00",
     3,
     kMorning,
     {{0, "0:00:00", "0:00:10", "00:00:00", 1},
      {1, "0:00:01", "0:00:09", "00:00:00", 1},
      {1, "0:00:02", "0:00:08", "00:00:00", 1},
      {7, "0:00:09", "0:00:01", "00:00:00", 1},
      {1, "", "", "", 0}},
     "0:00:10",
     {0, 0, 0}},
    {"question limit 0:00:05 over three questions",
     "00:00:00",
     "00:00:05",
     3,
     kMorning,
     {{0, "0:00:00", "00:00:00", "0:00:05", 1},
      {4, "0:00:04", "00:00:00", "0:00:01", 1},
      {1, "0:00:05", "00:00:00", "0:00:00", 2},
      {1, "0:00:06", "00:00:00", "0:00:04", 2},
      {4, "0:00:10", "00:00:00", "0:00:00", 3},
      {2, "0:00:12", "00:00:00", "0:00:03", 3},
      {3, "", "", "", 0}},
     "0:00:15",
     {1, 1, 1}},
    {"both limits zero",
     "00:00:00",
     "00:00:00",
     2,
     kMorning,
     {{0, "0:00:00", "00:00:00", "00:00:00", 1},
      {10, "0:00:10", "00:00:00", "00:00:00", 1},
      {3600, "1:00:10", "00:00:00", "00:00:00", 1}},
     nullptr,
     {0, 0}},
    {"limits with hours 99 never expire, other clocks run on",
     "99:00:00",
     "99:00:00",
     2,
     kMorning,
     {{0, "0:00:00", "99:00:00", "99:00:00", 1}, {7200, "2:00:00", "99:00:00", "99:00:00", 1}},
     nullptr,
     {0, 0}},
    {"hours 99 on the test, the question limit still applies",
     "99:00:00",
     "00:00:05",
     2,
     kMorning,
     {{0, "0:00:00", "99:00:00", "0:00:05", 1},
      {5, "0:00:05", "99:00:00", "0:00:00", 2},
      {5, "", "", "", 0}},
     "0:00:10",
     {1, 1}},
    {"a late tick still ends the test",
     "00:00:10",
     "00:00:00",
     3,
     kMorning,
     {{0, "0:00:00", "0:00:10", "00:00:00", 1}, {25, "", "", "", 0}},
     "0:00:25",
     {0, 0, 0}},
    {"a late tick leaves one question, not two",
     "00:00:00",
     "00:00:05",
     3,
     kMorning,
     {{0, "0:00:00", "00:00:00", "0:00:05", 1},
      {12, "0:00:12", "00:00:00", "0:00:00", 2},
      // A countdown that comes again before Timer1 reads the new question's clock.
      {0, "0:00:12", "00:00:00", "0:00:05", 2, false},
      {0, "0:00:12", "00:00:00", "0:00:05", 2},
      {1, "0:00:13", "00:00:00", "0:00:04", 2}},
     nullptr,
     {1, 0, 0}},
    // The machine asleep for more than a day: the elapsed time as shown has
    // more than 24 hours, and the countdowns still read it.
    {"a tick more than a day late still ends the test",
     "00:00:10",
     "00:00:00",
     3,
     kMorning,
     {{0, "0:00:00", "0:00:10", "00:00:00", 1}, {90000, "", "", "", 0}},
     "25:00:00",
     {0, 0, 0}},
    {"a tick more than a day late still leaves the question",
     "00:00:00",
     "00:00:05",
     3,
     kMorning,
     {{0, "0:00:00", "00:00:00", "0:00:05", 1}, {90000, "25:00:00", "00:00:00", "0:00:00", 2}},
     nullptr,
     {1, 0, 0}},
    {"a run across midnight counts on and its limit applies",
     "00:00:10",
     "00:00:04",
     3,
     QDateTime(QDate(2026, 12, 21), QTime(23, 59, 57)),
     {{0, "0:00:00", "0:00:10", "0:00:04", 1},
      {3, "0:00:03", "0:00:07", "0:00:01", 1}, // 00:00:00 of the next day
      {1, "0:00:04", "0:00:06", "0:00:00", 2},
      {4, "0:00:08", "0:00:02", "0:00:00", 3},
      {2, "", "", "", 0}},
     "0:00:10",
     {1, 1, 0}},
    // A time sync at a school computer's start, or a hand on the clock.
    {"the wall clock set 2 h ahead moves no elapsed time",
     "00:00:45",
     "00:00:20",
     3,
     kMorning,
     {{0, "0:00:00", "0:00:45", "0:00:20", 1},
      {3, "0:00:03", "0:00:42", "0:00:17", 1},
      {0, "0:00:03", "0:00:42", "0:00:17", 1, true, 7200},
      {1, "0:00:04", "0:00:41", "0:00:16", 1},
      {16, "0:00:20", "0:00:25", "0:00:00", 2},
      {25, "", "", "", 0}},
     "0:00:45",
     {1, 0, 0}},
    {"the wall clock set 2 h back moves no elapsed time",
     "00:00:45",
     "00:00:00",
     2,
     kMorning,
     {{0, "0:00:00", "0:00:45", "00:00:00", 1},
      {3, "0:00:03", "0:00:42", "00:00:00", 1},
      {0, "0:00:03", "0:00:42", "00:00:00", 1, true, -7200},
      {10, "0:00:13", "0:00:32", "00:00:00", 1},
      {32, "", "", "", 0}},
     "0:00:45",
     {0, 0}},
};

} // namespace

// Plays each scenario in a fresh TestRun. The traces add the scenario's name and the step's number
// to a failure, as the same checks serve the whole table.
TEST(Timers, Scenarios) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        TestRun run(baseWithLimits(s.questions, s.testLimit, s.questionLimit), s.start);
        ASSERT_TRUE(run.loaded);
        int stepNo = 0;
        for (const Step& step : s.steps) {
            SCOPED_TRACE("step " + std::to_string(++stepNo));
            // The jump and the advance both come before the ticks, so the round sees their joint
            // effect. A jump of 7200 with an advance of 0 must leave the labels as they were.
            run.desktop.setWallClock(step.wallJump);
            run.desktop.advance(step.advance);
            run.round(step.elapsedTick);
            if (step.question == 0) {
                EXPECT_TRUE(run.ended());
                // The test window may be deleted already or only closed and waiting for deletion;
                // either will do.
                EXPECT_TRUE(run.window.isNull() || !run.window->isVisible());
                continue;
            }
            // Stops here if the run ended too early, since the labels of a closed window would
            // only add misleading failures.
            ASSERT_FALSE(run.ended());
            EXPECT_EQ(run.state.Run->currentQuestion(), step.question);
            EXPECT_EQ(run.label("Label6"), step.label6);
            EXPECT_EQ(run.label("Label10"), step.label10);
            EXPECT_EQ(run.label("Label11"), step.label11);
        }
        // state.Run can still be read after the run has ended and the window has closed.
        if (s.resultTime) {
            EXPECT_EQ(run.state.Run->resultTime(), s.resultTime);
            EXPECT_EQ(run.state.Run->rightCount(), 0); // variant 1 stayed chosen; 2 is right
        }
        // Compared for unfinished runs too, which shows that a question still open has recorded
        // nothing.
        EXPECT_EQ(run.state.Run->answers(), s.given);
    }
}

// The run ends by the test limit with one right answer given: 3 seconds on question 1, then seven
// ticks of one second, 3 + 7 = 10.
TEST(Timers, TestTimeOutShowsResultsWithRightAnswersSoFarAndWritesTheLog) {
    TestRun run(baseWithLimits(3, "00:00:10", "00:00:00"), kMorning);
    ASSERT_TRUE(run.loaded);
    run.round();
    run.desktop.advance(3);
    run.round();
    // Variant 2 is the right one in every question that baseWithLimits makes. Next then records
    // it, and question 2 is still open when the time runs out.
    run.window->onMarkClicked(2); // right
    run.window->onNextClicked();
    for (int i = 0; i < 7; ++i) {
        run.desktop.advance(1);
        run.round();
    }
    ASSERT_TRUE(run.ended());
    EXPECT_EQ(run.state.Run->resultTime(), "0:00:10");
    EXPECT_EQ(run.state.Run->rightCount(), 1);
    QWidget* results = resultsWindow();
    EXPECT_EQ(results->findChild<QLabel*>("lblTrue")->text(), "1");
    EXPECT_EQ(results->findChild<QLabel*>("lblFalse")->text(), "2"); // never reached counts wrong
    EXPECT_EQ(results->findChild<QLabel*>("lblTime")->text(), "0:00:10");
    // The learner's name leads the line, then the answers 2, 0 and 0 and the two totals. The bytes
    // are compared, so the spacing and the CRLF ending count as well.
    EXPECT_EQ(testfs::readBytes(run.dir / "Result.res"), "L=   2  0  0  True= 1  False= 2\r\n");
}

// Thirty seconds is past both limits, yet nothing may expire: the countdowns go by the elapsed
// time on show, and Label6 still holds its initial text "Time", not a time.
TEST(Timers, CountdownsBeforeTheFirstElapsedTickChangeNothing) {
    TestRun run(baseWithLimits(2, "00:00:10", "00:00:05"), kMorning);
    ASSERT_TRUE(run.loaded);
    run.desktop.advance(30);
    run.window->onTestCountdownTick();
    run.window->onQuestionCountdownTick();
    EXPECT_EQ(run.label("Label6"), "Time");
    // Two-digit hours show that no countdown has rewritten the label; after a full round it would
    // read "0:00:10".
    EXPECT_EQ(run.label("Label10"), "00:00:10");
    EXPECT_EQ(run.label("Label11"), "00:00:05");
    EXPECT_EQ(run.state.Run->currentQuestion(), 1);
    EXPECT_FALSE(run.ended());
}

TEST(Timers, NoTickActsOnceTheRunHasEnded) {
    TestRun run(baseWithLimits(2, "00:00:10", "00:00:05"), kMorning);
    ASSERT_TRUE(run.loaded);
    run.round();
    run.desktop.advance(10);
    // Kept as a plain pointer for the calls after the end. Nothing that lets the closed window be
    // deleted may be put between here and the last use of w.
    TestWindow* w = run.window;
    run.round(); // the test limit ends the run first
    ASSERT_TRUE(run.ended());
    // Copies taken right after the end, to compare once the late ticks have run.
    const auto given = run.state.Run->answers();
    const QString result = run.state.Run->resultTime();
    // At 70 seconds both limits are long past, so a tick that still acted would change the elapsed
    // label, leave a question or end the run a second time.
    run.desktop.advance(60);
    w->onClockTick(); // the window is closed but not yet deleted
    w->onTestCountdownTick();
    w->onQuestionCountdownTick();
    // Hidden windows count here, so a second results window cannot go unnoticed.
    EXPECT_EQ(resultsWindows(), 1);
    EXPECT_EQ(run.state.Run->answers(), given);
    EXPECT_EQ(run.state.Run->resultTime(), result);
    EXPECT_EQ(w->elapsedLabel_->text(), "0:00:10");
}

// The first round writes the labels at zero seconds. After quit the clock moves 30 seconds, past
// both limits, and a full round must leave labels, question and run untouched.
TEST(Timers, NoTickActsOnceTheProgramIsEnding) {
    TestRun run(baseWithLimits(2, "00:00:10", "00:00:05"), kMorning);
    ASSERT_TRUE(run.loaded);
    run.round();
    run.desktop.quit(0);
    run.desktop.advance(30);
    run.round();
    EXPECT_EQ(run.label("Label6"), "0:00:00");
    EXPECT_EQ(run.label("Label10"), "0:00:10");
    EXPECT_EQ(run.state.Run->currentQuestion(), 1);
    EXPECT_FALSE(run.ended());
}

// Stopping a QTimer keeps its interval, so the values can be read although TestRun has stopped the
// timers. At 100 ms against 300 ms the elapsed time is renewed about three times for each
// countdown tick.
TEST(Timers, RunAtTheLoadedIntervals) {
    TestRun run(baseWithLimits(1, "00:00:00", "00:00:00"), kMorning);
    ASSERT_TRUE(run.loaded);
    EXPECT_EQ(run.window->clockTimer_->interval(), 100);
    EXPECT_EQ(run.window->testCountdownTimer_->interval(), 300);
    EXPECT_EQ(run.window->questionCountdownTimer_->interval(), 300);
}

namespace {

QRect expected(const runner::TwipsRect& r) {
    return ui::twipsRect(r.left, r.top, r.width, r.height);
}

// Checks the widgets against layoutMain, which works in twips: the client size goes from pixels to
// twips, and each resulting rectangle goes back to pixels through expected().
void expectLaidOutFor(const TestWindow& w, const QSize& client) {
    const auto l = runner::layoutMain(static_cast<float>(client.width() * ui::twipsPerPixelX()),
                                      static_cast<float>(client.height() * ui::twipsPerPixelY()));
    // An ASSERT leaves only this helper, not the test that called it, and needs a function
    // returning void.
    ASSERT_TRUE(l);
    EXPECT_EQ(w.questionFrame_->geometry(), expected(l->questionFrame));
    EXPECT_EQ(w.questionText_->geometry(), expected(l->questionText));
    EXPECT_EQ(w.variantsFrame_->geometry(), expected(l->variantsFrame));
    EXPECT_EQ(w.variantFrameD_->geometry(), expected(l->variantFrameD));
    EXPECT_EQ(w.variantTextD_->geometry(), expected(l->variantTextD));
    EXPECT_EQ(w.wrongFrame_->geometry(), expected(l->wrongFrame));
    EXPECT_EQ(w.nextButton_->geometry(), expected(l->nextButton));
    EXPECT_EQ(w.cancelButton_->geometry(), expected(l->cancelButton));
    EXPECT_EQ(w.hintIcon_->geometry(), expected(l->hintIcon));
}

} // namespace

// The three sizes change the width alone, then both sides, so a layout that followed only one of
// them would fail.
TEST(Resize, EveryResizeLaysTheWindowOut) {
    TestRun run(baseWithLimits(2, "00:00:00", "00:00:00"), kMorning);
    ASSERT_TRUE(run.loaded);
    TestWindow& w = *run.window;
    for (const QSize client : {QSize(800, 600), QSize(1000, 600), QSize(800, 900)}) {
        w.resize(client);
        // Called by hand because Qt holds back the resize event of a window that is not shown.
        w.layOut();
        SCOPED_TRACE(std::to_string(client.width()) + "x" + std::to_string(client.height()));
        // Compares with the size the window really took, in case it did not accept the one asked
        // for.
        expectLaidOutFor(w, w.size());
    }
}

TEST(Resize, TheResizeEventLaysOutAShownWindow) {
    TestRun run(baseWithLimits(2, "00:00:00", "00:00:00"), kMorning);
    ASSERT_TRUE(run.loaded);
    TestWindow& w = *run.window;
    w.show();
    w.resize(900, 700);
    // Lets Qt deliver the pending events. layOut() is not called here, so the layout can only come
    // from the window's own handling of them.
    QApplication::processEvents();
    // A window manager may give another size; the test then stops here, not at a geometry check.
    ASSERT_EQ(w.size(), QSize(900, 700));
    expectLaidOutFor(w, w.size());
}

TEST(Resize, MinimisedWindowIsLeftAloneAndRestoringLaysItOut) {
    TestRun run(baseWithLimits(2, "00:00:00", "00:00:00"), kMorning);
    ASSERT_TRUE(run.loaded);
    TestWindow& w = *run.window;
    w.resize(800, 600);
    w.layOut();
    // The geometry laid out for 800x600, which the call to layOut() while minimised must not
    // change.
    const QRect frame1 = w.questionFrame_->geometry();
    const QRect next = w.nextButton_->geometry();

    w.setWindowState(Qt::WindowMinimized);
    // The size changes while the window is minimised, so the layout after restoring has to use
    // 1000x900 and not the size from before.
    w.resize(1000, 900);
    w.layOut();
    EXPECT_EQ(w.questionFrame_->geometry(), frame1);
    EXPECT_EQ(w.nextButton_->geometry(), next);

    w.setWindowState(Qt::WindowNoState);
    w.layOut();
    expectLaidOutFor(w, QSize(1000, 900));
}

// Builds the window directly, without a base or load(), to see the positions its constructor
// gives. TestRun would load it first.
TEST(Design, TheWindowIsBuiltAtItsDesignedPlaces) {
    testfs::TempDir dir;
    testui::ScriptedDesktop desktop;
    runner::RunnerState state;
    state.ProgramDir = QFile::decodeName(dir.path().c_str());
    TestWindow w(state, desktop); // not shown: no resize layout has run
    // An ASSERT cannot stand in a lambda that returns a value, so a missing widget is reported and
    // returned as null; the loop below then skips it and checks the rest.
    const auto child = [&w](const char* name) {
        QWidget* c = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    };
    // Left, top, width, height in twips, each in its parent.
    const struct {
        const char* name;
        double left, top, width, height;
    } places[] = {
        {"Frame1", 120, 0, 9255, 1455},
        {"Text1", 240, 360, 8775, 975},
        {"Frame2", 120, 1560, 9255, 3855},
        {"Frame3", 120, 360, 9015, 735},
        {"Frame4", 120, 1320, 9015, 735},
        {"Frame5", 120, 2160, 9015, 735},
        {"Frame6", 120, 3000, 9015, 735},
        {"Opt1", 120, 240, 315, 315},
        {"Opt4", 120, 240, 315, 315},
        {"txtA", 480, 240, 8415, 375},
        {"txtD", 480, 240, 8415, 375},
        {"FramePos", 120, 5520, 2175, 615},
        {"FrameTime", 120, 6240, 2175, 615},
        {"FrameTestTime", 2400, 5520, 2175, 615},
        {"FrameQuestTime", 2400, 6240, 2175, 615},
        {"FrameTrue", 4680, 5520, 2175, 615},
        {"FrameFalse", 4680, 6240, 2175, 615},
        {"Label5", 120, 240, 1935, 300},
        {"Label10", 120, 240, 1980, 300},
        {"lblFalse", 120, 240, 1935, 300},
        {"Label1(6)", 120, 240, 1935, 300},
        {"cmdNext", 7920, 5520, 1455, 495},
        {"cmdCancel", 7920, 6000, 1455, 495},
        {"Image3", 7080, 5640, 360, 360},
        {"Image1", 9120, 6600, 315, 315},
        {"Image2", 8760, 6600, 315, 315},
        {"LabelD", 6960, 6000, 735, 375},
    };
    for (const auto& p : places) {
        if (QWidget* c = child(p.name)) {
            EXPECT_EQ(c->geometry(), ui::twipsRect(p.left, p.top, p.width, p.height)) << p.name;
        }
    }
    // Frame1 and Frame2 reach exactly to the right edge: 120 + 9255 = 9375 twips.
    EXPECT_EQ(w.size(), ui::twipsSize(9375, 6900));
}
