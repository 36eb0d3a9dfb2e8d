// SPDX-License-Identifier: GPL-3.0-or-later
#include "namedDropDowns.h"

#include <QAccessibleWidget>
#include <QComboBox>

namespace editor {

namespace {

class NamedDropDown : public QAccessibleWidget {
public:
    explicit NamedDropDown(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        if (t == QAccessible::Name && !box->accessibleName().isEmpty())
            return box->accessibleName();
        if (t == QAccessible::Name)
            return box->currentText(); // as Qt's own drop-down has it here
        if (t == QAccessible::Value)
            return box->currentText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* namedDropDown(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox"))
        return nullptr;
    auto* box = qobject_cast<QComboBox*>(object);
    // Asked for once per box, maybe before its name is set: the name is
    // looked up each time it is read.
    if (!box || box->isEditable())
        return nullptr;
    return new NamedDropDown(box);
}

} // namespace

void nameDropDownsForReaders() {
    static const bool installed = [] {
        QAccessible::installFactory(namedDropDown);
        return true;
    }();
    (void)installed;
}

} // namespace editor
