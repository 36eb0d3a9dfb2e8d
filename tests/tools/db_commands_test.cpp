// SPDX-License-Identifier: GPL-3.0-or-later
// bsetool db through the built program, against a private server.
#include "program.h"
#include "server_fixture.h"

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

} // namespace
