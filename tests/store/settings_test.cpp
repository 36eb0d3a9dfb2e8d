// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Checks how the connection setting of the results server is found and judged, mostly with tables
// of cases run through one loop each. checkConninfo returns a reason when a setting must be
// refused, trustWarning returns a warning for one that is merely weak, and firstSetting picks the
// setting out of a file's text. serverSetting is tested last, with a real Results.conf in a
// temporary folder and an optional variable that goes before it. Messages are searched for telling
// words rather than compared whole, and those of checkConninfo must not repeat a password.
TEST(ConninfoCheck, RefusesPasswordsAndUnparsableSettings) {
    struct Case {
        const char* conninfo;
        bool usable;
        const char* reasonHas;
    } cases[] = {
        {"host=db.school.lan dbname=quiz user=learner", true, ""},
        {"host=db dbname=quiz user=learner sslmode=verify-full", true, ""},
        {"postgresql://learner@db.school.lan/quiz?sslmode=require", true, ""},
        {"postgres://db/quiz", true, ""},
        {"service=quiz", true, ""},
        {"host=db dbname=quiz passfile=/etc/quiz/pgpass", true, ""},
        {"host=db dbname=quiz user=learner password=secret", false, "password"},
        {"host=db password='' dbname=quiz", false, "password"},
        {"postgresql://learner:secret@db/quiz", false, "password"},
        {"postgresql://db/quiz?password=secret", false, "password"},
        {"host=db dbname", false, "does not parse"},
        {"host=db nonsense=1", false, "does not parse"},
        {"postgresql://db/quiz?nonsense=1", false, "does not parse"},
        {"host=db dbname=quiz sslkey=/k sslpassword=secret", false, "sslpassword"},
        // libpq's own words for a broken URI quote it, password and all.
        {"postgresql://learner:secret@[db/quiz", false, "does not parse"},
        {"host=db dbname=quiz password=secret nonsense", false, ""},
    };
    for (const Case& c : cases) {
        const auto reason = store::checkConninfo(c.conninfo);
        // No reason means usable, so the two must always be opposites.
        EXPECT_EQ(!reason, c.usable) << c.conninfo;
        if (reason) {
            EXPECT_NE(reason->find(c.reasonHas), std::string::npos) << *reason;
            // The one word secret stands in for the password throughout the table, so a single
            // search finds a leak from any of its cases.
            EXPECT_EQ(reason->find("secret"), std::string::npos) << "the password is not repeated";
        }
    }
}

// A service file or a password file that other users can read hands them
// the password: a setting that would use one is refused, naming the file and
// never the password.
TEST(ConninfoCheck, RefusesPasswordFilesOthersCanRead) {
    testfs::TempDir dir;
    const std::string services = (dir / "pg_service.conf").string();
    // Only the quiz section holds a password. That lets the same file with mode 0644 be refused
    // for service=quiz and accepted for service=other.
    testfs::writeBytes(services, "[other]\nhost=x\n[quiz]\nhost=db\npassword=secret\n");
    const std::string pgpass = (dir / "pgpass").string();
    // The fields are host, port, database, user and password, the form libpq reads.
    testfs::writeBytes(pgpass, "db:5432:quiz:learner:secret\n");
    ::setenv("PGSERVICEFILE", services.c_str(), 1);
    ::setenv("PGSYSCONFDIR", dir.path().c_str(), 1);
    ::setenv("PGPASSFILE", pgpass.c_str(), 1);
    struct Case {
        // The modes given to the two files before the check. Only one of them is opened up at a
        // time, so the reason can be tied to that file; 0640 shows that reading by the group alone
        // is enough for a refusal.
        mode_t services, pgpass;
        const char* conninfo;
        const char* reasonHas; // nullptr: usable
    } cases[] = {
        {0600, 0600, "service=quiz", nullptr},
        {0644, 0600, "service=quiz", "pg_service.conf"},
        {0640, 0600, "service=quiz", "pg_service.conf"},
        {0644, 0600, "service=other", nullptr}, // no password in that service
        {0600, 0644, "host=db dbname=quiz", "pgpass"},
        {0600, 0600, "host=db dbname=quiz", nullptr},
    };
    // Both modes are set anew for each case, because the files are shared and would otherwise keep
    // the modes of the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conninfo);
        ::chmod(services.c_str(), c.services);
        ::chmod(pgpass.c_str(), c.pgpass);
        const auto reason = store::checkConninfo(c.conninfo);
        // Compared before the reason is read, and fatal. value_or prints an unexpected reason and
        // still works when there is none.
        ASSERT_EQ(reason.has_value(), c.reasonHas != nullptr) << reason.value_or("");
        if (reason) {
            EXPECT_NE(reason->find(c.reasonHas), std::string::npos) << *reason;
            EXPECT_EQ(reason->find("secret"), std::string::npos) << *reason;
        }
    }
    ::unsetenv("PGSERVICEFILE");
    ::unsetenv("PGSYSCONFDIR");
    ::unsetenv("PGPASSFILE");
}

