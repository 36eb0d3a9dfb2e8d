// SPDX-License-Identifier: GPL-3.0-or-later
// A run cut off is never lost: its state on disk (the format, its keeping
// while the run goes on), and what the next start makes of a state left
// behind: taken up again, recorded as interrupted, or set aside.
#include "journal.h"
#include "path.h"
#include "runKeeper.h"
#include "runner_fixture.h"
#include "savedRun.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTextEdit>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using namespace runnertest;
using runner::SavedRun;
using runner::SteadyTime;

namespace {

// Other tests depend on these exact values: they search the formatted text for pieces such as
// "host=pc-07", "test_ms=61250" and "answers=2 4 0". A value changed here has to be changed there
// as well.
SavedRun sample() {
    SavedRun s;
    // The backslash, the quotes, the '=', the line feed and the carriage return are characters
    // that a format of key=value lines must carry without ending the line or splitting the key
    // wrongly.
    s.learner = "Иванов \\ \"=1\"\nвторая строка\r";
    s.basePath = "/школа/Tests/гео.bse";
    s.title = "География";
    s.host = "pc-07";
    // A valid run has an order that is a permutation of 1..n, one answer for each question, and a
    // question number within 1..n. Here n is 3, and the 0 in the answers stands for a question not
    // yet answered.
    s.order = {1, 2, 3};
    s.answers = {2, 4, 0};
    s.question = 3;
    s.chosen = 4;
    s.testMs = 61'250;
    s.questionMs = 3'100;
    s.continued = 1;
    s.focusLost = 2;
    s.awayMs = 9'000;
    return s;
}

} // namespace

// The round trip compares the whole value, so a field lost in writing or reading shows up, as long
// as the sample gives that field a value that differs from its default.
TEST(SavedRunFormat, WhatIsWrittenReadsBackTheSame) {
    const SavedRun s = sample();
    const std::string bytes = runner::formatSavedRun(s);
    // The first line is the format's name and version: 16 characters and a line feed, hence 17.
    EXPECT_EQ(bytes.substr(0, 17), "quiz-suite run 1\n");
    const auto back = runner::readSavedRun(bytes);
    ASSERT_TRUE(back) << back.error().detail;
    EXPECT_EQ(*back, s);
}

// 0xCBF43926 is the published check value of the common CRC-32 for these nine digits. It pins the
// polynomial, the bit order and the final inversion, so a state written by one build still reads
// in another.
TEST(SavedRunFormat, KnownChecksum) {
    EXPECT_EQ(runner::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(runner::crc32(""), 0u);
}

// The lengths run from 0, an empty file, to one byte less than the whole. Even a file that lacks
// nothing but its last line feed is refused.
TEST(SavedRunFormat, EveryCutShortFileIsRefused) {
    const std::string bytes = runner::formatSavedRun(sample());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(runner::readSavedRun(std::string_view(bytes).substr(0, n))) << n;
}

// Flipping one bit makes each byte differ from what it was. This covers the checksum line too:
// where the checksum has a letter, 'a' (0x61) becomes 'A' (0x41), so hexadecimal digits count only
// in lower case.
TEST(SavedRunFormat, EveryChangedByteIsRefused) {
    const std::string bytes = runner::formatSavedRun(sample());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string garbled = bytes;
        garbled[i] = static_cast<char>(garbled[i] ^ 0x20);
        EXPECT_FALSE(runner::readSavedRun(garbled)) << i;
    }
}

