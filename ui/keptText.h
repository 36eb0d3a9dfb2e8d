// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text boxes whose text goes into a base or a log hold only what Windows-1251
// can keep: anything else is refused as it is typed or pasted, with the reason
// shown, rather than turned into "?" without a word at the save.
#include <QString>

class QLineEdit;

namespace ui {

// The characters of text (each once, in order) that Windows-1251 cannot hold.
QString unkeptCharacters(const QString& text);

// The reason shown when characters are refused.
QString unkeptReason(const QString& characters);

// Makes box refuse an edit that would put such characters into it; the reason
// is shown as a tooltip at the box and kept in its "refusal" property.
void keepCp1251Only(QLineEdit& box);

} // namespace ui
