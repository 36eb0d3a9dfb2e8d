// SPDX-License-Identifier: GPL-3.0-or-later
// Save and fresh base: exact bytes, round trips, and atomic replacement.
#include "base.h"
#include "cp1251.h"
#include "failure.h"
#include "testfs.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testfs::cp1251Lines;

namespace {

// Checks the bytes a saved or fresh base consists of, and what remains on disk when a save fails.
// Data built here goes through formatBase or saveBase and is compared with literal lines, with a
// second formatting, or with itself after a trip through readBase and toData. The AtomicSave tests
// work in temporary folders of their own, and several count the entries afterwards, so a leftover
// temporary shows up as one entry too many. The size-limit tests change process-wide settings,
// which have to be put back before any assertion can return.
bse::BaseData oneEmptyQuestion() {
    bse::BaseData d;
    d.title = "T";
    d.questions.resize(1);
    return d;
}

// Does not descend into subfolders and leaves out the dot entries, so 1 means that the target
// alone is there, whether it is a file or a folder.
std::size_t countEntries(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

} // namespace

TEST(Save, WritesTheExactLinesInOrder) {
    bse::BaseData d;
    d.title = bse::cp1251FromUtf8("География");
    d.testLimit = {"00", "05", "00"};
    d.questionLimit = {"00", "00", "30"};
    // The fourth flag is the one false value, so SHOW_FALSEANSWERS=False below also proves that
    // this flag lands on its own line.
    d.flags = {true, true, true, false, true, true};
    d.questions = {{bse::cp1251FromUtf8("Столица Франции?"),
                    {bse::cp1251FromUtf8("Лион"), bse::cp1251FromUtf8("Париж"),
                     bse::cp1251FromUtf8("Марсель"), "none"},
                    bse::cp1251FromUtf8("Город на Сене"),
                    2}};
    EXPECT_EQ(bse::formatBase(d),
              cp1251Lines({"[VarnekonBaseFile.2.0]", "//География",
                           "ALLTIME=00:05:00 'Не изменяйте параметры этой строки!!!",
                           "TIMEONQUESTION=00:00:30 'Не изменяйте параметры этой строки!!!",
                           "[QUESTION]=Столица Франции?", "ANSWER1=Лион", "ANSWER2=Париж",
                           "ANSWER3=Марсель", "ANSWER4=none", "HELP=Город на Сене", "flag=2",
                           "SHOW_TIME=True", "SHOW_QUESTIONTIME=True", "SHOW_QUESTIONTEST=True",
                           "SHOW_FALSEANSWERS=False", "SHOW_TRUEANSWERS=True", "SHOW_NUM=True"}));
}

TEST(Save, OneEmptyQuestionIsSeventeenLines) {
    // Seventeen is 4 opening lines (header, title, two limits), 7 for the question (text, four
    // answers, hint, flag) and 6 SHOW lines. Each further question would add 7.
    const std::string bytes = bse::formatBase(oneEmptyQuestion());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 17);
    // As many carriage returns as line feeds: a line ended by a bare line feed would make the two
    // counts differ.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 17);
    EXPECT_NE(bytes.find("\r\nflag=1\r\nSHOW_TIME=False\r\n"), std::string::npos);
}

TEST(Save, RoundTripsThroughTheFullRead) {
    bse::BaseData d;
    d.title = std::string(100, 'T');
    d.testLimit = {"23", "59", "58"};
    d.questionLimit = {"01", "00", "09"};
    d.flags = {false, true, false, true, false, true};
    // The last field runs through 0, 60, 120, 180 and 240, so the trip has to keep numbers outside
    // 1 to 4 as well. Hints alternate between a text with an equals sign, which must not be cut at
    // the second one in its line, and an empty text. The answers none and NONE must come back as
    // ordinary texts in their own letter case.
    for (int i = 0; i < 5; ++i)
        d.questions.push_back({"q" + std::to_string(i),
                               {"a", "none", "NONE", bse::cp1251FromUtf8("ё")},
                               i % 2 ? "" : "hint = with equals",
                               i * 60 % 256});
    const auto r = bse::readBase(bse::formatBase(d));
    ASSERT_TRUE(r) << r.error().detail;
    EXPECT_EQ(bse::toData(*r), d);
    // and again: a second save of what was read gives the same bytes
    EXPECT_EQ(bse::formatBase(bse::toData(*r)), bse::formatBase(d));
}

