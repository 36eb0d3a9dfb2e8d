// SPDX-License-Identifier: GPL-3.0-or-later
#include "courier.h"
#include "outbox.h"
#include "queries.h"
#include "runs.h"
#include "schema.h"
#include "server_fixture.h"
#include "tcp_proxy.h"
#include "testfs.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testpg::must;

// Runs are tried this long in tests: a server that is down is found out
// after a few tries, not after the runner's whole 15 s.
constexpr std::chrono::milliseconds kShortLimit{3000};

// The record depends on the arguments alone, so two calls with the same i are equal, which the
// tests of duplicates build on. For i = 1 the answers are {2, 2, 0} against the key {1, 2, 3}: one
// right, two wrong, time "0:01:11". The run id is left unset; a test that needs one sets it.
results::JournalRecord run(int i, std::string learner = "Иванов Пётр",
                           std::string topic = "Дроби") {
    results::JournalRecord r;
    // The seconds come from i % 60 and are padded to two digits, so i = 7 gives "14:03:07". Two
    // records 60 apart share a date but still differ in host.
    r.date = "2026-12-21T14:03:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60) +
             "+03:00";
    r.topic = std::move(topic);
    r.base = "fractions.bse";
    r.learner = std::move(learner);
    r.questions = 3;
    r.answers = {1 + i % 4, 2, 0};
    r.rightAnswers = {1, 2, 3};
    // The second answer matches its key for every i and the third is 0 against 3, so only the
    // first one varies: i = 4 gives answer 1 and two right, i = 1 gives answer 2 and one right.
    r.right = (r.answers[0] == 1) + 1;
    r.wrong = r.questions - r.right;
    r.time = "0:0" + std::to_string(i % 10) + ":1" + std::to_string(i % 10);
    r.ended = i % 3 == 0 ? results::Ended::Time : results::Ended::Finished;
    r.host = "pc-" + std::to_string(i);
    return r;
}

// Gives each test a session on a database whose schema is set up, with helpers that look at the
// runs table through that same session, apart from whatever connections a courier opens for
// itself.
class RunsTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked about here before a session is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        db_.emplace(session());
        must(store::initSchema(*db_));
    }
    store::Session& db() { return *db_; }
    long long count() { return must(db().run("SELECT count(*) FROM runs")).integer(0, 0); }
    // Collects the runs in the order in which the store hands them over, so a test can check the
    // sorting as well as the content. The default filter is an empty one.
    std::vector<results::JournalRecord> all(const results::JournalFilter& filter = {}) {
        std::vector<results::JournalRecord> out;
        must(store::forEachRun(db(), filter,
                               [&](results::JournalRecord&& r) { out.push_back(std::move(r)); }));
        return out;
    }

private:
    // Optional because the session can be opened only in SetUp, after the base has done its part;
    // db() must not be called before that.
    std::optional<store::Session> db_;
};

// Each of the ten texts is sent once as a learner and once as a topic, 20 records in all, and has
// to come back byte for byte. If one were run as SQL, the count or the comparison would fail.
TEST_F(RunsTest, HostileTextsAreStoredAsText) {
    std::string cyrillic;
    for (int k = 0; k < 5000; ++k)
        cyrillic += "я";
    // Bytes 1 to 31, tab and line ends among them. Zero is left out because a PostgreSQL text
    // value cannot hold it.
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
    // The counter moves on for every record, not for every text, so all 20 differ in date and host
    // and none can pass for a duplicate of another.
    for (const std::string& text : hostile) {
        ++i;
        records.push_back(run(i, text, "Тема " + std::to_string(i)));
        ++i;
        records.push_back(run(i, "Ученик " + std::to_string(i), text));
    }
    EXPECT_EQ(must(store::sendJournal(db(), records, true)),
              static_cast<long long>(records.size()));
    EXPECT_EQ(count(), static_cast<long long>(records.size())) << "the table is still there";
    std::vector<results::JournalRecord> back = all();
    ASSERT_EQ(back.size(), records.size());
    // The read has its own order, so each record is looked for among all that came back. The
    // message gives sizes, as some of the texts are 10000 bytes long or hold control characters.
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
    // Zeros said outright, as opposed to the fields the next record leaves unset: both forms go
    // through the table and must come back equal to what was sent.
    records[1].continued = 0;
    records[1].focusLost = 0;
    records[1].away = "0:00:00";
    records[2].focusLost = 1; // the rest left unsaid, as by an older runner
    EXPECT_EQ(must(store::sendJournal(db(), records, true)), 3);
    std::vector<results::JournalRecord> back = all();
    ASSERT_EQ(back.size(), records.size());
    for (const results::JournalRecord& r : records)
        EXPECT_NE(std::find(back.begin(), back.end(), r), back.end()) << r.host;
}

