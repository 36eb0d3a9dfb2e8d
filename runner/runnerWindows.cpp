// SPDX-License-Identifier: GPL-3.0-or-later
#include "runnerWindows.h"

#include "frmChose.h"
#include "frmEnd.h"
#include "frmMain.h"

namespace runner {

RunnerWindows::RunnerWindows(mdlConst& state, ui::Desktop& desktop)
    : state_(state), desktop_(desktop) {}

void RunnerWindows::showStart(bool modal) {
    auto* w = new frmChose(state_, desktop_);
    connect(w, &frmChose::topicChosen, this, &RunnerWindows::showTest);
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    w->showLoaded();
}

void RunnerWindows::showTest() {
    auto* w = new frmMain(state_, desktop_);
    connect(w, &frmMain::resultsWanted, this, &RunnerWindows::showResults);
    connect(w, &frmMain::startAgainWanted, this, [this] { showStart(true); });
    w->showLoaded();
}

void RunnerWindows::showResults() {
    (new frmEnd(state_, desktop_))->showLoaded();
}

} // namespace runner
