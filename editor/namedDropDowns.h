// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Drop-down lists read by their own names.
//
// On X11 Qt gives a screen reader a drop-down list's current entry as its
// name, leaving the name to a label's relation; the editor's time boxes
// share one label between three of them, so each would be read as a bare
// "00". A drop-down list (not an editable box) given an accessibleName is
// read by that name, with its entry as its value.

namespace editor {

// Installs the accessibility factory, once per process.
void nameDropDownsForReaders();

} // namespace editor