// The id alone decides whether insertRuns() adds a row. The first two runs have equal content and
// different ids and both are stored; the same list sent again adds nothing.
TEST_F(RunsTest, TheSameRunIdTwiceIsStoredOnce) {
    const std::vector<store::Run> runs = {
        {store::newRunId(), run(1)}, {store::newRunId(), run(1)}, {store::newRunId(), run(2)}};
    EXPECT_EQ(must(store::insertRuns(db(), runs)), 3) << "identical records of two runs stay two";
    EXPECT_EQ(must(store::insertRuns(db(), runs)), 0);
    // The new run stands between two that are stored already, so a known id must neither fail the
    // batch nor keep its neighbours out: one of three is added, and the table goes from 3 rows to
    // 4.
    const std::vector<store::Run> mixed = {runs[2], {store::newRunId(), run(4)}, runs[0]};
    EXPECT_EQ(must(store::insertRuns(db(), mixed)), 1);
    EXPECT_EQ(count(), 4);
    EXPECT_NE(store::newRunId(), store::newRunId());
    // A random id bears version digit 4, where the ids nameUuid() derives from a name bear 5.
    EXPECT_TRUE(std::regex_match(
        store::newRunId(),
        std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

// Runs reach the table in two ways: from runners under random ids, and from a journal under ids
// worked out from its records. Ids cannot match across the two, so sendJournal(), with true as its
// last argument, has to recognise by content what the runners sent already.
TEST_F(RunsTest, JournalsAreSentOnceAndRunsSentByRunnersAreNotRepeated) {
    // Two identical records (two learners on one terminal server, ending in
    // one second) and one other.
    const std::vector<results::JournalRecord> journal = {run(1), run(1), run(2)};
    // Equal records must still get different ids, or one of the twins would be lost as a
    // duplicate, and the ids must repeat from call to call, or sending the journal again would
    // double it.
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
    // Matching goes by number, not just by content: with one twin stored by its runner, the other
    // twin and run(2) are added, so 2 are added and the table holds 1 + 2 = 3 rows.
    for (const Case& c : cases) {
        // Every case starts from an empty table, as the added counts depend on exactly what is
        // stored.
        must(db().command("TRUNCATE runs"));
        std::vector<store::Run> direct;
        for (const auto& r : c.sentByRunners)
            direct.push_back({store::newRunId(), r});
        // In the first case the list is empty, which insertRuns() has to accept as a success.
        must(store::insertRuns(db(), direct));
        EXPECT_EQ(must(store::sendJournal(db(), journal, true)), c.added) << c.what;
        EXPECT_EQ(must(store::sendJournal(db(), journal, true)), 0) << c.what << ", again";
        EXPECT_EQ(count(), static_cast<long long>(c.sentByRunners.size()) + c.added) << c.what;
    }
}

// The records differ in date only. Reading back must give the same text, offset included, although
// the order goes by the instant and not by the text.
TEST_F(RunsTest, DatesKeepTheirLocalTimeAndOffset) {
    std::vector<results::JournalRecord> records;
    for (const char* date : {"2026-12-21T14:03:05+03:00", "2026-12-21T23:59:59-05:30",
                             "2026-06-01T00:00:00+00:00", "2026-12-22T07:00:00+14:00"}) {
        records.push_back(run(1));
        records.back().date = date;
    }
    must(store::sendJournal(db(), records, false));
    std::vector<std::string> dates;
    for (const auto& r : all())
        dates.push_back(r.date);
    // In UTC the last three are 11:03:05 and 17:00:00 on 21 December and 05:29:59 on the 22nd.
    // Sorted as text, the one at +14:00 would wrongly come last.
    EXPECT_EQ(dates,
              (std::vector<std::string>{"2026-06-01T00:00:00+00:00", "2026-12-21T14:03:05+03:00",
                                        "2026-12-22T07:00:00+14:00", "2026-12-21T23:59:59-05:30"}))
        << "newest last, by the moment itself";
}

// Follows one outbox through its life: filled, pushed and emptied, pushed while empty, pushed with
// a damaged row, and pushed once more when that row is gone.
TEST_F(RunsTest, OutboxIsPushedOnceAndKeepsWhatItCannotRead) {
    testfs::TempDir folder;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store::appendToOutbox(folder.path(), run(i)));
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    store::PushOutcome first = must(store::pushOutbox(db(), folder.path()));
    EXPECT_EQ(first.waiting, 3u);
    EXPECT_EQ(first.added, 3);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
    EXPECT_TRUE(std::filesystem::exists(store::outboxPath(folder.path())))
        << "emptied in place, never removed under a runner waiting to append";
    // An outbox that exists but holds no runs is a success with nothing waiting, not an error.
    store::PushOutcome second = must(store::pushOutbox(db(), folder.path()));
    EXPECT_EQ(second.waiting, 0u);
    EXPECT_EQ(count(), 3);

    // A run sent already and one new, and a damaged row: what reads is sent,
    // and the outbox is left whole for a person to mend.
    ASSERT_TRUE(store::appendToOutbox(folder.path(), run(2)));
    // run(2) was stored by the first push and run(9) is new, so of the two readable rows just one
    // is added below, while waiting counts both.
    ASSERT_TRUE(store::appendToOutbox(folder.path(), run(9)));
    const std::string good = testfs::readBytes(store::outboxPath(folder.path()));
    testfs::writeBytes(store::outboxPath(folder.path()), good + "not;a;run\r\n");
    store::PushOutcome third = must(store::pushOutbox(db(), folder.path()));
    EXPECT_EQ(third.waiting, 2u);
    EXPECT_EQ(third.added, 1);
    ASSERT_EQ(third.problems.size(), 1u);
    EXPECT_NE(third.problems[0].find('4'), std::string::npos)
        << "names the line: " << third.problems[0];
    EXPECT_EQ(count(), 4);
    // The bytes are compared whole: with a row that cannot be read, the push must not rewrite or
    // shorten the file, even though the good rows are in the table by now.
    EXPECT_EQ(testfs::readBytes(store::outboxPath(folder.path())), good + "not;a;run\r\n");

    // With the damaged row taken out, both remaining runs are known to the table. Nothing is
    // added, yet the push counts as complete and empties the outbox.
    testfs::writeBytes(store::outboxPath(folder.path()), good);
    store::PushOutcome mended = must(store::pushOutbox(db(), folder.path()));
    EXPECT_EQ(mended.added, 0);
    EXPECT_TRUE(mended.problems.empty());
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
}

// An outbox a runner kept before the journal had its Russian titles (English
// titles, the date with its offset in one column, a record from before runs
// had ids) is sent as it would have been then: the same runs under the same
// ids, so that the same runs in a journal of today's titles add nothing.
TEST_F(RunsTest, AnOutboxKeptWithTheEnglishTitlesStillPushes) {
    testfs::TempDir folder;
    // The first row carries a run id; the second leaves its last four columns empty, that id among
    // them, so its id has to be derived from its content. The offsets differ too, +03:00 and
    // -05:30.
    const std::string older =
        std::string(results::kUtf8Bom) +
        "date;topic;base;learner;questions;right;wrong;time;ended;answers;right_answers;host;"
        "continued;focus_lost;away;run_id\r\n"
        "2026-12-21T14:03:05+03:00;Дроби;fractions.bse;Иванов Пётр;3;2;1;0:01:11;finished;"
        "1 2 0;1 2 3;pc-1;0;1;0:00:04;0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f\r\n"
        "2026-12-21T14:03:06-05:30;Дроби;fractions.bse;Ким;3;1;2;0:00:12;time;2 2 0;1 2 3;"
        "pc-2;;;;\r\n";
    std::vector<results::JournalRecord> kept = {run(1, "Иванов Пётр"), run(2, "Ким")};
    kept[0].date = "2026-12-21T14:03:05+03:00";
    kept[0].answers = {1, 2, 0};
    kept[0].right = 2;
    kept[0].wrong = 1;
    kept[0].time = "0:01:11";
    kept[0].ended = results::Ended::Finished;
    kept[0].continued = 0;
    kept[0].focusLost = 1;
    kept[0].away = "0:00:04";
    kept[0].runId = "0b9f6a52-3c1e-4d2a-9f4e-7a1b2c3d4e5f";
    kept[1].date = "2026-12-21T14:03:06-05:30";
    kept[1].answers = {2, 2, 0};
    kept[1].right = 1;
    kept[1].wrong = 2;
    kept[1].time = "0:00:12";
    kept[1].ended = results::Ended::Time;
    // Checks the records written out by hand against what the reader makes of the text. If this
    // failed, the ids computed from them would say nothing about the push.
    ASSERT_EQ(results::readJournal(older).records, kept) << "the outbox as it was kept";
    // The ids the push should use are worked out from the expected records. They are sorted
    // because the query below sorts too, so that the two lists can be compared place by place.
    std::vector<std::string> ids = store::journalRunIds(kept);
    std::sort(ids.begin(), ids.end());

    testfs::writeBytes(store::outboxPath(folder.path()), older);
    const store::PushOutcome pushed = must(store::pushOutbox(db(), folder.path()));
    EXPECT_TRUE(pushed.problems.empty()) << pushed.problems.front();
    EXPECT_EQ(pushed.waiting, 2u);
    EXPECT_EQ(pushed.added, 2);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
    const auto stored = must(db().run("SELECT run_id::text FROM runs ORDER BY 1"));
    ASSERT_EQ(stored.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(stored.text(i, 0), ids[static_cast<std::size_t>(i)]);

    // The same runs as a runner writes them now: nothing new.
    const auto journal = folder.path() / "Results.csv";
    for (const results::JournalRecord& r : kept)
        ASSERT_TRUE(results::appendJournalRecord(journal, r));
    // Makes sure the journal really has the Russian titles; otherwise the last part would only
    // repeat the test of the older format.
    ASSERT_TRUE(testfs::readBytes(journal).find("Смещение UTC") != std::string::npos);
    const auto today = results::readJournal(testfs::readBytes(journal));
    EXPECT_EQ(today.records, kept);
    // The same two runs read from the other format must lead to rows already stored, so nothing is
    // added.
    EXPECT_EQ(must(store::sendJournal(db(), today.records, true)), 0);
    EXPECT_EQ(count(), 2);
}

// unstorable() is the check that both ways of sending apply to a whole batch first. The table
// walks its edges: 29 February exists in 2028 but not in 2026, an hour of 24 and a minute of 60
// are refused, 123 hours are fine, and a date needs its T and its offset.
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
            // A good record goes first, so a sender that checked one record at a time while
            // inserting would leave run(2) behind, and the count after the loop would not be 0.
            const std::vector<results::JournalRecord> batch = {run(2), r};
            const std::vector<store::Run> runs = {{store::newRunId(), run(2)},
                                                  {store::newRunId(), r}};
            for (const bse::Result<long long>& sent :
                 {store::sendJournal(db(), batch, true), store::insertRuns(db(), runs)}) {
                ASSERT_FALSE(sent) << c.date << " " << c.time << " " << c.answer;
                EXPECT_EQ(sent.error().failure, bse::Failure::FormatError);
                // The caller gets the very text unstorable() gives, so the reason reads the same
                // whether it was asked for beforehand or came from a send.
                EXPECT_EQ(sent.error().detail, store::unstorable(r).value_or(""));
            }
        }
    }
    // Holds for the storable cases too, as those are only checked and never sent.
    EXPECT_EQ(count(), 0);
    results::JournalRecord away = run(1);
    away.away = "1:60:00";
    EXPECT_TRUE(store::unstorable(away));
    // The time away is made valid again, so that the negative focus count alone is the reason for
    // the second refusal.
    away.away = "1:59:00";
    away.focusLost = -1;
    EXPECT_TRUE(store::unstorable(away));
}

