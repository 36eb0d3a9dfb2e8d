// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows name Windows faces; on a Linux desktop each is looked for
// first, then in free faces close to it in metrics and look, never in
// whatever fontconfig happens to match (Comic Sans MS fell to a calligraphic
// italic).
#include <QString>
#include <QStringList>

namespace ui {

// The free faces tried, in order, for a face the windows name; empty for others.
QStringList fontFallbacks(const QString& family);

// Registers fontFallbacks for every face the windows name as Qt's substitutes.
void installFontFallbacks();

} // namespace ui
