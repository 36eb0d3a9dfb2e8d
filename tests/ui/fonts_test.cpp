// SPDX-License-Identifier: GPL-3.0-or-later
// Every face the windows name has its explicit free fallbacks.
#include "fonts.h"

#include <QFont>
#include <gtest/gtest.h>

namespace {

// Checks the substitute fonts for the faces that the table names. The fallbacks are installed
// once, then each row compares the first and last entry of ui::fontFallbacks and matches the whole
// list against Qt's own substitution table. Installing has to come first, because that table is
// global to the program.
TEST(FontFallbacks, EveryNamedFaceFallsToAFreeFaceOfItsKind) {
    struct Case {
        const char* family;
        const char* first;
        const char* last;
    } cases[] = {
        {"Comic Sans MS", "Comic Neue", "DejaVu Sans"},
        {"comic sans ms", "Comic Neue", "DejaVu Sans"},
        {"Times New Roman", "Liberation Serif", "DejaVu Serif"},
        {"MS Sans Serif", "Liberation Sans", "DejaVu Sans"},
        {"Courier New", "Liberation Mono", "DejaVu Sans Mono"},
        {"System", "Liberation Sans", "DejaVu Sans"},
    };
    ui::installFontFallbacks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        const QStringList faces = ui::fontFallbacks(QString::fromLatin1(c.family));
        ASSERT_FALSE(faces.isEmpty());
        EXPECT_EQ(faces.first(), QLatin1String(c.first));
        EXPECT_EQ(faces.last(), QLatin1String(c.last));
        // Qt keeps its substitutes lower-cased.
        QStringList lowered;
        for (const QString& f : faces)
            lowered << f.toLower();
        EXPECT_EQ(QFont::substitutes(QString::fromLatin1(c.family)), lowered);
    }
    // A face that itself ends such lists gets no fallbacks of its own.
    EXPECT_TRUE(ui::fontFallbacks(QStringLiteral("DejaVu Sans")).isEmpty());
}

} // namespace