// A caller's exception in the middle of a read is a failure like the
// server's: the transaction is ended and nothing thrown leaves the store.
TEST_F(RunsTest, AnExceptionOfTheCallerEndsTheReadAsAFailure) {
    const std::vector<results::JournalRecord> two = {run(1), run(2)};
    must(store::sendJournal(db(), two, false));
    int taken = 0;
    // Throws at the first of two rows. A count of 1 shows that the read stops there and does not
    // go on to the next row.
    const bse::Result<void> read = store::forEachRun(db(), {}, [&](results::JournalRecord&&) {
        ++taken;
        throw std::runtime_error("the caller gave up");
    });
    ASSERT_FALSE(read);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(read.error().failure, bse::Failure::ServerFailed);
    EXPECT_EQ(read.error().detail, "the caller gave up");
    // Goes out on the same session on purpose: a write would fail if the read had left its
    // transaction open.
    const std::vector<results::JournalRecord> third = {run(3)};
    EXPECT_EQ(must(store::sendJournal(db(), third, false)), 1)
        << "the read-only transaction was rolled back";
}

// Takes a courier through each state in turn: server up, server stopped, outbox sent later,
// setting refused, no setting. All but the last share one folder, so what one block leaves in the
// outbox is the start of the next.
TEST_F(RunsTest, CourierFallsBackToTheOutboxWhileTheServerIsDown) {
    testfs::TempDir folder;
    std::vector<std::string> log;
    std::mutex logMutex;
    // Couriers may call this from a thread of their own, hence the lock around the log.
    const auto note = [&](store::Courier::Note, const std::string& s) {
        std::lock_guard guard(logMutex);
        log.push_back(s);
    };
    store::ServerSetting setting;
    setting.conninfo = conninfo();
    {
        store::Courier courier(folder.path(), setting, note, kShortLimit);
        courier.send(run(1));
        courier.wait();
    }
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));

    ASSERT_TRUE(server().stop()) << server().error();
    {
        // No wait() here: leaving the block destroys the courier, which must settle the run before
        // it goes, as the outbox is read right after.
        store::Courier courier(folder.path(), setting, note, kShortLimit);
        courier.send(run(2));
    }
    ASSERT_TRUE(server().start()) << server().error();
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    // The run waits with the id it was sent under.
    std::vector<results::JournalRecord> waiting =
        results::readJournal(testfs::readBytes(store::outboxPath(folder.path()))).records;
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_TRUE(results::isRunId(waiting[0].runId));
    // The id is random, so once its form is checked it is cleared and the rest compared with
    // run(2).
    waiting[0].runId.clear();
    EXPECT_EQ(waiting, std::vector<results::JournalRecord>{run(2)});

    // The fixture's session was connected before the server stopped and did not survive that, so
    // db() and count() are of no use from here on.
    store::Session again = session();
    {
        store::Courier courier(folder.path(), setting, note, kShortLimit);
        courier.sendOutbox();
    }
    // run(1) from the first courier and run(2) from the outbox. The same count further down shows
    // that run(3) went to the outbox only.
    EXPECT_EQ(must(again.run("SELECT count(*) FROM runs")).integer(0, 0), 2);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));

    // A refused setting never connects, and keeps the runs in the outbox.
    store::ServerSetting refused;
    // The connection string is otherwise one that works, so it is the error field that has to hold
    // the courier back, not a failed connect.
    refused.conninfo = conninfo() + " password=x";
    refused.error = "Results.conf: holds a password";
    {
        store::Courier courier(folder.path(), refused, note, kShortLimit);
        courier.send(run(3));
    }
    EXPECT_TRUE(store::outboxWaiting(folder.path()));
    EXPECT_EQ(must(again.run("SELECT count(*) FROM runs")).integer(0, 0), 2);

    // No setting: nothing is sent and no outbox is kept.
    testfs::TempDir quiet;
    {
        // An empty setting means no server is wanted. That differs from a refused one: the courier
        // is inactive and drops the run, without even creating an outbox.
        store::Courier courier(quiet.path(), store::ServerSetting{}, note);
        EXPECT_FALSE(courier.active());
        courier.send(run(4));
    }
    EXPECT_FALSE(std::filesystem::exists(store::outboxPath(quiet.path())));
}

