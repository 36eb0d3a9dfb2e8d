// SPDX-License-Identifier: GPL-3.0-or-later
// The runner "test": the start window, then one test run.
#include "desktop.h"
#include "mdlConst.h"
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
    // The whole command tail is one path, spaces and all.
    state.CommandLine = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));

    ui::QtDesktop desktop;
    runner::RunnerWindows windows(state, desktop);
    windows.showStart();
    if (desktop.ending())
        return desktop.exitCode();
    return QApplication::exec();
}
