// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool db: the school's results server (PostgreSQL): its schema, and runs
// sent to it from outboxes and journals.
#include "db_commands.h"
#include "commands.h"
#include "outbox.h"
#include "queries.h"
#include "runs.h"
#include "schema.h"
#include "session.h"
#include "settings.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace tools {
namespace {

// An administrator's command waits longer than a runner for a slow server.
constexpr int kConnectTimeout = 10;
// No statement waits without a limit: a network that swallows a query costs
// this much. A push sends small batches and has a runner's limit; the
// teacher's reads over a school's whole store get minutes.
constexpr std::chrono::seconds kPushStatementLimit{15};
// Default for connect(), so each caller that names no limit gets it. dbPush passes
// kPushStatementLimit instead.
constexpr std::chrono::minutes kStatementLimit{5};

// A session to conninfo whose statements are bounded by limit.
bse::Result<store::Session> connect(const std::string& conninfo,
                                    std::chrono::milliseconds limit = kStatementLimit) {
    bse::Result<store::Session> db = store::Session::connect(conninfo, kConnectTimeout);
    // The limit can be set only on a session that opened. A failed connection goes back as it is,
    // for the caller to report.
    if (db)
        db->limitEachTo(limit);
    return db;
}

// Tells a failure of the server on standard error; the command's status.
int failed(const bse::Error& error) {
    // The status comes back so that a command can end with "return failed(...)". The server
    // readers below return bool, so they call it for the message alone and drop the status.
    std::cerr << "bsetool: " << error.detail << '\n';
    return 1;
}

// The connection argument, refused (with the reason on standard error) when
// it holds a password: a command line is seen by every user of the computer.
bool usableConninfo(const std::string& conninfo) {
    // checkConninfo gives a reason only when it objects, so an empty result means the argument may
    // be used. Callers ask before they connect.
    if (auto reason = store::checkConninfo(conninfo)) {
        std::cerr << "bsetool: " << *reason << '\n';
        return false;
    }
    return true;
}

// The whole command line is parsed before the server is contacted, so a mistyped option changes
// nothing there. The schema comes first and the grants after it.
int dbInit(int argc, char** argv) {
    if (argc < 1)
        return usageError();
    const std::string conninfo = argv[0];
    std::vector<std::string> learners, teachers;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // The test of i + 1 sends an option without a role, at the end of the line, to the usage
        // text. Both options may repeat and mix: "--learners a --teachers b --learners c" gives
        // learners a and c, teachers b.
        if ((a == "--learners" || a == "--teachers") && i + 1 < argc)
            (a == "--learners" ? learners : teachers).emplace_back(argv[++i]);
        else
            return usageError();
    }
    if (!usableConninfo(conninfo))
        return 1;
    bse::Result<store::Session> db = connect(conninfo);
    if (!db)
        return failed(db.error());
    const bse::Result<store::InitOutcome> o = store::initSchema(*db);
    if (!o)
        return failed(o.error());
    // Equal versions mean that the schema was already current. The grants below still run, so a
    // repeated init can add roles.
    if (o->from == o->to)
        std::cout << "schema at version " << o->to << ", nothing to do\n";
    else
        std::cout << "schema brought from version " << o->from << " to " << o->to << '\n';
    // Roles are handled one by one and the first failure ends the command. The lines already
    // printed tell which roles got their grant.
    for (const std::string& role : learners) {
        if (const bse::Result<void> granted = store::grantLearners(*db, role); !granted)
            return failed(granted.error());
        std::cout << "role " << role << " may insert runs\n";
    }
    for (const std::string& role : teachers) {
        if (const bse::Result<void> granted = store::grantTeachers(*db, role); !granted)
            return failed(granted.error());
        std::cout << "role " << role << " may read runs and import journals\n";
    }
    return 0;
}

