// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's messenger to the results server: sends off the caller's
// thread, with a short connect timeout, and puts what does not arrive into the
// outbox, so that a run is never lost and never delays the results window.
#include "journal.h"
#include "outbox.h"
#include "runs.h"
#include "settings.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace store {

class Courier {
public:
    // A delivery, or trouble: a run that went to the outbox, an outbox that waits.
    enum class Note { Delivered, Trouble };
    // Told each failure and each delivery, in a sentence; called on a worker thread.
    using Log = std::function<void(Note, const std::string&)>;

    // The longest a run is tried before it goes to the outbox.
    static constexpr std::chrono::milliseconds kSendLimit{15'000};

    // folder: the journal's folder, where the outbox lies. Each run (and the
    // outbox sent along) is tried for at most sendLimit: connects that fail
    // are tried again after a short, jittered pause, and every statement is
    // bounded, so a server that swallows a query costs no more than that.
    Courier(std::filesystem::path folder, ServerSetting setting, Log log,
            std::chrono::milliseconds sendLimit = kSendLimit);
    ~Courier(); // waits for the work in flight, at most the send limit
    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;

    // Whether anything is sent at all: a server is set, or a refused setting
    // sends runs to the outbox until it is mended.
    bool active() const { return setting_.configured() || setting_.refused(); }

    // Starts sending the outbox's waiting runs, when a server is set.
    void sendOutbox();
    // Starts sending one run under its run id (one is made if it has none);
    // when the server cannot take it in time, it goes to the outbox with its
    // id (and so does every run while the setting is refused).
    void send(results::JournalRecord record);
    // Waits until everything started has arrived or is in the outbox.
    void wait();

private:
    using Clock = std::chrono::steady_clock;
    void start(std::function<void()> job);
    void deliver(const Run& run);
    void pushOutbox();
    // Sends what waits in the outbox on a session a run has just used.
    void pushAlong(Session& db);
    // A session within the deadline, trying again while connects fail; the
    // last failure when the deadline comes first.
    bse::Result<Session> connectBy(Clock::time_point deadline);
    // Logs how a push of the outbox went, alone or along with a run, and
    // keeps its failure beside the outbox.
    void tellPush(const bse::Result<PushOutcome>& pushed, bool alongWithRun);

    std::filesystem::path folder_;
    ServerSetting setting_;
    Log log_;
    std::chrono::milliseconds sendLimit_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

} // namespace store
