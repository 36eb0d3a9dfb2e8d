// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window geometry is given in twips (1440 to the inch); the screen says how
// many twips make one pixel.
class QWidget;

#include <QRect>
#include <QSize>

namespace ui {

// Twips per pixel of the primary screen, across and down (15 at 96 dpi).
double twipsPerPixelX();
double twipsPerPixelY();

// Rounds to the nearest whole number, a half to the even neighbour.
int roundHalfEven(double v);

// Twips to pixels at a given twips per pixel, a half to the even neighbour.
int toPixels(double twips, double twipsPerPixel);

// Twips to pixels on the primary screen.
int pixelsX(double twips);
int pixelsY(double twips);
QRect twipsRect(double left, double top, double width, double height);
QSize twipsSize(double width, double height);

// Shrinks a control's font, half a point at a time down to floorPoints,
// until its caption fits its place: desktop fonts run wider than the one
// the places were made for.
void shrinkToFit(QWidget* control, double floorPoints = 6.5);

} // namespace ui
