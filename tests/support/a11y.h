// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader is told about the controls of a window.
#include <QAccessible>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace testui {

// The name a screen reader reads for widget.
inline QString accessibleName(QWidget* widget) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
}

// The object names of the controls of window that the keyboard can reach
// and that a screen reader would read without a name.
inline QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool reachable = (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window);
        if (reachable && accessibleName(w).trimmed().isEmpty())
            unnamed << w->objectName() + QStringLiteral(" (") +
                           QString::fromLatin1(w->metaObject()->className()) + QStringLiteral(")");
    }
    return unnamed;
}

// The widgets Tab reaches from first, in order, until it comes back to it:
// those that take the focus by Tab, are shown and are enabled.
inline std::vector<QWidget*> tabChain(QWidget* first) {
    std::vector<QWidget*> chain;
    QWidget* w = first;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(first->window()) && w->isEnabled())
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w != first && chain.size() < 100);
    return chain;
}

} // namespace testui
