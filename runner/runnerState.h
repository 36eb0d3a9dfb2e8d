// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's program-wide state. main owns one for the life of the process
// and hands it to every window; a test makes a fresh one.
#include "base.h"
#include "testRun.h"
#include "topics_ahead.h"

#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

namespace store {
class Courier;
}

namespace runner {

struct RunnerState {
    // Where the program lies and what it was started with.
    QString ProgramDir;  // without a trailing "/" unless it is the root
    QString CommandLine; // the arguments after the program name, joined by single spaces
    // The command-line path is taken once per run; a start window loaded
    // again after a rejected base lists the topics instead.
    bool CommandLineTaken = false;
    // Held for the life of the process so that a second copy sees it.
    std::unique_ptr<QLockFile> InstanceLock;
    // The topic listing begun at the start, for the start window's first list.
    std::unique_ptr<TopicsAhead> TopicListingAhead;

    QString BasePath;
    QString TopicTitle;
    QString LearnerName;

    // Where this computer keeps the run in progress (runKeeper.h); empty
    // keeps nothing.
    QString SavedRunPath;
    // A run cut off before, to be taken up again by the next test window.
    std::optional<RunProgress> ResumeFrom;
    // Whether the results window offers the review of the answers (Test.conf).
    bool ReviewAllowed = false;

    // The one run of the program, from a loaded base to its end; the
    // results window shows it once it has ended.
    std::unique_ptr<TestRun> Run;
    // The base's display flags: which counters the learner sees.
    bse::Flags Flags;
    // The school's results server, when one is set; its last owner waits
    // for the runs in flight.
    std::shared_ptr<store::Courier> ResultsServer;
};

// A folder path followed by name, with one "/" between them.
inline QString joinPath(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

} // namespace runner
