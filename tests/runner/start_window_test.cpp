// SPDX-License-Identifier: GPL-3.0-or-later
#include "elidedCombo.h"
#include "path.h"
#include "runner_fixture.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace runnertest;
using runner::StartWindow;
using runner::TestWindow;

namespace {

// Listing and opening treat this header differently. A lower-case form is still listed with its
// title, but the test window refuses it as a wrong encoding, and several tests below rely on that.
const std::string kHeader = "[VarnekonBaseFile.2.0]";

// The first lines of a file as the start window reads them, and any rest.
std::string lines(std::initializer_list<std::string_view> l) {
    return testfs::cp1251Lines(l);
}

class StartWindowTest : public RunnerFixture {
protected:
    // Gives nullptr when no start window is open afterwards, either because the start failed or
    // because it went straight on to the test.
    StartWindow* load() {
        windows.showStart();
        return window<StartWindow>("frmChose");
    }
    // The titles in the order of the box. The same index in TopicFiles must give the file of each,
    // so tests compare both lists.
    QStringList topics(StartWindow* w) const {
        QStringList out;
        for (int i = 0; i < w->topicBox_->count(); ++i)
            out << w->topicBox_->itemText(i);
        return out;
    }
};

} // namespace

TEST_F(StartWindowTest, WithoutTestsFolderMakesItAndLeavesOnlyExit) {
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The missing folder is made rather than reported. An empty folder is no error, but without a
    // topic there is nothing to accept.
    EXPECT_TRUE(std::filesystem::is_directory(tests()));
    EXPECT_EQ(w->topicBox_->count(), 0);
    EXPECT_FALSE(w->acceptButton_->isEnabled());
    EXPECT_TRUE(desktop.messages.empty());

    QTest::keyClick(w->nameBox_, Qt::Key_Return); // Enter does nothing with Accept disabled
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    EXPECT_EQ(desktop.endCount, 0);

    w->closeButton_->click();
    EXPECT_EQ(desktop.endCount, 1);
}

TEST_F(StartWindowTest, ATopicFolderThatCannotBeMadeEndsTheProgram) {
    // A plain file under the folder's name makes creating the folder fail whatever rights the user
    // has, even for root.
    testfs::writeBytes(tests(), "a file where the folder should be");
    EXPECT_EQ(load(), nullptr);
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    // Unlike a bad topic file, which leaves the window open with Exit, a folder that cannot be
    // made ends the program with no window shown.
    EXPECT_EQ(desktop.endCount, 1);
    EXPECT_FALSE(anyWindowOpen());
}

TEST_F(StartWindowTest, IsDraggedByItsBackgroundFrameAndLabels) {
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The window has no title bar to hold, so its frame and captions serve for dragging. The input
    // controls must not, or selecting text in the name box would move the window.
    EXPECT_TRUE(dragsWindow(w, w->frame_));
    EXPECT_TRUE(dragsWindow(w, w->topicCaption_));
    EXPECT_TRUE(dragsWindow(w, w->nameCaption_));
    EXPECT_FALSE(dragsWindow(w, w->nameBox_));
    EXPECT_FALSE(dragsWindow(w, w->topicBox_));
    EXPECT_FALSE(dragsWindow(w, w->acceptButton_));
}

TEST_F(StartWindowTest, ShowsTheDesignedControls) {
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("   Выбор темы для тестирования"));
    EXPECT_EQ(w->nameBox_->text(), QStringLiteral("Тестируемый"));
    EXPECT_EQ(w->nameBox_->maxLength(), 100);
    // The default name is selected from the start, so the first key typed replaces it. Another
    // test below types a name without clearing the box and relies on this.
    EXPECT_EQ(w->nameBox_->selectedText(), QStringLiteral("Тестируемый"));
    EXPECT_EQ(w->acceptButton_->toolTip(), QStringLiteral("Принять"));
    EXPECT_EQ(w->closeButton_->toolTip(), QStringLiteral("Выход"));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1(1)"))->text(),
              QStringLiteral("Добро пожаловать в программу Test. Пожалуйста введите Ваше имя."));
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("Label1(0)"))->text(),
              QStringLiteral("Выберите желаемую тему для тестирования"));
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(128, 0, 128));
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(w->mask().isEmpty());
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0))); // a rounded corner
}

