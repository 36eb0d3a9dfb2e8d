// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as a whole program opened straight on one base, as its chooser
// would hand it over: for measuring the process's time and peak memory.
//
//   editor_open FILE
#include "desktop.h"
#include "editorState.h"
#include "editorWindows.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    ui::QtDesktop desktop;
    editor::EditorState state;
    editor::Places places;
    places.programDir = QCoreApplication::applicationDirPath();
    places.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    state.BasePath = QString::fromLocal8Bit(argv[1]);
    editor::EditorWindows windows(state, desktop, places);
    if (!windows.showEditor())
        return 1;
    return QApplication::exec();
}
