// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"
#include "testfs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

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
    };
    for (const Case& c : cases) {
        const auto reason = store::checkConninfo(c.conninfo);
        EXPECT_EQ(!reason, c.usable) << c.conninfo;
        if (reason) {
            EXPECT_NE(reason->find(c.reasonHas), std::string::npos) << *reason;
            EXPECT_EQ(reason->find("secret"), std::string::npos) << "the password is not repeated";
        }
    }
}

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

TEST(ServerSetting, VariableOverridesFileAndNoSettingMeansNoServer) {
    testfs::TempDir dir;
    struct Case {
        const char* file;     // nullptr: no Results.conf
        const char* variable; // nullptr: unset
        const char* conninfo;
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
        std::filesystem::remove(dir / "Results.conf");
        if (c.file)
            testfs::writeBytes(dir / "Results.conf", c.file);
        const store::ServerSetting s = store::serverSetting(dir.path(), c.variable);
        EXPECT_EQ(s.conninfo, c.conninfo) << (c.file ? c.file : "-");
        EXPECT_EQ(s.configured(), c.configured) << s.error;
        EXPECT_EQ(s.refused(), c.refused) << s.conninfo;
        if (s.refused()) {
            EXPECT_NE(s.error.find(s.source), std::string::npos) << "the message names the source";
        }
    }
}

TEST(ServerSetting, SpecialFileInPlaceOfSettingsIsRefusedWithoutBlocking) {
    testfs::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "Results.conf").c_str(), 0600), 0);
    const store::ServerSetting s = store::serverSetting(dir.path(), nullptr);
    EXPECT_TRUE(s.refused());
    EXPECT_NE(s.error.find("not a regular file"), std::string::npos) << s.error;

    testfs::TempDir other;
    std::filesystem::create_directory(other / "Results.conf");
    EXPECT_TRUE(store::serverSetting(other.path(), nullptr).refused());
}

} // namespace
