// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading runs back from the results server, for bsetool results and report.
#include "journal.h"
#include "session.h"
#include "statistics.h"

#include <functional>
#include <string>

namespace store {

// Calls take with each run that filter lets through (as it would the
// journal's records: case-insensitive parts of topic and learner, local dates) as a journal record,
// oldest first, read through a cursor a few thousand rows at a time so that memory stays small
// however many runs there are. A failure comes after the runs already taken.
bse::Result<void> forEachRun(Session& db, const results::JournalFilter& filter,
                             const std::function<void(results::JournalRecord&&)>& take);

// The same twice over one snapshot of the runs: first with each run, then
// second with each again, in the same order (a table measures its columns,
// then prints). The runs wait on the server between the passes.
bse::Result<void> forEachRunTwice(Session& db, const results::JournalFilter& filter,
                                  const std::function<void(results::JournalRecord&&)>& first,
                                  const std::function<void(results::JournalRecord&&)>& second);

// The WHERE clause for filter over the runs table, its values appended to
// params (numbered after those already there).
std::string whereClause(const results::JournalFilter& filter,
                        std::vector<std::optional<std::string>>& params);

// The report's figures of each topic that filter lets through, as
// results::topicStatistics gives them for a journal, computed by the server
// so that a year of a school's runs stays quick and small: every figure is
// over all the runs, and `runs` holds the newest `newestRuns` of each topic.
bse::Result<std::vector<results::TopicStats>>
topicStatistics(Session& db, const results::JournalFilter& filter, std::size_t newestRuns);

} // namespace store