// A classroom ending at once on a server with few connections to give: the
// server refuses most connects ("too many connections"), and every courier
// keeps trying within its limit until its run is stored, once, and none
// waits in an outbox.
TEST_F(RunsTest, ManyCouriersOnAFewConnectionsAllLandOnce) {
    constexpr int kSenders = 40;
    // Roles belong to the whole PostgreSQL server and not to one database, so the process id keeps
    // the name apart from that of another test process.
    const std::string role = "few_" + std::to_string(::getpid());
    must(db().command("CREATE ROLE " + role + " LOGIN CONNECTION LIMIT 2"));
    must(store::grantLearners(db(), role));
    store::ServerSetting setting;
    // The user added at the end takes the place of the one conninfo() names already.
    setting.conninfo = conninfo() + " user=" + role;
    // Folders, troubles and the mutex are declared outside the block because the couriers use them
    // until they are destroyed at its end. One folder each keeps the outboxes apart.
    std::vector<testfs::TempDir> folders(kSenders);
    std::vector<std::string> troubles;
    std::mutex m;
    {
        std::vector<std::unique_ptr<store::Courier>> couriers;
        couriers.reserve(folders.size());
        for (testfs::TempDir& folder : folders)
            couriers.push_back(std::make_unique<store::Courier>(
                folder.path(), setting, [&](store::Courier::Note note, const std::string& s) {
                    std::lock_guard guard(m);
                    if (note == store::Courier::Note::Trouble)
                        troubles.push_back(s);
                }));
        {
            // Every courier's first connects meet a role with no connection
            // left: the two it may have are held here for a while.
            std::vector<store::Session> held;
            held.reserve(2);
            for (int i = 0; i < 2; ++i)
                held.push_back(must(store::Session::connect(setting.conninfo, 10)));
            // Proves that the limit is in force. Without this the test could pass with no connect
            // ever refused.
            const bse::Result<store::Session> third = store::Session::connect(setting.conninfo, 10);
            ASSERT_FALSE(third);
            EXPECT_NE(third.error().detail.find("too many connections"), std::string::npos)
                << third.error().detail;
            // All 40 runs are sent while both connections are held. After the pause the held
            // sessions are closed at the end of the block, and the couriers have to share two
            // connections among themselves.
            for (int i = 0; i < kSenders; ++i)
                couriers[static_cast<std::size_t>(i)]->send(run(i, "Ученик " + std::to_string(i)));
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        // Wait for every courier before counting, as their retries end at different times.
        for (auto& courier : couriers)
            courier->wait();
    }
    // A refused connect that is tried again with success must not be reported as trouble.
    EXPECT_EQ(troubles, std::vector<std::string>{});
    EXPECT_EQ(count(), kSenders);
    // 40 rows with 40 different learners: each run landed exactly once, since a lost run and a
    // doubled one could cancel out in the plain count.
    EXPECT_EQ(must(db().run("SELECT count(DISTINCT learner) FROM runs")).integer(0, 0), kSenders);
    for (const testfs::TempDir& folder : folders)
        EXPECT_FALSE(store::outboxWaiting(folder.path()));
}

// Runs of a few days in two time zones: three topics, one of which changed
// its question count, every kind of end, focus lost now and then, and some
// answers left out, a question keyed wrong. No two share a moment, so that both sides order alike.
std::vector<results::JournalRecord> varied() {
    std::vector<results::JournalRecord> out;
    const char* learners[] = {"Иванов", "иванова", "ПЕТРОВ", "Smith"};
    const char* topics[] = {"Дроби", "География", "Журнал; \"проверка\""};
    for (int i = 0; i < 120; ++i) {
        results::JournalRecord r;
        // The topic repeats every 3 runs and the learner every 4, so each of the 12 pairs turns up
        // 10 times in the 120.
        const int topic = i % 3;
        r.topic = topics[topic];
        // From run 91 on the base gets another name, and the second topic goes from 4 questions to
        // 5, so the statistics must cope with a topic whose runs are not all alike.
        r.base = "base" + std::to_string(topic) + (i > 90 ? "b" : "") + ".bse";
        r.learner = learners[i % 4];
        r.questions = topic == 1 && i > 90 ? 5 : 4;
        for (int q = 0; q < r.questions; ++q) {
            const int key = 1 + (q + topic) % 4;
            // A roll of 0 to 5 gives the right answer, 9 leaves the question out, and 6 to 8 pick
            // a variant that may still be right by chance: i = 1, q = 0 rolls 7 and picks 2, which
            // is the key there.
            const int roll = (i * 7 + q * 3) % 10;
            int a = roll < 6 ? key : roll == 9 ? 0 : 1 + (i + q) % 4;
            // Question 3 of Дроби is keyed wrong: the stronger half picks 4.
            if (topic == 0 && q == 2 && (i / 3) % 2 == 0)
                a = 4;
            r.rightAnswers.push_back(key);
            r.answers.push_back(a);
            r.right += a == key;
        }
        r.wrong = r.questions - r.right;
        // Thirty runs a day, three an hour at 10, 20 and 30 minutes past. The offsets lie 8 hours
        // apart, which is 24 runs, and 24 divides by 4, so two runs that far apart on one day bear
        // the same offset and cannot fall on one moment.
        const int day = 10 + i / 30, hour = 8 + i % 30 / 3;
        r.date = "2026-12-" + std::to_string(day) + "T" + (hour < 10 ? "0" : "") +
                 std::to_string(hour) + ":" + std::to_string(10 + i % 3 * 10) + ":00" +
                 (i % 4 == 0 ? "-05:00" : "+03:00");
        r.time = "0:0" + std::to_string(i % 10) + ":1" + std::to_string(i % 6);
        // The first test that holds wins: run 77 divides by 11 and by 7 and is Cancelled, run 91
        // divides by 7 and by 13 and is Time.
        r.ended = i % 11 == 0   ? results::Ended::Cancelled
                  : i % 7 == 0  ? results::Ended::Time
                  : i % 13 == 0 ? results::Ended::Interrupted
                                : results::Ended::Finished;
        // Every fifth run leaves both fields unset, which has to be kept apart from a focus count
        // of 0.
        if (i % 5 != 4) {
            r.focusLost = i % 3;
            r.away = "0:00:1" + std::to_string(i % 3);
        }
        r.host = "pc-" + std::to_string(i % 5);
        out.push_back(std::move(r));
    }
    return out;
}

// The sizes and the presence of optional values are asserted, as the code after them indexes or
// dereferences. Such a failure ends this function only; the calling test goes on to its next
// filter.
void expectSameFigures(const std::vector<results::TopicStats>& server,
                       const std::vector<results::TopicStats>& journal, const std::string& what) {
    // The two sides may add up the same numbers in a different order, so fractions are compared
    // within this margin, while counts and texts must be equal.
    constexpr double kClose = 1e-9;
    ASSERT_EQ(server.size(), journal.size()) << what;
    for (std::size_t i = 0; i < server.size(); ++i) {
        const results::TopicStats &s = server[i], &j = journal[i];
        SCOPED_TRACE(what + ", topic " + j.topic);
        EXPECT_EQ(s.topic, j.topic);
        EXPECT_EQ(s.base, j.base);
        // The server's side gives the number of runs apart from the list itself, so both are held
        // against the journal's list.
        EXPECT_EQ(s.runCount, j.runs.size());
        EXPECT_EQ(s.runs.size(), j.runs.size());
        EXPECT_EQ(s.scored, j.scored);
        EXPECT_EQ(s.cancelled, j.cancelled);
        EXPECT_EQ(s.interrupted, j.interrupted);
        EXPECT_EQ(s.focusLost, j.focusLost);
        EXPECT_NEAR(s.mean, j.mean, kClose);
        EXPECT_NEAR(s.median, j.median, kClose);
        EXPECT_EQ(s.histogram, j.histogram);
        EXPECT_EQ(s.questionCount, j.questionCount);
        EXPECT_EQ(s.itemRuns, j.itemRuns);
        // KR-20 may be absent. The two sides must agree on that before the values are compared.
        ASSERT_EQ(s.kr20.has_value(), j.kr20.has_value());
        if (j.kr20) {
            EXPECT_NEAR(*s.kr20, *j.kr20, kClose);
        }
        ASSERT_EQ(s.questions.size(), j.questions.size());
        for (std::size_t q = 0; q < j.questions.size(); ++q) {
            const results::QuestionStats &sq = s.questions[q], &jq = j.questions[q];
            EXPECT_EQ(sq.number, jq.number);
            EXPECT_EQ(sq.rightAnswer, jq.rightAnswer);
            EXPECT_NEAR(sq.difficulty, jq.difficulty, kClose);
            ASSERT_EQ(sq.discrimination.has_value(), jq.discrimination.has_value()) << q;
            if (jq.discrimination) {
                EXPECT_NEAR(*sq.discrimination, *jq.discrimination, kClose);
            }
            EXPECT_EQ(sq.variants, jq.variants);
            EXPECT_EQ(sq.unanswered, jq.unanswered);
            EXPECT_EQ(sq.negativeDiscrimination, jq.negativeDiscrimination);
            EXPECT_EQ(sq.bestPreferWrong, jq.bestPreferWrong);
        }
    }
}

// The report's figures the server computes are those the journal gives for
// the same runs, under every part of the filter, bound as values: also for
// a teacher's role with a single connection, whose report reads everything
// on that one.
TEST_F(RunsTest, ServerFiguresEqualTheJournalsUnderEveryFilter) {
    const std::vector<results::JournalRecord> records = varied();
    must(store::sendJournal(db(), records, false));
    // A report that opened a second connection beside the first would be refused for this role, so
    // the single session shows that one is enough.
    const std::string role = "one_" + std::to_string(::getpid());
    must(db().command("CREATE ROLE " + role + " LOGIN CONNECTION LIMIT 1"));
    must(store::grantTeachers(db(), role));
    store::Session single = must(store::Session::connect(conninfo() + " user=" + role, 10));
    // The fields are topic, learner, since and until. The texts differ in case from the stored
    // ones, so the server must fold Cyrillic letters as matches() does; quotes, a semicolon and a
    // percent sign must count as plain characters, not as SQL or a LIKE pattern.
    const results::JournalFilter filters[] = {
        {},
        {"ДРО", "", "", ""},
        {"", "иван", "", ""},
        {"", "", "2026-12-11", "2026-12-12"},
        {"граф", "петров", "2026-12-11", ""},
        {"", "", "", "2026-12-10"},
        {"; \"", "'", "", ""},
        {"%", "", "", ""},
    };
    // Without at least one flagged question the comparison of the flags could pass with both sides
    // saying false throughout.
    bool flagged = false;
    for (const results::TopicStats& t : results::topicStatistics(records))
        for (const results::QuestionStats& q : t.questions)
            flagged = flagged || q.flagged();
    EXPECT_TRUE(flagged) << "the runs have a question to flag";
    for (const results::JournalFilter& f : filters) {
        // The expected figures never touch the database: matches() picks the records and the
        // journal's own statistics are taken from those.
        std::vector<results::JournalRecord> passing;
        for (const results::JournalRecord& r : records)
            if (f.matches(r))
                passing.push_back(r);
        const std::vector<results::TopicStats> journal = results::topicStatistics(passing);
        const std::string what =
            "filter " + f.topic + "|" + f.learner + "|" + f.since + "|" + f.until;
        expectSameFigures(must(store::topicStatistics(db(), f, 1000)), journal, what);
        expectSameFigures(must(store::topicStatistics(single, f, 1000)), journal,
                          what + " on one connection");
    }
}

} // namespace

