// SPDX-License-Identifier: GPL-3.0-or-later
#include "runnerWindows.h"

#include "resultsWindow.h"
#include "startWindow.h"
#include "testWindow.h"

namespace runner {

RunnerWindows::RunnerWindows(RunnerState& state, ui::Desktop& desktop)
    : state_(state), desktop_(desktop) {}

void RunnerWindows::showStart(bool modal) {
    auto* w = new StartWindow(state_, desktop_);
    connect(w, &StartWindow::topicChosen, this, &RunnerWindows::showTest);
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    w->showLoaded();
}

void RunnerWindows::showTest() {
    auto* w = new TestWindow(state_, desktop_);
    connect(w, &TestWindow::resultsWanted, this, &RunnerWindows::showResults);
    connect(w, &TestWindow::startAgainWanted, this, [this] { showStart(true); });
    w->showLoaded();
}

void RunnerWindows::showResults() {
    (new ResultsWindow(state_, desktop_))->showLoaded();
}

} // namespace runner
