// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorWindows.h"

#include "baseChooser.h"
#include "editorWindow.h"

#include <QFileInfo>

namespace editor {

// Creates the chooser and editor windows on the heap and connects their signals, so that choosing
// a base leads to an editor and the editor can ask for a chooser again. The base to load travels
// in the shared state_.BasePath, which must be set before loadEditor runs.
EditorWindows::EditorWindows(EditorState& state, ui::Desktop& desktop, Places places)
    : state_(state), desktop_(desktop), places_(std::move(places)) {}

BaseChooser* EditorWindows::showChooser(bool modal) {
    auto* chooser = new BaseChooser(state_, desktop_, places_, nullptr, chooserStart_);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &BaseChooser::baseChosen, this, &EditorWindows::showEditor);
    if (modal)
        chooser->setWindowModality(Qt::ApplicationModal);
    chooser_ = chooser;
    chooser->show();
    return chooser;
}

EditorWindow* EditorWindows::showEditor() {
    return loadEditor(false);
}

EditorWindow* EditorWindows::openBase(const QString& path) {
    // The caption shows the full path, as for a base chosen in the chooser.
    state_.BasePath = QFileInfo(path).absoluteFilePath();
    return loadEditor(true);
}

EditorWindow* EditorWindows::loadEditor(bool chooserOnFailure) {
    auto* window = new EditorWindow(state_, desktop_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &EditorWindow::chooserWanted, this, &EditorWindows::showChooser);
    window->chooserOnFailure = chooserOnFailure;
    // setFolders has to be called before a window is made, as the folder is copied into the window
    // here.
    window->programDir = folder_.isEmpty() ? places_.programDir : folder_;
    editor_ = window;
    // Loading comes last: it may ask for the chooser at once, and needs the connection,
    // chooserOnFailure and programDir in place.
    window->loadBase();
    return window;
}

} // namespace editor
