// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Borderless windows: their rounded shape and their drag by a press on the
// background or on some labels.
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <initializer_list>

class QWidget;

namespace ui {

// The pixel rectangle of a window region given in twips: each edge divided by
// the twips per pixel of its axis, a half to the even neighbour. Height and
// Width are the bottom and right edges.
QRect windowShapeRect(double Top, double Left, double Height, double Width, double twipsPerPixelX,
                      double twipsPerPixelY);

// A rectangle whose corners are rounded by an ellipse of the given pixel size.
QRegion roundedRegion(const QRect& rect, int cornerWidth, int cornerHeight);

// Gives window a rounded shape at the screen's twips per pixel.
void MakeWindowShape(double Top, double Left, double Height, double Width, int CornerHeight,
                     int CornerWidth, QWidget& window);

// Lets the window be moved with the mouse from a press at pressGlobal: the
// system's move where the platform offers it, else the window follows the
// mouse until the button is released.
void Start(QWidget& window, const QPoint& pressGlobal);

// A press with any button on one of sources (the window itself for its
// background) that then moves the mouse drags window; a press that does not
// move is left to the source as a click. A press on another child does not
// drag, even where that child lets the press through to its parent.
void dragFrom(QWidget& window, std::initializer_list<QWidget*> sources);

} // namespace ui
