// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder.h"

#include "version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ui {

namespace {

const QString kPackage = QString::fromLatin1(quiz::kPackage);

// The first line of the setting, when it names a folder by its full path.
QString settingFolder(const QString& settingFile) {
    QFile f(settingFile);
    // A FIFO or a device must not hold the program up.
    if (!QFileInfo(settingFile).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    // The read stops after 4096 bytes, however long the line; trimming takes off the line break
    // and stray blanks.
    const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
    // A relative path would depend on the directory the program was started from, so it counts as
    // no setting.
    if (line.isEmpty() || !QDir::isAbsolutePath(line))
        return {};
    return QDir::cleanPath(line);
}

// Never overwrites: a target that exists stays as it is, and so does a dangling link, which
// exists() alone would report as absent.
void copyMissing(const QString& from, const QString& to) {
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink() || !QFileInfo(from).isFile())
        return;
    QFile::copy(from, to);
    // The shipped files are read-only; the copies are the user's to edit.
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther);
}

} // namespace

FolderPlaces systemFolderPlaces() {
    return systemFolderPlaces(QCoreApplication::applicationDirPath());
}

FolderPlaces systemFolderPlaces(const QString& programDir) {
    return {programDir, QStringLiteral("/etc/%1/folder").arg(kPackage),
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
}

// For programs in /usr/lib/quiz-suite the shared data resolves to /usr/share/quiz-suite. Both the
// folder's name and that data folder must match; otherwise the suite counts as portable, with the
// program's own folder as its path and sharedData empty.
ProgramFolder findProgramFolder(const FolderPlaces& places) {
    ProgramFolder folder;
    folder.path = places.programDir;
    const QString shared =
        QDir::cleanPath(places.programDir + QStringLiteral("/../../share/") + kPackage);
    if (QFileInfo(places.programDir).fileName() != kPackage || !QFileInfo(shared).isDir())
        return folder;
    folder.installed = true;
    folder.sharedData = shared;
    // The named folder need not exist yet, as prepareProgramFolder creates it. A setting that is
    // missing, unreadable, empty or relative comes back empty and leads to the user's folder.
    folder.path = settingFolder(places.settingFile);
    if (folder.path.isEmpty())
        folder.path = userFolder(places);
    return folder;
}

QString journalFileName() {
    return QStringLiteral("Results.csv");
}

QString journalPath(const QString& folder) {
    return QDir(folder).filePath(journalFileName());
}

QString userFolder(const FolderPlaces& places) {
    return QDir::cleanPath(places.userDataDir + QLatin1Char('/') + kPackage);
}

void prepareProgramFolder(const ProgramFolder& folder) {
    if (!folder.installed)
        return;
    QDir().mkpath(folder.path);
    const QString tests = folder.path + QStringLiteral("/Tests");
    // Samples are copied only by the call that itself created Tests/, so topics the user has
    // deleted do not return at the next start, and an emptied Tests/ stays empty.
    if (!QFileInfo::exists(tests) && QDir().mkdir(tests)) {
        const QDir samples(folder.sharedData + QStringLiteral("/Tests"));
        for (const QString& name : samples.entryList({QStringLiteral("*.bse")}, QDir::Files))
            copyMissing(samples.filePath(name), tests + QLatin1Char('/') + name);
    }
    // Stands outside the Tests/ condition, so a deleted About text is restored even when Tests/ is
    // already there.
    copyMissing(folder.sharedData + QStringLiteral("/AboutTest.txt"),
                folder.path + QStringLiteral("/AboutTest.txt"));
}

} // namespace ui
