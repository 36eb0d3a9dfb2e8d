// SPDX-License-Identifier: GPL-3.0-or-later
// The runner "test": the start window, then one test run.
#include "commandline.h"
#include "desktop.h"
#include "folder.h"
#include "fonts.h"
#include "frameStyle.h"
#include "path.h"
#include "pictures.h"
#include "platform.h"
#include "results_server.h"
#include "runKeeper.h"
#include "runnerState.h"
#include "runnerWindows.h"
#include "startWindow.h"
#include "testConf.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>
#include <memory>

namespace {

const char* const kUsage =
    "Usage: test [BASE]\n"
    "\n"
    "Runs a test. Without BASE the start window lists the topics of Tests/ and\n"
    "asks for the learner's name; with BASE (the whole rest of the command line,\n"
    "spaces and all) the test starts on that base at once.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is asked for.
    if (const std::optional<int> answered = ui::answerVersionOrHelp(argc, argv, "test", kUsage))
        return *answered;

    // The program's folder, found the way Qt finds it on Linux.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const ui::FolderPlaces places = ui::systemFolderPlaces(QFileInfo(exe).absolutePath());
    const ui::ProgramFolder folder = ui::findProgramFolder(places);

    ui::choosePlatform();
    QApplication app(argc, argv);
    const std::future<void> fonts = ui::readFontsAhead();
    ui::keepCaptionsPlain(app);
    // On a folder of thousands of topics the listing takes about as long as
    // the building of the start window; it runs beside it. Begun before the
    // application, its thousands of file openings slowed the loading of the
    // window system's libraries more than they gained. The start window takes
    // the listing only when it was made of the folder it lists.
    std::unique_ptr<runner::TopicsAhead> topicsAhead;
    if (argc < 2)
        topicsAhead = std::make_unique<runner::TopicsAhead>(
            ui::toFsPath(runner::joinPath(folder.path, QStringLiteral("Tests/"))));
    // The name, not the display name: Qt on X11 would put a display name
    // after every window's caption.
    QApplication::setApplicationName(QStringLiteral("Varnekon Test"));
    // The windows end the program through the desktop, not by closing last.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installRussianTranslations();
    ui::installFontFallbacks();
    QApplication::setStyle(new ui::FrameCaptionStyle);
    QApplication::setWindowIcon(runner::programIcon());

    runner::RunnerState state;
    ui::prepareProgramFolder(folder);
    state.ProgramDir = folder.path;
    state.TopicListingAhead = std::move(topicsAhead);
    // The whole command tail is one path, spaces and all, kept byte for byte:
    // a name that is not UTF-8 must still open.
    QStringList tail;
    for (int i = 1; i < argc; ++i)
        tail << ui::fromFsBytes(argv[i]);
    state.CommandLine = ui::parseCommandLine(tail).path;
    state.ResultsServer = runner::startResultsServer(state.ProgramDir);
    state.SavedRunPath =
        runner::savedRunPath(state.ProgramDir, places.userDataDir, QSysInfo::machineHostName(),
                             runner::StartWindow::instanceLockPath(state.ProgramDir));
    state.ReviewAllowed = runner::readTestConf(state.ProgramDir).review;

    ui::QtDesktop desktop;
    runner::RunnerWindows windows(state, desktop);
    windows.showStart();
    if (desktop.ending())
        return desktop.exitCode();
    return QApplication::exec();
}
