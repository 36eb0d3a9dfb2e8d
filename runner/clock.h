// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The arithmetic of the test window's clocks, in whole seconds.
#include <QDateTime>
#include <QString>
#include <optional>

namespace runner {

// A duration as H:mm:ss: hours without a leading zero, 0:04:37. A negative
// duration (a countdown past its end) shows as 0:00:00.
QString formatDuration(qint64 seconds);

// A shown duration or a limit text ("0:04:37", "00:05:00") in seconds;
// nothing for a text that is not a time of day (hours 99, "Time", "").
std::optional<qint64> readDuration(const QString& text);

// An elapsed time as formatDuration shows it, hours of any size included
// (a clock read after a day asleep); nothing for a text that is not one.
std::optional<qint64> readElapsed(const QString& text);

// Whole seconds from start to now. Measured on the dates, so a run that
// crosses midnight counts on instead of turning negative.
qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now);

// Whole seconds between two readings of a steady clock in milliseconds.
qint64 steadySeconds(qint64 startMs, qint64 nowMs);

// The 24-hour time of day hh:mm:ss of a moment.
QString timeOfDay(const QDateTime& moment);

// limitText (a time of day) minus elapsedText (a shown elapsed time);
// nothing when either cannot be read.
std::optional<qint64> remainingSeconds(const QString& limitText, const QString& elapsedText);

} // namespace runner
