// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shell association of base files.
//
// The registry under HKEY_CLASSES_ROOT is kept as a file of our own in the
// registry's export format, Quizwright/HKEY_CLASSES_ROOT.reg in the user's
// data folder, so that it can be imported where a real registry exists. The
// Linux desktop gets the same association as a shared-mime-info type, a
// .desktop entry for the runner and an icon, under the same data folder.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QWidget;

namespace ui {
class Desktop;
}

namespace editor {

inline const QString HKEY_CLASSES_ROOT = QStringLiteral("HKEY_CLASSES_ROOT");

// Where the editor lives and where it writes the user's association files.
struct Places {
    QString programDir; // the folder of the editor's executable (the runner is expected there too)
    QString exeName;    // the editor's executable file name
    QString dataDir;    // the user's data folder ($XDG_DATA_HOME)
    bool runDesktopTools = true; // start update-mime-database and update-desktop-database
    // An installed suite: the system's menu entries, type and default
    // (share/applications/mimeapps.list) open bases, and nothing is written
    // for the user.
    bool installed = false;
    QString configDir; // the user's settings folder ($XDG_CONFIG_HOME), of mimeapps.list
};

// The registry store file of root under dataDir.
QString registryStorePath(const QString& dataDir, const QString& root);

// Creates keyPath below root (every missing key along it) and sets its value
// valueName (empty: the default value) to data, keeping the rest of the
// store. A store that cannot be read or written is left alone without a
// word; a request the store cannot hold at all (an unknown root, an empty or
// malformed key path, a line break in a name) shows "Введено неправильное
// имя" and gives false.
bool setRegValue(ui::Desktop& desktop, QWidget* parent, const QString& dataDir, const QString& root,
                 const QString& keyPath, const QString& valueName, const QString& data);

// The folder of the program with the trailing separator: "/opt/quiz/", "/".
QString programFolder(const QString& programDir);

// The six rows of the association, in the order they are written.
struct RegRow {
    QString key;
    QString data;
};
std::array<RegRow, 6> associationRows(const Places& places);

// The Exec line of the runner's .desktop entry, as written in the file:
// the runner's path quoted by the Desktop Entry rules, then %f; a path that
// holds % as env --chdir=FOLDER ./NAME, since GLib would not find it.
QString desktopExecLine(const QString& runnerPath);

inline const QString kBaseMimeType = QStringLiteral("application/x-varnekon-base");
inline const QString kBaseIconName = QStringLiteral("application-x-varnekon-base");

// Files of the desktop association below dataDir.
QString mimePackagePath(const QString& dataDir);
QString desktopEntryPath(const QString& dataDir);
QString baseIconPath(const QString& dataDir);
// The user's choice of default programs below configDir.
QString mimeAppsPath(const QString& configDir);
// The desktop file id of the user's entry, quizwright-test.desktop.
inline const QString kUserEntryId = QStringLiteral("quizwright-test.desktop");

// The text of a mimeapps.list with the user's entry first among the default
// programs for the base type (ours) or not among them; every other line as
// it was. Nothing when the text says so already.
std::optional<QString> withUserDefault(const QString& text, bool ours);

// The runner a desktop entry starts, as its TryExec (or, in an entry of an
// older version, its Exec line) names it; empty when it names none.
QString entryRunner(const QString& entryText);

// What one writeShellAssociation changed.
struct AssociationChanges {
    QStringList written; // files written or removed, in that order
    QStringList started; // the desktop tools started, not waited for
};

// A portable copy (places.installed false) writes the six registry rows in
// order, then the desktop's files and the user's default for the base type
// ($XDG_CONFIG_HOME/mimeapps.list), each only where it differs from what is
// there. An installed suite writes nothing, but drops the user's entry when
// the runner it starts is gone (a portable copy deleted), so that the
// system's entry opens bases again. The desktop's tools are started, not
// waited for, on the folders whose files changed (or lack their cache).
// Nothing here stops the chooser; failures to write are ignored.
AssociationChanges writeShellAssociation(ui::Desktop& desktop, QWidget* parent,
                                         const Places& places);

} // namespace editor
