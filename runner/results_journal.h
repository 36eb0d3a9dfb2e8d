// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's side of the results journal "Results.csv": the record of an
// ended run and its append, beside the result log and independent of it.
#include "journal.h"
#include "runnerState.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace ui {
class Desktop;
}

namespace runner {

// Where the journal lies in a program folder.
QString journalPath(const QString& programDir);

// Local time as ISO 8601 with seconds and the UTC offset, "+00:00" for UTC.
QString journalDate(const QDateTime& moment);

// The record of the run in state, ended as said, at moment, after spent (H:MM:SS).
results::JournalRecord journalRecord(const RunnerState& state, results::Ended ended,
                                     const QDateTime& moment, const QString& spent,
                                     const QString& host);

// Appends the run's record to the program folder's journal. When it cannot,
// says so in a warning naming the file and the reason, logs it, and returns
// false; the run goes on as before either way.
bool writeJournal(const RunnerState& state, ui::Desktop& desktop, QWidget* parent,
                  results::Ended ended, const QString& spent);

} // namespace runner
