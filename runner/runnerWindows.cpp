// SPDX-License-Identifier: GPL-3.0-or-later
#include "runnerWindows.h"

#include "desktop.h"
#include "resultsWindow.h"
#include "runRecord.h"
#include "startWindow.h"
#include "testWindow.h"

namespace runner {

RunnerWindows::RunnerWindows(RunnerState& state, ui::Desktop& desktop)
    : state_(state), desktop_(desktop) {}

RunnerWindows::~RunnerWindows() {
    delete test_.data();
}

void RunnerWindows::showStart(bool modal) {
    auto* w = new StartWindow(state_, desktop_);
    connect(w, &StartWindow::topicChosen, this, &RunnerWindows::showTest);
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    w->showLoaded();
}

void RunnerWindows::showTest() {
    // A window refused its base before: it has closed and runs no handler.
    if (test_)
        test_->deleteLater();
    test_ = new TestWindow(state_, desktop_);
    connect(test_, &TestWindow::runBegun, this, &RunnerWindows::watchRun);
    connect(test_, &TestWindow::startAgainWanted, this, [this] { showStart(true); });
    test_->showLoaded();
}

// The test window has heard of the run first: when the run ends it has
// closed before the run is recorded.
void RunnerWindows::watchRun() {
    connect(state_.Run.get(), &TestRun::ended, this, &RunnerWindows::onRunEnded);
}

void RunnerWindows::onRunEnded() {
    if (desktop_.ending() || !state_.Run)
        return;
    recordRun(state_, *state_.Run, desktop_, test_);
    if (state_.Run->ending() == Ending::Cancelled) {
        desktop_.quit(0); // no results: no window is left
        return;
    }
    showResults();
}

void RunnerWindows::showResults() {
    (new ResultsWindow(state_, desktop_))->showLoaded();
}

} // namespace runner
