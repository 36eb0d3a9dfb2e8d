// SPDX-License-Identifier: GPL-3.0-or-later
// A classroom's folder shared by two learners' accounts, through the runner's
// own code (record_run), and the in-place start of a full log.
#include "runRecord.h"

#include "program.h"
#include "testfs.h"

#include <QString>

#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uid_t kLearnerA = 60011;
constexpr uid_t kLearnerB = 60012;
constexpr gid_t kClassGroup = 60100;

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

std::size_t countOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// A classroom's folder as the README sets it up: root's, in the class's
// group, setgid, sticky and open to the group alone (chmod 3770), below a
// folder everyone may pass.
class Classroom : public ::testing::Test {
protected:
    testfs::TempDir top;
    fs::path dir = top / "klass";

    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "two learners' accounts need root (setpriv); run the tests as root";
        ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
        fs::create_directory(dir);
        ASSERT_EQ(::chown(dir.c_str(), 0, kClassGroup), 0);
        ASSERT_EQ(::chmod(dir.c_str(), 03770), 0);
    }

    // One run of learner (an account of its own, with a group of its own and
    // the class's group besides) recorded by the runner's code, umask 022.
    testfs::ProgramRun recordAs(uid_t uid, const std::string& learner) const {
        const mode_t old = ::umask(022);
        const std::string id = std::to_string(uid);
        testfs::ProgramRun run = testfs::runProgram(
            {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
             "--groups=" + std::to_string(kClassGroup), "--", RECORD_RUN_TOOL, dir.string(),
             learner},
            {{"HOME", dir.string()}, {"XDG_DATA_HOME", (dir / ".data").string()}});
        ::umask(old);
        return run;
    }

    void expectTheGroups(const fs::path& file, uid_t owner) const {
        const struct stat st = statOf(file);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << file;
        EXPECT_EQ(st.st_uid, owner) << file;
        EXPECT_EQ(st.st_gid, kClassGroup) << file;
        EXPECT_EQ(st.st_mode & 0060, 0060u) << file << " mode " << std::oct << st.st_mode;
    }
};

// Whether a line of err names path and says that a link stands there.
bool saysALinkIsRefused(const std::string& err, const std::string& path) {
    std::size_t at = 0;
    for (std::size_t end = err.find('\n'); end != std::string::npos;
         at = end + 1, end = err.find('\n', at)) {
        const std::string line = err.substr(at, end - at);
        if (line.find(path) != std::string::npos &&
            line.find("символьная ссылка") != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

TEST_F(Classroom, TwoLearnersAppendToOneFolderAndTheSecondStartsAFullLogOfTheFirsts) {
    const testfs::ProgramRun a = recordAs(kLearnerA, "a");
    ASSERT_EQ(a.status, 0) << a.err;
    // Everything the first learner made, the second may write to.
    for (const char* name : {"Results.csv", "Result.res", "Results.outbox.csv", "Run-a.state"})
        expectTheGroups(dir / name, kLearnerA);
    const testfs::ProgramRun b = recordAs(kLearnerB, "b");
    ASSERT_EQ(b.status, 0) << b.err;
    expectTheGroups(dir / "Run-b.state", kLearnerB);
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"),
              "a=   0  True= 0  False= 1\r\nb=   0  True= 0  False= 1\r\n");
    EXPECT_EQ(countOf(testfs::readBytes(dir / "Results.csv"), "\r\n"), 3u); // header and two
    EXPECT_EQ(countOf(testfs::readBytes(dir / "Results.outbox.csv"), "\r\n"), 3u);

    // Up to 100 lines, the log still the first learner's; in a sticky folder
    // nobody else may replace it, so the 101st run starts it again in place.
    std::string full = testfs::readBytes(dir / "Result.res");
    for (int n = 3; n <= 100; ++n)
        full += "c" + std::to_string(n) + "=   1  True= 1  False= 0\r\n";
    {
        FILE* log = std::fopen((dir / "Result.res").c_str(), "r+");
        ASSERT_NE(log, nullptr);
        ASSERT_EQ(std::fwrite(full.data(), 1, full.size(), log), full.size());
        std::fclose(log);
    }
    const testfs::ProgramRun hundredFirst = recordAs(kLearnerB, "b");
    ASSERT_EQ(hundredFirst.status, 0) << hundredFirst.err;
    EXPECT_EQ(testfs::readBytes(dir / "Result.res"), "b=   0  True= 0  False= 1\r\n");
    expectTheGroups(dir / "Result.res", kLearnerA);
    const testfs::ProgramRun again = recordAs(kLearnerA, "a");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(countOf(testfs::readBytes(dir / "Result.res"), "\r\n"), 2u);
    EXPECT_EQ(countOf(testfs::readBytes(dir / "Results.csv"), "\r\n"), 5u);
}

// Links planted by one learner in the places of another's files are refused
// by name and what they point to is left alone.
TEST_F(Classroom, ALearnersLinksInTheFilesPlacesAreRefused) {
    const fs::path target = top / "teachers-file.txt";
    testfs::writeBytes(target, "the teacher's\n");
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    for (const char* name : {"Results.csv", "Result.res", "Results.outbox.csv", "Run-b.state"})
        fs::create_symlink(target, dir / name);
    const testfs::ProgramRun b = recordAs(kLearnerB, "b");
    EXPECT_EQ(b.status, 1);
    for (const char* name : {"Results.csv", "Result.res", "Results.outbox.csv", "Run-b.state"}) {
        EXPECT_TRUE(saysALinkIsRefused(b.err, (dir / name).string())) << name << "\n" << b.err;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
    }
    EXPECT_EQ(testfs::readBytes(target), "the teacher's\n");
}

namespace {

// "new", x's, "=" and CR LF: one whole line of restartResultLog's below.
bool isNewLine(const std::string& text) {
    return text.starts_with("new") && text.ends_with("=\r\n") &&
           text.find_first_not_of('x', 3) == text.size() - 3;
}

} // namespace

// A runner stopped at any moment of starting a full log again in place
// leaves whole lines only: the log as it was, or with the new line after it,
// the new line alone, or an empty log.
TEST(ResultLogInPlace, AKillAtAnyMomentLeavesWholeLines) {
    testfs::TempDir dir;
    const fs::path log = dir / "Result.res";
    std::string full;
    for (int n = 0; n < 100; ++n)
        full += "old" + std::to_string(n) + "=   1  True= 1  False= 0\r\n";
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> wait(0, 2000); // microseconds
    for (int round = 0; round < 60; ++round) {
        testfs::writeBytes(log, full);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n)
                (void)runner::restartResultLog(
                    QString::fromStdString(log.string()),
                    QStringLiteral("new%1=").arg(QString(n % 300, QLatin1Char('x'))));
        }
        ::usleep(static_cast<useconds_t>(wait(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        const std::string bytes = testfs::readBytes(log);
        // The child starts the log again and again: what a kill leaves is the
        // log it found (the old one, or one new line) with at most one new
        // line after it, or nothing.
        std::string rest = bytes.starts_with(full) ? bytes.substr(full.size()) : bytes;
        std::size_t newLines = 0;
        for (std::size_t end; (end = rest.find("\r\n")) != std::string::npos; ++newLines) {
            EXPECT_TRUE(isNewLine(rest.substr(0, end + 2))) << "round " << round << ": " << bytes;
            rest.erase(0, end + 2);
        }
        EXPECT_TRUE(rest.empty()) << "round " << round << ": a part of a line: " << bytes;
        EXPECT_LE(newLines, bytes.starts_with(full) ? 1u : 2u) << "round " << round;
    }
}
