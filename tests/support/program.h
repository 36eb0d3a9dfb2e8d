// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs a built program as a child process and collects what it printed.
#include <string>
#include <utility>
#include <vector>

namespace testfs {

struct ProgramRun {
    int status = -1; // the exit status; -1 when it did not exit normally
    std::string out, err;
    long peakKiB = 0; // the child's peak resident memory
};

// Runs argv[0] (a path) with the rest as its arguments, the environment of
// the test plus `env` (NAME, VALUE; an empty VALUE removes NAME), and
// standard input from /dev/null.
ProgramRun runProgram(const std::vector<std::string>& argv,
                      const std::vector<std::pair<std::string, std::string>>& env = {});

} // namespace testfs
