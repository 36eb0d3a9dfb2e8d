// SPDX-License-Identifier: GPL-3.0-or-later
// Quizwright, the test base editor: starts with the base chooser, or on the
// base named on its command line, and ends when its last window closes.
#include "commandline.h"
#include "desktop.h"
#include "editorState.h"
#include "editorWindow.h"
#include "editorWindows.h"
#include "folder.h"
#include "fonts.h"
#include "platform.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const char* const kUsage =
    "Usage: Quizwright [FILE]\n"
    "\n"
    "Edits test bases. Without FILE the base chooser opens; with FILE (the whole\n"
    "rest of the command line, spaces and all) the editor window opens on that\n"
    "base at once.\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is asked for.
    if (const std::optional<int> answered =
            ui::answerVersionOrHelp(argc, argv, editor::kProgramTitle, kUsage))
        return *answered;

    ui::choosePlatform();
    QApplication app(argc, argv);
    ui::keepCaptionsPlain(app);
    // The name, not the display name: Qt on X11 would put a display name
    // after every window's caption.
    QApplication::setApplicationName(QString::fromLatin1(editor::kProgramTitle));
    ui::installRussianTranslations();
    ui::installFontFallbacks();

    ui::QtDesktop desktop;
    editor::EditorState state;
    const ui::ProgramFolder folder = ui::findProgramFolder(ui::systemFolderPlaces());
    ui::prepareProgramFolder(folder);
    editor::Places places;
    places.programDir = QCoreApplication::applicationDirPath();
    places.exeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    places.dataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    places.configDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    places.installed = folder.installed;

    editor::EditorWindows windows(state, desktop, places);
    // Installed, the chooser opens where the runner looks for topics.
    windows.setFolders(folder.path,
                       folder.installed ? folder.path + QStringLiteral("/Tests") : QString());
    const QString path = ui::parseCommandLine(QCoreApplication::arguments().mid(1)).path;
    if (path.isEmpty())
        windows.showChooser();
    else
        windows.openBase(path);
    return QApplication::exec();
}
