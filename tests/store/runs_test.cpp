// SPDX-License-Identifier: GPL-3.0-or-later
#include "courier.h"
#include "outbox.h"
#include "queries.h"
#include "runs.h"
#include "schema.h"
#include "server_fixture.h"
#include "testfs.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

results::JournalRecord run(int i, std::string learner = "Иванов Пётр",
                           std::string topic = "Дроби") {
    results::JournalRecord r;
    r.date = "2026-12-21T14:03:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
             "+03:00";
    r.topic = std::move(topic);
    r.base = "fractions.bse";
    r.learner = std::move(learner);
    r.questions = 3;
    r.answers = {1 + i % 4, 2, 0};
    r.rightAnswers = {1, 2, 3};
    r.right = (r.answers[0] == 1) + 1;
    r.wrong = r.questions - r.right;
    r.time = "0:0" + std::to_string(i % 10) + ":1" + std::to_string(i % 10);
    r.ended = i % 3 == 0 ? results::Ended::Time : results::Ended::Finished;
    r.host = "pc-" + std::to_string(i);
    return r;
}

class RunsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db_.emplace(session());
        store::initSchema(*db_);
    }
    store::Session& db() { return *db_; }
    long long count() { return db().run("SELECT count(*) FROM runs").integer(0, 0); }
    std::vector<results::JournalRecord> all(const results::JournalFilter& filter = {}) {
        std::vector<results::JournalRecord> out;
        store::forEachRun(db(), filter,
                          [&](results::JournalRecord&& r) { out.push_back(std::move(r)); });
        return out;
    }

private:
    std::optional<store::Session> db_;
};

TEST_F(RunsTest, HostileTextsAreStoredAsText) {
    std::string cyrillic;
    for (int k = 0; k < 5000; ++k)
        cyrillic += "я";
    std::string controls;
    for (char c = 1; c < 32; ++c)
        controls += c;
    const std::string hostile[] = {
        "'); DROP TABLE runs; --",     "Robert'); DELETE FROM runs WHERE ('1'='1",
        "\"quoted\" ; semi ; colons",  "/* comment */ -- line comment",
        "$1 $$ dollar $$ \\' E'\\\\'", controls,
        std::string(10000, 'x'),       cyrillic,
        "=HYPERLINK(\"http://x\")",    "",
    };
    std::vector<results::JournalRecord> records;
    int i = 0;
    for (const std::string& text : hostile) {
        ++i;
        records.push_back(run(i, text, "Тема " + std::to_string(i)));
        ++i;
        records.push_back(run(i, "Ученик " + std::to_string(i), text));
    }
    EXPECT_EQ(store::sendJournal(db(), records, true), static_cast<long long>(records.size()));
    EXPECT_EQ(count(), static_cast<long long>(records.size())) << "the table is still there";
    std::vector<results::JournalRecord> back = all();
    ASSERT_EQ(back.size(), records.size());
    for (const results::JournalRecord& r : records) {
        bool found = false;
        for (const results::JournalRecord& b : back)
            found = found || b == r;
        EXPECT_TRUE(found) << "learner of " << r.learner.size() << " bytes, topic of "
                           << r.topic.size() << " bytes";
    }
}

TEST_F(RunsTest, TheLaterColumnsAndInterruptedRunsAreStoredAndReadBack) {
    std::vector<results::JournalRecord> records = {run(1), run(2), run(3)};
    records[0].ended = results::Ended::Interrupted;
    records[0].continued = 2;
    records[0].focusLost = 4;
    records[0].away = "0:03:07";
    records[1].continued = 0;
    records[1].focusLost = 0;
    records[1].away = "0:00:00";
    records[2].focusLost = 1; // the rest left unsaid, as by an older runner
    EXPECT_EQ(store::sendJournal(db(), records, true), 3);
    std::vector<results::JournalRecord> back = all();
    ASSERT_EQ(back.size(), records.size());
    for (const results::JournalRecord& r : records)
        EXPECT_NE(std::find(back.begin(), back.end(), r), back.end()) << r.host;
}

