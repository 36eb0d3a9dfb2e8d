// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool db through the built program, against a private server.
#include "journal.h"
#include "outbox.h"
#include "program.h"
#include "runs.h"
#include "schema.h"
#include "server_fixture.h"
#include "testfs.h"

#include <algorithm>
#include <regex>

namespace {

using testpg::must;

std::string journalPath(const testfs::TempDir& dir) {
    return (dir / "Results.csv").string();
}

testfs::ProgramRun bsetool(std::vector<std::string> args,
                           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    args.insert(args.begin(), BSETOOL_PATH);
    return testfs::runProgram(args, env);
}

using DbInit = ServerTest;

TEST_F(DbInit, TwiceIsHarmless) {
    const testfs::ProgramRun first = bsetool({"db", "init", conninfo()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "schema brought from version 0 to 2\n");
    const testfs::ProgramRun second = bsetool({"db", "init", conninfo()});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "schema at version 2, nothing to do\n");
}

TEST_F(DbInit, LearnersMayOnlyInsertAndTeachersOnlyRead) {
    store::Session admin = session();
    must(admin.command("DO $$ BEGIN"
                       " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'pupil') THEN"
                       "  CREATE ROLE pupil LOGIN; END IF;"
                       " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'teacher') THEN"
                       "  CREATE ROLE teacher LOGIN; END IF; END $$"));
    const testfs::ProgramRun init =
        bsetool({"db", "init", conninfo(), "--learners", "pupil", "--teachers", "teacher"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, "schema brought from version 0 to 2\nrole pupil may insert runs\n"
                        "role teacher may read runs and import journals\n");

    const std::string insert =
        "INSERT INTO runs (run_id, date, utc_offset, topic, base, learner, questions, \"right\","
        " wrong, time, ended, answers, right_answers, host) VALUES"
        " ('6f1c1d0e-98f5-5a3b-8c11-0d6a1b2c3d4e', now(), 0, 't', 'b.bse', 'l', 1, 1, 0,"
        " '0:00:05', 'finished', '{1}', '{1}', 'pc') ON CONFLICT DO NOTHING";
    store::Session pupil = must(store::Session::connect(conninfo() + " user=pupil", 10));
    EXPECT_EQ(must(pupil.run(insert)).affected(), 1);
    EXPECT_EQ(must(pupil.run(insert)).affected(), 0) << "a repeated run is skipped, not refused";
    struct Case {
        const char* who;
        const char* sql;
    } refused[] = {
        {"pupil", "SELECT count(*) FROM runs"}, {"pupil", "UPDATE runs SET learner = 'x'"},
        {"pupil", "DELETE FROM runs"},          {"pupil", "TRUNCATE runs"},
        {"teacher", "DELETE FROM runs"},        {"teacher", "UPDATE runs SET learner = 'x'"},
        {"teacher", "TRUNCATE runs"},
    };
    store::Session teacher = must(store::Session::connect(conninfo() + " user=teacher", 10));
    for (const Case& c : refused) {
        store::Session& as = std::string_view(c.who) == "pupil" ? pupil : teacher;
        const bse::Result<store::Rows> r = as.run(c.sql);
        ASSERT_FALSE(r) << c.who << ": " << c.sql;
        EXPECT_EQ(r.error().failure, bse::Failure::ServerFailed) << c.who << ": " << c.sql;
        EXPECT_NE(r.error().detail.find("permission denied"), std::string::npos)
            << c.who << ": " << c.sql << ": " << r.error().detail;
    }
    EXPECT_EQ(must(teacher.run("SELECT count(*) FROM runs")).integer(0, 0), 1);
    EXPECT_EQ(must(teacher.run(insert)).affected(), 0) << "a teacher imports journals";
}

TEST_F(DbInit, RefusesPasswordsAndReportsUnreachableServers) {
    struct Case {
        std::string conninfo;
        const char* errHas;
    } cases[] = {
        {conninfo() + " password=secret", "password"},
        {"postgresql://quiz:secret@127.0.0.1:1/quiz", "password"},
        {"host=127.0.0.1 port=1 dbname=quiz user=quiz", "127.0.0.1"},
        {"host=db dbname", "does not parse"},
    };
    for (const Case& c : cases) {
        const testfs::ProgramRun r = bsetool({"db", "init", c.conninfo});
        EXPECT_EQ(r.status, 1) << c.conninfo;
        EXPECT_TRUE(r.err.starts_with("bsetool: ")) << r.err;
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
    EXPECT_EQ(bsetool({"db"}).status, 2);
    EXPECT_EQ(bsetool({"db", "init"}).status, 2);
    EXPECT_EQ(bsetool({"db", "frobnicate", conninfo()}).status, 2);
}

results::JournalRecord record(int i, std::string learner) {
    results::JournalRecord r;
    r.date = "2026-12-21T09:1" + std::to_string(i % 10) + ":00+03:00";
    r.topic = "География";
    r.base = "geography.bse";
    r.learner = std::move(learner);
    r.questions = 2;
    r.right = 1;
    r.wrong = 1;
    r.time = "0:02:0" + std::to_string(i % 10);
    r.ended = results::Ended::Finished;
    r.answers = {1, 3};
    r.rightAnswers = {1, 2};
    r.host = "class-" + std::to_string(i);
    return r;
}

class DbTransfer : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        store::Session db = session();
        must(store::initSchema(db));
    }
    long long rows() { return must(session().run("SELECT count(*) FROM runs")).integer(0, 0); }
    std::vector<std::string> learners() {
        store::Session db = session();
        const store::Rows r = must(db.run("SELECT learner FROM runs ORDER BY date, learner"));
        std::vector<std::string> out;
        out.reserve(static_cast<std::size_t>(r.size()));
        for (int i = 0; i < r.size(); ++i)
            out.emplace_back(r.text(i, 0));
        return out;
    }
};

TEST(DbStatus, TellsWhatWaitsInTheOutboxAndTheLastError) {
    testfs::TempDir folder;
    const std::string outbox = store::outboxPath(folder.path()).string();
    const testfs::ProgramRun empty = bsetool({"db", "status", folder.path().string()});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, outbox + ": no runs waiting\nlast error: none noted\n");

