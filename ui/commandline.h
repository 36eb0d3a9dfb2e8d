// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line of the runner and the editor. The whole tail after the
// program's name is one path, spaces and all; only a tail that is exactly
// "--version" or "--help" asks for that instead, so a base really named so
// is opened as "./--version".
#include <QString>
#include <QStringList>
#include <optional>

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

// Answers a command line that is exactly "--version" or "--help" before any
// QApplication exists: prints "PROGRAM VERSION", or usage followed by the
// options every program shares, on standard output and gives the exit code.
// Nothing for a command line that runs the program.
std::optional<int> answerVersionOrHelp(int argc, char** argv, const char* program,
                                       const char* usage);

} // namespace ui
