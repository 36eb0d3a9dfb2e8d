// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shared windows' logging category and the log helpers of every program
// (each program declares its own category: runner/runnerLog.h,
// editor/editorLog.h). Warnings and above are written by default;
// QT_LOGGING_RULES="quiz.*.debug=true" turns on the rest.
// Every failure the user sees as a message is also logged as a warning with
// its cause and path, for whoever has to find out why.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcUi) // "quiz.ui"

namespace bse {
struct Error;
}

namespace ui {

// A failure of the format library as one line of the log: the failure's
// name, then the path and line where it has them, then the reason.
// "format error /data/geo.bse:11: значение ..."
QString logText(const bse::Error& e);

} // namespace ui
