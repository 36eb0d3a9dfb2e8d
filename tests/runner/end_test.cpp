// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmEnd.h"
#include "runner_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

using namespace runnertest;
using runner::frmEnd;

namespace {

// Checks what a learner sees at the end of a run and the line that run adds to Result.res: first
// the text of the line by itself, then the window together with the real file. The fixture fills
// the shared run state; showResults then writes the line and shows the window, or reports an error
// and ends the program if the write fails. So finished() and any earlier log contents must be in
// place before showResults() is called.
class ResultsWindow : public RunnerFixture {
protected:
    std::filesystem::path log() const { return dir / "Result.res"; }

    // A finished run: answers given per question, right answers counted.
    void finished(const QString& name, std::vector<std::int16_t> given, int right) {
        state.LearnerName = name;
        state.QuestionCount = static_cast<int>(given.size());
        // Question numbers start at 1, so slot 0 is a filler: given answers {2, 4} become {0, 2,
        // 4} with a QuestionCount of 2.
        state.GivenAnswers = {0};
        state.GivenAnswers.insert(state.GivenAnswers.end(), given.begin(), given.end());
        state.RightCount = right;
        state.ResultTime = QStringLiteral("0:04:37");
    }
    static std::string numberedLines(int n) {
        std::string out;
        // Each line gets its own CR LF, so the text holds exactly n complete lines; the case with
        // an unfinished last line has to add that line itself.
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
        std::vector<std::int16_t> given; // from 1; [0] unused
        int right;
        QString line;
    };
    const Case cases[] = {
        {"time ran out on the fourth",
         QStringLiteral("Тестируемый"),
         {0, 2, 4, 1, 0},
         2,
         QStringLiteral("Тестируемый=   2  4  1  0  True= 2  False= 2")},
        {"empty name", QString(), {0, 1}, 1, QStringLiteral("=   1  True= 1  False= 0")},
        {"name with = and spaces",
         QStringLiteral("a = b c"),
         {0, 3, 3},
         0,
         QStringLiteral("a = b c=   3  3  True= 0  False= 2")},
    };
    // size() - 1 leaves out the unused slot 0. In the first case five entries make four questions,
    // and 4 - 2 right gives False= 2, so the unanswered 0 counts as wrong.
    for (const Case& c : cases)
        EXPECT_EQ(
            runner::resultLine(c.name, c.given, static_cast<int>(c.given.size()) - 1, c.right),
            c.line)
            << c.what;
}

TEST_F(ResultsWindow, ShowsTheTotalsAndWritesTheLineBeforeShowing) {
    finished(QStringLiteral("Пётр"), {2, 4, 1, 0}, 2);
    windows.showResults();
    auto* w = window<frmEnd>("frmEnd");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("  Результаты"));
    EXPECT_EQ(w->lblAll->text(), QStringLiteral("4"));
    EXPECT_EQ(w->lblTrue->text(), QStringLiteral("2"));
    EXPECT_EQ(w->lblFalse->text(), QStringLiteral("2"));
    EXPECT_EQ(w->Label5->text(), QStringLiteral("Пётр"));
    EXPECT_EQ(w->lblTime->text(), QStringLiteral("0:04:37"));
    EXPECT_EQ(w->Frame1->title(), QStringLiteral("Результаты тестирования"));
    EXPECT_EQ(w->Command1->toolTip(), QStringLiteral("Выход"));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(192, 192, 255));
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    // Compared as raw bytes, so the encoding, the spacing and the line end count as well as the
    // readable text.
    EXPECT_EQ(testfs::readBytes(log()),
              testfs::cp1251Lines({"Пётр=   2  4  1  0  True= 2  False= 2"}));
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsWindow, IsDraggedByItsBackgroundFrameAndNameLabels) {
    finished(QStringLiteral("Ира"), {1}, 1);
    windows.showResults();
    auto* w = window<frmEnd>("frmEnd");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(dragsWindow(w, w->Frame1));
    EXPECT_TRUE(dragsWindow(w, w->Label4));
    EXPECT_TRUE(dragsWindow(w, w->Label5));
    // The captions and values inside the frame do not drag.
    EXPECT_FALSE(dragsWindow(w, w->Label1));
    EXPECT_FALSE(dragsWindow(w, w->lblAll));
    EXPECT_FALSE(dragsWindow(w, w->lblTime));
    EXPECT_FALSE(dragsWindow(w, w->Command1));
}

