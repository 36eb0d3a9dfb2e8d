// SPDX-License-Identifier: GPL-3.0-or-later
#include "courier.h"

#include "outbox.h"
#include "runs.h"
#include "session.h"

#include <optional>

namespace store {
namespace {

// Bounds a server that accepts the connection and then stalls.
constexpr const char* kStatementTimeout = "SET statement_timeout = 10000";

} // namespace

Courier::Courier(std::filesystem::path folder, ServerSetting setting, Log log, int connectTimeout)
    : folder_(std::move(folder)), setting_(std::move(setting)), log_(std::move(log)),
      connectTimeout_(connectTimeout) {}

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
    // The run's id is made as it ends, here, and travels with it.
    start([this, run = Run{newRunId(), std::move(record)}] { deliver(run); });
}

void Courier::pushOutbox() {
    try {
        Session db(setting_.conninfo, connectTimeout_);
        db.command(kStatementTimeout);
        const PushOutcome o = store::pushOutbox(db, folder_);
        log_("the outbox sent " + std::to_string(o.waiting) + " runs to the results server, " +
             std::to_string(o.added) + " of them new");
        for (const std::string& problem : o.problems)
            log_("the outbox is kept as it is, for a person to mend: " + problem);
    } catch (const std::exception& e) {
        log_("the outbox waits for the results server: " + std::string(e.what()));
    }
}

void Courier::deliver(const Run& run) {
    std::string reason = setting_.error;
    if (setting_.configured()) {
        std::optional<Session> db;
        try {
            db.emplace(setting_.conninfo, connectTimeout_);
            db->command(kStatementTimeout);
            insertRuns(*db, std::span(&run, 1));
        } catch (const std::exception& e) {
            reason = e.what();
            db.reset();
        }
        if (db) {
            // Connected anyway: what waits in the outbox goes along.
            if (outboxWaiting(folder_)) {
                try {
                    const PushOutcome o = store::pushOutbox(*db, folder_);
                    log_("the outbox sent " + std::to_string(o.waiting) +
                         " runs along with this one");
                } catch (const std::exception& e) {
                    log_("the outbox waits for the results server: " + std::string(e.what()));
                }
            }
            return;
        }
    }
    log_("the run goes to the outbox, the results server did not take it: " + reason);
    if (auto failure = appendToOutbox(folder_, run.record))
        log_("the run could not be put in the outbox " + outboxPath(folder_).string() + ": " +
             *failure);
}

} // namespace store
