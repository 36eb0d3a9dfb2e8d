// SPDX-License-Identifier: GPL-3.0-or-later
#include "courier.h"

#include "outbox.h"
#include "runs.h"
#include "session.h"

#include <algorithm>
#include <optional>
#include <random>
#include <thread>

namespace store {
namespace {

// Bounds a server that accepts the connection and then stalls.
constexpr const char* kStatementTimeout = "SET statement_timeout = 10000";

// A connect is given at most this long: a server that is only slow to accept
// (many classrooms ending at once) gets another try instead, and so does an
// address that swallows the connect.
constexpr std::chrono::seconds kMostConnect{5};
// Another try is made only while it would have this long at least.
constexpr std::chrono::milliseconds kLeastConnect{1000};

// The pause before try number attempt (from 1): doubling from 100 ms, at most
// 2 s, each a random part of it, so that runners that failed together do not
// come back together.
std::chrono::milliseconds pauseBefore(int attempt) {
    thread_local std::mt19937 random{std::random_device{}()};
    const int most = std::min(2000, 100 << std::min(attempt, 5));
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(most / 2, most)(random));
}

// One connect, bounded by attemptEnd, then statements bounded by deadline,
// with the statement timeout set.
bse::Result<Session> connectOnce(const std::string& conninfo,
                                 std::chrono::steady_clock::time_point attemptEnd,
                                 std::chrono::steady_clock::time_point deadline) {
    bse::Result<Session> db = Session::connectBy(conninfo, attemptEnd);
    if (!db)
        return db;
    db->limitTo(deadline);
    if (const bse::Result<void> limited = db->command(kStatementTimeout); !limited)
        return limited.error();
    return db;
}

} // namespace

Courier::Courier(std::filesystem::path folder, ServerSetting setting, Log log,
                 std::chrono::milliseconds sendLimit)
    : folder_(std::move(folder)), setting_(std::move(setting)), log_(std::move(log)),
      sendLimit_(sendLimit) {}

Courier::~Courier() {
    wait();
}

void Courier::start(std::function<void()> job) {
    std::lock_guard guard(mutex_);
    workers_.emplace_back(std::move(job));
}

void Courier::wait() {
    std::vector<std::thread> workers;
    {
        std::lock_guard guard(mutex_);
        workers.swap(workers_);
    }
    for (std::thread& t : workers)
        t.join();
}

void Courier::sendOutbox() {
    if (setting_.configured() && outboxWaiting(folder_))
        start([this] { pushOutbox(); });
}

void Courier::send(results::JournalRecord record) {
    if (!active())
        return;
    // The run's id was made as it ended and travels with it; a record from
    // elsewhere without one gets one here.
    std::string id = record.runId.empty() ? newRunId() : record.runId;
    record.runId = id;
    start([this, run = Run{std::move(id), std::move(record)}] { deliver(run); });
}

bse::Result<Session> Courier::connectBy(Clock::time_point deadline) {
    for (int attempt = 1;; ++attempt) {
        const Clock::time_point attemptEnd = std::min(deadline, Clock::now() + kMostConnect);
        bse::Result<Session> db = connectOnce(setting_.conninfo, attemptEnd, deadline);
        if (db)
            return db;
        const auto pause = pauseBefore(attempt);
        // Another try only when it can still connect before the deadline.
        if (Clock::now() + pause + kLeastConnect > deadline)
            return db;
        std::this_thread::sleep_for(pause);
    }
}

void Courier::tellPush(const bse::Result<PushOutcome>& pushed, bool alongWithRun) {
    if (!pushed) {
        log_(Note::Trouble, "the outbox waits for the results server: " + pushed.error().detail);
        noteOutboxError(folder_, pushed.error().detail);
        return;
    }
    const std::string sent = "the outbox sent " + std::to_string(pushed->waiting);
    log_(Note::Delivered, alongWithRun ? sent + " runs along with this one"
                                       : sent + " runs to the results server, " +
                                             std::to_string(pushed->added) + " of them new");
    for (const std::string& problem : pushed->problems)
        log_(Note::Trouble, "the outbox is kept as it is, for a person to mend: " + problem);
}

void Courier::pushOutbox() {
    bse::Result<Session> db = connectBy(Clock::now() + sendLimit_);
    tellPush(db ? store::pushOutbox(*db, folder_) : db.error(), false);
}

void Courier::deliver(const Run& run) {
    std::string reason = setting_.error;
    if (setting_.configured()) {
        const Clock::time_point deadline = Clock::now() + sendLimit_;
        // A run whose insert failed on a connection that then broke (a reply
        // lost after the server stored it) is sent again under the same id,
        // which the server then finds stored: never twice.
        while (true) {
            bse::Result<Session> db = connectBy(deadline);
            const bse::Result<long long> inserted =
                db ? insertRuns(*db, std::span(&run, 1)) : db.error();
            if (inserted) {
                log_(Note::Delivered, "the run reached the results server");
                pushAlong(*db);
                return;
            }
            reason = inserted.error().detail;
            if (Clock::now() + kLeastConnect > deadline)
                break;
            std::this_thread::sleep_for(pauseBefore(1));
        }
    }
    log_(Note::Trouble,
         "the run goes to the outbox, the results server did not take it: " + reason);
    noteOutboxError(folder_, reason);
    if (const bse::Result<void> appended = appendToOutbox(folder_, run.record); !appended)
        log_(Note::Trouble, "the run could not be put in the outbox " +
                                outboxPath(folder_).string() + ": " + appended.error().detail);
}

void Courier::pushAlong(Session& db) {
    if (outboxWaiting(folder_))
        tellPush(store::pushOutbox(db, folder_), true);
}

} // namespace store
