// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an ended run leaves behind: its record in the results journal (and
// on the results server), and for a run not cancelled its line in the
// result log "Result.res". Written once, when the run ends.
#include "runnerState.h"
#include "testRun.h"

#include <QString>
#include <optional>
#include <vector>

class QWidget;

namespace ui {
class Desktop;
}

namespace runner {

// Records the ended run: the journal first, then the log line, each in the
// program folder, or in the user's own folder (ui::userFolder) when the
// program folder refuses it. The files are written on a thread of their own
// while the windows are painted, so that a lock another program holds (waited
// for a few seconds at most) freezes nothing. One message at most: where the
// records were kept when the program folder refused one, the journal's
// failure when it is lost, "Неизвестная ошибка!!!" when the log line is.
// Every refusal is logged. parent carries the message.
void recordRun(const RunnerState& state, const TestRun& run, ui::Desktop& desktop, QWidget* parent);

// The log line of a finished run (without its line end): the answers per
// question in order, 0 for none.
QString resultLine(const QString& learnerName, const std::vector<int>& answers, int rightCount);

// Where the log lies in a program folder.
QString resultLogPath(const QString& programDir);

// Appends line to the log at path as Windows-1251 with CR LF, first deleting
// a log of 100 lines or more, and on a line of its own after a last line
// without its line end; the reason on failure, the log as it was.
// A full log that another learner owns in a sticky folder, which no one
// else may replace, is started again in place under the lock.
std::optional<QString> appendResult(const QString& path, const QString& line);

// Starts the log at path again with line alone, in place and under its
// lock, as appendResult does with a full log it may not replace: a stop at
// any moment leaves whole lines (the old log and the line, the line alone,
// or, between the two steps, an empty log). The file and the reason on failure.
std::optional<QString> restartResultLog(const QString& path, const QString& line);

} // namespace runner
