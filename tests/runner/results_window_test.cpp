// SPDX-License-Identifier: GPL-3.0-or-later
#include "resultsWindow.h"
#include "runRecord.h"
#include "runner_fixture.h"

#include "journal.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace runnertest;
using runner::ResultsWindow;

namespace {

class ResultsWindowTest : public RunnerFixture {
protected:
    std::filesystem::path log() const { return dir / "Result.res"; }

    // An ended run: answers given per question, right answers counted (the
    // first right ones are given right, the others wrong), then recorded and
    // shown as the program does.
    void finished(const QString& name, const std::vector<int>& given, int right) {
        // Builds the right answers to suit the wanted score. With {2, 4, 1, 0} and 2 right, the 2
        // and the 4 are copied and use up the count, then 1 gets 2 and 0 gets 1, giving {2, 4, 2,
        // 1}. An unanswered question, 0, does not count as right and does not use up the count.
        // The substitute, 2 for 1 and 1 for everything else, always differs from the answer given.
        std::vector<int> rightAnswers;
        for (const int g : given) {
            const bool isRight = right > 0 && g != 0;
            right -= isRight ? 1 : 0;
            rightAnswers.push_back(isRight ? g : (g == 1 ? 2 : 1));
        }
        endRun(name, given, rightAnswers);
    }
    // Filler lines end in CRLF like the log's own, so the appended line can be compared byte for
    // byte. For n = 0 the text is empty.
    static std::string numberedLines(int n) {
        std::string out;
        for (int i = 1; i <= n; ++i)
            out += "line " + std::to_string(i) + "\r\n";
        return out;
    }
};

} // namespace

