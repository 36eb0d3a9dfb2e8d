#pragma once
// Window geometry is given in twips (1440 to the inch); the screen says how
// many twips make one pixel.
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

} // namespace ui