// Files whose checksum is right but whose content is not a run.
TEST(SavedRunFormat, WholeFilesThatAreNoRunAreRefused) {
    // Puts a correct checksum line under a body of the test's own making. Without it the reader
    // would refuse at the checksum, and the checks of the content would not be reached. Eight
    // digits and the closing zero fill the nine bytes.
    const auto sealed = [](const std::string& body) {
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", runner::crc32(body));
        return body + "end=" + crc + "\n";
    };
    const std::string good = runner::formatSavedRun(sample());
    // Cuts at the last "end=", so a text field that held the same letters would do no harm. The
    // body keeps its final line feed, which lets a case append a whole line to it.
    const std::string body = good.substr(0, good.rfind("end="));
    // Replaces the first place where the text occurs, then seals the result. The text must be
    // there: otherwise find gives npos and replace throws, so a case that no longer matches the
    // format fails loudly.
    const auto with = [&](const std::string& from, const std::string& to) {
        std::string b = body;
        b.replace(b.find(from), from.size(), to);
        return sealed(b);
    };
    // Each case departs from a good body in one respect, so a case that is accepted points at the
    // one rule that was not checked.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"another version", with("quiz-suite run 1", "quiz-suite run 2")},
        {"a key twice", sealed(body + "chosen=1\n")},
        {"an unknown key", sealed(body + "colour=red\n")},
        {"a key missing", with("chosen=4\n", "")},
        {"an answer of 5", with("answers=2 4 0", "answers=2 5 0")},
        {"answers not one per question", with("answers=2 4 0", "answers=2 4")},
        {"an order that is no permutation", with("order=1 2 3", "order=1 1 3")},
        {"no questions", with("order=1 2 3\nanswers=2 4 0", "order=\nanswers=")},
        {"a question past the last", with("question=3", "question=4")},
        {"question 0", with("question=3", "question=0")},
        {"a negative time", with("test_ms=61250", "test_ms=-1")},
        {"a signed number", with("test_ms=61250", "test_ms=+1")},
        {"a lone escape", with("host=pc-07", "host=pc-07\\")},
        {"an unknown escape", with("host=pc-07", "host=pc\\t07")},
        {"a text not UTF-8", with("host=pc-07", "host=pc\xC3(07")},
        {"a line without '='", sealed(body + "chosen\n")},
    };
    // The unchanged body, sealed by the same helper, must read. This shows that the refusals below
    // come from the changes and not from the sealing.
    ASSERT_TRUE(runner::readSavedRun(sealed(body)));
    for (const Case& c : cases)
        EXPECT_FALSE(runner::readSavedRun(c.bytes)) << c.name;
}

namespace {

// A run of three questions with these right answers, kept in a temporary folder.
class Keeping : public ::testing::Test {
protected:
    // The run and the keeper stay empty until begin(). The keeper works on *run and is declared
    // after it, so it is destroyed first.
    testfs::TempDir dir;
    SteadyTime clock{0};
    std::unique_ptr<runner::TestRun> run;
    std::unique_ptr<runner::RunKeeper> keeper;

    QString path() const { return QFile::decodeName((dir / "Run-pc.state").c_str()); }
    // The base is read from bytes in memory, so "/b.bse" is only a name and no such file is
    // needed. The keeper gets its time from the clock member through the lambda, which lets wait()
    // decide when five seconds have passed.
    void begin() {
        auto base = bse::readBase(std::make_shared<const std::string>(
            baseWith({question("Q1", 1), question("Q2", 2), question("Q3", 3)})));
        ASSERT_TRUE(base);
        run = std::make_unique<runner::TestRun>(
            std::move(*base), runner::RunSubject{"/b.bse", "Проба", "Петров"}, clock);
        keeper = std::make_unique<runner::RunKeeper>(
            path(), *run, [this] { return clock; }, QStringLiteral("pc"));
    }
    // Reads the file anew at each call, so a test sees what another start of the program would
    // find on disk. A missing file and one that does not read both give nullopt.
    std::optional<SavedRun> saved() const {
        const auto bytes = bse::readFile(ui::toFsPath(path()));
        if (!bytes)
            return std::nullopt;
        auto r = runner::readSavedRun(*bytes);
        return r ? std::optional<SavedRun>(*r) : std::nullopt;
    }
    // Nothing sleeps here. The clock moves first and the tick then hands the new time to the run,
    // which is also the keeper's chance to save.
    void wait(int ms) {
        clock += std::chrono::milliseconds(ms);
        run->tick(clock);
    }
    // Hidden files are listed too, so a temporary file left over from a save would be noticed even
    // if its name began with a dot.
    QStringList files() const {
        return QDir(QFile::decodeName(dir.path().c_str())).entryList(QDir::Files | QDir::Hidden);
    }
};

} // namespace