// A text holding the question marker would come back as a question of its
// own, and one more at every later save: a save refuses it, names the text
// and leaves the file as it was.
TEST(Save, RefusesATextHoldingTheQuestionMarker) {
    // Each row plants the marker in one text of a good base. The expected place counts questions
    // from one and letters the answers, so questions[0].answers[2] is reported as question 1,
    // option в).
    const struct {
        const char* name;
        void (*plant)(bse::BaseData&);
        const char* where;
    } cases[] = {
        {"title", [](bse::BaseData& d) { d.title = "[QUESTION]=x"; }, "название базы"},
        {"question text", [](bse::BaseData& d) { d.questions[1].question = "a [QUESTION] b"; },
         "вопрос 2, текст вопроса"},
        {"answer 3", [](bse::BaseData& d) { d.questions[0].answers[2] = "[QUESTION]"; },
         "вопрос 1, вариант в)"},
        {"hint", [](bse::BaseData& d) { d.questions[1].hint = "see [QUESTION]="; },
         "вопрос 2, подсказка"},
    };
    testfs::TempDir dir;
    const fs::path path = dir / "base.bse";
    bse::BaseData good = oneEmptyQuestion();
    // Two questions are needed because some rows plant the marker in questions[1].
    good.questions.resize(2);
    ASSERT_TRUE(bse::saveBase(path, good));
    const std::string before = testfs::readBytes(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bse::BaseData d = good;
        c.plant(d);
        const bse::Result<void> saved = bse::saveBase(path, d);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().failure, bse::Failure::CannotWrite);
        EXPECT_EQ(saved.error().path, path);
        // rfind with position 0 can match only at the very start, so this asks that the detail
        // begin with the place and leaves the wording after it free.
        EXPECT_EQ(saved.error().detail.rfind(c.where, 0), 0u) << saved.error().detail;
        EXPECT_EQ(testfs::readBytes(path), before);
        EXPECT_EQ(countEntries(dir.path()), 1u);
    }
    // Other letter cases start no question and are written as they stand.
    good.questions[0].hint = "[question]";
    EXPECT_TRUE(bse::checkTexts(good));
}

TEST(FreshBase, HoldsTheSeventeenFixedLines) {
    // A fresh base is not what formatBase would write for the same data: its title follows two
    // backslashes instead of two slashes, and its flags are lower-case true.
    EXPECT_EQ(bse::freshBaseBytes(),
              cp1251Lines(
                  {"[VarnekonBaseFile.2.0]", "\\\\NewBase",
                   "ALLTIME=00:00:00 'Не изменяйте параметры этой строки!!!",
                   "TIMEONQUESTION=00:00:00 'Не изменяйте параметры этой строки!!!",
                   "[QUESTION]=", "ANSWER1=", "ANSWER2=", "ANSWER3=", "ANSWER4=", "HELP=", "flag=1",
                   "SHOW_TIME=true", "SHOW_QUESTIONTIME=true", "SHOW_QUESTIONTEST=true",
                   "SHOW_FALSEANSWERS=true", "SHOW_TRUEANSWERS=true", "SHOW_NUM=true"}));
}

