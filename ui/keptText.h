// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text boxes whose text goes into a base or a log hold only what the base can
// keep: characters outside Windows-1251 and the question marker are refused as
// they are typed or pasted, with the reason said aloud, rather than turned
// into "?" at the save or read back as a question of their own.
#include <QString>
#include <functional>

class QLineEdit;

namespace ui {

// The characters of text (each once, in order) that Windows-1251 cannot hold.
QString unkeptCharacters(const QString& text);

// The reason shown when characters are refused.
QString unkeptReason(const QString& characters);

// The reason shown when a text would hold the question marker, which starts
// a question wherever it stands on a line of a base.
QString markerReason();

// Why text cannot go into a base; empty when it can.
QString refusalReason(const QString& text);

// Called once for each refused edit, after the edit has been turned down (not
// from inside it), with the reason; it should say the reason where a screen
// reader announces it (a message box).
using RefusalShown = std::function<void(const QString& reason)>;

// Makes box refuse every edit, typed or pasted, whose result refusalReason
// turns down: the box keeps its old text whole, the reason is kept in its
// "refusal" property and handed to shown.
void keepBaseTextOnly(QLineEdit& box, RefusalShown shown);

} // namespace ui
