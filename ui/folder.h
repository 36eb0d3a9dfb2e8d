// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program folder: where the runner and the editor keep Tests/,
// Result.res and AboutTest.txt. Every program asks findProgramFolder once,
// in main, and hands the answer to its windows.
//
// A portable folder (the build's bin/, an unpacked archive, a folder on a
// shared drive) keeps them beside the programs. An installed suite (programs
// in PREFIX/lib/quiz-suite/, data in PREFIX/share/quiz-suite/) cannot write
// there; it keeps them in the folder named on the first line of
// /etc/quiz-suite/folder, and without that setting in the user's data folder
// ($XDG_DATA_HOME/quiz-suite). A fresh folder is given the sample topics and
// the About text from PREFIX/share/quiz-suite/.
#include <QString>

namespace ui {

struct FolderPlaces {
    QString programDir;  // the folder of the running program
    QString settingFile; // the administrator's one-line setting
    QString userDataDir; // the user's data folder ($XDG_DATA_HOME)
};

struct ProgramFolder {
    QString path; // Tests/, Result.res and AboutTest.txt live here
    bool installed = false;
    QString sharedData; // PREFIX/share/quiz-suite of an installed suite, else empty
};

// The places of the running program: its folder, /etc/quiz-suite/folder and
// the user's data folder.
FolderPlaces systemFolderPlaces();
// The same with the program's folder given: before the application object
// exists, Qt does not tell it.
FolderPlaces systemFolderPlaces(const QString& programDir);

ProgramFolder findProgramFolder(const FolderPlaces& places);

// The user's own folder of the suite ($XDG_DATA_HOME/quiz-suite): an
// installed suite's folder when no setting names one, and where the runner
// keeps a result that the program folder refuses.
QString userFolder(const FolderPlaces& places);

// The results journal's file name, and where it lies in a folder: the
// runner appends to it there, the editor's Results menu reads it.
QString journalFileName();
QString journalPath(const QString& folder);

// Makes an installed suite's folder ready: creates it, and fills Tests/ with
// the sample topics when Tests/ is missing and AboutTest.txt when it is
// missing. A portable folder is left as it is. What cannot be done is left
// for the programs' own messages about the folder.
void prepareProgramFolder(const ProgramFolder& folder);

} // namespace ui
