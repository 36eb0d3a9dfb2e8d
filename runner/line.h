// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A line drawn between two points of its parent, as the design places lines.
#include <QColor>
#include <QWidget>

namespace runner {

class LineControl : public QWidget {
public:
    // x1, y1, x2, y2 in pixels of parent; a dotted line of colour.
    LineControl(QWidget* parent, QPoint from, QPoint to, const QColor& colour);

    QPoint from() const { return from_; }
    QPoint to() const { return to_; }
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QPoint from_, to_;
    QColor colour_;
};

} // namespace runner
