// SPDX-License-Identifier: GPL-3.0-or-later
#include "schema.h"
#include "server_fixture.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using SchemaTest = ServerTest;
using testpg::must;

// Whether r is a failure of the server whose detail holds words.
::testing::AssertionResult serverRefused(const bse::Result<store::Rows>& r,
                                         std::string_view words) {
    if (r)
        return ::testing::AssertionFailure() << "the statement succeeded";
    // Both conditions count: a failure of another kind, or a server error about some other
    // constraint, fails the check and prints the kind and detail that came instead.
    if (r.error().failure != bse::Failure::ServerFailed ||
        r.error().detail.find(words) == std::string::npos)
        return ::testing::AssertionFailure()
               << bse::name(r.error().failure) << ": " << r.error().detail;
    return ::testing::AssertionSuccess();
}

// The row goes in between two calls of initSchema, so a second call that rebuilt the tables would
// show up as a count of 0 rather than 1.
TEST_F(SchemaTest, InitTwiceIsHarmlessAndKeepsRows) {
    store::Session db = session();
    // A database without any schema reads as version 0, not as an error, and the first outcome
    // must then start from that same 0.
    EXPECT_EQ(must(store::schemaVersion(db)), 0);
    const store::InitOutcome first = must(store::initSchema(db));
    EXPECT_EQ(first.from, 0);
    EXPECT_EQ(first.to, store::kSchemaVersion);
    // The column name right is quoted because RIGHT is a reserved word in PostgreSQL; unquoted,
    // the statement would not parse.
    must(db.run("INSERT INTO runs (run_id, date, utc_offset, topic, base, learner, questions,"
                " \"right\", wrong, time, ended, answers, right_answers, host) VALUES"
                " (gen_random_uuid(), now(), 0, 't', 'b.bse', 'l', 1, 1, 0, '0:00:05',"
                " 'finished', '{1}', '{1}', 'pc')"));
    const store::InitOutcome second = must(store::initSchema(db));
    EXPECT_EQ(second.from, store::kSchemaVersion);
    EXPECT_EQ(second.to, store::kSchemaVersion);
    EXPECT_EQ(must(db.run("SELECT count(*) FROM runs")).integer(0, 0), 1);
    // The count equals the version number, so the table gains one row for each version, and the
    // second call added none.
    EXPECT_EQ(must(db.run("SELECT count(*) FROM quiz_schema")).integer(0, 0),
              store::kSchemaVersion);
}

// The second argument of initSchema stops it at an older version. The test fills such a version 1
// database, upgrades it, and then checks the old rows and the new constraints.
TEST_F(SchemaTest, AnOlderSchemaIsBroughtUpKeepingEveryRow) {
    store::Session db = session();
    // Fatal, because everything below relies on the database standing at version 1.
    ASSERT_EQ(must(store::initSchema(db, 1)).to, 1);
    // These are pieces of SQL with their own quotes, so that NULL goes in as the keyword and not
    // as a string.
    for (const char* ended : {"'finished'", "'cancelled'", "NULL"})
        must(db.run(std::string("INSERT INTO runs (run_id, date, utc_offset, topic, base, learner,"
                                " questions, \"right\", wrong, time, ended, answers,"
                                " right_answers, host) VALUES (gen_random_uuid(), now(), 0, 't',"
                                " 'b.bse', 'l', 1, 1, 0, '0:00:05', ") +
                    ended + ", '{1}', '{1}', 'pc')"));
    // Version 1 does not know the word 'interrupted'. The same word is accepted after the upgrade
    // below, which proves that the upgrade replaced runs_ended_check. The refused statement leaves
    // no row, so three remain.
    EXPECT_TRUE(serverRefused(
        db.run("INSERT INTO runs (run_id, date, utc_offset, topic, base, learner,"
               " questions, \"right\", wrong, time, ended, answers, right_answers, host)"
               " VALUES (gen_random_uuid(), now(), 0, 't', 'b', 'l', 1, 1, 0, '0:00:05',"
               " 'interrupted', '{1}', '{1}', 'pc')"),
        "runs_ended_check"));

    const store::InitOutcome up = must(store::initSchema(db));
    EXPECT_EQ(up.from, 1);
    EXPECT_EQ(up.to, store::kSchemaVersion);
    // Old runs have no values for the three columns the upgrade adds, so they must read as NULL
    // and not as an invented zero.
    EXPECT_EQ(must(db.run("SELECT count(*) FROM runs WHERE continued IS NULL AND focus_lost IS NULL"
                          " AND away IS NULL"))
                  .integer(0, 0),
              3);
    // Of the three old rows just one had no ending, and the upgrade must not fill it in.
    EXPECT_EQ(must(db.run("SELECT count(*) FROM runs WHERE ended IS NULL")).integer(0, 0), 1);
    // ended is put between quotes here, while later is raw SQL for continued, focus_lost and away,
    // in that order. The result is returned unjudged, so a caller can expect either success or a
    // refusal.
    const auto insert = [&](const char* ended, const char* later) {
        return db.run(
            std::string("INSERT INTO runs (run_id, date, utc_offset, topic, base, learner,"
                        " questions, \"right\", wrong, time, ended, answers, right_answers,"
                        " host, continued, focus_lost, away) VALUES (gen_random_uuid(), now(),"
                        " 0, 't', 'b.bse', 'l', 1, 1, 0, '0:00:05', '") +
            ended + "', '{1}', '{1}', 'pc', " + later + ")");
    };
    must(insert("interrupted", "1, 2, '0:01:00'"));
    // The check was widened, not dropped: a word outside its list is still refused.
    EXPECT_TRUE(serverRefused(insert("stopped", "0, 0, '0:00:00'"), "runs_ended_check"));
    // 'finished' is a valid ending, so the -1 for continued is what the server refuses here.
    EXPECT_TRUE(serverRefused(insert("finished", "-1, 0, '0:00:00'"), "runs_continued_check"));
    // Three rows from version 1 and the one interrupted run make 4; the refused inserts add
    // nothing.
    EXPECT_EQ(must(db.run("SELECT count(*) FROM runs")).integer(0, 0), 4);
    // A database upgraded from version 1 ends with as many version rows as one set up in a single
    // call.
    EXPECT_EQ(must(db.run("SELECT count(*) FROM quiz_schema")).integer(0, 0),
              store::kSchemaVersion);
}

