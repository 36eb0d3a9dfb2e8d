// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// bsetool results and report over the school's results server: what the
// journal readers get from files, read from the server instead.
#include "journal.h"
#include "statistics.h"

#include <functional>
#include <string>
#include <vector>

namespace tools {

// Takes one run at a time, so that a year of a school's runs is never held.
using RunSink = std::function<void(results::JournalRecord&&)>;

// Calls take with each run on the server at conninfo that filter lets
// through, newest last, as the server sends them a few thousand at a time;
// false after a message on standard error when the server fails (after the
// runs already taken).
bool serverRuns(const std::string& conninfo, const results::JournalFilter& filter,
                const RunSink& take);
// The same twice over one snapshot: first with every run, then second with
// every run again in the same order.
bool serverRunsTwice(const std::string& conninfo, const results::JournalFilter& filter,
                     const RunSink& first, const RunSink& second);

// The report's figures, computed by the server; the runs table of each topic
// holds its newest runs only. False after a message when the server fails.
bool serverStatistics(const std::string& conninfo, const results::JournalFilter& filter,
                      std::vector<results::TopicStats>& out);

} // namespace tools