TEST_F(StartWindowTest, ListsTopicsByTheirHeaderAndTitle) {
    struct File {
        const char* name;
        std::string bytes;
        // An empty title is not the same as nullptr: "e_short.bse" has a second line without '=',
        // and it is listed, with an empty title.
        const char* title; // nullptr: not listed
    };
    const std::string base = testfs::sampleBase(1);
    const File files[] = {
        {"a_lower.bse", lines({"[varnekonbasefile.2.0]", "T=Строчный"}), "Строчный"},
        {"b_space.bse", lines({" [VarnekonBaseFile.2.0]", "T=Пробел"}), nullptr},
        {"c_empty.bse", "", nullptr},
        {"d_text.bse", lines({"просто текст", "T=Не база"}), nullptr},
        {"e_short.bse", lines({kHeader, "T"}), ""},
        {"f_same.bse", lines({kHeader, "T=Одна тема", "x"}), "Одна тема"},
        {"g_same.bse", lines({kHeader, "T=Одна тема"}), "Одна тема"},
        {"h_other.txt", lines({kHeader, "T=Не тот тип"}), nullptr},
        {"i_trailing.bse", lines({kHeader + " ", "T=Хвост"}), nullptr},
    };
    // The names begin with a_ to i_, so the order of the table is also the name order the list
    // must have. The header may differ in case, but a space before or after it keeps the file out.
    QStringList expectedTitles, expectedFiles;
    for (const File& f : files) {
        writeTopic(f.name, f.bytes);
        if (f.title) {
            expectedTitles << QString::fromUtf8(f.title);
            expectedFiles << QString::fromLatin1(f.name);
        }
    }
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(topics(w), expectedTitles);
    QStringList files_;
    for (const QString& f : w->TopicFiles)
        files_ << f;
    EXPECT_EQ(files_, expectedFiles);
    // The first topic is selected without the user's doing, so Accept can be used right away.
    EXPECT_EQ(w->topicBox_->currentIndex(), 0);
    EXPECT_TRUE(w->acceptButton_->isEnabled());
    EXPECT_TRUE(desktop.messages.empty());
}

