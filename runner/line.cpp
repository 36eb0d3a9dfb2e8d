// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include <QPainter>

namespace runner {

namespace {
// The control reaches this far either side of its line: a control one
// pixel thin loses its only row to rounding when the desktop scales by a
// fraction (120 dots per inch is 1.25), and the line with it.
constexpr int kReach = 1;
} // namespace

LineControl::LineControl(QWidget* parent, QPoint from, QPoint to, const QColor& colour)
    : QWidget(parent), from_(from), to_(to), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(from, to).normalized().adjusted(-kReach, -kReach, kReach, kReach));
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A cosmetic pen: one screen pixel wide at every scale, through the
    // middle of the line's pixels.
    painter.setPen(QPen(colour_, 0, Qt::DotLine));
    const QPointF middle(0.5, 0.5);
    painter.drawLine(QPointF(from_ - pos()) + middle, QPointF(to_ - pos()) + middle);
}

} // namespace runner
