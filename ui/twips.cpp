// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace ui {

namespace {
double dpiX() {
    const QScreen* s = QGuiApplication::primaryScreen();
    // Without a screen, 96 dots per inch stand in, which makes 15 twips per pixel.
    return s ? s->logicalDotsPerInchX() : 96.0;
}
double dpiY() {
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInchY() : 96.0;
}
} // namespace

double twipsPerPixelX() {
    // An inch has 1440 twips, so 120 dots per inch give 12 twips per pixel.
    return 1440.0 / dpiX();
}
double twipsPerPixelY() {
    return 1440.0 / dpiY();
}

int roundHalfEven(double v) {
    // The default rounding mode rounds a half to the even neighbour.
    return static_cast<int>(std::nearbyint(v));
}

int toPixels(double twips, double twipsPerPixel) {
    // At 15 twips per pixel, 37.5 twips are 2.5 pixels and give 2, while 52.5 are 3.5 and give 4.
    return roundHalfEven(twips / twipsPerPixel);
}

int pixelsX(double twips) {
    return toPixels(twips, twipsPerPixelX());
}
int pixelsY(double twips) {
    return toPixels(twips, twipsPerPixelY());
}

QRect twipsRect(double left, double top, double width, double height) {
    // Width is rounded by itself, not from the right edge: at 15 twips per pixel, left 8 and width
    // 8 each give 1.
    return {pixelsX(left), pixelsY(top), pixelsX(width), pixelsY(height)};
}

QSize twipsSize(double width, double height) {
    return {pixelsX(width), pixelsY(height)};
}

// The control needs its final width beforehand. Steps are half a point, so the last one may end
// less than that below floorPoints.
void shrinkToFit(QWidget* control, double floorPoints) {
    QFont f = control->font();
    while (control->sizeHint().width() > control->width() && f.pointSizeF() > floorPoints) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        control->setFont(f);
    }
}

} // namespace ui
