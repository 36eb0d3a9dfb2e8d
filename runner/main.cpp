// SPDX-License-Identifier: GPL-3.0-or-later
// The runner "test": the start window, then one test run.
#include "desktop.h"
#include "mdlConst.h"
#include "path.h"
#include "pictures.h"
#include "runnerWindows.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Varnekon Test"));
    // The windows end the program through the desktop, not by closing last.
    QApplication::setQuitOnLastWindowClosed(false);
    ui::installRussianTranslations();
    QApplication::setWindowIcon(runner::programIcon());

    runner::mdlConst state;
    state.ProgramDir = QCoreApplication::applicationDirPath();
    // The whole command tail is one path, spaces and all, kept byte for byte:
    // a name that is not UTF-8 must still open.
    QStringList tail;
    for (int i = 1; i < argc; ++i)
        tail << ui::fromFsBytes(argv[i]);
    state.CommandLine = tail.join(QLatin1Char(' '));

    ui::QtDesktop desktop;
    runner::RunnerWindows windows(state, desktop);
    windows.showStart();
    if (desktop.ending())
        return desktop.exitCode();
    return QApplication::exec();
}