// Many topics come in batches from the reading threads: the window shows
// first, and the list fills in name order, each title with its own file; a
// failure far down the folder stops the list there.
TEST_F(StartWindowTest, AFolderOfManyTopicsFillsTheListInBatchesAfterTheWindowShows) {
    struct Case {
        const char* name;
        int topics;
        int brokenAt; // the header with nothing after it, or -1
    };
    const Case cases[] = {{"many topics", 2000, -1}, {"a failure after 1500 topics", 2000, 1500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        // Files from the case before would otherwise mix with these, since both cases use the same
        // names.
        std::filesystem::remove_all(tests());
        QStringList titles, files;
        for (int i = 0; i < c.topics; ++i) {
            // Counting from 10000 keeps the numbers at five digits, so name order equals number
            // order. Without that, "t10" would sort before "t2".
            const std::string file = "t" + std::to_string(10000 + i) + ".bse";
            if (i == c.brokenAt) {
                writeTopic(file, kHeader);
                continue;
            }
            // Every third file is no base and stays out of the list.
            const bool base = i % 3 != 1;
            writeTopic(file, lines({base ? kHeader : "text", "T=Тема " + std::to_string(i)}));
            // Of 2000 files 667 are no base, which leaves 1333 titles. With the failure at 1500
            // only the files before it count: 1500 less 500, so 1000 titles.
            if (base && (c.brokenAt < 0 || i < c.brokenAt)) {
                titles << QStringLiteral("Тема %1").arg(i);
                files << QString::fromStdString(file);
            }
        }
        windows.showStart();
        StartWindow* shown = nullptr;
        // Looks through the widgets directly, because after window<>() below the listing is
        // already over and this moment could no longer be seen.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmChose") && w->isVisible())
                shown = dynamic_cast<StartWindow*>(w);
        ASSERT_NE(shown, nullptr); // shown before the list has been read
        StartWindow* w = window<StartWindow>("frmChose");
        ASSERT_EQ(w, shown);
        EXPECT_FALSE(w->listing());
        EXPECT_EQ(topics(w), titles);
        QStringList listedFiles;
        for (const QString& f : w->TopicFiles)
            listedFiles << f;
        EXPECT_EQ(listedFiles, files);
        EXPECT_EQ(w->topicBox_->currentIndex(), 0);
        // After a failure Accept stays disabled although 1000 topics are already in the list. A
        // list that is not complete cannot be used to start a test.
        EXPECT_EQ(w->acceptButton_->isEnabled(), c.brokenAt < 0);
        ASSERT_EQ(desktop.messages.size(), c.brokenAt < 0 ? 0u : 1u);
        if (c.brokenAt >= 0) {
            // 10000 + 1500: the message names the file at which the reading stopped.
            EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("t11500.bse")));
        }
    }
}

// Closing the window while its list is read ends the program at once; the
// reading threads stop with it.
TEST_F(StartWindowTest, ClosingTheWindowWhileTheListFillsEndsTheProgram) {
    // So many files that the list is still being read when the close button is clicked.
    for (int i = 0; i < 3000; ++i)
        writeTopic("t" + std::to_string(10000 + i) + ".bse", lines({kHeader, "T=Тема"}));
    windows.showStart();
    StartWindow* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QLatin1String("frmChose") && top->isVisible())
            w = dynamic_cast<StartWindow*>(top);
    ASSERT_NE(w, nullptr);
    // A QPointer turns null when its object is deleted, so it can be asked about the window after
    // the window has gone.
    const QPointer<StartWindow> kept(w);
    w->closeButton_->click();
    EXPECT_EQ(desktop.endCount, 1);
    // Deletions put off with deleteLater wait for an event loop. This carries them out now, so the
    // next line can tell whether the window is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

TEST_F(StartWindowTest, EachOfTwoBasesWithOneTitleOpensItsOwnFile) {
    writeTopic("one.bse", baseWith({question("Q", 1)}, "Тема"));
    // The titles are equal, so only the number of questions tells the bases apart. The "(2)" in
    // the test window's title proves that the second file was opened.
    writeTopic("two.bse", baseWith({question("Q", 1), question("Q", 1)}, "Тема"));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    w->topicBox_->setCurrentIndex(1);
    typeText(w->nameBox_, QStringLiteral("Иван"));
    // Enter in the name box does the same as the Accept button.
    QTest::keyClick(w->nameBox_, Qt::Key_Return);
    EXPECT_EQ(state.BasePath, qpath(tests() / "two.bse"));
    EXPECT_EQ(state.TopicTitle, QStringLiteral("Тема"));
    EXPECT_EQ(state.LearnerName, QStringLiteral("Иван")); // typing replaced the selected name
    EXPECT_EQ(window<StartWindow>("frmChose"), nullptr);
    auto* m = window<TestWindow>("frmMain");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Тема (2)"));
}

TEST_F(StartWindowTest, AnEmptyNameIsPassedOn) {
    writeTopic("one.bse", baseWith({question("Q", 1)}));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // An empty name is not replaced by the default one and does not hold up the start.
    w->nameBox_->clear();
    w->acceptButton_->click();
    EXPECT_EQ(state.LearnerName, QString());
    EXPECT_NE(window<TestWindow>("frmMain"), nullptr);
}