TEST_F(Keeping, SavedAtOnceAfterEveryAnswerAndEveryFiveSeconds) {
    begin();
    // The first state is on disk before any answer is given, so a run cut off during its first
    // question is kept as well.
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->answers, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(saved()->learner, "Петров");
    EXPECT_EQ(saved()->host, "pc");
    EXPECT_EQ(saved()->order, (std::vector<int>{1, 2, 3}));

    wait(1'500);
    // The right answer to Q1 is 1. The state holds the mark that was chosen, 3, and not whether it
    // was right.
    run->choose(3);
    run->next(clock); // an answer is saved at once
    EXPECT_EQ(saved()->answers, (std::vector<int>{3, 0, 0}));
    EXPECT_EQ(saved()->question, 2);
    EXPECT_EQ(saved()->testMs, 1'500);

    // The run now stands at 6,400 ms, but the save made with the answer is only 4,900 ms old, so
    // the file still says 1,500.
    wait(4'900); // less than 5 s since the answer: the clock saves nothing yet
    EXPECT_EQ(saved()->testMs, 1'500);
    // 1,500 + 4,900 + 100 gives 6,500 ms for the test. The second question has been open for the
    // last 5,000 of them, which is exactly the interval.
    wait(100); // 5 s
    EXPECT_EQ(saved()->testMs, 6'500);
    EXPECT_EQ(saved()->questionMs, 5'000);
    // The mark chosen for the first question is still set on the second: going on to the next
    // question does not clear it.
    EXPECT_EQ(saved()->chosen, 3);
    // Replaced in one step: nothing but the state in the folder.
    EXPECT_EQ(files(), QStringList{QStringLiteral("Run-pc.state")});
}

// Three steps without a mark are enough to end a run of three questions. The state is then removed
// by discard(), which the test calls itself.
TEST_F(Keeping, DiscardedWhenTheRunHasEnded) {
    begin();
    run->next(clock);
    run->next(clock);
    run->next(clock);
    ASSERT_FALSE(run->running());
    keeper->discard();
    EXPECT_TRUE(files().isEmpty());
    // Twice the saving interval: a tick that comes after the discard must not bring the file back.
    wait(10'000);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(Keeping, TheTimeAwayIsKeptToo) {
    begin();
    // Only the 3,000 ms between leaving and returning count as time away, not the second before.
    // The step to the next question then makes the keeper save, so the values can be read from
    // disk at once.
    wait(1'000);
    run->leaveWindow(clock);
    wait(3'000);
    run->returnToWindow(clock);
    run->next(clock);
    EXPECT_EQ(saved()->focusLost, 1);
    EXPECT_EQ(saved()->awayMs, 3'000);
}

TEST(SavedRunPlace, BesideTheJournalOrInTheUsersOwnFolder) {
    testfs::TempDir dir;
    const QString program = QFile::decodeName((dir / "prog").c_str());
    const QString user = QFile::decodeName((dir / "user").c_str());
    // Only the program folder is made. The user's folder stays missing, so the first path can lie
    // beside the journal only because that folder is there.
    QDir().mkpath(program);
    const QString first = runner::savedRunPath(program, user, QStringLiteral("pc 7/a"),
                                               QStringLiteral("/run/user/1000"));
    // The space and the slash of the host name become underscores. A slash kept as it is would
    // turn part of the name into a folder.
    EXPECT_TRUE(first.startsWith(program + QStringLiteral("/Run-pc_7_a-"))) << first.toStdString();
    EXPECT_TRUE(first.endsWith(QStringLiteral(".state")));
    // The same runner finds it again; another user's runner keeps its own.
    EXPECT_EQ(runner::savedRunPath(program, user, QStringLiteral("pc 7/a"),
                                   QStringLiteral("/run/user/1000")),
              first);
    // Only the last argument differs, by one digit, and that is enough for another file name. Two
    // users of one computer therefore do not overwrite each other's state.
    EXPECT_NE(runner::savedRunPath(program, user, QStringLiteral("pc 7/a"),
                                   QStringLiteral("/run/user/1001")),
              first);
    // A folder the runner cannot write to (here: one that is not there,
    // which even root cannot write to) sends the state to the user's own.
    const QString own = runner::savedRunPath(program + QStringLiteral("/gone"), user,
                                             QStringLiteral("pc"), QStringLiteral("who"));
    EXPECT_TRUE(own.startsWith(user + QStringLiteral("/quiz-suite/Run-pc-"))) << own.toStdString();
    // The user's folder was not made by this test, so the call itself has to create it along with
    // "quiz-suite". Otherwise the first save would have nowhere to go.
    EXPECT_TRUE(QFileInfo(QFileInfo(own).path()).isDir());
}

namespace {

// A runner whose program folder holds a run that was cut off after two
// answers of three.
class LeftRun : public RunnerFixture {
protected:
    // The host must equal the one in leftBehind(), or the state would be set aside as another
    // computer's. The base has to exist as well, because the saved run is checked against it once
    // a name is accepted.
    LeftRun() {
        state.SavedRunPath = qpath(dir / "Run-this.state");
        windows.host = QStringLiteral("this-pc");
        basePath = writeTopic("geo.bse", baseWith({question("Q1", 1, {"Лион", "b", "c", "d"}),
                                                   question("Q2", 2), question("Q3", 3)}));
    }
    std::filesystem::path basePath;

    // Against the right answers 1, 2, 3 the first answer is right, the second (4) is wrong and the
    // third is still open. The tests below expect one right and one wrong from this.
    SavedRun leftBehind() const {
        SavedRun s;
        s.learner = "Петров";
        s.basePath = basePath.string();
        s.title = "Проба";
        s.host = "this-pc";
        s.order = {1, 2, 3};
        s.answers = {1, 4, 0};
        s.question = 3;
        s.chosen = 4;
        // 3,600 + 120 + 5 seconds.
        s.testMs = 3'725'000; // 1:02:05
        s.questionMs = 2'000;
        s.focusLost = 1;
        s.awayMs = 4'000;
        return s;
    }
    void leave(const SavedRun& s) {
        testfs::writeBytes(dir / "Run-this.state", runner::formatSavedRun(s));
    }
    // Takes raw bytes, for states that formatSavedRun would not write, such as one cut short.
    void leave(std::string_view bytes) { testfs::writeBytes(dir / "Run-this.state", bytes); }
    // The state has to be left before this call, because the start looks for it while the window
    // is being shown.
    runner::StartWindow* start() {
        windows.showStart();
        return window<runner::StartWindow>("frmChose");
    }
    // Calls the handler directly instead of clicking. A question about the leftover run is asked
    // inside this call, so its answer must be queued beforehand.
    void accept(runner::StartWindow* w, const QString& name) {
        w->nameBox_->setText(name);
        w->onAcceptClicked();
    }
    bool stateKept() const { return std::filesystem::exists(dir / "Run-this.state"); }
    // A missing journal gives an empty list, so a test can check that nothing was recorded without
    // asking whether the file exists.
    std::vector<results::JournalRecord> journal() const {
        const auto bytes = bse::readFile(dir / "Results.csv");
        return bytes ? results::readJournal(*bytes).records : std::vector<results::JournalRecord>{};
    }
    QStringList asides() const {
        return QDir(QFile::decodeName(dir.path().c_str()))
            .entryList({QStringLiteral("Run-this.state.aside-*")}, QDir::Files);
    }
};

} // namespace

TEST_F(LeftRun, TheSameLearnerAndBaseAreAskedAndGoOnAtTheFirstQuestionNotAnswered) {
    leave(leftBehind());
    runner::StartWindow* s = start();
    ASSERT_NE(s, nullptr);
    // The start only finds the run and holds on to it. Whether it is continued is decided when the
    // learner has given a name and a base.
    ASSERT_TRUE(windows.leftover());
    desktop.answers = {ui::Answer::Yes};
    desktop.steady = 50'000; // the computer was off meanwhile: it does not count
    accept(s, QStringLiteral("Петров"));

    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Продолжить прерванный тест?\nОтвечено вопросов: 2 из 3\n"
                             "Прошло времени: 1:02:05"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Information);
    EXPECT_EQ(desktop.messages[0].buttons, ui::Buttons::YesNo);

    auto* w = window<runner::TestWindow>("frmMain");
    ASSERT_NE(w, nullptr);
    // The run resumes at the third question. The counts of right and wrong are worked out again
    // from the saved answers 1 and 4.
    EXPECT_EQ(w->numberLabel_->text(), QStringLiteral("3"));
    EXPECT_EQ(w->questionText_->toPlainText(), QStringLiteral("Q3"));
    EXPECT_EQ(w->rightLabel_->text(), QStringLiteral("1"));
    EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("1"));
    // The five seconds are added to the saved time: 1:02:05 becomes 1:02:10.
    desktop.advance(5);
    w->onClockTick();
    EXPECT_EQ(w->elapsedLabel_->text(), QStringLiteral("1:02:10"));
    ASSERT_TRUE(stateKept()); // the new run keeps itself from the start
    EXPECT_EQ(w->run()->continued(), 1);

    w->onMarkClicked(3);
    w->onNextClicked();
    // The journal gets a single record for the whole test. The part before the break leaves none
    // of its own, and shows only in the count of continuations, the time and the time away.
    const auto records = journal();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].answers, (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(records[0].ended, results::Ended::Finished);
    EXPECT_EQ(records[0].continued, 1);
    EXPECT_EQ(records[0].focusLost, 1);
    EXPECT_EQ(records[0].away, "0:00:04");
    EXPECT_EQ(records[0].time, "1:02:10");
    // A finished run takes its state with it, or the next start would offer to continue a test
    // already recorded.
    EXPECT_FALSE(stateKept());
}

// Not taken up again: one interrupted record with the answers given, the
// state gone, and a fresh run when a test follows.
TEST_F(LeftRun, NotTakenUpAgainItIsRecordedAsInterrupted) {
    struct Case {
        const char* name;
        std::deque<ui::Answer> answers;
        QString learner; // empty: the start window is closed
        std::size_t questionsAsked;
    } cases[] = {
        {"No", {ui::Answer::No}, QStringLiteral("Петров"), 1},
        {"another learner", {}, QStringLiteral("Сидоров"), 0},
        {"the start window closed", {}, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        // Without the journal of the case before, records[0] is sure to belong to this one.
        std::filesystem::remove(dir / "Results.csv");
        leave(leftBehind());
        runner::StartWindow* s = start();
        ASSERT_NE(s, nullptr);
        desktop.answers = c.answers;
        if (c.learner.isEmpty())
            s->onCloseClicked();
        else
            accept(s, c.learner);
        EXPECT_EQ(desktop.messages.size(), c.questionsAsked);
        EXPECT_EQ(desktop.unexpected, 0);
        const auto records = journal();
        ASSERT_GE(records.size(), 1u);
        EXPECT_EQ(records[0].learner, "Петров");
        EXPECT_EQ(records[0].ended, results::Ended::Interrupted);
        EXPECT_EQ(records[0].answers, (std::vector<int>{1, 4, 0}));
        // The result is counted from the answers given: 1 is right for Q1, 4 is wrong for Q2, and
        // the open Q3 adds nothing.
        EXPECT_EQ(records[0].right, 1);
        EXPECT_EQ(records[0].time, "1:02:05");
        EXPECT_EQ(records[0].continued, 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "Result.res"));
        // With the window closed no test follows, so no new state may appear. In the other cases a
        // fresh run has already saved itself under the same file name.
        if (c.learner.isEmpty()) {
            EXPECT_FALSE(stateKept());
            continue;
        }
        auto* w = window<runner::TestWindow>("frmMain");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->numberLabel_->text(), QStringLiteral("1")); // afresh
        EXPECT_EQ(w->run()->continued(), 0);
        const auto bytes = bse::readFile(dir / "Run-this.state");
        ASSERT_TRUE(bytes);
        // For "No" both runs have the same learner, so there the question number 1 and the zero
        // continuations above are what tell the fresh run from the old one.
        EXPECT_EQ(runner::readSavedRun(*bytes)->learner, c.learner.toStdString());
    }
}

TEST_F(LeftRun, OneThatCannotBeUsedIsSetAsideAndTheStartGoesOn) {
    const std::string good = runner::formatSavedRun(leftBehind());
    SavedRun other = leftBehind();
    other.host = "pc-99";
    SavedRun gone = leftBehind();
    gone.basePath = (dir / "Tests" / "removed.bse").string();
    SavedRun changed = leftBehind();
    // Four questions agree with four answers, so the file itself reads well. It stops fitting only
    // when the base, which has three questions, is opened.
    changed.order = {1, 2, 3, 4};
    changed.answers = {1, 4, 0, 0};
    struct Case {
        const char* name;
        std::string bytes;
        bool foundAtStart; // kept as a leftover until it turns out unusable
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 5), false},
        {"garbage", "\x01\x02 not a run at all", false},
        {"another computer's", runner::formatSavedRun(other), false},
        {"its base gone", runner::formatSavedRun(gone), true},
        {"its base changed", runner::formatSavedRun(changed), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        // Files set aside in an earlier case would be counted again below, where each case must
        // leave exactly one.
        for (const QString& f : asides())
            QFile::remove(QFile::decodeName(dir.path().c_str()) + QLatin1Char('/') + f);
        leave(c.bytes);
        runner::StartWindow* s = start();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(bool(windows.leftover()), c.foundAtStart);
        // What can be judged from the file alone (its checksum, its content, its host) is set
        // aside at the start. A missing or changed base is found only after Accept, so until then
        // nothing is aside.
        EXPECT_EQ(asides().size(), c.foundAtStart ? 0 : 1);
        accept(s, QStringLiteral("Петров"));
        EXPECT_TRUE(desktop.messages.empty()); // nothing asked, nothing told
        ASSERT_EQ(asides().size(), 1);
        const QStringList found = asides();
        const auto aside = bse::readFile(dir / found.front().toStdString());
        ASSERT_TRUE(aside);
        EXPECT_EQ(*aside, c.bytes); // kept as it was
        EXPECT_NE(window<runner::TestWindow>("frmMain"), nullptr);
        EXPECT_TRUE(journal().empty() || journal()[0].ended != results::Ended::Interrupted);
    }
}

TEST_F(LeftRun, ASecondCopyLeavesTheRunningCopysStateAlone) {
    // The held lock plays the copy that is already running. The state then belongs to that copy,
    // so this start may not take it up, set it aside or record it.
    leave(leftBehind());
    QLockFile held(runner::StartWindow::instanceLockPath(state.ProgramDir));
    ASSERT_TRUE(held.tryLock(0));
    windows.showStart();
    EXPECT_FALSE(windows.leftover());
    EXPECT_TRUE(stateKept());
    EXPECT_TRUE(asides().isEmpty());
    EXPECT_TRUE(journal().empty());
}

// A runner killed at any moment of a save (power cut, SIGKILL) leaves the
// state it had or the one it was writing, never one that does not read: a
// child saves as the keeper does, as fast as it can, and is killed at random
// moments many times.
TEST(SavedRunFormat, AKillDuringTheSaveNeverLeavesAStateThatDoesNotRead) {
    testfs::TempDir dir;
    const auto path = dir / "Run.state";
    // A first state is written before any child exists, so there is something to read even if a
    // child is killed before its first save.
    ASSERT_TRUE(bse::writeFileAtomically(path, runner::formatSavedRun(sample())));
    std::mt19937 random(20261221);
    std::uniform_int_distribution<int> wait(0, 3000); // microseconds
    for (int round = 0; round < 60; ++round) {
        const pid_t child = ::fork();
        // Must come before the kill: a failed fork gives -1, and kill(-1, SIGKILL) would go to all
        // processes this user may signal.
        ASSERT_GE(child, 0);
        if (child == 0) {
            SavedRun s = sample();
            // The child has no way out of this loop but the signal, so it cannot run on into the
            // rest of the test as a second copy of it.
            for (int n = 0;; ++n) {
                // Each save of another size, so that a kill can land mid-file.
                s.learner = sample().learner + std::string(static_cast<std::size_t>(n % 500), 'x');
                // The values stay within 0..4, since a state with an answer of 5 is refused even
                // when it was written whole.
                s.answers = {n % 5, (n + 1) % 5, 0};
                s.testMs = n;
                (void)bse::writeFileAtomically(path, runner::formatSavedRun(s));
            }
        }
        ::usleep(static_cast<useconds_t>(wait(random)));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for by now, so nobody writes while the file is read. A missing
        // file fails here, one that does not read fails below.
        const bse::Result<std::string> bytes = bse::readFile(path);
        ASSERT_TRUE(bytes) << "round " << round;
        const bse::Result<SavedRun> read = runner::readSavedRun(*bytes);
        EXPECT_TRUE(read) << "round " << round << ": " << (read ? "" : read.error().detail);
    }
}