namespace {

// The value of key in a "key=value key=value" setting.
std::string settingValue(const std::string& conninfo, const std::string& key) {
    // For the key "port" in "port=5433 user=x" the value starts at 5 and ends before the space at
    // 9, giving "5433". For the last key no space is found, and the huge length that results is
    // cut by substr() to the end of the text. A key that is not there gives an empty string.
    const std::size_t at = conninfo.find(key + "=");
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size() + 1;
    return conninfo.substr(from, conninfo.find(' ', from) - from);
}

// The network between the runner and the server fails as networks do: a
// proxy in between loses replies or swallows queries.
class FaultyNetworkTest : public RunsTest {
protected:
    // Only setting_ leads through the proxy. The fixture's own session was opened before the proxy
    // existed and goes straight to the server, so count() and the pushes through db() are not
    // touched by a fault.
    void SetUp() override {
        RunsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        proxy_.emplace(std::stoi(settingValue(conninfo(), "port")));
        setting_.conninfo = "host=127.0.0.1 port=" + std::to_string(proxy_->port()) +
                            " user=" + settingValue(conninfo(), "user") +
                            " dbname=" + settingValue(conninfo(), "dbname");
    }
    testnet::TcpProxy& proxy() { return *proxy_; }
    // Sends record through the proxy, as the runner does, and waits.
    std::vector<std::string> send(const results::JournalRecord& record) {
        // The list and its mutex are declared before the courier, so they outlive it, whatever it
        // still notes while being destroyed.
        std::vector<std::string> notes;
        std::mutex m;
        store::Courier courier(
            folder.path(), setting_,
            [&](store::Courier::Note, const std::string& s) {
                std::lock_guard guard(m);
                notes.push_back(s);
            },
            kShortLimit);
        courier.send(record);
        courier.wait();
        return notes;
    }
    // Reads the file anew at each call, so it shows the outbox as it is at that moment.
    std::vector<results::JournalRecord> outbox() {
        return results::readJournal(testfs::readBytes(store::outboxPath(folder.path()))).records;
    }
    // Shared by all sends of one test, so a run that one courier leaves in the outbox is there for
    // what follows.
    testfs::TempDir folder;

private:
    std::optional<testnet::TcpProxy> proxy_;
    store::ServerSetting setting_;
};

// The server stores the run, and its reply is lost with the connection: the
// run is tried again under its id and stored once. Lost every time, the run
// waits in the outbox with that id, and a push, a second push of a copy and
// an import of the journal that holds it all leave the one row.
TEST_F(FaultyNetworkTest, ALostReplyNeverStoresARunTwice) {
    results::JournalRecord r = run(1);
    r.runId = store::newRunId();
    // The count of 1 lets the second try through: the first INSERT reaches the server and only its
    // answer is lost, so the retry meets a row that is there already.
    proxy().setFault(testnet::TcpProxy::Fault::LoseReply, "INSERT INTO", 1);
    send(r);
    EXPECT_EQ(proxy().struck(), 1);
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));

    results::JournalRecord second = run(2);
    second.runId = store::newRunId();
    // No count this time, so each try loses its reply and the courier has to give up, although the
    // run was stored at the first.
    proxy().setFault(testnet::TcpProxy::Fault::LoseReply, "INSERT INTO");
    send(second);
    // How many tries fit into the limit depends on timing, so only a lower bound is checked.
    EXPECT_GE(proxy().struck(), 2);
    EXPECT_EQ(count(), 2); // stored by the first try, whose reply was lost
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0], second);

    // Kept before the push empties the file and written back after it, as if the same outbox had
    // been copied and pushed twice.
    const std::string copy = testfs::readBytes(store::outboxPath(folder.path()));
    must(store::pushOutbox(db(), folder.path()));
    testfs::writeBytes(store::outboxPath(folder.path()), copy);
    must(store::pushOutbox(db(), folder.path()));
    const std::vector<results::JournalRecord> journal = {r, second};
    // Sent with matching by content and then without it: in the second call nothing but the run
    // ids keeps the rows from doubling.
    must(store::sendJournal(db(), journal, true));
    must(store::sendJournal(db(), journal, false));
    EXPECT_EQ(count(), 2);
    EXPECT_FALSE(store::outboxWaiting(folder.path()));
}

