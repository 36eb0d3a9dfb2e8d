// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's side of the results journal "Results.csv": the record of an
// ended run and its append, beside the result log and independent of it.
#include "journal.h"
#include "runnerState.h"
#include "testRun.h"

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

// The record of an ended run at moment.
results::JournalRecord journalRecord(const TestRun& run, const QDateTime& moment,
                                     const QString& host);

// Appends the ended run's record to the program folder's journal and hands
// it to the results server, when there is one. When the journal cannot take
// it, says so in a warning naming the file and the reason, logs it, and
// returns false.
bool writeJournal(const RunnerState& state, const TestRun& run, ui::Desktop& desktop,
                  QWidget* parent);

} // namespace runner
