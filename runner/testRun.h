// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of a test: the base, the learner, the questions in their order,
// the answers given, both clocks and the score, and how the run ended. It
// takes the learner's actions and the clock's ticks and signals what
// changed; the test window renders it, and the results window shows it
// once it has ended. No widgets: tests play whole runs on it.
#include "base.h"
#include "journal.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

namespace runner {

// A reading of the steady clock (the desktop's steadyMs()): it only moves
// forward and setting the wall clock leaves it alone.
using SteadyTime = std::chrono::milliseconds;
using Seconds = std::chrono::seconds;

// How a run ended, in the results journal's words: the last question left,
// the test time used up, stopped by the learner, or cut off (the program or
// the computer went down) and not taken up again.
using Ending = results::Ended;

// Who takes the run on what.
struct RunSubject {
    QString basePath;
    QString topic;
    QString learner;
};

// Where a run stands: what a saved run is built from again.
struct RunProgress {
    std::vector<int> answers;                  // per question in order: 0 none yet, else 1 to 4
    int question = 1;                          // the question shown, from 1
    int chosen = 1;                            // the variant chosen now, 1 to 4
    std::chrono::milliseconds testTime{0};     // spent on the test so far
    std::chrono::milliseconds questionTime{0}; // spent on the question shown
    int continued = 0;                         // times the run was taken up again
    int focusLost = 0;                         // times the test window lost the focus
    std::chrono::milliseconds away{0};         // spent in other windows
    bool operator==(const RunProgress&) const = default;
};

class TestRun : public QObject {
    Q_OBJECT
public:
    // A new run of base, begun at now: question 1 shown, variant 1 chosen.
    TestRun(bse::Base base, RunSubject subject, SteadyTime now);
    // A run taken up again where progress says, its clocks going on from now.
    // Answers beyond the base's questions are dropped, missing ones are none.
    TestRun(bse::Base base, RunSubject subject, const RunProgress& progress, SteadyTime now);

    const bse::Base& base() const { return base_; }
    const RunSubject& subject() const { return subject_; }
    int questionCount() const { return static_cast<int>(base_.questionCount); }
    bse::QuestionView question(int q) const; // q from 1
    // Whether the question shown offers variant k (its text is not the marker).
    bool offers(int k) const;

    int currentQuestion() const { return current_; }
    int chosen() const { return chosen_; }
    // The variant given for question q (from 1) when it was left; 0 for none.
    int answer(int q) const { return answers_.at(static_cast<std::size_t>(q - 1)); }
    const std::vector<int>& answers() const { return answers_; }
    int rightCount() const { return right_; }
    // Questions left with a wrong answer so far.
    int wrongSoFar() const;
    // Every question not answered right, those never reached included.
    int wrongCount() const { return questionCount() - right_; }

    // The clocks as the last tick found them, in whole seconds; nothing
    // before the first tick (a question clock reads 0 again at each question).
    std::optional<Seconds> testTime() const { return shownTest_; }
    std::optional<Seconds> questionTime() const { return shownQuestion_; }
    // The remaining times as the last countdown found them; nothing before
    // a countdown has counted (and never for a limit that does not apply).
    std::optional<Seconds> testRemaining() const { return testRemaining_; }
    std::optional<Seconds> questionRemaining() const { return questionRemaining_; }
    // The limits as the base writes them, hh:mm:ss; "00:00:00" for none.
    QString testLimitText() const;
    QString questionLimitText() const;
    bool hasTestLimit() const;
    bool hasQuestionLimit() const;
    // The test time as the results show it: the elapsed time last shown.
    QString resultTime() const;

    bool running() const { return !ending_; }
    std::optional<Ending> ending() const { return ending_; }
    int continued() const { return continued_; }
    // How often the test window lost the keyboard focus to another window
    // while the run went on, and for how long in all (up to the last
    // reading of the clock; closed when the run ends).
    int focusLost() const { return focusLost_; }
    std::chrono::milliseconds awayTime() const;
    // Where the run stands at now, to be saved and taken up again.
    RunProgress progress(SteadyTime now) const;

    // The learner's actions.
    void choose(int k); // a variant the question offers; the chosen one again changes nothing
    void next(SteadyTime now); // leaves the question with the chosen variant as its answer
    void cancel();             // stopped by the learner
    // A run cut off and not taken up again: ended as interrupted.
    void interrupt();

    // The test window lost the focus to another window of the desktop, or
    // has it again. Nothing is shown and nothing stops; the run counts.
    void leaveWindow(SteadyTime now);
    void returnToWindow(SteadyTime now);

    // The clock's ticks: the elapsed times, then the two countdowns, which
    // count from the elapsed times as last shown.
    void tick(SteadyTime now);
    void countDownTest();
    void countDownQuestion(SteadyTime now);

signals:
    void choiceChanged(int k);
    // Question q was left with an answer; the score may have changed, and
    // the run stands at the next question (unless q was the last).
    void answered(int q);
    void questionChanged(int q);
    // An elapsed or a remaining time changed.
    void clocksChanged();
    void ended(runner::Ending how);

private:
    void end(Ending how);
    void saw(SteadyTime now) { lastSeen_ = std::max(lastSeen_, now); }
    std::optional<Seconds> remaining(const QString& limit, std::optional<Seconds> elapsed) const;

    bse::Base base_;
    RunSubject subject_;
    std::vector<int> answers_;
    int current_ = 1;
    int chosen_ = 1;
    int right_ = 0;
    int continued_ = 0;
    int focusLost_ = 0;
    std::chrono::milliseconds awayBefore_{0}; // closed spells away
    std::optional<SteadyTime> awaySince_;     // the spell away now, if any
    SteadyTime lastSeen_{0};                  // the latest reading of the clock
    SteadyTime testStart_{0}, questionStart_{0};
    std::optional<Seconds> shownTest_, shownQuestion_;
    std::optional<Seconds> testRemaining_, questionRemaining_;
    std::optional<Ending> ending_;
};

} // namespace runner
