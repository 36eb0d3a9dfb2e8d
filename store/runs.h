// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs on the results server: their ids and their inserts.
#include "journal.h"
#include "session.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace store {

// A run as the runner sends it: the journal's record and the id the runner
// gave the run when it ended.
struct Run {
    std::string id;
    results::JournalRecord record;
};

// A fresh random run id (a version 4 UUID), made by the runner as the run ends.
std::string newRunId();

// Ids for runs that come from a journal or an outbox: the id the record
// carries; for a record from before runs carried ids, a name-based UUID of
// its content and its occurrence among the id-less records of the same
// content, so that sending the same file twice gives the same ids and two
// identical runs (one computer, one second) stay two.
std::vector<std::string> journalRunIds(std::span<const results::JournalRecord> records);

// Nothing when the server can store record; otherwise why not: its date is
// not an ISO 8601 time with seconds and offset, its time spent is not H:MM:SS,
// or a number is out of range.
std::optional<std::string> unstorable(const results::JournalRecord& record);

// Inserts the runs with one parameterised statement per batch, skipping any
// whose run id is already there (ON CONFLICT DO NOTHING, which an insert-only
// role may use); returns how many rows were added. A record unstorable fails
// (Failure::FormatError, the reason its detail) before anything is sent.
bse::Result<long long> insertRuns(Session& db, std::span<const Run> runs);

// Sends records of a journal or an outbox under their journalRunIds. With
// matchContent (which needs SELECT on runs, so not the learners' role) a
// record is skipped too when runners already sent as many runs of the same
// content. Returns how many rows were added; fails as insertRuns does.
bse::Result<long long> sendJournal(Session& db, std::span<const results::JournalRecord> records,
                                   bool matchContent);

} // namespace store
