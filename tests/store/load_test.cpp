// SPDX-License-Identifier: GPL-3.0-or-later
// A school's day on the local server: 200 computers sending 20,000 runs at
// once, then the teacher's report over them. Bounded in count and time; the
// figures are printed for the record, never asserted.
#include "program.h"
#include "runs.h"
#include "schema.h"
#include "server_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using LoadTest = ServerTest;

// Builds a run from the writer and its run number alone, so every pass of the test sends the same
// data. Writers share eight topics, 25 writers to each.
results::JournalRecord schoolRun(int writer, int n) {
    results::JournalRecord r;
    const int topic = writer % 8;
    r.topic = "Тема " + std::to_string(topic);
    r.base = "topic" + std::to_string(topic) + ".bse";
    r.learner = "Ученик " + std::to_string(writer) + "-" + std::to_string(n);
    r.questions = 20;
    for (int q = 0; q < r.questions; ++q) {
        const int key = 1 + q % 4;
        // Four of the six remainders give the key; the others give a variant that may still match
        // it. For writer 1, n 0 and q 2, 17 % 6 = 5 gives variant 4 against key 3, a wrong answer.
        const int a = (writer * 7 + n * 13 + q * 5) % 6 < 4 ? key : 1 + (writer + n + q) % 4;
        r.rightAnswers.push_back(key);
        r.answers.push_back(a);
        r.right += a == key;
    }
    r.wrong = r.questions - r.right;
    // Spreads the runs from 08:00 on: n = 99 gives minute 39 and hour 9, so 09:39.
    const int minute = n % 60, hour = 8 + n / 60 % 10;
    r.date = "2026-12-21T" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":" +
             (minute < 10 ? "0" : "") + std::to_string(minute) + ":00+03:00";
    r.time = "0:1" + std::to_string(n % 10) + ":0" + std::to_string(writer % 10);
    r.ended = n % 25 == 0 ? results::Ended::Time : results::Ended::Finished;
    r.host = "school-pc-" + std::to_string(writer);
    return r;
}

TEST_F(LoadTest, TwoHundredWritersThenTheReport) {
    constexpr int kWriters = 200, kRunsEach = 100;
    constexpr auto kLimit = std::chrono::seconds(200);
    {
        // The block closes this connection before the writers open theirs.
        store::Session db = session();
        testpg::must(store::initSchema(db));
    }
    const auto start = std::chrono::steady_clock::now();
    // One deadline for all the writers, tested before each run. A run already begun may finish
    // after it.
    const auto deadline = start + kLimit;
    std::atomic<int> sent{0}, failed{0};
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            // Each run as a runner sends it: its own connection, one insert.
            for (int n = 0; n < kRunsEach && std::chrono::steady_clock::now() < deadline; ++n) {
                bse::Result<store::Session> db = store::Session::connect(conninfo(), 10);
                const store::Run run{store::newRunId(), schoolRun(w, n)};
                // A failed connection passes its error on as the result of the insert, so both
                // kinds of failure end up in failed.
                const bse::Result<long long> inserted =
                    db ? store::insertRuns(*db, std::span(&run, 1)) : db.error();
                if (inserted)
                    sent += static_cast<int>(*inserted);
                else
                    ++failed;
            }
        });
    for (std::thread& t : writers)
        t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(failed.load(), 0);
    // A writer stopped by the deadline adds nothing to failed, so only this count shows runs that
    // were never sent.
    ASSERT_EQ(sent.load(), kWriters * kRunsEach) << "all within " << kLimit.count() << " s";
    EXPECT_EQ(testpg::must(session().run("SELECT count(*) FROM runs")).integer(0, 0),
              kWriters * kRunsEach);

    const auto reportStart = std::chrono::steady_clock::now();
    const testfs::ProgramRun report =
        testfs::runProgram({BSETOOL_PATH, "report", "--db", conninfo(), "--json"});
    const double reportSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - reportStart).count();
    ASSERT_EQ(report.status, 0) << report.err;
    long long runs = 0;
    // Adds up the number after each "runs": key; 8 is the length of the searched text, up to the
    // first digit. The parts must sum to 20,000.
    for (std::size_t at = report.out.find("\"runs\": "); at != std::string::npos;
         at = report.out.find("\"runs\": ", at + 1))
        runs += std::atoll(report.out.c_str() + at + 8);
    EXPECT_EQ(runs, kWriters * kRunsEach);

    std::printf("[load] %d writers, %d runs in %.2f s: %.0f runs/s on %u cores\n"
                "[load] bsetool report --json over them: %.2f s, peak resident %ld KiB\n",
                kWriters, sent.load(), seconds, sent.load() / seconds,
                std::thread::hardware_concurrency(), reportSeconds, report.peakKiB);
}

} // namespace