// Runs may be sent and the status still be 1: rows of the outbox that could not be used count as a
// failure, though the server answered well.
int dbPush(int argc, char** argv) {
    if (argc != 2)
        return usageError();
    const std::string conninfo = argv[0];
    const std::filesystem::path folder = argv[1];
    if (!usableConninfo(conninfo))
        return 1;
    bse::Result<store::Session> db = connect(conninfo, kPushStatementLimit);
    if (!db)
        return failed(db.error());
    // An error here means that the push itself failed. Rows that could not be read come back in
    // problems, beside the counts, and are told below.
    const bse::Result<store::PushOutcome> o = store::pushOutbox(*db, folder);
    if (!o)
        return failed(o.error());
    const std::string outbox = store::outboxPath(folder).string();
    std::cout << outbox << ": " << o->waiting << " runs sent, " << o->added << " new\n";
    for (const std::string& problem : o->problems)
        std::cerr << outbox << ": " << problem << '\n';
    if (!o->problems.empty())
        std::cerr << outbox << ": left as it is until these rows are mended\n";
    return o->problems.empty() ? 0 : 1;
}

// Sends one journal's storable runs in a transaction of their own; tells the
// runs it skips on standard error and clears clean when there are any.
bse::Result<void> importJournal(store::Session& db, const std::string& file, bool& clean) {
    results::JournalRead journal = results::readResultsFile(file);
    std::vector<results::JournalRecord> storable;
    for (const std::string& problem : journal.problems) {
        std::cerr << file << ": " << problem << '\n';
        clean = false;
    }
    std::size_t skipped = 0;
    for (results::JournalRecord& r : journal.records) {
        if (auto reason = store::unstorable(r)) {
            // The counter runs on past the five runs that are told one by one. With 8 unstorable
            // runs there are five lines, then "8 runs skipped in all"; with 5 or fewer there is no
            // total.
            if (++skipped <= 5)
                std::cerr << file << ": a run skipped: " << *reason << '\n';
            clean = false;
        } else {
            storable.push_back(std::move(r));
        }
    }
    if (skipped > 5)
        std::cerr << file << ": " << skipped << " runs skipped in all\n";
    // The journal is read and sorted out before the transaction opens, so BEGIN is not held over
    // file reading. No path here sends ROLLBACK: after an error the caller must give up the
    // session, as dbImport does, because PostgreSQL refuses further statements in a failed
    // transaction.
    if (bse::Result<void> begun = db.command("BEGIN"); !begun)
        return begun;
    const bse::Result<long long> added = store::sendJournal(db, storable, true);
    if (!added)
        return added.error();
    if (bse::Result<void> committed = db.command("COMMIT"); !committed)
        return committed;
    // Told only after COMMIT has succeeded, so the figures are never those of a transaction that
    // was lost.
    std::cout << file << ": " << storable.size() << " runs, " << *added << " new\n";
    return {};
}

// One session serves the journals in turn. A server failure ends the command at that journal:
// those before it stay committed, those after it are not tried. Bad rows only turn the final
// status to 1.
int dbImport(int argc, char** argv) {
    if (argc < 2)
        return usageError();
    const std::string conninfo = argv[0];
    if (!usableConninfo(conninfo))
        return 1;
    bse::Result<store::Session> db = connect(conninfo);
    if (!db)
        return failed(db.error());
    bool clean = true;
    for (int i = 1; i < argc; ++i)
        if (const bse::Result<void> imported = importJournal(*db, argv[i], clean); !imported)
            return failed(imported.error());
    return clean ? 0 : 1;
}

