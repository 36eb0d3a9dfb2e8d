// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The results server's schema: made and upgraded in steps, each recorded in
// a version table, so that running it again changes nothing.
#include "session.h"

#include <string>

namespace store {

// The schema version this build writes and reads.
inline constexpr int kSchemaVersion = 2;

struct InitOutcome {
    int from = 0; // the version found (0: none)
    int to = 0;   // the version now
};

// Brings the connected database to kSchemaVersion in one transaction, under
// an advisory lock so that two administrators running it at once do not
// collide. A database of a newer version is left alone (a failure).
// `version` stops at an older step, for the tests of an upgrade.
bse::Result<InitOutcome> initSchema(Session& db, int version = kSchemaVersion);

// Grants a role what the learners' computers need (INSERT on runs and
// nothing else) or what a teacher's needs (SELECT, and INSERT for importing
// journals; never UPDATE or DELETE); role names are quoted
// as identifiers.
bse::Result<void> grantLearners(Session& db, const std::string& role);
bse::Result<void> grantTeachers(Session& db, const std::string& role);

// The version of the connected database's schema, 0 when it has none.
bse::Result<int> schemaVersion(Session& db);

} // namespace store