    results::JournalRecord first;
    first.date = "2026-12-20T09:00:00+03:00";
    first.topic = "Дроби";
    first.base = "d.bse";
    first.learner = "Аня";
    first.questions = 1;
    first.right = 1;
    first.time = "0:00:09";
    first.ended = results::Ended::Finished;
    first.answers = {1};
    first.rightAnswers = {1};
    first.host = "pc";
    first.runId = store::newRunId();
    results::JournalRecord second = first;
    second.date = "2026-12-21T10:00:00+03:00";
    second.runId = store::newRunId();
    ASSERT_TRUE(store::appendToOutbox(folder.path(), first));
    ASSERT_TRUE(store::appendToOutbox(folder.path(), second));
    store::noteOutboxError(folder.path(), "connection refused\nby the server");
    const testfs::ProgramRun r = bsetool({"db", "status", folder.path().string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string head =
        outbox + ": 2 runs waiting, the oldest from 2026-12-20T09:00:00+03:00\nlast error: ";
    EXPECT_TRUE(r.out.starts_with(head)) << r.out;
    EXPECT_TRUE(r.out.ends_with(" connection refused by the server\n")) << r.out;
    EXPECT_EQ(bsetool({"db", "status"}).status, 2);
}

TEST_F(DbTransfer, PushDeliversTheOutboxOnce) {
    testfs::TempDir folder;
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(store::appendToOutbox(folder.path(), record(i, "Ученик " + std::to_string(i))));
    const std::string outbox = store::outboxPath(folder.path()).string();
    const testfs::ProgramRun first = bsetool({"db", "push", conninfo(), folder.path().string()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, outbox + ": 3 runs sent, 3 new\n");
    const testfs::ProgramRun second = bsetool({"db", "push", conninfo(), folder.path().string()});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, outbox + ": 0 runs sent, 0 new\n");
    EXPECT_EQ(rows(), 3);

    testfs::TempDir none;
    const testfs::ProgramRun empty = bsetool({"db", "push", conninfo(), none.path().string()});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_FALSE(std::filesystem::exists(store::outboxPath(none.path())));

    // The server gone: the outbox stays as it was.
    ASSERT_TRUE(store::appendToOutbox(folder.path(), record(4, "Ученик 4")));
    const std::string before = testfs::readBytes(outbox);
    const testfs::ProgramRun down = bsetool(
        {"db", "push", "host=127.0.0.1 port=1 dbname=quiz user=quiz", folder.path().string()});
    EXPECT_EQ(down.status, 1);
    EXPECT_NE(down.err.find("127.0.0.1"), std::string::npos) << down.err;
    EXPECT_EQ(testfs::readBytes(outbox), before);
}

TEST_F(DbTransfer, ImportSkipsRunsAlreadyThereAndStoresNamesAsTyped) {
    testfs::TempDir dir;
    const auto journal = [&](const char* name, const std::vector<results::JournalRecord>& records) {
        for (const auto& r : records)
            EXPECT_TRUE(results::appendJournalRecord(dir / name, r));
        return (dir / name).string();
    };
    // '=' and '-' are written with a guard apostrophe and read back as typed.
    const std::string a = journal("a.csv", {record(1, "=SUM(A1:A9)"), record(2, "-1+2"),
                                            record(3, "'); DROP TABLE runs; --")});
    const std::string b = journal("b.csv", {record(3, "'); DROP TABLE runs; --"), record(4, "@x")});

    const testfs::ProgramRun first = bsetool({"db", "import", conninfo(), a, b});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, a + ": 3 runs, 3 new\n" + b + ": 2 runs, 1 new\n");
    const testfs::ProgramRun again = bsetool({"db", "import", conninfo(), a, b});
    EXPECT_EQ(again.out, a + ": 3 runs, 0 new\n" + b + ": 2 runs, 0 new\n");
    EXPECT_EQ(learners(),
              (std::vector<std::string>{"=SUM(A1:A9)", "-1+2", "'); DROP TABLE runs; --", "@x"}));

    // A run already sent from the outbox is not imported twice from its journal.
    testfs::TempDir folder;
    ASSERT_TRUE(store::appendToOutbox(folder.path(), record(5, "Пятый")));
    EXPECT_EQ(bsetool({"db", "push", conninfo(), folder.path().string()}).status, 0);
    const std::string c = journal("c.csv", {record(5, "Пятый")});
    EXPECT_EQ(bsetool({"db", "import", conninfo(), c}).out, c + ": 1 runs, 0 new\n");
    EXPECT_EQ(rows(), 5);
}

TEST_F(DbTransfer, ImportReportsRowsItCannotStoreAndKeepsTheRest) {
    testfs::TempDir dir;
    results::JournalRecord bad = record(2, "Плохая дата");
    bad.date = "21.12.2026 09:12";
    for (const auto& r : {record(1, "Первый"), bad, record(3, "Третий")})
        ASSERT_TRUE(results::appendJournalRecord(dir / "j.csv", r));
    std::string bytes = testfs::readBytes(dir / "j.csv");
    testfs::writeBytes(dir / "j.csv", bytes + "only;three;fields\r\n");
    const std::string j = (dir / "j.csv").string();
    const testfs::ProgramRun r =
        bsetool({"db", "import", conninfo(), j, (dir / "missing.csv").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              j + ": 2 runs, 2 new\n" + (dir / "missing.csv").string() + ": 0 runs, 0 new\n");
    EXPECT_NE(r.err.find(j + ": a run skipped: the date \"21.12.2026 09:12\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(j + ":"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("missing.csv: "), std::string::npos) << r.err;
    EXPECT_EQ(rows(), 2);
}

// A varied journal: three topics, runs finished, timed out and cancelled, a
// base that changed its question count, a question keyed wrong, and
// learners whose names differ only in case.
std::vector<results::JournalRecord> classJournal() {
    std::vector<results::JournalRecord> out;
    unsigned seed = 7;
    const auto next = [&seed](unsigned mod) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % mod;
    };
    const char* learners[] = {"Иванов", "иванова", "ПЕТРОВ", "Сидоров", "Smith", "o'Brien"};
    for (int i = 0; i < 160; ++i) {
        results::JournalRecord r;
        const int topic = i % 3;
        r.topic = topic == 0 ? "Дроби" : topic == 1 ? "География" : "Журнал; \"проверка\"";
        r.base = topic == 0 ? "fractions.bse" : topic == 1 ? "geo.bse" : "check.bse";
        r.questions = topic == 1 && i > 100 ? 6 : 5;
        for (int q = 0; q < r.questions; ++q) {
            const int key = 1 + (q + topic) % 4;
            r.rightAnswers.push_back(key);
            // Question 3 of Дроби is keyed wrong: the good learners pick 4.
            const unsigned roll = next(10);
            int a = roll < 6 ? key : static_cast<int>(1 + next(4));
            if (topic == 0 && q == 2 && i % 2 == 0)
                a = 4;
            if (roll == 9)
                a = 0;
            r.answers.push_back(a);
            r.right += a == key;
        }
        r.wrong = r.questions - r.right;
        const int day = 10 + i / 20;
        r.date = "2026-12-" + std::to_string(day) + "T" + (i % 24 < 10 ? "0" : "") +
                 std::to_string(i % 24) + ":0" + std::to_string(i % 10) + ":00" +
                 (i % 4 == 0 ? "-05:00" : "+03:00");
        r.time = "0:0" + std::to_string(i % 10) + ":3" + std::to_string(i % 7);
        r.ended = i % 11 == 0   ? results::Ended::Cancelled
                  : i % 7 == 0  ? results::Ended::Time
                  : i % 17 == 0 ? results::Ended::Interrupted
                                : results::Ended::Finished;
        // The later columns, written or left unsaid as runners of either age do.
        if (i % 5 != 4) {
            r.continued = i % 17 == 0 ? 1 : 0;
            r.focusLost = i % 3;
            r.away = "0:0" + std::to_string(r.focusLost.value_or(0)) + ":1" + std::to_string(i % 6);
        }
        r.learner = learners[i % 6];
        r.host = "pc-" + std::to_string(i % 9);
        out.push_back(std::move(r));
    }
    return out;
}

// JSON with every number rounded to nine places, so that the server's
// floating-point sums and the journal's may differ in the last bits.
std::string rounded(const std::string& json) {
    static const std::regex number("-?[0-9]+\\.[0-9]+(e-?[0-9]+)?");
    std::string out;
    auto at = json.cbegin();
    for (std::sregex_iterator m(json.begin(), json.end(), number), end; m != end; ++m) {
        out.append(at, json.cbegin() + m->position());
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9f", std::stod(m->str()));
        out += buf;
        at = json.cbegin() + m->position() + m->length();
    }
    out.append(at, json.cend());
    return out;
}

TEST_F(DbTransfer, ResultsAndReportFromTheServerMatchTheJournal) {
    testfs::TempDir dir;
    for (const auto& r : classJournal())
        ASSERT_TRUE(results::appendJournalRecord(dir / "Results.csv", r));
    const std::string journal = (dir / "Results.csv").string();
    ASSERT_EQ(bsetool({"db", "import", conninfo(), journal}).status, 0);

    struct Case {
        std::vector<std::string> args;
        bool some; // whether anything matches
    } cases[] = {
        {{"results", "--csv"}, true},
        {{"results"}, true},
        {{"results", "--csv", "--learner", "иванов"}, true},
        {{"results", "--csv", "--learner", "O'B"}, true},
        {{"results", "--csv", "--topic", "ГЕО", "--since", "2026-12-12", "--until", "2026-12-14"},
         true},
        {{"results", "--csv", "--topic", "; \"пров"}, true},
        {{"results", "--csv", "--topic", "%"}, false},
        {{"results", "--csv", "--since", "2026-12-13"}, true},
        {{"report", "--json"}, true},
        {{"report", "--json", "--topic", "дроби"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> fromFile = c.args, fromServer = c.args, fromUri = c.args;
        fromFile.insert(fromFile.begin() + 1, journal);
        fromServer.insert(fromServer.begin() + 1, {"--db", conninfo()});
        const testfs::ProgramRun file = bsetool(fromFile);
        const testfs::ProgramRun server = bsetool(fromServer);
        ASSERT_EQ(file.status, 0) << file.err;
        ASSERT_EQ(server.status, 0) << server.err;
        EXPECT_EQ(std::count(file.out.begin(), file.out.end(), '\n') > 2, c.some) << c.args.back();
        EXPECT_EQ(rounded(server.out), rounded(file.out)) << c.args[0] << " " << c.args.back();
    }
    const testfs::ProgramRun json = bsetool({"report", "--db", conninfo(), "--json"});
    EXPECT_NE(json.out.find("\"flagged\": true"), std::string::npos) << "the miskeyed question";
    EXPECT_NE(json.out.find("\"kr20\": 0."), std::string::npos) << json.out.substr(0, 400);

    const testfs::ProgramRun page =
        bsetool({"report", "--db", conninfo(), "-o", (dir / "r.html").string()});
    EXPECT_EQ(page.status, 0) << page.err;
    EXPECT_NE(testfs::readBytes(dir / "r.html").find("Журнал; &quot;проверка&quot;"),
              std::string::npos);
}

TEST_F(DbTransfer, ReportListsTheNewestRunsOnlyAndCountsThemAll) {
    testfs::TempDir dir;
    store::Session db = session();
    must(db.command(
        "INSERT INTO runs (run_id, date, utc_offset, topic, base, learner, questions,"
        " \"right\", wrong, time, ended, answers, right_answers, host)"
        " SELECT gen_random_uuid(), timestamptz '2026-09-01 08:00+03' + g * interval '1 minute',"
        " 10800, 'Большая тема', 'big.bse', 'Ученик ' || g, 2, g % 3 / 2 + g % 2, 0,"
        " '0:01:00', 'finished', ARRAY[1 + g % 2, 2]::smallint[], '{1,2}', 'pc'"
        " FROM generate_series(1, 1200) g"));
    must(db.command("UPDATE runs SET wrong = questions - \"right\""));
    const testfs::ProgramRun page =
        bsetool({"report", "--db", conninfo(), "-o", (dir / "r.html").string()});
    ASSERT_EQ(page.status, 0) << page.err;
    const std::string html = testfs::readBytes(dir / "r.html");
    EXPECT_NE(html.find("Показаны последние 500 из 1200"), std::string::npos);
    EXPECT_NE(html.find("записей: 1200"), std::string::npos);
    EXPECT_NE(html.find("Ученик 1200"), std::string::npos) << "the newest is shown";
    EXPECT_EQ(html.find("Ученик 700<"), std::string::npos) << "an old one is not";
    const testfs::ProgramRun bad =
        bsetool({"report", "--db", conninfo(), journalPath(dir), "--json"});
    EXPECT_EQ(bad.status, 2) << "journals or a server, not both";
}

} // namespace
