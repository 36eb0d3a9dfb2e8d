// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drop-down list whose closed box shows a text too long for it cut short
// with "…", and the whole text, as plain text, in its tooltip.
#include <QComboBox>

namespace ui {

class ElidedComboBox : public QComboBox {
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

    // The current text as the closed box shows it.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect() const;
};

} // namespace ui
