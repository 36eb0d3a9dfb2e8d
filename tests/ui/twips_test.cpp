// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips.h"

#include <QLabel>
#include <gtest/gtest.h>

// Checks the conversion of twips to pixels, the rounding of halves to the even neighbour, and the
// shrinking of a label's font. toPixels divides and then rounds: 22.5 / 15 = 1.5 and 37.5 / 15 =
// 2.5 both give 2.
TEST(Twips, ConvertsWithHalfToEven) {
    struct Case {
        double twips, perPixel;
        int pixels;
    };
    const Case cases[] = {
        {6630, 15, 442}, {3225, 15, 215}, {6630, 12, 552}, // 552.5 -> 552
        {3225, 12, 269},                                   // 268.75 -> 269
        {7.5, 15, 0},    {22.5, 15, 2},   {37.5, 15, 2},   {0, 15, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::toPixels(c.twips, c.perPixel), c.pixels) << c.twips << " at " << c.perPixel;
}

TEST(Twips, RoundHalfEven) {
    EXPECT_EQ(ui::roundHalfEven(640.5), 640);
    EXPECT_EQ(ui::roundHalfEven(641.5), 642);
    EXPECT_EQ(ui::roundHalfEven(641.4), 641);
    // Between -1 and 0 the even neighbour is 0.
    EXPECT_EQ(ui::roundHalfEven(-0.5), 0);
}

TEST(Twips, ShrinkToFitMakesALongCaptionFitItsPlace) {
    QLabel label(QStringLiteral("Правильный ответ: и ещё немного текста"));
    QFont f = label.font();
    f.setPointSizeF(12);
    label.setFont(f);
    // Two thirds of the width the text needs at 12 points, so the caption cannot fit unless its
    // font shrinks.
    label.setFixedWidth(label.sizeHint().width() * 2 / 3);
    ui::shrinkToFit(&label, 1);
    EXPECT_LE(label.sizeHint().width(), label.width());
    EXPECT_LT(label.font().pointSizeF(), 12);

    QLabel fits(QStringLiteral("ok"));
    fits.setFixedWidth(200);
    const double before = fits.font().pointSizeF();
    ui::shrinkToFit(&fits);
    // A caption that already fits keeps exactly the size it had.
    EXPECT_EQ(fits.font().pointSizeF(), before);
}
