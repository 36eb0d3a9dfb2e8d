// SPDX-License-Identifier: GPL-3.0-or-later
#include "frameStyle.h"
#include "twips.h"

#include <QGroupBox>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The frame drawn alone, its caption blue on the window's background.
QImage drawn(QGroupBox& box) {
    QPalette p = box.palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    box.setPalette(p);
    return box.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool blue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 120 && qGreen(c) < 120;
}

} // namespace

// The test window's frames: a caption, and a control placed inside the frame
// a little below the frame's top.
TEST(FrameCaptionStyle, CaptionClearsTheControlUnderItAndTheBorderRunsThroughIt) {
    struct Case {
        const char* caption;
        double points;
        bool bold;
        int controlTopTwips;
    } cases[] = {
        {"Вопрос", 15.75, true, 360}, // the question text box
        {"Варианты ответов", 15.75, true, 360},
        {"№", 9.75, false, 240}, // the counters' value labels
        {"Правильных ответов:", 9.75, false, 240},
    };
    ui::FrameCaptionStyle style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        QGroupBox box(QString::fromUtf8(c.caption));
        box.setStyle(&style);
        QFont f(QStringLiteral("Times New Roman"));
        f.setPointSizeF(c.points);
        f.setBold(c.bold);
        box.setFont(f);
        box.resize(400, 90);
        const QImage image = drawn(box);
        const int controlTop = ui::pixelsY(c.controlTopTwips);

        int lowestInk = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (blue(image.pixel(x, y)))
                    lowestInk = y;
        ASSERT_GE(lowestInk, 0) << "no caption drawn";
        EXPECT_LT(lowestInk, controlTop) << "the control would cut the caption";

        // The right border starts below the caption's top and above the control.
        const QRgb background = image.pixel(image.width() / 2, 0);
        int borderTop = -1;
        for (int y = 0; y < image.height() && borderTop < 0; ++y)
            if (image.pixel(image.width() - 1, y) != background)
                borderTop = y;
        EXPECT_GT(borderTop, 0);
        EXPECT_LT(borderTop, controlTop) << "the control would sit over the border";
        EXPECT_LT(borderTop, lowestInk) << "the border runs through the caption";
    }
}
