// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a window opens: centred, its frame included, no larger than the
// screen's available area, and always reachable.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// The top-left corner that centres a frame of size outer on target, kept
// inside available as far as the frame fits and never left of or above it.
QPoint centredTopLeft(const QSize& outer, const QRect& target, const QRect& available);

// The size that fits window, with a frame of the given margins, into
// available: its own size where it fits, else cut to the room there is,
// never below its minimum size.
QSize fittedSize(const QSize& size, const QSize& minimum, const QRect& available,
                 const QMargins& frame);

// Shrinks window, frame included, to fit its screen's available area (that
// of owner's screen when owner is shown), never below its minimum size.
void fitToScreen(QWidget& window, const QWidget* owner = nullptr);

// Centres window, frame included, on owner (on its screen's available area
// when owner is null or hidden) with centredTopLeft; a window not yet framed
// by the window manager is centred once more when its frame is known.
void centreWindow(QWidget& window, const QWidget* owner = nullptr);

} // namespace ui