// Only verify-full checks both the certificate and the host name: require can encrypt without
// checking who answers, and verify-ca leaves the name unchecked. A socket folder or a setting
// without a host stays on this machine and needs no warning.
TEST(TrustWarning, NetworkSettingsThatDoNotCheckTheCertificateAreWarned) {
    struct Case {
        const char* conninfo;
        bool warned;
    } cases[] = {
        {"host=db.school.lan dbname=quiz sslmode=verify-full", false},
        {"host=db.school.lan dbname=quiz sslmode=require", true},
        {"host=db.school.lan dbname=quiz", true},
        {"postgresql://learner@db/quiz?sslmode=verify-ca", true},
        {"postgresql://learner@db/quiz?sslmode=verify-full&sslrootcert=/etc/quiz/ca.crt", false},
        {"host=/run/postgresql dbname=quiz", false},
        {"dbname=quiz", false},
    };
    for (const Case& c : cases) {
        const auto warning = store::trustWarning(c.conninfo);
        EXPECT_EQ(warning.has_value(), c.warned) << c.conninfo;
        if (warning) {
            // The warning must name the mode that would end it.
            EXPECT_NE(warning->find("verify-full"), std::string::npos) << *warning;
        }
    }
}

// In the case with the byte order mark, the mark must go first, or the # behind it would not be
// seen as starting a comment. The next line then loses its spaces and carriage return and is
// returned, and host=second is never reached.
TEST(FirstSetting, SkipsCommentsBlankLinesAndByteOrderMark) {
    struct Case {
        const char* text;
        const char* setting;
    } cases[] = {
        {"", ""},
        {"# only a comment\r\n\r\n   \r\n", ""},
        {"host=a dbname=b\n", "host=a dbname=b"},
        {"\xEF\xBB\xBF# school server\r\n  postgresql://db/quiz  \r\nhost=second\r\n",
         "postgresql://db/quiz"},
        {"\t# indented comment\n\thost=x\n", "host=x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::firstSetting(c.text), c.setting) << c.text;
}

// A variable of nothing but spaces counts as unset, so the file's setting is used. A variable with
// a password is refused outright, without falling back to the usable setting in the file.
TEST(ServerSetting, VariableOverridesFileAndNoSettingMeansNoServer) {
    testfs::TempDir dir;
    struct Case {
        const char* file;     // nullptr: no Results.conf
        const char* variable; // nullptr: unset
        const char* conninfo;
        // Both flags false means that no server was set at all, which is not an error; no case
        // expects both to be true.
        bool configured;
        bool refused;
    } cases[] = {
        {nullptr, nullptr, "", false, false},
        {"# nothing yet\n", nullptr, "", false, false},
        {"host=file dbname=quiz\n", nullptr, "host=file dbname=quiz", true, false},
        {"host=file dbname=quiz\n", "host=env dbname=quiz", "host=env dbname=quiz", true, false},
        {"host=file dbname=quiz\n", "  ", "host=file dbname=quiz", true, false},
        {nullptr, "postgresql://env/quiz", "postgresql://env/quiz", true, false},
        {"host=file password=x\n", nullptr, "host=file password=x", false, true},
        {"host=file dbname=quiz\n", "postgresql://u:pw@env/quiz", "postgresql://u:pw@env/quiz",
         false, true},
    };
    for (const Case& c : cases) {
        // The cases share one folder, so a file left by the case before would be read by a case
        // that has none. Removing a missing file is not an error.
        std::filesystem::remove(dir / "Results.conf");
        if (c.file)
            testfs::writeBytes(dir / "Results.conf", c.file);
        // The variable is passed in as an argument, so the cases need not touch the environment of
        // the process.
        const store::ServerSetting s = store::serverSetting(dir.path(), c.variable);
        EXPECT_EQ(s.conninfo, c.conninfo) << (c.file ? c.file : "-");
        EXPECT_EQ(s.configured(), c.configured) << s.error;
        EXPECT_EQ(s.refused(), c.refused) << s.conninfo;
        if (s.refused()) {
            EXPECT_NE(s.error.find(s.source), std::string::npos) << "the message names the source";
        }
    }
}

// Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does here,
// so a plain open would hang the test instead of failing it.
TEST(ServerSetting, SpecialFileInPlaceOfSettingsIsRefusedWithoutBlocking) {
    testfs::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Results.conf").c_str(), 0600), 0);
    const store::ServerSetting s = store::serverSetting(dir.path(), nullptr);
    EXPECT_TRUE(s.refused());
    EXPECT_NE(s.error.find("not a regular file"), std::string::npos) << s.error;

    // A second folder is needed because the name Results.conf is already taken by the FIFO in the
    // first. A directory of that name must be refused too, not treated as a missing file.
    testfs::TempDir other;
    std::filesystem::create_directory(other / "Results.conf");
    EXPECT_TRUE(store::serverSetting(other.path(), nullptr).refused());
}

} // namespace
