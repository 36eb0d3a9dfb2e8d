// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's two main windows, wired to each other: the chooser hands a
// base to a new editor window, and the editor window's Open and Delete (and
// a base with a wrong header) bring a new chooser. Only one is open at a
// time; each window deletes itself when it closes.
#include "ReestrOptions.h"
#include "frmChose.h"
#include "frmMain.h"
#include "mdlConst.h"

#include <QObject>
#include <QPointer>

namespace editor {

class EditorWindows : public QObject {
    Q_OBJECT
public:
    EditorWindows(mdlConst& state, ui::Desktop& desktop, Places places);

    frmChose* chooser() const { return chooser_; }
    frmMain* editorWindow() const { return editor_; }

public slots:
    // A new chooser, shown; modal over the program when asked.
    editor::frmChose* showChooser(bool modal = false);
    // A new editor window on BasePath; its load shows it.
    editor::frmMain* showEditor();
    // The editor window on the base at path (a command-line base), with no
    // chooser before it; a base that fails to load brings the chooser.
    editor::frmMain* openBase(const QString& path);

    // Where Tests/ and AboutTest.txt are (empty: the program's folder), and
    // the folder the chooser opens at (empty: the current folder).
    void setFolders(const QString& folder, const QString& chooserStart) {
        folder_ = folder;
        chooserStart_ = chooserStart;
    }

private:
    frmMain* loadEditor(bool chooserOnFailure);

    mdlConst& state_;
    ui::Desktop& desktop_;
    Places places_;
    QString folder_;
    QString chooserStart_;
    QPointer<frmChose> chooser_;
    QPointer<frmMain> editor_;
};

} // namespace editor
