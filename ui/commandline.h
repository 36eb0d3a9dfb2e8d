// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of the runner and the editor. The whole tail after the
// program's name is one path, spaces and all; only a tail that is exactly
// "--version" or "--help" asks for that instead, so a base really named so
// is opened as "./--version".
#include <QString>
#include <QStringList>

namespace ui {

struct CommandLine {
    enum class Ask { Run, Version, Help };
    Ask ask = Ask::Run;
    QString path; // the tail joined by single spaces; empty when there is none
};

// arguments: the arguments after the program's name.
CommandLine parseCommandLine(const QStringList& arguments);
// The same over main's own arguments, before any QApplication exists.
CommandLine parseCommandLine(int argc, char** argv);

// Prints "PROGRAM VERSION" or usage on standard output; the exit code.
int answerCommandLine(CommandLine::Ask ask, const char* program, const char* usage);

} // namespace ui
