// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's two main windows, wired to each other: the chooser hands a
// base to a new editor window, and the editor window's Open and Delete (and
// a base with a wrong header) bring a new chooser. Only one is open at a
// time; each window deletes itself when it closes.
#include "baseChooser.h"
#include "editorState.h"
#include "editorWindow.h"
#include "shellAssociation.h"

#include <QObject>
#include <QPointer>

namespace editor {

class EditorWindows : public QObject {
    Q_OBJECT
public:
    EditorWindows(EditorState& state, ui::Desktop& desktop, Places places);

    BaseChooser* chooser() const { return chooser_; }
    EditorWindow* editorWindow() const { return editor_; }

public slots:
    // A new chooser, shown; modal over the program when asked.
    editor::BaseChooser* showChooser(bool modal = false);
    // A new editor window on BasePath; its load shows it.
    editor::EditorWindow* showEditor();
    // The editor window on the base at path (a command-line base), with no
    // chooser before it; a base that fails to load brings the chooser.
    editor::EditorWindow* openBase(const QString& path);

    // Where Tests/ and AboutTest.txt are (empty: the program's folder), and
    // the folder the chooser opens at (empty: the current folder).
    void setFolders(const QString& folder, const QString& chooserStart) {
        folder_ = folder;
        chooserStart_ = chooserStart;
    }

private:
    EditorWindow* loadEditor(bool chooserOnFailure);

    EditorState& state_;
    ui::Desktop& desktop_;
    Places places_;
    QString folder_;
    QString chooserStart_;
    QPointer<BaseChooser> chooser_;
    QPointer<EditorWindow> editor_;
};

} // namespace editor
