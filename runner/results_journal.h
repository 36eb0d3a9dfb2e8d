// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's side of the results journal "Results.csv": the record of an
// ended run and its append, beside the result log and independent of it.
#include "journal.h"
#include "runnerState.h"
#include "testRun.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace runner {

// Local time as ISO 8601 with seconds and the UTC offset, "+00:00" for UTC.
QString journalDate(const QDateTime& moment);

// The record of an ended run at moment.
results::JournalRecord journalRecord(const TestRun& run, const QDateTime& moment,
                                     const QString& host);

// Appends record to the journal at path; why it could not, when it could
// not (the journal as it was). Safe on any thread.
std::optional<QString> appendJournal(const QString& path, const results::JournalRecord& record);

} // namespace runner
