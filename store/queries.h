// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading runs back from the results server, for bsetool results and report.
#include "journal.h"
#include "session.h"

#include <functional>
#include <string>

namespace store {

// Which runs: a case-insensitive part of the topic or the learner's name, and
// a range of local dates (YYYY-MM-DD, both ends included); empty means any.
struct RunFilter {
    std::string topic;
    std::string learner;
    std::string since;
    std::string until;
};

// Calls take with each matching run as a journal record, oldest first, read
// through a cursor a few thousand rows at a time so that memory stays small
// however many runs there are. Throws Error.
void forEachRun(Session& db, const RunFilter& filter,
                const std::function<void(exchange::JournalRecord&&)>& take);

// The WHERE clause for filter over the runs table, its values appended to
// params (numbered after those already there).
std::string whereClause(const RunFilter& filter, std::vector<std::optional<std::string>>& params);

} // namespace store
