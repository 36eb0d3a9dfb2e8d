// SPDX-License-Identifier: GPL-3.0-or-later
#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace ui {

QPoint centredTopLeft(const QSize& outer, const QRect& target, const QRect& available) {
    const auto place = [](int size, int targetStart, int targetSize, int start, int length) {
        const int centred = targetStart + (targetSize - size) / 2;
        const int last = std::max(start, start + length - size);
        return std::clamp(centred, start, last);
    };
    return {place(outer.width(), target.x(), target.width(), available.x(), available.width()),
            place(outer.height(), target.y(), target.height(), available.y(), available.height())};
}

namespace {

bool framed(const QWidget& w) {
    return w.frameGeometry().size() != w.size();
}

// The frame a window will get: its own once shown, else that of a framed
// window of the program (the owner first), else none.
QMargins expectedFrame(const QWidget& window, const QWidget* owner) {
    const auto marginsOf = [](const QWidget& w) {
        const QRect f = w.frameGeometry(), g = w.geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(),
                        f.bottom() - g.bottom());
    };
    if (window.windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (window.isVisible() && framed(window))
        return marginsOf(window);
    if (owner && owner->isVisible() && framed(*owner) &&
        !(owner->windowFlags() & Qt::FramelessWindowHint))
        return marginsOf(*owner);
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != &window && w->isVisible() && framed(*w) &&
            !(w->windowFlags() & Qt::FramelessWindowHint))
            return marginsOf(*w);
    return {};
}

// Returns the outer size the window was placed with.
QSize place(QWidget& window, const QWidget* owner) {
    const bool onOwner = owner && owner->isVisible();
    const QScreen* screen = onOwner ? owner->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return window.size();
    const QRect available = screen->availableGeometry();
    const QRect target = onOwner ? owner->frameGeometry() : available;
    const QMargins frame = expectedFrame(window, owner);
    const QSize outer = window.size().grownBy(frame);
    // A window's position is that of its frame.
    window.move(centredTopLeft(outer, target, available));
    return outer;
}

// Centres the window again once, when the window manager has put its frame
// round it and the frame differs from the one it was placed with.
class Recentre : public QObject {
public:
    Recentre(QWidget& window, const QWidget* owner, const QSize& placedOuter)
        : QObject(&window), window_(window), owner_(owner), placedOuter_(placedOuter) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            window_.isVisible() && framed(window_)) {
            window_.removeEventFilter(this);
            if (window_.frameGeometry().size() != placedOuter_)
                place(window_, owner_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& window_;
    QPointer<const QWidget> owner_;
    QSize placedOuter_;
};

} // namespace

void centreWindow(QWidget& window, const QWidget* owner) {
    const QSize outer = place(window, owner);
    if (!(window.windowFlags() & Qt::FramelessWindowHint) &&
        !(window.isVisible() && framed(window)))
        new Recentre(window, owner, outer);
}

} // namespace ui
