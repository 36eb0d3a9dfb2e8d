// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows name Windows faces; on a Linux desktop each is looked for
// first, then in free faces close to it in metrics and look, never in
// whatever fontconfig happens to match (Comic Sans MS fell to a calligraphic
// italic).
#include <QString>
#include <QStringList>
#include <future>

namespace ui {

// The free faces tried, in order, for a face the windows name; empty for others.
QStringList fontFallbacks(const QString& family);

// Registers fontFallbacks for every face the windows name as Qt's substitutes.
void installFontFallbacks();

// Begins reading the system's font list (fontconfig's configuration and
// fonts) on a thread of its own, once the application exists: the first
// window needs it only at its first text, and the program's own start runs
// meanwhile. Kept until the application ends, which waits for it.
std::future<void> readFontsAhead();

} // namespace ui