TEST_F(StartWindowTest, AHeaderWithNothingAfterItStopsTheListing) {
    writeTopic("a.bse", baseWith({question("Q", 1)}, "Первая"));
    writeTopic("b.bse", kHeader); // no line end, no line 2
    writeTopic("c.bse", baseWith({question("Q", 1)}, "Третья"));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The topics before the bad file stay in the list. "c.bse" comes after it in name order and is
    // not added, although it is a good base.
    EXPECT_EQ(topics(w), QStringList{QStringLiteral("Первая")});
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
    EXPECT_TRUE(desktop.messages[0].text.contains(QStringLiteral("b.bse")));
    EXPECT_FALSE(w->acceptButton_->isEnabled());
    // Enter has to respect the disabled button as well, or a test could be started from the
    // keyboard with an incomplete list.
    QTest::keyClick(w->nameBox_, Qt::Key_Return);
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    // The program stays open, so the user can read the message and leave by Exit.
    EXPECT_EQ(desktop.endCount, 0);
}

TEST_F(StartWindowTest, AListingMadeAheadIsTakenOnlyWhereItStillTellsTheFolder) {
    const std::string one = baseWith({question("Q", 1)}, "Первая");
    const std::string two = baseWith({question("Q", 1)}, "Вторая");
    // The steps run in a fixed order: before, the listing ahead, after, then the window. What is
    // changed in "after" is unknown to the listing ahead, so the expected titles show whether the
    // window listed the folder itself.
    struct Case {
        const char* name;
        std::function<void()> before; // before the listing ahead
        bool ofOtherFolder;
        std::function<void()> after; // once it is done, before the window lists
        QStringList titles;
    };
    const Case cases[] = {
        {"the folder as it was",
         [&] { writeTopic("a.bse", one); },
         false,
         [] {},
         {QStringLiteral("Первая")}},
        {"no folder yet at the start",
         [&] { std::filesystem::remove_all(tests()); },
         false,
         [&] { writeTopic("a.bse", one); },
         {QStringLiteral("Первая")}},
        {"a failure at the start, mended since",
         [&] {
             // The listing ahead fails at "b.bse", which then gets its second line. The window
             // must not repeat the old failure: it lists again and finds both topics without a
             // message.
             writeTopic("a.bse", one);
             writeTopic("b.bse", kHeader); // no line 2: stops the listing
         },
         false,
         [&] { writeTopic("b.bse", two); },
         {QStringLiteral("Первая"), QStringLiteral("Вторая")}},
        {"another folder",
         [&] { writeTopic("a.bse", one); },
         true,
         [&] { writeTopic("b.bse", two); },
         {QStringLiteral("Первая"), QStringLiteral("Вторая")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshProgram();
        std::filesystem::remove_all(tests());
        std::filesystem::create_directories(tests());
        c.before();
        const QString folder = runner::joinPath(
            c.ofOtherFolder ? state.ProgramDir + QStringLiteral("/Elsewhere") : state.ProgramDir,
            QStringLiteral("Tests/"));
        // For "another folder" the path leads to a place that was not made, so a listing taken
        // from there could not give the titles expected.
        state.TopicListingAhead = std::make_unique<runner::TopicsAhead>(ui::toFsPath(folder));
        // Waiting here keeps the order certain. Otherwise the listing ahead might still be reading
        // while "after" changes the folder, and could see the new files.
        state.TopicListingAhead->wait();
        c.after();
        StartWindow* w = load();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(topics(w), c.titles);
        // Each title keeps its own file, the listing ahead's or the window's.
        const std::vector<QString> files{QStringLiteral("a.bse"), QStringLiteral("b.bse")};
        // As many names as there are titles: one title expects "a.bse" alone, two expect both.
        EXPECT_EQ(w->TopicFiles,
                  std::vector<QString>(files.begin(), files.begin() + c.titles.size()));
        EXPECT_TRUE(desktop.messages.empty());
        // The pointer is cleared whether the listing was used or not, so an old one cannot serve a
        // later window.
        EXPECT_EQ(state.TopicListingAhead, nullptr); // taken once
    }
}

TEST_F(StartWindowTest, AStartWindowLoadedAgainListsTheFolderAfresh) {
    writeTopic("a.bse", baseWith({question("Q", 1)}, "Первая"));
    // There is no wait this time, so the window may come for the listing while it is still being
    // read and must get the same result.
    state.TopicListingAhead = std::make_unique<runner::TopicsAhead>(
        ui::toFsPath(runner::joinPath(state.ProgramDir, QStringLiteral("Tests/"))));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(topics(w), QStringList{QStringLiteral("Первая")});
    closeAll();
    // The new file appears only after the first window has used up the listing ahead. The second
    // window has to read the folder itself to show it.
    writeTopic("b.bse", baseWith({question("Q", 1)}, "Вторая"));
    w = load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(topics(w), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая")}));
}

TEST_F(StartWindowTest, CommandLinePathGoesStraightToTheTestWindow) {
    // Both the folder and the file have a space in their names, so the command line must be taken
    // as one path and not split into words.
    std::filesystem::create_directories(dir / "my bases");
    const auto path = dir / "my bases" / "geo base.bse";
    testfs::writeBytes(
        path, baseWith({question("Q", 1), question("Q", 2), question("Q", 3)}, "География"));
    state.CommandLine = qpath(path);
    windows.showStart();
    EXPECT_EQ(window<StartWindow>("frmChose"), nullptr); // never shown
    EXPECT_EQ(state.BasePath, qpath(path));
    EXPECT_EQ(state.TopicTitle, QStringLiteral("География"));
    // No window asked for a name, so the learner gets the same default that the name box would
    // have shown.
    EXPECT_EQ(state.LearnerName, QStringLiteral("Тестируемый"));
    auto* m = window<TestWindow>("frmMain");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("География (3)"));
}

TEST_F(StartWindowTest, ABadCommandLinePathIsReportedAndLeavesOnlyExit) {
    writeTopic("listed.bse", baseWith({question("Q", 1)}));
    testfs::writeBytes(dir / "one_line.bse", lines({kHeader}));
    struct Case {
        const char* what;
        QString commandLine;
    };
    const Case cases[] = {
        {"missing file", qpath(dir / "missing.bse")},
        {"one line", qpath(dir / "one_line.bse")},
        {"in quotes", QLatin1Char('"') + qpath(dir / "one_line.bse") + QLatin1Char('"')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        state.CommandLine = c.commandLine;
        // The command line is taken once per start. Clearing the mark lets each case have its own
        // path looked at.
        state.CommandLineTaken = false;
        windows.showStart();
        auto* w = window<StartWindow>("frmChose");
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        // "listed.bse" lies in the topic folder, yet it is not offered: after a path that cannot
        // be read, only Exit is left.
        EXPECT_EQ(w->topicBox_->count(), 0); // the topics are not listed
        EXPECT_FALSE(w->acceptButton_->isEnabled());
        EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
        EXPECT_EQ(desktop.endCount, 0);
    }
}

TEST_F(StartWindowTest, ARejectedCommandLineBaseLeadsToTheTopicList) {
    writeTopic("listed.bse", baseWith({question("Q", 1)}, "Из папки"));
    const auto path = dir / "lower.bse";
    std::string bytes = baseWith({question("Q", 1)}, "Со строки");
    // The lower-case header has the same length, so the rest of the base stays as it was. The
    // start accepts the file and finds its title, and only the test window turns it down.
    bytes.replace(0, kHeader.size(), "[varnekonbasefile.2.0]");
    testfs::writeBytes(path, bytes);
    state.CommandLine = qpath(path);

    windows.showStart();
    EXPECT_EQ(desktop.texts(), QStringList{QStringLiteral("Неверная кодировка базы!")});
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    auto* w = window<StartWindow>("frmChose");
    ASSERT_NE(w, nullptr);
    // This start window opens after the test window has refused the base. The command line is not
    // tried again, and the topics of the folder are listed instead.
    EXPECT_TRUE(w->isModal());
    EXPECT_EQ(topics(w), QStringList{QStringLiteral("Из папки")});
    EXPECT_TRUE(w->acceptButton_->isEnabled());
    EXPECT_EQ(w->nameBox_->text(), QStringLiteral("Тестируемый"));
    EXPECT_EQ(desktop.endCount, 0);

    // The failed attempt must leave nothing behind that gets in the way: a topic from the list
    // opens as usual, with its one question.
    w->acceptButton_->click();
    auto* m = window<TestWindow>("frmMain");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->windowTitle(), QStringLiteral("Из папки (1)"));
}

TEST_F(StartWindowTest, ASecondCopyIsRefusedBeforeAnyWindowShows) {
    writeTopic("listed.bse", baseWith({question("Q", 1)}));
    QLockFile running(StartWindow::instanceLockPath(state.ProgramDir));
    // A timeout of 0 tries once without waiting. The lock stays held for the whole test and stands
    // for the copy that is running.
    ASSERT_TRUE(running.tryLock(0));
    // Both ways to start are tried, by the window and with a base on the command line, since the
    // second goes on to a test without showing the start window.
    for (const QString& commandLine : {QString(), qpath(tests() / "listed.bse")}) {
        freshProgram();
        // The second copy gets a state and windows of its own, as a separate process would have.
        // It shares only the program folder, from which the path of the lock is made.
        runner::RunnerState second;
        second.ProgramDir = state.ProgramDir;
        second.CommandLine = commandLine;
        runner::RunnerWindows secondCopy(second, desktop);
        secondCopy.showStart();
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].text,
                  QStringLiteral("Программа Varnekon Test уже запущена !!!"));
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Warning);
        EXPECT_EQ(desktop.endCount, 1);
        EXPECT_FALSE(anyWindowOpen());
        closeAll();
    }
}

