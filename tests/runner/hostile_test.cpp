// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's windows over the one set of hostile files and texts: nothing
// in a text is followed or loaded, no file blocks, no name forges a log line.
#include "hostile.h"
#include "path.h"
#include "resultsWindow.h"
#include "runner_fixture.h"
#include "startWindow.h"
#include "testWindow.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolTip>
#include <sys/stat.h>
#include <unistd.h>

using namespace runnertest;
using runner::ResultsWindow;
using runner::StartWindow;
using runner::TestWindow;

namespace {

// A blocked window cannot be stopped from inside: the whole test program is
// ended by the alarm instead, which fails the test.
class Watchdog {
public:
    Watchdog() { ::alarm(120); }
    ~Watchdog() { ::alarm(0); }
};

// Runs in dir, so that a relative name in a text would find the FIFO there.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~InFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

class HostileWindows : public RunnerFixture {
protected:
    Watchdog watchdog;

    // The text Qt would show for a tooltip of w, as a hover shows it.
    static QString hoveredToolTip(QWidget* w) {
        QHelpEvent e(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &e);
        QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    }
};

} // namespace

TEST_F(HostileWindows, TheStartWindowListsAHostileFolderAtOnceAndOpensEveryName) {
    std::filesystem::create_directories(tests());
    for (const hostile::File& f : hostile::files())
        ASSERT_TRUE(hostile::make(tests(), f)) << f.what;
    StartWindow* w = nullptr;
    {
        windows.showStart();
        w = window<StartWindow>("frmChose");
    }
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(desktop.messages.empty()) << desktop.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(w->acceptButton_->isEnabled());

    // Each listed topic opens its own file, whatever the bytes of its name.
    const int count = w->topicBox_->count();
    ASSERT_EQ(count, 5); // the sparse file, three odd names and the rich one
    for (int i = 0; i < count; ++i) {
        const QString file = w->TopicFiles[static_cast<std::size_t>(i)];
        SCOPED_TRACE(ui::toFsBytes(file));
        EXPECT_TRUE(std::filesystem::exists(tests() / ui::toFsPath(file)));
    }
    const std::string cp1251Name = hostile::files()[4].name;
    int index = -1;
    for (int i = 0; i < count; ++i)
        if (ui::toFsBytes(w->TopicFiles[static_cast<std::size_t>(i)]) == cp1251Name)
            index = i;
    ASSERT_GE(index, 0);
    EXPECT_EQ(w->topicBox_->itemText(index),
              ui::fromCp1251("\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF"));
    w->topicBox_->setCurrentIndex(index);
    w->acceptButton_->click();
    auto* test = window<TestWindow>("frmMain");
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(desktop.messages.empty()) << desktop.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(test->windowTitle(),
              ui::fromCp1251("\xC3\xE5\xEE\xE3\xF0\xE0\xF4\xE8\xFF") + QStringLiteral(" (1)"));
}

TEST_F(HostileWindows, ACommandLineFileThatIsNoRegularFileIsReportedAtOnce) {
    for (const hostile::File& f : hostile::files()) {
        if (f.kind != hostile::File::Fifo && f.kind != hostile::File::DeviceLink &&
            f.kind != hostile::File::Directory)
            continue;
        SCOPED_TRACE(f.what);
        freshProgram();
        testfs::TempDir elsewhere;
        ASSERT_TRUE(hostile::make(elsewhere.path(), f));
        state.CommandLine = ui::fromFsPath(elsewhere / f.name);
        state.CommandLineTaken = false;
        windows.showStart();
        ASSERT_EQ(desktop.messages.size(), 1u);
        EXPECT_EQ(desktop.messages[0].icon, ui::Icon::Critical);
        EXPECT_EQ(window<TestWindow>("frmMain"), nullptr);
    }
}

TEST_F(HostileWindows, TheTestWindowShowsEveryTextAsItStandsAndFollowsNothing) {
    ASSERT_EQ(::mkfifo((dir / "fifo.bse").c_str(), 0644), 0);
    InFolder here(dir.path());
    for (const hostile::Text& t : hostile::texts()) {
        SCOPED_TRACE(t.what);
        freshProgram();
        testfs::writeBytes(dir / "base.bse", hostile::baseWith(t.bytes));
        state.BasePath = ui::fromFsPath(dir / "base.bse");
        state.TopicTitle = ui::fromCp1251(t.bytes);
        windows.showTest();
        auto* w = window<TestWindow>("frmMain");
        ASSERT_NE(w, nullptr);
        const QString shown = QString::fromUtf8(t.shownUtf8);
        if (!shown.contains(QLatin1Char('\r'))) {
            EXPECT_EQ(w->questionText_->toPlainText(), shown);
            EXPECT_EQ(w->variantTextD_->toPlainText(), shown);
        }
        EXPECT_EQ(w->hintIcon_->toolTip(), shown);
        // The hover shows the hint as text: escaped inside markup of the
        // program's own, so no image is loaded and no tag takes effect.
        const QString tip = hoveredToolTip(w->hintIcon_);
        EXPECT_EQ(tip, ui::plainToolTip(shown));
        EXPECT_FALSE(tip.contains(QStringLiteral("<img")));
        EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->text().contains(QLatin1Char('<')) &&
                label->objectName() != QLatin1String("qtooltip_label")) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            }
        }
        closeAll();
    }
    EXPECT_TRUE(desktop.messages.empty());
}

TEST_F(HostileWindows, TheResultsWindowShowsTheNameAsTypedAndLogsOneLine) {
    ASSERT_EQ(::mkfifo((dir / "fifo.bse").c_str(), 0644), 0);
    InFolder here(dir.path());
    for (const hostile::Text& t : hostile::texts()) {
        SCOPED_TRACE(t.what);
        freshProgram();
        std::filesystem::remove(dir / "Result.res");
        const QString name = QString::fromUtf8(t.shownUtf8).left(100);
        endRun(name, {1}, {1}, 1);
        windows.onRunEnded();
        auto* w = window<ResultsWindow>("frmEnd");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->learnerLabel_->text(), name);
        EXPECT_EQ(w->learnerLabel_->textFormat(), Qt::PlainText);
        const std::string log = testfs::readBytes(dir / "Result.res");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), '\r'), 1);
        EXPECT_EQ(log.find('\t'), std::string::npos);
        EXPECT_TRUE(log.ends_with("=   1  True= 1  False= 0\r\n")) << log.substr(0, 200);
        closeAll();
    }
    EXPECT_TRUE(desktop.messages.empty());
}