TEST_F(RunsTest, TheSameRunIdTwiceIsStoredOnce) {
    const std::vector<store::Run> runs = {
        {store::newRunId(), run(1)}, {store::newRunId(), run(1)}, {store::newRunId(), run(2)}};
    EXPECT_EQ(store::insertRuns(db(), runs), 3) << "identical records of two runs stay two";
    EXPECT_EQ(store::insertRuns(db(), runs), 0);
    const std::vector<store::Run> mixed = {runs[2], {store::newRunId(), run(4)}, runs[0]};
    EXPECT_EQ(store::insertRuns(db(), mixed), 1);
    EXPECT_EQ(count(), 4);
    EXPECT_NE(store::newRunId(), store::newRunId());
    EXPECT_TRUE(std::regex_match(
        store::newRunId(),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST_F(RunsTest, JournalsAreSentOnceAndRunsSentByRunnersAreNotRepeated) {
    // Two identical records (two learners on one terminal server, ending in
    // one second) and one other.
    const std::vector<results::JournalRecord> journal = {run(1), run(1), run(2)};
    const std::vector<std::string> ids = store::journalRunIds(journal);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(store::journalRunIds(journal), ids) << "the same file, the same ids";

    struct Case {
        const char* what;
        std::vector<results::JournalRecord> sentByRunners; // with random ids
        long long added;
    } cases[] = {
        {"nothing there yet", {}, 3},
        {"one of the twins sent by its runner", {run(1)}, 2},
        {"both twins and the other sent by runners", {run(1), run(1), run(2)}, 0},
        {"a run of other content only", {run(7)}, 3},
    };
    for (const Case& c : cases) {
        db().command("TRUNCATE runs");
        std::vector<store::Run> direct;
        for (const auto& r : c.sentByRunners)
            direct.push_back({store::newRunId(), r});
        store::insertRuns(db(), direct);
        EXPECT_EQ(store::sendJournal(db(), journal, true), c.added) << c.what;
        EXPECT_EQ(store::sendJournal(db(), journal, true), 0) << c.what << ", again";
        EXPECT_EQ(count(), static_cast<long long>(c.sentByRunners.size()) + c.added) << c.what;
    }
}

TEST_F(RunsTest, DatesKeepTheirLocalTimeAndOffset) {
    std::vector<results::JournalRecord> records;
    for (const char* date : {"2026-12-21T14:03:05+03:00", "2026-12-21T23:59:59-05:30",
                             "2026-06-01T00:00:00+00:00", "2026-12-22T07:00:00+14:00"}) {
        records.push_back(run(1));
        records.back().date = date;
    }
    store::sendJournal(db(), records, false);
    std::vector<std::string> dates;
    for (const auto& r : all())
        dates.push_back(r.date);
    EXPECT_EQ(dates,
              (std::vector<std::string>{"2026-06-01T00:00:00+00:00", "2026-12-21T14:03:05+03:00",
                                        "2026-12-22T07:00:00+14:00", "2026-12-21T23:59:59-05:30"}))
        << "newest last, by the moment itself";
}

TEST_F(RunsTest, OutboxIsPushedOnceAndKeepsWhatItCannotRead) {
    testfs::TempDir folder;
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(store::appendToOutbox(folder.path(), run(i)));
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    store::PushOutcome first = store::pushOutbox(db(), folder.path());
    EXPECT_EQ(first.waiting, 3u);
    EXPECT_EQ(first.added, 3);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
    EXPECT_TRUE(std::filesystem::exists(store::outboxPath(folder.path())))
        << "emptied in place, never removed under a runner waiting to append";
    store::PushOutcome second = store::pushOutbox(db(), folder.path());
    EXPECT_EQ(second.waiting, 0u);
    EXPECT_EQ(count(), 3);

    // A run sent already and one new, and a damaged row: what reads is sent,
    // and the outbox is left whole for a person to mend.
    ASSERT_FALSE(store::appendToOutbox(folder.path(), run(2)));
    ASSERT_FALSE(store::appendToOutbox(folder.path(), run(9)));
    const std::string good = testfs::readBytes(store::outboxPath(folder.path()));
    testfs::writeBytes(store::outboxPath(folder.path()), good + "not;a;run\r\n");
    store::PushOutcome third = store::pushOutbox(db(), folder.path());
    EXPECT_EQ(third.waiting, 2u);
    EXPECT_EQ(third.added, 1);
    ASSERT_EQ(third.problems.size(), 1u);
    EXPECT_NE(third.problems[0].find('4'), std::string::npos)
        << "names the line: " << third.problems[0];
    EXPECT_EQ(count(), 4);
    EXPECT_EQ(testfs::readBytes(store::outboxPath(folder.path())), good + "not;a;run\r\n");

    testfs::writeBytes(store::outboxPath(folder.path()), good);
    store::PushOutcome mended = store::pushOutbox(db(), folder.path());
    EXPECT_EQ(mended.added, 0);
    EXPECT_TRUE(mended.problems.empty());
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
}

TEST_F(RunsTest, UnstorableRecordsAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* date;
        const char* time;
        int answer;
        bool storable;
    } cases[] = {
        {"2026-12-21T14:03:05+03:00", "0:01:02", 1, true},
        {"2026-02-29T14:03:05+03:00", "0:01:02", 1, false},
        {"2028-02-29T14:03:05-03:30", "123:01:02", 1, true},
        {"2026-12-21 14:03:05+03:00", "0:01:02", 1, false},
        {"2026-12-21T14:03:05", "0:01:02", 1, false},
        {"2026-12-21T24:00:00+03:00", "0:01:02", 1, false},
        {"", "0:01:02", 1, false},
        {"2026-12-21T14:03:05+03:00", "1:60:00", 1, false},
        {"2026-12-21T14:03:05+03:00", "01:02", 1, false},
        {"2026-12-21T14:03:05+03:00", "0:01:02", 40000, false},
        {"2026-12-21T14:03:05+03:00", "0:01:02", -1, false},
    };
    for (const Case& c : cases) {
        results::JournalRecord r = run(1);
        r.date = c.date;
        r.time = c.time;
        r.answers[1] = c.answer;
        EXPECT_EQ(!store::unstorable(r), c.storable) << c.date << " " << c.time << " " << c.answer;
        if (!c.storable) {
            const std::vector<results::JournalRecord> batch = {run(2), r};
            EXPECT_THROW(store::sendJournal(db(), batch, true), store::Error);
            const std::vector<store::Run> runs = {{store::newRunId(), run(2)},
                                                  {store::newRunId(), r}};
            EXPECT_THROW(store::insertRuns(db(), runs), store::Error);
        }
    }
    EXPECT_EQ(count(), 0);
    results::JournalRecord away = run(1);
    away.away = "1:60:00";
    EXPECT_TRUE(store::unstorable(away));
    away.away = "1:59:00";
    away.focusLost = -1;
    EXPECT_TRUE(store::unstorable(away));
}

TEST_F(RunsTest, CourierFallsBackToTheOutboxWhileTheServerIsDown) {
    testfs::TempDir folder;
    std::vector<std::string> log;
    std::mutex logMutex;
    const auto note = [&](const std::string& s) {
        std::lock_guard guard(logMutex);
        log.push_back(s);
    };
    store::ServerSetting setting;
    setting.conninfo = conninfo();
    {
        store::Courier courier(folder.path(), setting, note);
        courier.send(run(1));
        courier.wait();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));

    ASSERT_TRUE(server().stop()) << server().error();
    {
        store::Courier courier(folder.path(), setting, note);
        courier.send(run(2));
    }
    ASSERT_TRUE(server().start()) << server().error();
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    EXPECT_EQ(results::readJournal(testfs::readBytes(store::outboxPath(folder.path()))).records,
              std::vector<results::JournalRecord>{run(2)});

    store::Session again = session();
    {
        store::Courier courier(folder.path(), setting, note);
        courier.sendOutbox();
    }
    EXPECT_EQ(again.run("SELECT count(*) FROM runs").integer(0, 0), 2);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));

    // A refused setting never connects, and keeps the runs in the outbox.
    store::ServerSetting refused;
    refused.conninfo = conninfo() + " password=x";
    refused.error = "Results.conf: holds a password";
    {
        store::Courier courier(folder.path(), refused, note);
        courier.send(run(3));
    }
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    EXPECT_EQ(again.run("SELECT count(*) FROM runs").integer(0, 0), 2);

    // No setting: nothing is sent and no outbox is kept.
    testfs::TempDir quiet;
    {
        store::Courier courier(quiet.path(), store::ServerSetting{}, note);
        EXPECT_FALSE(courier.active());
        courier.send(run(4));
    }
    EXPECT_FALSE(std::filesystem::exists(store::outboxPath(quiet.path())));
}

} // namespace
