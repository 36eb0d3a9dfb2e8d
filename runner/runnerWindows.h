// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's three windows, wired to each other: the start window hands a
// topic to a new test window, whose run, once ended, is recorded and shown
// in a results window (or, after a refused base, a new start window
// follows). The start and results windows delete themselves when they
// close; the test window is kept here, so that the run may end under any of
// its handlers without taking the window away.
#include "runnerState.h"

#include <QObject>
#include <QPointer>

namespace ui {
class Desktop;
}

namespace runner {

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

private:
    void watchRun();

    RunnerState& state_;
    ui::Desktop& desktop_;
    QPointer<TestWindow> test_;
};

} // namespace runner
