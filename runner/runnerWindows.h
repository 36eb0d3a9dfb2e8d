// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's three windows, wired to each other: the start window hands a
// topic to a new test window, whose run, once ended, is recorded and shown
// in a results window (or, after a refused base, a new start window
// follows). The start and results windows delete themselves when they
// close; the test window is kept here, so that the run may end under any of
// its handlers without taking the window away.
#include "runnerState.h"
#include "savedRun.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

namespace ui {
class Desktop;
}

namespace runner {

class RunKeeper;
class TestWindow;

class RunnerWindows : public QObject {
    Q_OBJECT
public:
    RunnerWindows(RunnerState& state, ui::Desktop& desktop);
    ~RunnerWindows() override;

public slots:
    // A new start window, loaded; modal over the program when asked.
    void showStart(bool modal = false);
    // A new test window on state.BasePath, loaded.
    void showTest();
    // A new results window for the ended run in state, loaded.
    void showResults();
    // The run in state has ended: it is recorded (journal, server, result
    // log), then its results are shown; a cancelled run ends the program.
    void onRunEnded();

public:
    // The run cut off before and found at this start, until it is taken up
    // again or recorded; nothing when there was none.
    const std::optional<SavedRun>& leftover() const { return leftover_; }
    // What this computer's name is taken to be (tests set another).
    QString host;

private:
    void watchRun();
    // A run left behind: looked for once this copy holds the folder's lock.
    void findLeftRun();
    // Before a test window opens: the run left behind is taken up again
    // when the learner and the base are the same and the learner says so;
    // otherwise it is recorded as interrupted.
    void settleLeftRun();
    // The run left behind goes into the journal (and to the server) as
    // interrupted, and its state goes; one whose base no longer loads or
    // fits is set aside instead.
    void recordLeftRun();
    std::optional<bse::Base> leftRunBase();
    void dropLeftRun();

    RunnerState& state_;
    ui::Desktop& desktop_;
    QPointer<TestWindow> test_;
    std::optional<SavedRun> leftover_;
    std::unique_ptr<RunKeeper> keeper_;
};

} // namespace runner
