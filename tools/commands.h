// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool's commands, one group to a source file; bsetool.cpp dispatches.
#pragma once

#include <span>
#include <string_view>

namespace tools {

// One command: its name, its lines of the usage text, and its entry point,
// which gets the arguments after the command's name and returns the exit status.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run)(int argc, char** argv);
};

// check, dump, topics: reading bases.
std::span<const Command> formatCommands();

// import, export, shuffle: the learning platforms' formats, the printable test
// and the shuffled base.
std::span<const Command> interchangeCommands();

// results, report: reading the results journal.
std::span<const Command> resultsCommands();

// db init, push, import: the school's results server.
std::span<const Command> dbCommands();

// Prints the whole usage text to standard error and returns 2, the status of
// a wrong command line.
int usageError();

} // namespace tools
