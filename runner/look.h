// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fonts and colours of controls, set the way the windows are designed.
#include <QColor>
#include <QFont>
#include <QWidget>

namespace runner {

inline QFont designFont(const char* family, double points, bool bold) {
    QFont f(QString::fromLatin1(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The font a control has when its design names none. Set explicitly, so
// that a control inside a frame does not take the frame's caption font.
inline QFont defaultFont() {
    return designFont("MS Sans Serif", 8.25, false);
}

// The background a widget fills itself with.
inline void setBackground(QWidget& w, const QColor& colour) {
    QPalette p = w.palette();
    p.setColor(QPalette::Window, colour);
    w.setPalette(p);
    w.setAutoFillBackground(true);
}

// The colour of a label's text or a frame's caption.
inline void setTextColour(QWidget& w, const QColor& colour) {
    QPalette p = w.palette();
    p.setColor(QPalette::WindowText, colour);
    w.setPalette(p);
}

// The background of a text box or list.
inline void setBaseColour(QWidget& w, const QColor& colour) {
    QPalette p = w.palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Button, colour);
    w.setPalette(p);
}

} // namespace runner