// A network that takes the query and never answers costs the send limit and
// no run: the run is in the outbox when the courier is done.
TEST_F(FaultyNetworkTest, ASwallowedQueryPutsTheRunInTheOutboxWithinTheLimit) {
    results::JournalRecord r = run(1);
    r.runId = store::newRunId();
    proxy().setFault(testnet::TcpProxy::Fault::Swallow, "INSERT INTO");
    const std::vector<std::string> notes = send(r);
    EXPECT_GE(proxy().struck(), 1);
    // Unlike a lost reply, a swallowed query never reaches the server, so the outbox holds the
    // only copy of the run.
    EXPECT_EQ(count(), 0);
    // Compared whole, the id included, so a later push sends the run under the id already tried.
    EXPECT_EQ(outbox(), std::vector<results::JournalRecord>{r});
    ASSERT_FALSE(notes.empty());
    EXPECT_NE(notes.back().find("did not answer in time"), std::string::npos) << notes.back();
    // What an administrator is shown: the run waiting, and why.
    const store::OutboxStatus status = store::outboxStatus(folder.path());
    EXPECT_EQ(status.waiting, 1u);
    EXPECT_EQ(status.oldest, r.date);
    EXPECT_NE(status.lastError.find("did not answer in time"), std::string::npos)
        << status.lastError;
    // The stored error begins with the local time and its offset, then a space, then the text.
    EXPECT_TRUE(std::regex_search(status.lastError,
                                  std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d )")))
        << status.lastError;
}

} // namespace

