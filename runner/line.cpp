// SPDX-License-Identifier: GPL-3.0-or-later
#include "line.h"

#include <QPainter>

namespace runner {

LineControl::LineControl(QWidget* parent, QPoint from, QPoint to, const QColor& colour)
    : QWidget(parent), from_(from), to_(to), colour_(colour) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(from, to).normalized());
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(colour_, 1, Qt::DotLine));
    painter.drawLine(from_ - pos(), to_ - pos());
}

} // namespace runner
