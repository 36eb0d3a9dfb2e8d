// SPDX-License-Identifier: GPL-3.0-or-later
// Quizwright, the test base editor: starts with the base chooser and ends
// when its last window closes. The command line is not looked at.
#include "desktop.h"
#include "fonts.h"
#include "editorWindows.h"
#include "frmMain.h"
#include "mdlConst.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The name, not the display name: Qt on X11 would put a display name
    // after every window's caption.
    QApplication::setApplicationName(QString::fromLatin1(editor::kProgramTitle));
    ui::installRussianTranslations();
    ui::installFontFallbacks();

    ui::QtDesktop desktop;
    editor::mdlConst state;
    editor::Places places;
    places.programDir = QCoreApplication::applicationDirPath();
    places.exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    places.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);

    editor::EditorWindows windows(state, desktop, places);
    windows.showChooser();
    return QApplication::exec();
}