TEST(ResultLine, PiecesInOrder) {
    struct Case {
        const char* what;
        QString name;
        std::vector<int> given;
        int right;
        QString line;
    };
    // The wrong answers are the number of answers less the right ones, so the unanswered 0 in the
    // first case counts as wrong: 4 - 2 = 2. The name is written as it is, even with "=" in it;
    // whoever reads such a line cannot simply split it at the first "=".
    const Case cases[] = {
        {"time ran out on the fourth",
         QStringLiteral("Тестируемый"),
         {2, 4, 1, 0},
         2,
         QStringLiteral("Тестируемый=   2  4  1  0  True= 2  False= 2")},
        {"empty name", QString(), {1}, 1, QStringLiteral("=   1  True= 1  False= 0")},
        {"name with = and spaces",
         QStringLiteral("a = b c"),
         {3, 3},
         0,
         QStringLiteral("a = b c=   3  3  True= 0  False= 2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runner::resultLine(c.name, c.given, c.right), c.line) << c.what;
}

TEST_F(ResultsWindowTest, ShowsTheTotalsAndWritesTheLineBeforeShowing) {
    finished(QStringLiteral("Пётр"), {2, 4, 1, 0}, 2);
    windows.onRunEnded();
    auto* w = window<ResultsWindow>("frmEnd");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("  Результаты"));
    EXPECT_EQ(w->questionsLabel_->text(), QStringLiteral("4"));
    EXPECT_EQ(w->rightLabel_->text(), QStringLiteral("2"));
    EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("2"));
    EXPECT_EQ(w->learnerLabel_->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(w->timeLabel_->text(), QStringLiteral("0:04:37"));
    EXPECT_EQ(w->resultsFrame_->title(), QStringLiteral("Результаты тестирования"));
    EXPECT_EQ(w->exitButton_->toolTip(), QStringLiteral("Выход"));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(192, 192, 255));
    // The window is not a plain rectangle: its mask leaves out the top left pixel.
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    // The fourth question was not answered. It is logged as 0 and counted under False.
    EXPECT_EQ(testfs::readBytes(log()),
              testfs::cp1251Lines({"Пётр=   2  4  1  0  True= 2  False= 2"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsWindowTest, IsDraggedByItsBackgroundFrameAndNameLabels) {
    finished(QStringLiteral("Ира"), {1}, 1);
    windows.onRunEnded();
    auto* w = window<ResultsWindow>("frmEnd");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(dragsWindow(w, w->resultsFrame_));
    EXPECT_TRUE(dragsWindow(w, w->learnerCaption_));
    EXPECT_TRUE(dragsWindow(w, w->learnerLabel_));
    // The captions and values inside the frame do not drag.
    EXPECT_FALSE(dragsWindow(w, w->questionsCaption_));
    EXPECT_FALSE(dragsWindow(w, w->questionsLabel_));
    EXPECT_FALSE(dragsWindow(w, w->timeLabel_));
    EXPECT_FALSE(dragsWindow(w, w->exitButton_));
}

TEST_F(ResultsWindowTest, TheLogKeepsAtMostOneHundredLines) {
    struct Case {
        const char* what;
        std::optional<std::string> before; // nullopt: no log yet
        std::string after;
    };
    const std::string line = testfs::cp1251Lines({"Ира=   1  True= 1  False= 0"});
    const Case cases[] = {
        {"no log", std::nullopt, line},
        {"empty log", std::string(), line},
        {"one line", numberedLines(1), numberedLines(1) + line},
        {"99 lines", numberedLines(99), numberedLines(99) + line},
        {"100 lines", numberedLines(100), line},
        {"250 lines by hand", numberedLines(250), line},
        {"100 lines, the last without line end", numberedLines(99) + "line 100", line},
        {"a last line without its line end", numberedLines(2) + "line 3", numberedLines(3) + line},
        {"one line without its line end", std::string("line 1"), numberedLines(1) + line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log of the case before has to go first, since a case without contents stands for no
        // log at all.
        std::filesystem::remove(log());
        if (c.before)
            testfs::writeBytes(log(), *c.before);
        finished(QStringLiteral("Ира"), {1}, 1);
        windows.onRunEnded();
        EXPECT_NE(window<ResultsWindow>("frmEnd"), nullptr);
        EXPECT_EQ(testfs::readBytes(log()), c.after);
        // Closing the windows keeps the next case from finding this one's results window by the
        // same name.
        closeAll();
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsWindowTest, ALogThatCannotBeWrittenStillShowsTheScore) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    // Each of these would hang a careless writer: opening a FIFO for writing waits for a reader,
    // and reading /dev/zero to its end does not finish. That onRunEnded returns at all is part of
    // the check.
    const Case cases[] = {
        {"a folder where the log should be", [&] { std::filesystem::create_directory(log()); }},
        {"a FIFO where the log should be", [&] { ASSERT_EQ(::mkfifo(log().c_str(), 0644), 0); }},
        {"a link to a device", [&] { std::filesystem::create_symlink("/dev/zero", log()); }},
    };
    // The user's folder refuses the line too: it lies under a regular file.
    testfs::writeBytes(userData / "file", "");
    // A path below a regular file cannot be created by anyone, root included, so the fallback
    // folder fails for every account that runs the tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(qpath(userData / "file")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This comes before spoil, which puts its obstacle into the program folder. The message
        // and end counts below are those of one case, so each case needs a fresh start.
        freshProgram();
        c.spoil();
        finished(QStringLiteral("Ира"), {1, 2}, 1);
        windows.onRunEnded();
        auto* w = window<ResultsWindow>("frmEnd");
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->questionsLabel_->text(), QStringLiteral("2"));
        EXPECT_EQ(w->rightLabel_->text(), QStringLiteral("1"));
        EXPECT_EQ(w->wrongLabel_->text(), QStringLiteral("1"));
        EXPECT_EQ(w->learnerLabel_->text(), QStringLiteral("Ира"));
        // Log, journal and the fallback are all involved, but the user gets a single message, and
        // the score is shown in full beside it.
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Неизвестная ошибка!!!"));
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        // A failed write does not end the program; that happens on the exit button alone.
        EXPECT_EQ(desktop.endCount, 0);
        w->exitButton_->click();
        EXPECT_EQ(desktop.endCount, 1);
        closeAll();
        // The obstacle must not have been replaced by a log. is_regular_file follows links, so for
        // the link this asks about the device. A directory must also still be empty, without a
        // temporary file in it.
        EXPECT_FALSE(std::filesystem::is_regular_file(log()));
        if (std::filesystem::is_directory(log())) {
            EXPECT_TRUE(std::filesystem::is_empty(log()));
        }
        // remove takes away the link itself and not the device it points to, and it makes the name
        // free for the next obstacle.
        std::filesystem::remove(log());
    }
}

TEST_F(ResultsWindowTest, EnterOpensTheAboutBoxModalAndExitEnds) {
    testfs::writeBytes(dir / "AboutTest.txt", testfs::cp1251Lines({"О программе"}));
    finished(QStringLiteral("Ира"), {1}, 1);
    windows.onRunEnded();
    auto* w = window<ResultsWindow>("frmEnd");
    ASSERT_NE(w, nullptr);
    // Enter sent to the window or to the unfocused exit button leads to the about box; neither may
    // end the program.
    for (QWidget* target : {static_cast<QWidget*>(w), static_cast<QWidget*>(w->exitButton_)}) {
        QTest::keyClick(target, Qt::Key_Return);
        // keyClick has returned with the box still open, so the box is modal without holding up
        // its opener. A call that waited for the box to close would leave the test stuck, because
        // the click on cmdOK comes later.
        auto* about = window<QWidget>("frmAbout");
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isModal());
        EXPECT_EQ(about->parentWidget(), w);
        EXPECT_TRUE(about->findChild<QPlainTextEdit*>()->toPlainText().contains(
            QStringLiteral("О программе")));
        EXPECT_EQ(desktop.endCount, 0);
        about->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
        EXPECT_EQ(window<QWidget>("frmAbout"), nullptr);
        EXPECT_TRUE(w->isVisible()); // back to the results
    }
    w->exitButton_->click();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(window<ResultsWindow>("frmEnd"), nullptr);
}

namespace {

// Writes past a file size limit fail part way, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write that passes the limit
        // return an error, which is what the tested code should meet. So the signal is dealt with
        // before the limit is set.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges. The limit holds for every file the process writes,
        // which is why the object should live as briefly as possible.
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        // The reverse of the constructor's order: the limit is lifted while the signal is still
        // ignored, so no write in between can end the process.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

TEST_F(ResultsWindowTest, ALogLineThatDoesNotFitLeavesTheLogAsItWas) {
    struct Case {
        const char* what;
        std::string before;
        rlim_t room; // bytes a file may grow to
    };
    // The first case leaves 5 bytes beyond the three lines, so the new line breaks off after its
    // start. The second is at the limit of 100 lines and would start afresh, but the new contents
    // get no further than 5 bytes. In both the old bytes must survive.
    const Case cases[] = {
        {"appended part way", numberedLines(3), numberedLines(3).size() + 5},
        {"a full log replaced part way", numberedLines(100), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        testfs::writeBytes(log(), c.before);
        finished(QStringLiteral("Ира Длинное Имя Для Строки"), {1, 2, 3, 4}, 1);
        {
            // The inner block lifts the limit as soon as the run is recorded, so the checks and
            // the test's own output are not subject to it.
            FileSizeLimit limit(c.room);
            ASSERT_TRUE(limit.ok());
            windows.onRunEnded();
        }
        // The score stays on screen all the same.
        EXPECT_NE(window<ResultsWindow>("frmEnd"), nullptr);
        // The results journal, written first, does not fit either, nor do
        // both in the user's folder: one message tells the loss.
        EXPECT_EQ(desktop.texts(), QStringList{QStringLiteral("Неизвестная ошибка!!!")});
        EXPECT_EQ(desktop.endCount, 0);
        closeAll();
        EXPECT_EQ(testfs::readBytes(log()), c.before);
        // Nothing else left in the program folder but the journal, empty.
        EXPECT_EQ(testfs::readBytes(dir / "Results.csv"), "");
        // The two entries are Result.res and Results.csv. A temporary file left over from the
        // broken replacement would make it three.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

TEST(ResultLog, ALineBreakInANameNeverForgesALine) {
    testfs::TempDir dir;
    const QString path = QFile::decodeName((dir / "Result.res").c_str());
    // The first name carries a complete made-up result after its line break. The others cover a
    // lone CR, a lone LF, a tab, and a name that consists of nothing but a break.
    const QString names[] = {QStringLiteral("Иванов\r\nПетров=   1  True= 1  False= 0"),
                             QStringLiteral("a\rb\nc\td"), QStringLiteral("\r\n")};
    // appendResult returns the reason for a failure, so a false value means the line was written.
    for (const QString& name : names)
        ASSERT_FALSE(runner::appendResult(path, runner::resultLine(name, {1}, 1)));
    const std::string log = testfs::readBytes(dir / "Result.res");
    // Three calls must leave three lines. CR LF together become one space, and so does each lone
    // CR, LF or tab. The name that was just a break is left as a single space.
    EXPECT_EQ(
        log, testfs::cp1251Lines({"Иванов Петров=   1  True= 1  False= 0=   1  True= 1  False= 0",
                                  "a b c d=   1  True= 1  False= 0", " =   1  True= 1  False= 0"}));
}

TEST(ResultLog, LearnersFinishingAtOnceLoseNoLine) {
    // Each case: the lines the log holds first, and the finishers; at once
    // they must leave exactly the lines that one after another would.
    struct Case {
        const char* what;
        int before, finishers, perFinisher;
    };
    // The first case crosses the limit at once: 99 lines, then 100, then a fresh log, and 700
    // additions end at 99 lines. The second makes 300 additions from nothing and ends at exactly
    // 100.
    const Case cases[] = {
        {"at the limit", 99, 7, 100},
        {"from an empty log", 0, 10, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        const auto file = dir / "Result.res";
        std::string before;
        for (int i = 0; i < c.before; ++i)
            before += "old " + std::to_string(i) + "\r\n";
        testfs::writeBytes(file, before);
        const QString path = QFile::decodeName(file.c_str());
        std::vector<pid_t> children;
        for (int f = 0; f < c.finishers; ++f) {
            // Finishers are processes and not threads, because record locks belong to a process:
            // threads of one process would not keep each other out.
            const pid_t pid = fork();
            if (pid == 0) {
                // The child leaves through _exit, so it does not run the test program's cleanup or
                // flush its copied output buffers a second time. Status 1 tells the parent that an
                // addition failed.
                for (int i = 0; i < c.perFinisher; ++i)
                    if (runner::appendResult(path, QStringLiteral("p%1-%2").arg(f).arg(i)))
                        _exit(1);
                _exit(0);
            }
            ASSERT_GT(pid, 0);
            children.push_back(pid);
        }
        // All children are waited for before the log is read, so the count below is taken on a
        // finished file.
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        // One after another: the count climbs to 100, then starts again at 1.
        int expected = c.before;
        for (int n = 0; n < c.finishers * c.perFinisher; ++n)
            expected = expected >= 100 ? 1 : expected + 1;
        const std::string log = testfs::readBytes(file);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), expected);
        // Every line whole and written once.
        std::set<std::string> seen;
        // Walks the log by its CRLF ends. A torn line shows up as a missing end or a strange
        // beginning, and one written twice as a failed insert into the set. The step of 2 passes
        // over the CRLF.
        std::size_t at = 0;
        while (at < log.size()) {
            const std::size_t end = log.find("\r\n", at);
            ASSERT_NE(end, std::string::npos);
            const std::string line = log.substr(at, end - at);
            EXPECT_TRUE(line.starts_with("p") || line.starts_with("old ")) << line;
            EXPECT_TRUE(seen.insert(line).second) << line;
            at = end + 2;
        }
    }
}

namespace {

// An open-file-description lock on the whole of path, as another program
// holds one; it conflicts with the runner's own record locks.
class HeldLock {
public:
    // O_CREAT makes an empty file when there is none yet, so a test can lock the journal before
    // the runner has ever written it.
    explicit HeldLock(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        // The zeroed start and length cover the file from its beginning to whatever end it grows
        // to. F_OFD_SETLK also requires the zeroed process id.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // The lock is tried once, without waiting. On failure the descriptor is given up, so
        // held() answers for both the open and the lock.
        if (fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) != 0)
            release();
    }
    ~HeldLock() { release(); }
    // The object owns its descriptor; a copy would close the same number a second time.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool held() const { return fd_ >= 0; }
    // Closing the descriptor drops the lock. Setting fd_ to -1 makes a second call harmless, which
    // matters because a test may release early and the destructor calls this again.
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

} // namespace

TEST_F(ResultsWindowTest, AProgramFolderThatRefusesWritesKeepsTheResultInTheUsersFolder) {
    struct Case {
        const char* what;
        std::function<QString()> programFolder; // empty: the case cannot run here
    };
    const Case cases[] = {
        // Refuses every write, as root too: no folder can be made under a file.
        {"a folder under a regular file",
         [&] {
             testfs::writeBytes(dir / "file", "");
             return qpath(dir / "file" / "prog");
         }},
        // Permission bits stop every user but root.
        {"a folder without write permission",
         [&]() -> QString {
             if (::geteuid() == 0)
                 return {};
             // Read and search permission without write: the folder can be entered and listed, but
             // no file can be created in it.
             std::filesystem::create_directory(dir / "readonly");
             std::filesystem::permissions(dir / "readonly", std::filesystem::perms::owner_read |
                                                                std::filesystem::perms::owner_exec);
             return qpath(dir / "readonly");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        // Each case expects exactly one record in the user's folder, so what the case before kept
        // there is removed first.
        std::filesystem::remove_all(userFolder());
        const QString folder = c.programFolder();
        if (folder.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.what << ": root writes past permission bits\n";
            continue;
        }
        state.ProgramDir = folder;
        finished(QStringLiteral("Ира"), {1, 2}, 1);
        windows.onRunEnded();
        EXPECT_NE(window<ResultsWindow>("frmEnd"), nullptr);
        ASSERT_EQ(desktop.messages.size(), 1u) << desktop.texts().join(u'|').toStdString();
        const testui::Shown& shown = desktop.messages[0];
        EXPECT_EQ(shown.icon, ui::Icon::Warning);
        // The message is checked at its start and its end. What stands between them is the reason
        // for the failure, which differs from case to case.
        EXPECT_TRUE(shown.text.startsWith(
            QStringLiteral("Не удалось записать результат в папку программы\n%1\n").arg(folder)))
            << shown.text.toStdString();
        EXPECT_TRUE(shown.text.endsWith(
            QStringLiteral("\nРезультат сохранён в папке\n%1").arg(qpath(userFolder()))))
            << shown.text.toStdString();
        EXPECT_EQ(testfs::readBytes(userFolder() / "Result.res"),
                  testfs::cp1251Lines({"Ира=   1  2  True= 1  False= 1"}));
        const auto journal = results::readJournal(testfs::readBytes(userFolder() / "Results.csv"));
        ASSERT_EQ(journal.records.size(), 1u);
        EXPECT_EQ(journal.records[0].learner, "Ира");
        EXPECT_EQ(desktop.endCount, 0);
    }
    std::error_code ignored; // absent as root
    // The overload with an error code does not throw, so a folder that was not made does not break
    // off the test here.
    std::filesystem::permissions(dir / "readonly", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
}

TEST_F(ResultsWindowTest, ALockedJournalIsWaitedForWithAWindowOnTheScreen) {
    HeldLock other(dir / "Results.csv");
    ASSERT_TRUE(other.held());
    finished(QStringLiteral("Ира"), {1}, 1);
    // While the runner waits, the event loop runs: the note is up, and the
    // other program lets the journal go.
    bool noteShown = false;
    // The timer can fire only if onRunEnded lets events through while it waits. If it blocked
    // instead, the note would not be seen, noteShown would stay false and the lock would not be
    // released during the wait. The 1500 ms must stay shorter than the time the runner is willing
    // to wait.
    QTimer::singleShot(1500, QCoreApplication::instance(), [&] {
        noteShown = window<QLabel>("resultWaitNote") != nullptr;
        other.release();
    });
    windows.onRunEnded();
    EXPECT_TRUE(noteShown);
    EXPECT_EQ(window<QLabel>("resultWaitNote"), nullptr);
    EXPECT_NE(window<ResultsWindow>("frmEnd"), nullptr);
    EXPECT_TRUE(desktop.messages.empty()) << desktop.texts().join(u'|').toStdString();
    EXPECT_EQ(results::readJournal(testfs::readBytes(dir / "Results.csv")).records.size(), 1u);
    // The journal was written to the program folder after all, so the fallback folder must not
    // even have been made.
    EXPECT_FALSE(std::filesystem::exists(userFolder()));
}

TEST_F(ResultsWindowTest, AJournalLockedPastTheWaitGoesToTheUsersFolder) {
    HeldLock other(dir / "Results.csv");
    ASSERT_TRUE(other.held());
    finished(QStringLiteral("Ира"), {1}, 1);
    // The lock is held until the end of the test, so the wait has to run out before this call
    // returns.
    windows.onRunEnded();
    EXPECT_NE(window<ResultsWindow>("frmEnd"), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text,
              QStringLiteral("Не удалось записать журнал результатов\n%1\nФайл занят другой "
                             "программой\nРезультат сохранён в папке\n%2")
                  .arg(qpath(dir / "Results.csv"), qpath(userFolder())));
    // Empty and not absent: HeldLock created the file, and the runner wrote nothing into it.
    EXPECT_EQ(testfs::readBytes(dir / "Results.csv"), "");
    EXPECT_EQ(results::readJournal(testfs::readBytes(userFolder() / "Results.csv")).records.size(),
              1u);
    // The log, not locked, stays in the program folder.
    EXPECT_EQ(testfs::readBytes(log()), testfs::cp1251Lines({"Ира=   1  True= 1  False= 0"}));
    EXPECT_FALSE(std::filesystem::exists(userFolder() / "Result.res"));
}
