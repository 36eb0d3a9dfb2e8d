// SPDX-License-Identifier: GPL-3.0-or-later
#include "runnerWindows.h"

#include "clock.h"
#include "desktop.h"
#include "path.h"
#include "resultsWindow.h"
#include "results_journal.h"
#include "runKeeper.h"
#include "runRecord.h"
#include "runnerLog.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace runner {

namespace {

// Two names of one base file.
bool sameFile(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    // canonicalFilePath follows symbolic links and is empty for a file that does not exist. A link
    // and its target therefore count as one base, and when either file is missing the absolute
    // paths are compared as text instead.
    const QString ca = fa.canonicalFilePath(), cb = fb.canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

} // namespace

RunnerWindows::RunnerWindows(RunnerState& state, ui::Desktop& desktop)
    : host(QSysInfo::machineHostName()), state_(state), desktop_(desktop) {}

RunnerWindows::~RunnerWindows() {
    keeper_.reset();
    // The QPointer does not own the test window, so it is deleted by hand. It reads null when the
    // window is already gone, and deleting null does nothing.
    delete test_.data();
}

void RunnerWindows::findLeftRun() {
    if (state_.SavedRunPath.isEmpty())
        return;
    leftover_ = findLeftover(state_.SavedRunPath, host, desktop_.now());
}

// Reads the base of the run left behind and checks that the saved answers and order still fit it;
// the order must be exactly 1, 2, 3 and so on. leftover_ must hold a run, since it is dereferenced
// unchecked. When nothing is returned the state has been set aside and leftover_ is empty, so
// callers simply stop.
std::optional<bse::Base> RunnerWindows::leftRunBase() {
    const QString base = QString::fromStdString(leftover_->basePath);
    bse::Result<bse::Base> read = bse::readBaseFile(ui::toFsPath(base));
    QString why;
    if (!read)
        why = QStringLiteral("names a base that no longer loads (%1: %2)")
                  .arg(base, QString::fromStdString(read.error().detail));
    else if (read->questionCount != leftover_->answers.size())
        why = QStringLiteral("does not fit its base any more (%1 questions, %2 saved)")
                  .arg(read->questionCount)
                  .arg(leftover_->answers.size());
    else
        for (std::size_t i = 0; i < leftover_->order.size(); ++i)
            if (leftover_->order[i] != static_cast<int>(i + 1))
                why = QStringLiteral("asks its questions in an order this runner does not");
    if (why.isEmpty())
        return std::move(*read);
    setAside(state_.SavedRunPath, why, desktop_.now());
    leftover_.reset();
    return std::nullopt;
}

void RunnerWindows::recordLeftRun() {
    // While the desktop is ending nothing is recorded and the state stays on disk, where the next
    // start can find it.
    if (!leftover_ || desktop_.ending())
        return;
    std::optional<bse::Base> base = leftRunBase();
    if (!base)
        return;
    const SteadyTime now(desktop_.steadyMs());
    // A local run rebuilt from the saved progress; state_.Run is not touched.
    TestRun run(std::move(*base),
                RunSubject{QString::fromStdString(leftover_->basePath),
                           QString::fromStdString(leftover_->title),
                           QString::fromStdString(leftover_->learner)},
                progressOf(*leftover_), now);
    run.tick(now); // the time spent, as the results would show it
    // Must come before recordRun, which writes no result log line for a run whose ending is
    // Interrupted.
    run.interrupt();
    recordRun(state_, run, desktop_, nullptr);
    // Removed only after recording, so that a stop between the two does not lose the run.
    dropLeftRun();
}

void RunnerWindows::dropLeftRun() {
    leftover_.reset();
    if (!QFile::remove(state_.SavedRunPath))
        qCWarning(lcRunner).noquote() << "the saved run cannot be removed:" << state_.SavedRunPath;
}

void RunnerWindows::settleLeftRun() {
    // Progress meant for an earlier test window must not reach the next one.
    state_.ResumeFrom.reset();
    if (!leftover_)
        return;
    // Another learner or another base: the old run is recorded without a question.
    if (QString::fromStdString(leftover_->learner) != state_.LearnerName ||
        !sameFile(QString::fromStdString(leftover_->basePath), state_.BasePath)) {
        recordLeftRun();
        return;
    }
    // Checked before asking, so that the learner is not offered a run that cannot go on. Only the
    // check matters here; the base it returns is dropped.
    if (!leftRunBase())
        return;
    const QString question =
        QStringLiteral(
            "Продолжить прерванный тест?\nОтвечено вопросов: %1 из %2\nПрошло времени: %3")
            .arg(answeredCount(*leftover_))
            .arg(leftover_->order.size())
            .arg(formatDuration(leftover_->testMs / 1000));
    const ui::Answer a =
        desktop_.message(nullptr, question, ui::Icon::Information, ui::Buttons::YesNo);
    // The answer does not count when the desktop began ending during the question: the run is
    // neither resumed nor recorded, and its state stays.
    if (desktop_.ending())
        return;
    if (a != ui::Answer::Yes) {
        recordLeftRun();
        return;
    }
    RunProgress p = progressOf(*leftover_);
    // This resumption is counted on top of those already saved: a run saved with 1 goes on with 2.
    ++p.continued;
    state_.ResumeFrom = p;
    // Its state is replaced by the new run's first save.
    leftover_.reset();
}

void RunnerWindows::showStart(bool modal) {
    auto* w = new StartWindow(state_, desktop_);
    connect(w, &StartWindow::instanceTaken, this, &RunnerWindows::findLeftRun);
    connect(w, &StartWindow::leftWithoutTopic, this, &RunnerWindows::recordLeftRun);
    connect(w, &StartWindow::topicChosen, this, &RunnerWindows::showTest);
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    w->showLoaded();
}

void RunnerWindows::showTest() {
    // A window refused its base before: it has closed and runs no handler.
    if (test_)
        test_->deleteLater();
    // Comes before the new window is made, because it fills ResumeFrom for it. It may also show
    // messages, during which the desktop can begin to end, hence the check after it.
    settleLeftRun();
    if (desktop_.ending())
        return;
    test_ = new TestWindow(state_, desktop_);
    connect(test_, &TestWindow::runBegun, this, &RunnerWindows::watchRun);
    connect(test_, &TestWindow::startAgainWanted, this, [this] { showStart(true); });
    test_->showLoaded();
}

// The test window has heard of the run first: when the run ends it has
// closed before the run is recorded.
void RunnerWindows::watchRun() {
    connect(state_.Run.get(), &TestRun::ended, this, &RunnerWindows::onRunEnded);
    if (!state_.SavedRunPath.isEmpty())
        keeper_ = std::make_unique<RunKeeper>(
            state_.SavedRunPath, *state_.Run, [this] { return SteadyTime(desktop_.steadyMs()); },
            host);
}

void RunnerWindows::onRunEnded() {
    // When the desktop is ending the run is not recorded and the keeper is not told to discard, so
    // the saved state is left for the next start.
    if (desktop_.ending() || !state_.Run)
        return;
    recordRun(state_, *state_.Run, desktop_, test_);
    // Recorded: nothing of the run is left to take up.
    if (keeper_)
        keeper_->discard();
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
