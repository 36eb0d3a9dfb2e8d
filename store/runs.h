// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs on the results server: their ids and their inserts.
#include "journal.h"
#include "session.h"

#include <optional>
#include <span>
#include <string>

namespace store {

// The run id of a journal record: a name-based UUID of what tells one run
// from another (when, where, who, which base, what was answered), so that
// every computer that sends or imports the record gives it the same id.
std::string runId(const exchange::JournalRecord& record);

// Nothing when the server can store record; otherwise why not: its date is
// not an ISO 8601 time with seconds and offset, its time spent is not H:MM:SS,
// or a number is out of range.
std::optional<std::string> unstorable(const exchange::JournalRecord& record);

// Inserts the records with one parameterised statement per batch, skipping
// any whose run id is already there (ON CONFLICT DO NOTHING, which an
// insert-only role may use); returns how many rows were added. Throws Error,
// before anything is sent when a record is unstorable.
long long insertRuns(Session& db, std::span<const exchange::JournalRecord> records);

} // namespace store