TEST(FreshBase, ReadsBackAsOneEmptyQuestionAndSavesWithTheSavedForms) {
    const auto r = bse::readBase(bse::freshBaseBytes());
    ASSERT_TRUE(r) << r.error().detail;
    const bse::BaseData d = bse::toData(*r);
    EXPECT_EQ(d.title, "NewBase");
    EXPECT_EQ(r->testLimitText, "00:00:00");
    EXPECT_EQ(r->questionLimitText, "00:00:00");
    EXPECT_EQ(d.flags, (bse::Flags{true, true, true, true, true, true}));
    ASSERT_EQ(d.questions.size(), 1u);
    EXPECT_EQ(d.questions[0], (bse::BaseData::Record{"", {"", "", "", ""}, "", 1}));
    // The fresh forms do not survive a save: once read, the title and flags are plain values, and
    // formatBase writes them with slashes and a capital True.
    const std::string saved = bse::formatBase(d);
    EXPECT_NE(saved.find("\r\n//NewBase\r\n"), std::string::npos);
    EXPECT_NE(saved.find("SHOW_NUM=True\r\n"), std::string::npos);
}

TEST(AtomicSave, ReplacesTheFileAndLeavesNoTemporary) {
    testfs::TempDir dir;
    const fs::path target = dir / "base.bse";
    testfs::writeBytes(target, "old");
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(bse::saveBase(target, oneEmptyQuestion()));
    EXPECT_EQ(testfs::readBytes(target), bse::formatBase(oneEmptyQuestion()));
    EXPECT_EQ(countEntries(dir.path()), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. 0640 is what the old file was
    // given above, so a replacement made with default permissions would fail here.
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the file keeps its permissions
}

TEST(AtomicSave, CreatesAMissingFile) {
    testfs::TempDir dir;
    ASSERT_TRUE(bse::writeFreshBase(dir / "new.bse"));
    EXPECT_EQ(testfs::readBytes(dir / "new.bse"), bse::freshBaseBytes());
}

TEST(AtomicSave, ThroughALinkUpdatesTheLinkedFile) {
    testfs::TempDir dir;
    testfs::writeBytes(dir / "real.bse", "old");
    // The relative target is resolved from the link's own folder, not from the working directory.
    // Renaming a new file onto link.bse would replace the link itself, so the save has to reach
    // real.bse first.
    fs::create_symlink("real.bse", dir / "link.bse");
    ASSERT_TRUE(bse::writeFreshBase(dir / "link.bse"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.bse"));
    EXPECT_EQ(testfs::readBytes(dir / "real.bse"), bse::freshBaseBytes());
}

TEST(AtomicSave, FailureLeavesTheOldFileByteForByte) {
    if (runningAsRoot())
        GTEST_SKIP() << "permissions do not bind root";
    testfs::TempDir dir;
    const fs::path target = dir / "base.bse";
    testfs::writeBytes(target, "old bytes\r\n");

    // a folder that cannot be written
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    // With read and search but no write permission the target can still be found, but no new entry
    // can be made beside it, hence EACCES.
    const auto folderLocked = bse::saveBase(target, oneEmptyQuestion());
    // Restored before the assertions, since a failed ASSERT returns at once and would leave a
    // folder whose contents cannot be removed.
    fs::permissions(dir.path(), fs::perms::owner_all);
    ASSERT_FALSE(folderLocked);
    EXPECT_EQ(folderLocked.error().failure, bse::Failure::CannotWrite);
    EXPECT_EQ(folderLocked.error().path, target);
    EXPECT_EQ(folderLocked.error().errorNumber, EACCES);
    EXPECT_FALSE(folderLocked.error().detail.empty());
    EXPECT_EQ(testfs::readBytes(target), "old bytes\r\n");

    // a file that is read-only is not replaced even though its folder is writable
    fs::permissions(target, fs::perms::owner_read);
    // A rename needs write permission on the folder only and would succeed over a read-only file,
    // so the refusal has to come from looking at the file itself.
    EXPECT_FALSE(bse::saveBase(target, oneEmptyQuestion()));
    EXPECT_EQ(testfs::readBytes(target), "old bytes\r\n");
    EXPECT_EQ(countEntries(dir.path()), 1u);
}

TEST(AtomicSave, FolderGoneOrTargetAFolderIsReported) {
    testfs::TempDir dir;
    struct Case {
        const char* name;
        fs::path path;
        int errorNumber;
    };
    fs::create_directory(dir / "sub.bse");
    // The first path fails because its parent does not exist, the second because the name is taken
    // by a folder.
    const Case cases[] = {
        {"folderGone", dir / "gone" / "base.bse", ENOENT},
        {"targetAFolder", dir / "sub.bse", EISDIR},
    };
    for (const Case& c : cases) {
        const bse::Result<void> saved = bse::saveBase(c.path, oneEmptyQuestion());
        ASSERT_FALSE(saved) << c.name;
        EXPECT_EQ(saved.error().failure, bse::Failure::CannotWrite) << c.name;
        EXPECT_EQ(saved.error().path, c.path) << c.name;
        EXPECT_EQ(saved.error().errorNumber, c.errorNumber) << c.name;
        EXPECT_EQ(saved.error().detail, bse::failureText(c.errorNumber)) << c.name;
        EXPECT_EQ(saved.error().line, 0u) << c.name;
    }
    EXPECT_TRUE(fs::is_directory(dir / "sub.bse"));
    // The one entry is sub.bse itself: neither failed save left a temporary or created the missing
    // folder.
    EXPECT_EQ(countEntries(dir.path()), 1u);
}

namespace {

// Saves data over a file of old bytes while a file size limit, which binds
// root too, fails the write part-way as a full disk does.
void expectSaveFailsUnderSizeLimit(const bse::BaseData& data, rlim_t limit) {
    testfs::TempDir dir;
    const fs::path target = dir / "base.bse";
    testfs::writeBytes(target, "old bytes\r\n");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write return an error that saveBase can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. With the hard limit unchanged, the old value can be set
    // again without privileges.
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = bse::saveBase(target, data);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The result is examined only after the limit and the signal handler are back, so a failed
    // assertion here cannot carry them into later tests.
    std::signal(SIGXFSZ, previous);
    ASSERT_FALSE(failure);
    EXPECT_EQ(failure.error().failure, bse::Failure::CannotWrite);
    EXPECT_EQ(testfs::readBytes(target), "old bytes\r\n");
    EXPECT_EQ(countEntries(dir.path()), 1u);
}

// A base of n questions whose texts are about size bytes each.
bse::BaseData wideQuestions(int n, std::size_t size) {
    bse::BaseData d;
    d.title = "wide";
    // The index at the end of each text keeps the questions distinct, and the last field cycles
    // through 1, 2, 3, 4.
    for (int i = 0; i < n; ++i)
        d.questions.push_back(
            {std::string(size, 'q') + std::to_string(i), {"a", "b", "c", "d"}, "h", 1 + i % 4});
    return d;
}

} // namespace

TEST(AtomicSave, WriteFailingMidwayLeavesTheOldFile) {
    bse::BaseData big = oneEmptyQuestion();
    // One text of 1,048,576 bytes against a limit of 4096: the limit falls inside a single
    // question.
    big.questions[0].question.assign(1 << 20, 'q');
    expectSaveFailsUnderSizeLimit(big, 4096);
}

// The texts alone come to over 3,000,000 bytes, while 2 << 20 is 2,097,152, so the limit is
// reached roughly two thirds of the way through.
TEST(AtomicSave, WriteFailingAfterSomeOfALargeBaseLeavesTheOldFile) {
    // About 3 MiB of questions: the save writes them in pieces, the first
    // ones succeed before the limit is hit.
    expectSaveFailsUnderSizeLimit(wideQuestions(3000, 1000), 2 << 20);
}

TEST(Save, LargeBaseFileHoldsExactlyTheFormattedBytes) {
    testfs::TempDir dir;
    const bse::BaseData d = wideQuestions(5000, 700); // several pieces of writing
    ASSERT_TRUE(bse::saveBase(dir / "big.bse", d));
    const std::string bytes = testfs::readBytes(dir / "big.bse");
    EXPECT_EQ(bytes, bse::formatBase(d));
    // Guards the test's own premise: 5000 texts of at least 700 bytes make 3,500,000 bytes, above
    // 3u << 20, which is 3,145,728. Smaller data could pass without testing a large save.
    EXPECT_GT(bytes.size(), 3u << 20);
}
