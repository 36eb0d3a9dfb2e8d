// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames drawn as the windows were designed: the caption at the frame's very
// top, the border running through the caption's middle and broken for it.
// Controls placed just under the caption then sit inside the border, and
// the caption's descenders clear them.
#include <QProxyStyle>

namespace ui {

class FrameCaptionStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override;
};

} // namespace ui
