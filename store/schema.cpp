// SPDX-License-Identifier: GPL-3.0-or-later
#include "schema.h"

#include "internal.h"
#include "libpq.h"

#include <algorithm>
#include <memory>

namespace store {
namespace {

// Step n brings version n-1 to n. Steps are never edited once released:
// a change to the schema is a new step.
const char* const kSteps[] = {
    // 1: the runs, with the journal's columns in types the report's
    // queries can use, and a run id that makes a second insert of one run a
    // no-op. utc_offset (seconds east of UTC) keeps the computer's local time
    // of the run, which timestamptz alone forgets. ended is NULL where the
    // source did not say.
    R"sql(
CREATE TABLE runs (
    run_id        uuid PRIMARY KEY,
    date          timestamptz NOT NULL,
    utc_offset    integer NOT NULL,
    topic         text NOT NULL,
    base          text NOT NULL,
    learner       text NOT NULL,
    questions     integer NOT NULL CHECK (questions >= 0),
    "right"       integer NOT NULL CHECK ("right" >= 0),
    wrong         integer NOT NULL CHECK (wrong >= 0),
    time          interval NOT NULL,
    ended         text CHECK (ended IN ('finished', 'time', 'cancelled')),
    answers       smallint[] NOT NULL,
    right_answers smallint[] NOT NULL,
    host          text NOT NULL,
    received      timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX runs_topic_date ON runs (topic, date);
CREATE INDEX runs_date ON runs (date);
)sql",
    // 2: the journal's later columns, NULL for the runs stored before them
    // and where the runner did not keep them, and the end "interrupted".
    R"sql(
ALTER TABLE runs
    DROP CONSTRAINT runs_ended_check,
    ADD CONSTRAINT runs_ended_check
        CHECK (ended IN ('finished', 'time', 'cancelled', 'interrupted')),
    ADD COLUMN continued  integer CHECK (continued >= 0),
    ADD COLUMN focus_lost integer CHECK (focus_lost >= 0),
    ADD COLUMN away       interval;
)sql",
};

static_assert(std::size(kSteps) == kSchemaVersion);

using detail::orThrow;

std::string identifier(Session& db, const std::string& name) {
    std::unique_ptr<char, void (*)(void*)> quoted(
        libpq().PQescapeIdentifier(db.handle(), name.c_str(), name.size()), libpq().PQfreemem);
    if (!quoted)
        detail::fail(libpq().PQerrorMessage(db.handle()));
    return quoted.get();
}

int versionOf(Session& db) {
    const Rows exists = orThrow(db.run("SELECT to_regclass('quiz_schema') IS NOT NULL"));
    if (exists.text(0, 0) != "t")
        return 0;
    const Rows v = orThrow(db.run("SELECT coalesce(max(version), 0) FROM quiz_schema"));
    return static_cast<int>(v.integer(0, 0));
}

InitOutcome bringUp(Session& db, int version) {
    orThrow(db.command("BEGIN"));
    try {
        // Any number that is this suite's own: serialises concurrent inits.
        orThrow(db.command("SELECT pg_advisory_xact_lock(7403161)"));
        orThrow(db.command("CREATE TABLE IF NOT EXISTS quiz_schema ("
                           " version integer PRIMARY KEY,"
                           " applied timestamptz NOT NULL DEFAULT now())"));
        InitOutcome outcome;
        outcome.from = versionOf(db);
        if (outcome.from > kSchemaVersion)
            detail::fail("the database's schema is version " + std::to_string(outcome.from) +
                         ", newer than this program's " + std::to_string(kSchemaVersion));
        for (int v = outcome.from + 1; v <= version; ++v) {
            orThrow(db.command(kSteps[v - 1]));
            orThrow(db.run("INSERT INTO quiz_schema (version) VALUES ($1)", {std::to_string(v)}));
        }
        orThrow(db.command("COMMIT"));
        outcome.to = std::max(outcome.from, version);
        return outcome;
    } catch (...) {
        libpq().PQclear(libpq().PQexec(db.handle(), "ROLLBACK"));
        throw;
    }
}

} // namespace

bse::Result<int> schemaVersion(Session& db) {
    return detail::guarded([&] { return versionOf(db); });
}

bse::Result<InitOutcome> initSchema(Session& db, int version) {
    return detail::guarded([&] { return bringUp(db, version); });
}

bse::Result<void> grantLearners(Session& db, const std::string& role) {
    return detail::guarded(
        [&] { orThrow(db.command("GRANT INSERT ON runs TO " + identifier(db, role))); });
}

bse::Result<void> grantTeachers(Session& db, const std::string& role) {
    return detail::guarded([&] {
        const std::string r = identifier(db, role);
        orThrow(db.command("GRANT SELECT, INSERT ON runs TO " + r));
        orThrow(db.command("GRANT SELECT ON quiz_schema TO " + r));
    });
}

} // namespace store
