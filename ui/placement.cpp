// SPDX-License-Identifier: GPL-3.0-or-later
#include "placement.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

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

QSize fittedSize(const QSize& size, const QSize& minimum, const QRect& available,
                 const QMargins& frame) {
    const QSize room = available.size().shrunkBy(frame).expandedTo(minimum);
    return size.boundedTo(room);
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

const QScreen* screenFor(const QWidget& window, const QWidget* owner) {
    const QScreen* screen = owner && owner->isVisible() ? owner->screen() : window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// A window larger than the screen's available area (a small screen, a large
// scale) is cut to it, so that none of it opens out of reach.
void fitWithin(QWidget& window, const QScreen& screen, const QMargins& frame) {
    // At a fractional scale the frame's logical size is rounded: a pixel is
    // kept spare each way, so that the frame never ends one past the screen.
    const qreal scale = screen.devicePixelRatio();
    const QMargins spare = scale == std::floor(scale) ? QMargins() : QMargins(0, 0, 1, 1);
    const QSize fitted =
        fittedSize(window.size(), window.minimumSize(), screen.availableGeometry(), frame + spare);
    if (fitted != window.size())
        window.resize(fitted);
}

// Returns the outer size the window was placed with.
QSize place(QWidget& window, const QWidget* owner) {
    const bool onOwner = owner && owner->isVisible();
    const QScreen* screen = screenFor(window, owner);
    if (!screen)
        return window.size();
    const QRect available = screen->availableGeometry();
    const QRect target = onOwner ? owner->frameGeometry() : available;
    const QMargins frame = expectedFrame(window, owner);
    fitWithin(window, *screen, frame);
    const QSize outer = window.size().grownBy(frame);
    // A window's position is that of its frame.
    window.move(centredTopLeft(outer, target, available));
    return outer;
}

// Places the window again once the window manager has taken it: when its
// frame differs from the one it was placed with, and when a borderless window
// is reported at the screen's corner instead (a window manager that puts it
// into a frame of its own reports the window's place in that frame, and Qt's
// idea of where the window is, which drags and drop-down lists go by, is off).
class Replace : public QObject {
public:
    Replace(QWidget& window, const QWidget* owner, const QSize& placedOuter)
        : QObject(&window), window_(window), owner_(owner), placedOuter_(placedOuter) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_)
            return false;
        if (event->type() == QEvent::Show) {
            placedAt_ = window_.pos();
            return false;
        }
        if (!window_.isVisible() ||
            (event->type() != QEvent::Move && event->type() != QEvent::Resize))
            return false;
        if (window_.windowFlags() & Qt::FramelessWindowHint) {
            if (window_.pos() == QPoint(0, 0) && placedAt_ != QPoint(0, 0))
                window_.move(placedAt_);
            if (++reports_ < 4)
                return false; // the window manager may report more than once
        } else if (!framed(window_)) {
            return false;
        } else if (window_.frameGeometry().size() != placedOuter_) {
            place(window_, owner_);
        }
        window_.removeEventFilter(this);
        deleteLater();
        return false;
    }

private:
    QWidget& window_;
    QPointer<const QWidget> owner_;
    QSize placedOuter_;
    QPoint placedAt_;
    int reports_ = 0;
};

} // namespace

void fitToScreen(QWidget& window, const QWidget* owner) {
    if (const QScreen* screen = screenFor(window, owner))
        fitWithin(window, *screen, expectedFrame(window, owner));
}

void centreWindow(QWidget& window, const QWidget* owner) {
    const QSize outer = place(window, owner);
    if (!window.isVisible())
        new Replace(window, owner, outer);
}

} // namespace ui
