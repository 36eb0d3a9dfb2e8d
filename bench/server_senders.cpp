// SPDX-License-Identifier: GPL-3.0-or-later
// Many runners ending at once: N couriers (one each, as N runner processes
// have) start their send at the same moment against one server, each through
// the store code the runner uses. Prints runs/s, the median and 99th
// percentile of the time from the start to the run being stored (or put in
// the outbox), and how many went to the outbox.
//
//   server_senders SENDING READING [SENDERS] [ROUNDS] [LIMIT_MS]
//
// SENDING is the runners' setting (an insert-only role, as a classroom's);
// READING a role that may read runs, which gets the schema made and counts
// what arrived. Each round adds SENDERS runs; LIMIT_MS is the send limit
// (the runner's 15 s unless given).
#include "courier.h"
#include "runs.h"
#include "schema.h"
#include "session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

results::JournalRecord benchRun(int sender) {
    results::JournalRecord r;
    r.date = "2026-12-21T10:15:00+03:00";
    r.topic = "Тема " + std::to_string(sender % 8);
    r.base = "topic.bse";
    r.learner = "Ученик " + std::to_string(sender);
    r.questions = 20;
    for (int q = 0; q < r.questions; ++q) {
        r.rightAnswers.push_back(1 + q % 4);
        r.answers.push_back(1 + (q + sender) % 4);
        r.right += r.answers.back() == r.rightAnswers.back();
    }
    r.wrong = r.questions - r.right;
    r.time = "0:12:30";
    r.ended = results::Ended::Finished;
    r.host = "pc-" + std::to_string(sender);
    return r;
}

long long storedRuns(const std::string& conninfo) {
    bse::Result<store::Session> db = store::Session::connect(conninfo, 10);
    if (!db)
        return -1;
    const bse::Result<store::Rows> n = db->run("SELECT count(*) FROM runs");
    return n ? n->integer(0, 0) : -1;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: server_senders SENDING READING [SENDERS] [ROUNDS]\n");
        return 2;
    }
    const std::string sending = argv[1], conninfo = argv[2];
    const int senders = argc > 3 ? std::atoi(argv[3]) : 200;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
    const std::chrono::milliseconds limit =
        argc > 5 ? std::chrono::milliseconds(std::atoi(argv[5])) : store::Courier::kSendLimit;
    {
        bse::Result<store::Session> db = store::Session::connect(conninfo, 10);
        const bse::Result<store::InitOutcome> init =
            db ? store::initSchema(*db) : bse::Result<store::InitOutcome>(db.error());
        if (!init) {
            std::fprintf(stderr, "server_senders: %s\n", init.error().detail.c_str());
            return 1;
        }
    }
    const fs::path root =
        fs::temp_directory_path() / ("bench-courier-" + std::to_string(::getpid()));
    store::ServerSetting setting;
    setting.conninfo = sending;
    for (int round = 0; round < rounds; ++round) {
        const long long before = storedRuns(conninfo);
        std::vector<double> millis(static_cast<std::size_t>(senders));
        std::atomic<int> outboxed{0};
        std::latch ready(senders + 1);
        std::vector<std::thread> threads;
        Clock::time_point start;
        for (int s = 0; s < senders; ++s) {
            const fs::path folder = root / std::to_string(s);
            fs::create_directories(folder);
            threads.emplace_back([&, s, folder] {
                store::Courier courier(
                    folder, setting,
                    [&](store::Courier::Note note, const std::string& what) {
                        if (note == store::Courier::Note::Trouble &&
                            what.find("goes to the outbox") != std::string::npos) {
                            ++outboxed;
                            std::fprintf(stderr, "%s\n", what.c_str());
                        }
                    },
                    limit);
                ready.arrive_and_wait();
                courier.send(benchRun(round * senders + s));
                courier.wait();
                millis[static_cast<std::size_t>(s)] =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            });
        }
        start = Clock::now();
        ready.arrive_and_wait();
        for (std::thread& t : threads)
            t.join();
        const double seconds = *std::max_element(millis.begin(), millis.end()) / 1000;
        const long long added = storedRuns(conninfo) - before;
        std::printf("round %d: %d senders, %lld stored, %d to the outbox, %.0f runs/s, "
                    "p50 %.0f ms, p99 %.0f ms, slowest %.0f ms\n",
                    round + 1, senders, added, outboxed.load(), added / seconds,
                    percentile(millis, 0.5), percentile(millis, 0.99), seconds * 1000);
        std::fflush(stdout);
        fs::remove_all(root);
    }
    return 0;
}
