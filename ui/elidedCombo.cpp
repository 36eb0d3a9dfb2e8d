// SPDX-License-Identifier: GPL-3.0-or-later
#include "elidedCombo.h"

#include "windowText.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ui {

ElidedComboBox::ElidedComboBox(QWidget* parent) : QComboBox(parent) {
    // Titles come from the bases: never taken for markup.
    showToolTipAsPlainText(*this);
    connect(this, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { setToolTip(text); });
}

QRect ElidedComboBox::textRect() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the label one pixel in from either side of the field.
    return style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this)
        .adjusted(1, 0, -1, 0);
}

QString ElidedComboBox::shownText() const {
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRect().width());
}

void ElidedComboBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace ui