// Works from the folder alone and opens no session, so it needs no CONNINFO and answers while the
// server is down. Problems found in the outbox go to standard output as part of the answer, and
// the status stays 0.
int dbStatus(int argc, char** argv) {
    if (argc != 1)
        return usageError();
    const std::filesystem::path folder = argv[0];
    const store::OutboxStatus s = store::outboxStatus(folder);
    const std::string outbox = store::outboxPath(folder).string();
    if (s.waiting == 0)
        std::cout << outbox << ": no runs waiting\n";
    else
        std::cout << outbox << ": " << s.waiting << (s.waiting == 1 ? " run" : " runs")
                  << " waiting, the oldest from " << s.oldest << '\n';
    for (const std::string& problem : s.problems)
        std::cout << outbox << ": " << problem << '\n';
    std::cout << "last error: " << (s.lastError.empty() ? "none noted" : s.lastError) << '\n';
    return 0;
}

struct Subcommand {
    std::string_view name;
    int (*run)(int argc, char** argv);
};

int db(int argc, char** argv) {
    static constexpr Subcommand subcommands[] = {
        {"init", dbInit}, {"push", dbPush}, {"import", dbImport}, {"status", dbStatus}};
    if (argc < 1)
        return usageError();
    // Comparing a string_view with argv[0] compares the text, not the pointers. The handler gets
    // the arguments after its own name, so its argv[0] is already CONNINFO or FOLDER.
    for (const Subcommand& s : subcommands)
        if (s.name == argv[0])
            return s.run(argc - 1, argv + 1);
    std::cerr << "bsetool: unknown command \"db " << argv[0] << "\"\n\n";
    return usageError();
}

} // namespace

bool serverRuns(const std::string& conninfo, const results::JournalFilter& filter,
                const RunSink& take) {
    if (!usableConninfo(conninfo))
        return false;
    bse::Result<store::Session> db = connect(conninfo);
    // A failed connection becomes the error of read, so one test below covers both connecting and
    // reading. The session is dereferenced only when it exists.
    const bse::Result<void> read = db ? store::forEachRun(*db, filter, take) : db.error();
    if (!read) {
        failed(read.error());
        return false;
    }
    return true;
}

bool serverRunsTwice(const std::string& conninfo, const results::JournalFilter& filter,
                     const RunSink& first, const RunSink& second) {
    if (!usableConninfo(conninfo))
        return false;
    bse::Result<store::Session> db = connect(conninfo);
    // Both passes go through one call on one session, which is what lets them share a snapshot;
    // two calls of serverRuns would connect twice.
    const bse::Result<void> read =
        db ? store::forEachRunTwice(*db, filter, first, second) : db.error();
    if (!read) {
        failed(read.error());
        return false;
    }
    return true;
}

bool serverStatistics(const std::string& conninfo, const results::JournalFilter& filter,
                      std::vector<results::TopicStats>& out) {
    // A page a teacher can still open and print, however many runs there are.
    constexpr std::size_t kNewestRuns = 500;
    if (!usableConninfo(conninfo))
        return false;
    bse::Result<store::Session> db = connect(conninfo);
    bse::Result<std::vector<results::TopicStats>> figures =
        db ? store::topicStatistics(*db, filter, kNewestRuns) : db.error();
    if (!figures) {
        failed(figures.error());
        return false;
    }
    // Assigned only on success: after a failure the caller's vector still holds what it held
    // before.
    out = *std::move(figures);
    return true;
}

std::span<const Command> dbCommands() {
    static constexpr Command commands[] = {
        {"db",
         "  db init CONNINFO [--learners ROLE]... [--teachers ROLE]...\n"
         "                  make or upgrade the results server's schema (harmless to repeat);\n"
         "                  learners' roles may only insert runs, teachers' read and import\n"
         "  db push CONNINFO FOLDER\n"
         "                  send the runs waiting in FOLDER's Results.outbox.csv to the server\n"
         "  db status FOLDER\n"
         "                  how many runs wait in FOLDER's outbox, the oldest, and the last "
         "error\n"
         "  db import CONNINFO JOURNAL...\n"
         "                  load journals (Results.csv) into the server, skipping runs already "
         "there\n",
         db},
    };
    // The array is static because the span only points at it and outlives this call.
    return commands;
}

} // namespace tools
