// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's three windows, wired to each other: the start window hands a
// topic to a new test window, the test window hands its run to a results
// window (or, after a refused base, to a new start window). Each window
// deletes itself when it closes.
#include "runnerState.h"

#include <QObject>

namespace ui {
class Desktop;
}

namespace runner {

class RunnerWindows : public QObject {
    Q_OBJECT
public:
    RunnerWindows(RunnerState& state, ui::Desktop& desktop);

public slots:
    // A new start window, loaded; modal over the program when asked.
    void showStart(bool modal = false);
    // A new test window on state.BasePath, loaded.
    void showTest();
    // A new results window for the run in state, loaded.
    void showResults();

private:
    RunnerState& state_;
    ui::Desktop& desktop_;
};

} // namespace runner
