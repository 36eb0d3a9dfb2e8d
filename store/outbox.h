// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outbox: runs that did not reach the server wait beside the journal, in
// the journal's own format, until the runner's next start or `bsetool db push`
// sends them.
#include "journal.h"
#include "session.h"

#include <filesystem>
#include <string>
#include <vector>

namespace store {

inline constexpr std::string_view kOutboxFileName = "Results.outbox.csv";

std::filesystem::path outboxPath(const std::filesystem::path& folder);

// Appends one record as the journal appends (locked, whole, header once).
bse::Result<void> appendToOutbox(const std::filesystem::path& folder,
                                 const results::JournalRecord& record);

struct PushOutcome {
    std::size_t waiting = 0; // records found in the outbox
    long long added = 0;     // of them, new on the server (the rest were there already)
    // Rows that could not be read or stored, with their line numbers. The
    // outbox is then sent as far as it reads and left as it is, for a person
    // to mend: nothing in it is dropped.
    std::vector<std::string> problems;
};

// Sends every record of the folder's outbox (under the ids journalRunIds
// gives, so a second push of the same records adds nothing; an insert-only
// role suffices) and then takes them out of it, keeping whatever was
// appended meanwhile. A missing or empty outbox sends
// nothing. Fails when the server does (the outbox is then as it was) or the
// outbox cannot be locked, read or rewritten (CannotLock, CannotRead,
// CannotWrite, the outbox's path in the detail).
bse::Result<PushOutcome> pushOutbox(Session& db, const std::filesystem::path& folder);

// Whether the folder's outbox holds anything to send.
bool outboxWaiting(const std::filesystem::path& folder);

// Beside the outbox, the last reason a run could not be sent, with its time:
// what an administrator asks first when runs do not arrive.
inline constexpr std::string_view kOutboxErrorFileName = "Results.outbox.error";

// Keeps reason as the folder's last error, stamped with the local time now
// (replaced whole; a failure to keep it is not told, the log has it).
void noteOutboxError(const std::filesystem::path& folder, const std::string& reason);

struct OutboxStatus {
    std::size_t waiting = 0;           // whole records waiting
    std::string oldest;                // the date of the first of them; empty when none
    std::vector<std::string> problems; // rows that do not read, with their lines
    std::string lastError;             // "DATE reason", empty when none was noted
};

// What waits in the folder's outbox, read without taking anything out.
OutboxStatus outboxStatus(const std::filesystem::path& folder);

} // namespace store