TEST_F(SchemaTest, IndexesForTheReportExist) {
    store::Session db = session();
    must(store::initSchema(db));
    const store::Rows r =
        must(db.run("SELECT indexname FROM pg_indexes WHERE tablename = 'runs' ORDER BY 1"));
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(r.size()));
    for (int i = 0; i < r.size(); ++i)
        names.emplace_back(r.text(i, 0));
    // The whole sorted list is compared, so an extra index fails the test just as a missing one
    // does. runs_pkey is the name PostgreSQL gives by default to the index of the primary key.
    EXPECT_EQ(names, (std::vector<std::string>{"runs_date", "runs_pkey", "runs_topic_date"}));
}

TEST_F(SchemaTest, NewerSchemaIsLeftAlone) {
    store::Session db = session();
    must(store::initSchema(db));
    // Recording a version one above ours makes the database look as if a later program had
    // upgraded it.
    must(db.run("INSERT INTO quiz_schema (version) VALUES ($1)",
                {std::to_string(store::kSchemaVersion + 1)}));
    const bse::Result<store::InitOutcome> newer = store::initSchema(db);
    // Fatal, since the lines below read the error, which exists only when the call failed.
    ASSERT_FALSE(newer);
    EXPECT_EQ(newer.error().failure, bse::Failure::ServerFailed);
    EXPECT_EQ(newer.error().detail,
              "the database's schema is version " + std::to_string(store::kSchemaVersion + 1) +
                  ", newer than this program's " + std::to_string(store::kSchemaVersion));
    // The refused call must leave the recorded version as it was, not lower it to ours.
    EXPECT_EQ(must(store::schemaVersion(db)), store::kSchemaVersion + 1);
}

TEST_F(SchemaTest, UnreachableServerIsAnErrorWithinTheTimeout) {
    // A port nobody listens on, over a socket folder that exists.
    const bse::Result<store::Session> db =
        store::Session::connect("host=127.0.0.1 port=1 dbname=quiz user=quiz", 2);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().failure, bse::Failure::ServerFailed);
    // The detail has to name the host, so that the user can tell which server did not answer.
    EXPECT_NE(db.error().detail.find("127.0.0.1"), std::string::npos) << db.error().detail;
}

// A server that takes the connection and never says a word: a connect with
// a moment to end by gives up at that moment, whatever libpq's own timeout,
// also when the setting names the silent server twice.
TEST(SessionConnect, ASilentServerEndsTheConnectAtItsMoment) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port stays 0 from the initialiser, so bind lets the system pick a free one, and test
    // runs side by side do not collide.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Nobody calls accept: the kernel completes the connections in the backlog by itself, so the
    // client is connected and then waits for a reply that never comes.
    ASSERT_EQ(::listen(listener, 8), 0);
    // Reads back the port the system chose; it arrives in network byte order, hence the ntohs
    // below.
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    // The first setting allows libpq 600 seconds, so only our own moment can end it early. The
    // second lists the same server twice, which would double the wait if the limit began anew for
    // each host.
    for (const std::string& conninfo : {std::string("host=127.0.0.1 port=")
                                            .append(port)
                                            .append(" dbname=quiz user=quiz connect_timeout=600"),
                                        std::string("host=127.0.0.1,127.0.0.1 port=")
                                            .append(port)
                                            .append(",")
                                            .append(port)
                                            .append(" dbname=quiz user=quiz")}) {
        // The moment is taken inside the loop, so each setting gets its own 300 milliseconds.
        const bse::Result<store::Session> db = store::Session::connectBy(
            conninfo, std::chrono::steady_clock::now() + std::chrono::milliseconds(300));
        ASSERT_FALSE(db) << conninfo;
        EXPECT_EQ(db.error().failure, bse::Failure::ServerFailed);
        // The exact words tell giving up at the moment from other failures, such as a refused
        // connection, which are also ServerFailed.
        EXPECT_EQ(db.error().detail, "the results server did not answer the connect in time")
            << conninfo;
    }
    ::close(listener);
}

} // namespace
