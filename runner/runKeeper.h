// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A run in progress kept on disk (savedRun.h), so that a run cut off is
// never lost: saved after every answer and at least every 5 seconds of the
// clock, each time replaced in one step; removed when the run ends. At the
// next start the state left behind is found again, to be taken up or
// recorded as interrupted; one that cannot be used is set aside, never
// deleted.
#include "savedRun.h"
#include "testRun.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace runner {

// Where this computer keeps its run for a program folder: beside the
// journal when the folder is writable, else in the user's data folder
// (userDataDir/quiz-suite, one file per program folder). One file per
// computer and runner (who: what tells this copy's runner lock apart, the
// user's own runtime folder), so that a classroom sharing one folder, or
// learners sharing one terminal server, keep every run apart.
QString savedRunPath(const QString& programDir, const QString& userDataDir, const QString& host,
                     const QString& who);

// The saved form of run at now, and the progress it is taken up from again.
SavedRun savedRunOf(const TestRun& run, SteadyTime now, const QString& host);
RunProgress progressOf(const SavedRun& saved);

// Questions answered in a saved run.
int answeredCount(const SavedRun& saved);

// Renames the state at path to path.aside-DATE (the moment as
// yyyyMMdd-HHmmss), logging why; the new path, or nothing when even the
// rename failed (also logged).
std::optional<QString> setAside(const QString& path, const QString& why, const QDateTime& moment);

// The state left at path by a run of this computer (host), when there is
// one. One that does not read, or that another computer wrote, is set
// aside and not returned.
std::optional<SavedRun> findLeftover(const QString& path, const QString& host,
                                     const QDateTime& moment);

class RunKeeper : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<SteadyTime()>;
    // Keeps run at path, saving it at once.
    RunKeeper(QString path, const TestRun& run, Clock clock, QString host);

    // Saves the run as it stands now; false (and a warning, once) when the
    // file cannot be written.
    bool save();
    // The run has ended and is recorded: its state goes.
    void discard();
    const QString& path() const { return path_; }

private:
    void onClocksChanged();

    QString path_;
    const TestRun& run_;
    Clock clock_;
    QString host_;
    SteadyTime lastSaved_{0};
    bool warned_ = false;
    bool discarded_ = false;
};

// How often the clock saves a run at least.
inline constexpr std::chrono::seconds kSaveEvery{5};

} // namespace runner
