// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a window opens: centred, its frame included, and always reachable.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The top-left corner that centres a frame of size outer on target, kept
// inside available as far as the frame fits and never left of or above it.
QPoint centredTopLeft(const QSize& outer, const QRect& target, const QRect& available);

// Centres window, frame included, on owner (on its screen's available area
// when owner is null or hidden) with centredTopLeft; a window not yet framed
// by the window manager is centred once more when its frame is known.
void centreWindow(QWidget& window, const QWidget* owner = nullptr);

} // namespace ui
