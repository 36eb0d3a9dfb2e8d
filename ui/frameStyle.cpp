// SPDX-License-Identifier: GPL-3.0-or-later
#include "frameStyle.h"

#include <QPainter>
#include <QStyleOptionGroupBox>

namespace ui {

namespace {
// A captioned frame without a check box: the only kind the windows have.
const QStyleOptionGroupBox* captioned(QStyle::ComplexControl control,
                                      const QStyleOptionComplex* option) {
    // A null option or one of another type casts to null, so both overrides hand it to the base
    // style, like frames without a caption or with a check box.
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != QStyle::CC_GroupBox || !box || box->text.isEmpty() ||
        (box->subControls & QStyle::SC_GroupBoxCheckBox))
        return nullptr;
    return box;
}
} // namespace

QRect FrameCaptionStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl part, const QWidget* widget) const {
    // The caption keeps the base style's left edge and width; only its top and height are replaced
    // below.
    QRect r = QProxyStyle::subControlRect(control, option, part, widget);
    const QStyleOptionGroupBox* box = captioned(control, option);
    if (!box || part != SC_GroupBoxLabel)
        return r;
    // One line of the caption's font, from the frame's top.
    r.moveTop(option->rect.top());
    r.setHeight(box->fontMetrics.height());
    return r;
}

void FrameCaptionStyle::drawComplexControl(ComplexControl control,
                                           const QStyleOptionComplex* option, QPainter* painter,
                                           const QWidget* widget) const {
    const QStyleOptionGroupBox* box = captioned(control, option);
    if (!box) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Taken from the override above, so that the text and the gap in the border match the
    // rectangle callers are given.
    const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
    painter->save();
    if (box->subControls & SC_GroupBoxFrame) {
        QRegion around(option->rect);
        // Two spare pixels on each side keep the border off the text.
        around -= caption.adjusted(-2, 0, 2, 0);
        painter->setClipRegion(around);
        painter->setPen(option->palette.color(QPalette::Mid));
        painter->setBrush(Qt::NoBrush);
        // The top edge drops to the caption's middle: a caption 17 pixels high at top 0 puts it at
        // y 8. drawRect paints one pixel past the rectangle's width and height, hence the -1
        // twice.
        const QRect border =
            option->rect.adjusted(0, caption.center().y() - option->rect.top(), -1, -1);
        painter->drawRect(border);
        // The clip shuts out the caption's area, so it is lifted before the text is drawn there.
        painter->setClipping(false);
    }
    if (box->subControls & SC_GroupBoxLabel)
        proxy()->drawItemText(painter, caption, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                              option->palette, option->state & State_Enabled, box->text,
                              QPalette::WindowText);
    painter->restore();
}

} // namespace ui