TEST_F(StartWindowTest, TheLockOfAKilledCopyDoesNotBlock) {
    const QString lockPath = StartWindow::instanceLockPath(state.ProgramDir);
    // A lock file left by a process that is gone.
    const pid_t child = fork();
    // _exit leaves at once, without running the exit handlers and destructors that the child
    // inherited from the test program.
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child still holds its process number and would pass for a
    // living process.
    waitpid(child, nullptr, 0);
    QFile stale(lockPath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // QLockFile keeps the process number, the program's name and the host name on lines of their
    // own. The host must be this machine, because only there can it check whether the process is
    // still alive.
    stale.write(QByteArray::number(child) + "\ntest\n" + QSysInfo::machineHostName().toUtf8() +
                "\n");
    stale.close();

    StartWindow* w = load();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(desktop.messages.empty());
    EXPECT_EQ(desktop.endCount, 0);
}

TEST_F(StartWindowTest, TheRunningCopyKeepsItsLock) {
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The lock lives in the program's state and not in the window, so it can outlast the start
    // window and hold during the test.
    ASSERT_TRUE(state.InstanceLock && state.InstanceLock->isLocked());
    QLockFile other(StartWindow::instanceLockPath(state.ProgramDir));
    // A second QLockFile on the same path fails even within this process, so no other copy needs
    // to be started to check it.
    EXPECT_FALSE(other.tryLock(0));
}

TEST_F(StartWindowTest, NoHandlerRunsOnceTheProgramEnds) {
    writeTopic("listed.bse", baseWith({question("Q", 1)}));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The handlers are called directly after the end, as an event still under way might do. 13 is
    // the code of the Enter key.
    desktop.quit();
    w->onAcceptClicked();
    w->onNameKeyPress(13);
    EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    // An empty path shows that Accept returned before it stored the choice, not merely that the
    // test window failed to open.
    EXPECT_TRUE(state.BasePath.isEmpty());
}

TEST(ProgramFolder, JoinsWithOneSlashAlsoAtTheRoot) {
    // Putting a slash between the parts without a check would give "//Tests/" at the root.
    EXPECT_EQ(runner::joinPath(QStringLiteral("/"), QStringLiteral("Tests/")),
              QStringLiteral("/Tests/"));
    EXPECT_EQ(runner::joinPath(QStringLiteral("/opt/quiz"), QStringLiteral("Tests/")),
              QStringLiteral("/opt/quiz/Tests/"));
}

// The shell's start: the start window hands over inside its own Load, and
// the test window's failure message lets the closed start window go. The
// start-up must not touch it afterwards (the sanitizer build sees that).
TEST(StartUp, ACommandLineBaseThatFailsToLoadOutlivesItsStartWindow) {
    const struct {
        const char* what;
        std::string bytes;
        QString message;
        // A base without questions ends the program. A wrong header does not: the start goes on to
        // the topic list, so the count of ends stays 0.
        int ends;
    } cases[] = {
        {"no questions", "[VarnekonBaseFile.2.0]\r\nT=x\r\n",
         QStringLiteral("База не содержит вопросов!"), 1},
        {"wrong header", "[varnekonbasefile.2.0]\r\nT=x\r\n[QUESTION]=q\r\n",
         QStringLiteral("Неверная кодировка базы!"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testfs::TempDir dir;
        testfs::writeBytes(dir / "shell.bse", c.bytes);
        runnertest::LoopingDesktop desktop;
        // The state and the desktop are declared before the windows that use them, so they are
        // destroyed after them. Each case makes its own set.
        runner::RunnerState state;
        state.ProgramDir = QFile::decodeName(dir.path().c_str());
        state.CommandLine = QFile::decodeName((dir / "shell.bse").c_str());
        runner::RunnerWindows windows(state, desktop);
        windows.showStart();
        EXPECT_EQ(desktop.texts(), QStringList{c.message});
        EXPECT_EQ(desktop.endCount, c.ends);
        // The start window that was let go is deleted here at the latest, while the objects it may
        // refer to still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Windows still open must go before the state and the desktop leave scope. With
        // deleteLater no widget dies during the loop, so no pointer in the list goes stale.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName().startsWith(QLatin1String("frm")))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(StartWindowTest, APastedNameBecomesOneLine) {
    // A run of control characters becomes one space: two tabs give one, and so does a carriage
    // return with its line feed. Ordinary spaces are kept as they are, such as the three after
    // '=', and so is a space that comes from a line feed at the end.
    struct Case {
        const char* what;
        QString pasted, name;
    };
    const Case cases[] = {
        {"a forged log line", QStringLiteral("Иванов=   1  1  True= 2  False= 0\r\nПетров"),
         QStringLiteral("Иванов=   1  1  True= 2  False= 0 Петров")},
        {"tabs", QStringLiteral("Ира\t\tК"), QStringLiteral("Ира К")},
        {"a trailing line feed", QStringLiteral("Ира\n"), QStringLiteral("Ира ")},
        {"other control characters", QStringLiteral("a\x01\x1b[31mb"), QStringLiteral("a [31mb")},
    };
    writeTopic("t.bse", baseWith({question("Q", 1)}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProgram();
        StartWindow* w = load();
        ASSERT_NE(w, nullptr);
        // Goes through the clipboard and paste(), the way such text really gets in, since typing
        // gives no line breaks.
        QGuiApplication::clipboard()->setText(c.pasted);
        // The default name is selected first, so the pasted text replaces it instead of being
        // added to it.
        w->nameBox_->selectAll();
        w->nameBox_->paste();
        EXPECT_EQ(w->nameBox_->text(), c.name);
        w->acceptButton_->click();
        // The name is checked again after Accept, because this value, and not the text in the box,
        // is what the test goes on with.
        EXPECT_EQ(state.LearnerName, c.name);
        closeAll();
    }
}

TEST_F(StartWindowTest, EachUserHasOneCopyWithALockOfTheirOwn) {
    testfs::TempDir alice, bob;
    ::chmod(alice.path().c_str(), 0700);
    ::chmod(bob.path().c_str(), 0700);
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    // The path of the lock is worked out from the environment at each call, so one process can
    // play both users by changing the variable in between.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(qpath(alice.path())));
    const QString aliceLock = StartWindow::instanceLockPath(state.ProgramDir);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(qpath(bob.path())));
    const QString bobLock = StartWindow::instanceLockPath(state.ProgramDir);
    qputenv("XDG_RUNTIME_DIR", old);
    // qgetenv gives an empty value for a variable that was not set. It is removed again in that
    // case, so later tests do not find it set to nothing.
    if (old.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(aliceLock.startsWith(qpath(alice.path()) + QLatin1Char('/')))
        << aliceLock.toStdString();
    EXPECT_TRUE(bobLock.startsWith(qpath(bob.path()) + QLatin1Char('/'))) << bobLock.toStdString();
    // With a runtime folder of the user's own, the lock does not go to the shared /tmp, where
    // users would meet each other's files.
    EXPECT_FALSE(aliceLock.startsWith(QStringLiteral("/tmp/varnekon")));
    // Alice running does not stop Bob.
    QLockFile running(aliceLock);
    // Both locks are held at the same time for the same program folder, which works only because
    // the two paths differ.
    ASSERT_TRUE(running.tryLock(0));
    QLockFile second(bobLock);
    EXPECT_TRUE(second.tryLock(0));
}

TEST_F(StartWindowTest, ALongTitleIsCutWithAnEllipsisAndShownWholeInTheTooltip) {
    // The two long titles differ only in their last character, which the cut removes. In the list
    // they look alike, and only the tooltip tells them apart.
    const QString stem =
        QStringLiteral("Контрольная работа по истории России девятнадцатого века, ");
    struct Case {
        const char* file;
        QString title;
        bool cut;
    } cases[] = {
        {"a.bse", stem + QStringLiteral("вариант 1"), true},
        {"b.bse", stem + QStringLiteral("вариант 2"), true},
        {"c.bse", QStringLiteral("<b>Физика</b>"), false},
    };
    for (const Case& c : cases)
        writeTopic(c.file, baseWith({question("Q", 1)}, c.title.toStdString()));
    StartWindow* w = load();
    ASSERT_NE(w, nullptr);
    // The box is reached through its base class, so the cast is needed for shownText(). It also
    // checks that the window really uses the box that shortens its text.
    auto* box = dynamic_cast<ui::ElidedComboBox*>(w->topicBox_);
    ASSERT_NE(box, nullptr);
    for (int i = 0; i < 3; ++i) {
        // The file names a, b and c follow the order of the cases, so the index in the box is also
        // the index of the case.
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        box->setCurrentIndex(i);
        const QString text = box->shownText();
        EXPECT_EQ(box->toolTip(), c.title); // the whole title, markup and all
        // The cut affects only what is painted. The item keeps its full title, so what is passed
        // on to the test is not shortened.
        EXPECT_EQ(box->currentText(), c.title);
        EXPECT_EQ(text.endsWith(QChar(0x2026)), c.cut) << text.toStdString();
        // The width is measured in the box's own font, so the check does not depend on a fixed
        // number of characters.
        EXPECT_LE(box->fontMetrics().horizontalAdvance(text), box->width());
        if (!c.cut) {
            // A title that fits is shown unchanged, with its tags as plain characters and not as
            // bold text.
            EXPECT_EQ(text, c.title);
        }
    }
}