TEST_F(ResultsWindow, TheLogKeepsAtMostOneHundredLines) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the log of the case before has to go; a nullopt then
        // really means that there is no file.
        std::filesystem::remove(log());
        if (c.before)
            testfs::writeBytes(log(), *c.before);
        finished(QStringLiteral("Ира"), {1}, 1);
        windows.showResults();
        EXPECT_NE(window<frmEnd>("frmEnd"), nullptr);
        EXPECT_EQ(testfs::readBytes(log()), c.after);
        // Closed here so that the next case finds its own window and not this one.
        closeAll();
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(ResultsWindow, ALogThatCannotBeWrittenEndsTheProgramUnseen) {
    std::filesystem::create_directory(log()); // a folder where the log should be
    finished(QStringLiteral("Ира"), {1, 2}, 1);
    windows.showResults();
    // The line is written before the window appears, so a failed write leaves no window at all,
    // just the message and the end of the program.
    EXPECT_EQ(window<frmEnd>("frmEnd"), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].text, QStringLiteral("Неизвестная ошибка!!!"));
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_EQ(desktop.endCount, 1);
    // The failure must leave the folder standing and put nothing into it.
    EXPECT_TRUE(std::filesystem::is_directory(log()));
    EXPECT_TRUE(std::filesystem::is_empty(log()));
}

TEST_F(ResultsWindow, EnterOpensTheAboutBoxModalAndExitEnds) {
    testfs::writeBytes(dir / "AboutTest.txt", testfs::cp1251Lines({"О программе"}));
    finished(QStringLiteral("Ира"), {1}, 1);
    windows.showResults();
    auto* w = window<frmEnd>("frmEnd");
    ASSERT_NE(w, nullptr);
    // Return is sent to the window and then to the exit button. On the button it must open the
    // about box and not press the button, which is why endCount has to stay 0 in both passes.
    for (QWidget* target : {static_cast<QWidget*>(w), static_cast<QWidget*>(w->Command1)}) {
        QTest::keyClick(target, Qt::Key_Return);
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
    // A mouse click does what Return on the same button did not: it ends the program and takes the
    // window away.
    w->Command1->click();
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_EQ(window<frmEnd>("frmEnd"), nullptr);
}

namespace {

// Writes past a file size limit fail part way, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // Crossing the limit raises SIGXFSZ, which by default kills the process. With the signal
        // ignored, the write fails with an error instead, and the code under test can react to it.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        // Lowers the soft limit and leaves the hard one alone, because a process without
        // privileges could not raise a hard limit again and the destructor has to restore the old
        // value.
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Goes in the reverse order of the constructor: the limit is lifted while the signal is still
    // ignored, so no write in between can kill the test program.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    // If the limit could not be set, the writes would succeed and the test would prove nothing, so
    // it is asserted before the results are shown.
    bool ok() const { return ok_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool ok_ = false;
};

} // namespace

TEST_F(ResultsWindow, ALogLineThatDoesNotFitLeavesTheLogAsItWas) {
    struct Case {
        const char* what;
        std::string before;
        rlim_t room; // bytes a file may grow to
    };
    // The room is a total file size, not free space. Three lines take 24 bytes, so a limit of 29
    // lets five bytes of the new line through; in the second case the replacement itself may hold
    // five bytes.
    const Case cases[] = {
        {"appended part way", numberedLines(3), numberedLines(3).size() + 5},
        {"a full log replaced part way", numberedLines(100), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly two messages and one program end, so nothing counted in the
        // case before may carry over.
        freshProgram();
        testfs::writeBytes(log(), c.before);
        finished(QStringLiteral("Ира Длинное Имя Для Строки"), {1, 2, 3, 4}, 1);
        {
            // The limit holds for the whole process, so it lives in a block of its own and is gone
            // before the checks below.
            FileSizeLimit limit(c.room);
            ASSERT_TRUE(limit.ok());
            windows.showResults();
        }
        EXPECT_EQ(window<frmEnd>("frmEnd"), nullptr);
        // The results journal, written first, does not fit either: it is
        // told, and the log's failure follows as ever.
        const QStringList texts = desktop.texts();
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Не удалось записать журнал результатов")));
        EXPECT_EQ(texts[1], QStringLiteral("Неизвестная ошибка!!!"));
        EXPECT_EQ(desktop.endCount, 1);
        closeAll();
        // The five bytes that fitted must not stay behind, and a full log must not be lost to a
        // half-written replacement.
        EXPECT_EQ(testfs::readBytes(log()), c.before);
        // Nothing else left in the program folder but the journal, empty.
        EXPECT_EQ(testfs::readBytes(dir / "Results.csv"), "");
        // The two entries are the log and the journal; a third would be a leftover working file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}
