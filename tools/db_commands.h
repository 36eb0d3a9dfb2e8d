// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// bsetool results and report over the school's results server: what the
// journal readers get from files, read from the server instead.
#include "journal.h"
#include "statistics.h"

#include <string>
#include <vector>

namespace tools {

// The runs on the server at conninfo that filter lets through, newest last;
// false after a message on standard error when the server fails.
bool serverRuns(const std::string& conninfo, const results::JournalFilter& filter,
                std::vector<results::JournalRecord>& out);

// The report's figures, computed by the server; the runs table of each topic
// holds its newest runs only. False after a message when the server fails.
bool serverStatistics(const std::string& conninfo, const results::JournalFilter& filter,
                      std::vector<results::TopicStats>& out);

} // namespace tools
