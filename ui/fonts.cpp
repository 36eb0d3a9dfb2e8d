// SPDX-License-Identifier: GPL-3.0-or-later
#include "fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <system_error>

namespace ui {

namespace {

struct Fallback {
    const char* family;
    QStringList faces;
};

// Liberation (fonts-liberation2) is metric-compatible with Times New Roman,
// Arial and Courier New; Comic Neue (fonts-comic-neue) is drawn after Comic
// Sans; DejaVu is what Debian always has.
const Fallback kFallbacks[] = {
    {"Comic Sans MS", {"Comic Neue", "DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}},
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
    {"System", {"Liberation Sans", "DejaVu Sans"}},
};

} // namespace

QStringList fontFallbacks(const QString& family) {
    for (const Fallback& f : kFallbacks)
        if (family.compare(QLatin1String(f.family), Qt::CaseInsensitive) == 0)
            return f.faces;
    return {};
}

std::future<void> readFontsAhead() {
    try {
        // The font database is the process's, behind its own lock.
        return std::async(std::launch::async, [] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
        return {}; // no thread to spare: the window reads the fonts itself
    }
}

void installFontFallbacks() {
    for (const Fallback& f : kFallbacks)
        QFont::insertSubstitutions(QString::fromLatin1(f.family), f.faces);
}

} // namespace ui
