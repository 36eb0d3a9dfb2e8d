// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The runner's messenger to the results server: sends off the caller's
// thread, with a short connect timeout, and puts what does not arrive into the
// outbox, so that a run is never lost and never delays the results window.
#include "journal.h"
#include "runs.h"
#include "settings.h"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace store {

class Courier {
public:
    // Told each failure and each delivery, in a sentence; called on a worker thread.
    using Log = std::function<void(const std::string&)>;

    // folder: the journal's folder, where the outbox lies. connectTimeout
    // in whole seconds (libpq's least is 2).
    Courier(std::filesystem::path folder, ServerSetting setting, Log log, int connectTimeout = 3);
    ~Courier(); // waits for the work in flight
    Courier(const Courier&) = delete;
    Courier& operator=(const Courier&) = delete;

    // Whether anything is sent at all: a server is set, or a refused setting
    // sends runs to the outbox until it is mended.
    bool active() const { return setting_.configured() || setting_.refused(); }

    // Starts sending the outbox's waiting runs, when a server is set.
    void sendOutbox();
    // Starts sending one run; when the server cannot take it, it goes to the
    // outbox (and so does every run while the setting is refused).
    void send(results::JournalRecord record);
    // Waits until everything started has arrived or is in the outbox.
    void wait();

private:
    void start(std::function<void()> job);
    void deliver(const Run& run);
    void pushOutbox();

    std::filesystem::path folder_;
    ServerSetting setting_;
    Log log_;
    int connectTimeout_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
};

} // namespace store