namespace {

// A runner killed as it wrote leaves a record cut short at the outbox's end:
// the push stores the whole records, never the cut one, which is set aside
// beside the outbox for a person, and the outbox is emptied.
TEST_F(RunsTest, ARecordTornAtTheOutboxsEndIsSetAsideNotStoredCut) {
    results::JournalRecord whole = run(1);
    whole.runId = store::newRunId();
    results::JournalRecord cut = run(2);
    // A host that occurs nowhere else in the row, so that find() gives the place of that field.
    cut.host = "pc29624";
    cut.runId = store::newRunId();
    const std::string row = results::formatJournalRecord(cut);
    const std::size_t hostAt = row.find("pc29624");
    // The first cut keeps "pc2" of the host, which could pass for a real name; the second takes 20
    // bytes off the end; the third takes just the last two, and even that row must count as torn.
    for (const std::size_t length : {hostAt + 3, row.size() - 20, row.size() - 2}) {
        SCOPED_TRACE(row.substr(0, length));
        testfs::TempDir folder;
        // The whole record has the same id in each round and the table is not cleared between
        // rounds, so a single stored row at the end of each also shows that it was not added
        // again.
        ASSERT_TRUE(store::appendToOutbox(folder.path(), whole));
        const auto path = store::outboxPath(folder.path());
        testfs::writeBytes(path, testfs::readBytes(path) + row.substr(0, length));
        const store::PushOutcome o = must(store::pushOutbox(db(), folder.path()));
        ASSERT_EQ(o.problems.size(), 1u);
        EXPECT_NE(o.problems[0].find("set aside"), std::string::npos) << o.problems[0];
        // A damaged row with its line end makes the push leave the outbox as it is; a torn tail is
        // moved out instead, so the outbox can be emptied and take new runs.
        EXPECT_FALSE(store::outboxWaiting(folder.path()));
        auto aside = path;
        aside += ".torn";
        // The cut text is kept exactly, with a line end added. The folder is new in each round, so
        // the file holds this one piece.
        EXPECT_EQ(testfs::readBytes(aside), row.substr(0, length) + "\r\n");
        const std::vector<results::JournalRecord> stored = all();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].host, whole.host);
    }
}

} // namespace
