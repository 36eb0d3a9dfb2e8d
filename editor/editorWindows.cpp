// SPDX-License-Identifier: GPL-3.0-or-later
#include "editorWindows.h"

#include "frmChose.h"
#include "frmMain.h"

namespace editor {

EditorWindows::EditorWindows(mdlConst& state, ui::Desktop& desktop, Places places)
    : state_(state), desktop_(desktop), places_(std::move(places)) {}

frmChose* EditorWindows::showChooser(bool modal) {
    auto* chooser = new frmChose(state_, desktop_, places_);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &frmChose::baseChosen, this, &EditorWindows::showEditor);
    if (modal)
        chooser->setWindowModality(Qt::ApplicationModal);
    chooser_ = chooser;
    chooser->show();
    return chooser;
}

frmMain* EditorWindows::showEditor() {
    auto* window = new frmMain(state_, desktop_);
    window->setAttribute(Qt::WA_DeleteOnClose);
    connect(window, &frmMain::chooserWanted, this, &EditorWindows::showChooser);
    window->programDir = places_.programDir;
    editor_ = window;
    window->Form_Load();
    return window;
}

} // namespace editor
