// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool db through the built program, against a private server.
#include "journal.h"
#include "outbox.h"
#include "program.h"
#include "schema.h"
#include "server_fixture.h"
#include "testfs.h"

namespace {

testfs::ProgramRun bsetool(std::vector<std::string> args,
                           const std::vector<std::pair<std::string, std::string>>& env = {}) {
    args.insert(args.begin(), BSETOOL_PATH);
    return testfs::runProgram(args, env);
}

using DbInit = ServerTest;

TEST_F(DbInit, TwiceIsHarmless) {
    const testfs::ProgramRun first = bsetool({"db", "init", conninfo()});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "schema brought from version 0 to 1\n");
    const testfs::ProgramRun second = bsetool({"db", "init", conninfo()});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out, "schema at version 1, nothing to do\n");
}

TEST_F(DbInit, LearnersMayOnlyInsertAndTeachersOnlyRead) {
    store::Session admin = session();
    admin.command("DO $$ BEGIN"
                  " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'pupil') THEN"
                  "  CREATE ROLE pupil LOGIN; END IF;"
                  " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'teacher') THEN"
                  "  CREATE ROLE teacher LOGIN; END IF; END $$");
    const testfs::ProgramRun init =
        bsetool({"db", "init", conninfo(), "--learners", "pupil", "--teachers", "teacher"});
    ASSERT_EQ(init.status, 0) << init.err;
    EXPECT_EQ(init.out, "schema brought from version 0 to 1\nrole pupil may insert runs\n"
                        "role teacher may read runs\n");

    const std::string insert =
        "INSERT INTO runs (run_id, date, utc_offset, topic, base, learner, questions, \"right\","
        " wrong, time, ended, answers, right_answers, host) VALUES"
        " ('6f1c1d0e-98f5-5a3b-8c11-0d6a1b2c3d4e', now(), 0, 't', 'b.bse', 'l', 1, 1, 0,"
        " '0:00:05', 'finished', '{1}', '{1}', 'pc') ON CONFLICT DO NOTHING";
    store::Session pupil(conninfo() + " user=pupil", 10);
    EXPECT_EQ(pupil.run(insert).affected(), 1);
    EXPECT_EQ(pupil.run(insert).affected(), 0) << "a repeated run is skipped, not refused";
    struct Case {
        const char* who;
        const char* sql;
    } refused[] = {
        {"pupil", "SELECT count(*) FROM runs"}, {"pupil", "UPDATE runs SET learner = 'x'"},
        {"pupil", "DELETE FROM runs"},          {"pupil", "TRUNCATE runs"},
        {"teacher", "DELETE FROM runs"},        {"teacher", insert.c_str()},
    };
    store::Session teacher(conninfo() + " user=teacher", 10);
    for (const Case& c : refused) {
        store::Session& as = std::string_view(c.who) == "pupil" ? pupil : teacher;
        EXPECT_THROW(as.run(c.sql), store::Error) << c.who << ": " << c.sql;
    }
    EXPECT_EQ(teacher.run("SELECT count(*) FROM runs").integer(0, 0), 1);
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
        EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
    EXPECT_EQ(bsetool({"db"}).status, 2);
    EXPECT_EQ(bsetool({"db", "init"}).status, 2);
    EXPECT_EQ(bsetool({"db", "frobnicate", conninfo()}).status, 2);
}

exchange::JournalRecord record(int i, std::string learner) {
    exchange::JournalRecord r;
    r.date = "2026-12-21T09:1" + std::to_string(i % 10) + ":00+03:00";
    r.topic = "География";
    r.base = "geography.bse";
    r.learner = std::move(learner);
    r.questions = 2;
    r.right = 1;
    r.wrong = 1;
    r.time = "0:02:0" + std::to_string(i % 10);
    r.ended = exchange::Ended::Finished;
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
        store::initSchema(db);
    }
    long long rows() { return session().run("SELECT count(*) FROM runs").integer(0, 0); }
    std::vector<std::string> learners() {
        store::Session db = session();
        const store::Rows r = db.run("SELECT learner FROM runs ORDER BY date, learner");
        std::vector<std::string> out;
        for (int i = 0; i < r.size(); ++i)
            out.emplace_back(r.text(i, 0));
        return out;
    }
};

TEST_F(DbTransfer, PushDeliversTheOutboxOnce) {
    testfs::TempDir folder;
    for (int i = 1; i <= 3; ++i)
        ASSERT_FALSE(
            store::appendToOutbox(folder.path(), record(i, "Ученик " + std::to_string(i))));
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
    ASSERT_FALSE(store::appendToOutbox(folder.path(), record(4, "Ученик 4")));
    const std::string before = testfs::readBytes(outbox);
    const testfs::ProgramRun down = bsetool(
        {"db", "push", "host=127.0.0.1 port=1 dbname=quiz user=quiz", folder.path().string()});
    EXPECT_EQ(down.status, 1);
    EXPECT_NE(down.err.find("127.0.0.1"), std::string::npos) << down.err;
    EXPECT_EQ(testfs::readBytes(outbox), before);
}

TEST_F(DbTransfer, ImportSkipsRunsAlreadyThereAndStoresNamesAsTyped) {
    testfs::TempDir dir;
    const auto journal = [&](const char* name, std::vector<exchange::JournalRecord> records) {
        for (const auto& r : records)
            EXPECT_FALSE(exchange::appendJournalRecord(dir / name, r));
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
    ASSERT_FALSE(store::appendToOutbox(folder.path(), record(5, "Пятый")));
    EXPECT_EQ(bsetool({"db", "push", conninfo(), folder.path().string()}).status, 0);
    const std::string c = journal("c.csv", {record(5, "Пятый")});
    EXPECT_EQ(bsetool({"db", "import", conninfo(), c}).out, c + ": 1 runs, 0 new\n");
    EXPECT_EQ(rows(), 5);
}

TEST_F(DbTransfer, ImportReportsRowsItCannotStoreAndKeepsTheRest) {
    testfs::TempDir dir;
    exchange::JournalRecord bad = record(2, "Плохая дата");
    bad.date = "21.12.2026 09:12";
    for (const auto& r : {record(1, "Первый"), bad, record(3, "Третий")})
        ASSERT_FALSE(exchange::appendJournalRecord(dir / "j.csv", r));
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

} // namespace
