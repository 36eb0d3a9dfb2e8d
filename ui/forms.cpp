// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"

#include "twips.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ui {

QRect windowShapeRect(double Top, double Left, double Height, double Width, double twipsPerPixelX,
                      double twipsPerPixelY) {
    const int left = toPixels(Left, twipsPerPixelX);
    const int top = toPixels(Top, twipsPerPixelY);
    const int right = toPixels(Width, twipsPerPixelX);
    const int bottom = toPixels(Height, twipsPerPixelY);
    // The right and bottom edges lie just outside the region, as with the
    // platform's rounded rectangles.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QRegion roundedRegion(const QRect& rect, int cornerWidth, int cornerHeight) {
    const int cw = std::min(cornerWidth, rect.width());
    const int ch = std::min(cornerHeight, rect.height());
    if (cw <= 0 || ch <= 0)
        return QRegion(rect);
    QRegion region(rect.adjusted(cw / 2, 0, -(cw / 2), 0));
    region += QRegion(rect.adjusted(0, ch / 2, 0, -(ch / 2)));
    const QSize corner(cw, ch);
    region += QRegion(QRect(rect.topLeft(), corner), QRegion::Ellipse);
    region += QRegion(QRect(QPoint(rect.right() - cw + 1, rect.top()), corner), QRegion::Ellipse);
    region += QRegion(QRect(QPoint(rect.left(), rect.bottom() - ch + 1), corner), QRegion::Ellipse);
    region += QRegion(QRect(QPoint(rect.right() - cw + 1, rect.bottom() - ch + 1), corner),
                      QRegion::Ellipse);
    return region;
}

void MakeWindowShape(double Top, double Left, double Height, double Width, int CornerHeight,
                     int CornerWidth, QWidget& window) {
    const QRect rect =
        windowShapeRect(Top, Left, Height, Width, twipsPerPixelX(), twipsPerPixelY());
    window.setMask(roundedRegion(rect, CornerWidth, CornerHeight));
}

namespace {

// Moves a window with the mouse from one press to the release of the buttons.
class MouseFollower : public QObject {
public:
    MouseFollower(QWidget& window, const QPoint& pressGlobal)
        : QObject(&window), window_(&window), press_(pressGlobal), origin_(window.pos()) {
        qApp->installEventFilter(this);
    }

    void follow(const QPoint& global) {
        if (window_)
            window_->move(origin_ + (global - press_));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            follow(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->buttons() == Qt::NoButton) {
                qApp->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }

private:
    QPointer<QWidget> window_;
    QPoint press_;
    QPoint origin_;
};

MouseFollower* startDrag(QWidget& window, const QPoint& pressGlobal);

// Starts a drag when a press on one of the sources themselves moves the
// mouse; a press that does not move stays a click.
class DragSource : public QObject {
public:
    DragSource(QWidget& window, std::initializer_list<QWidget*> sources)
        : QObject(&window), window_(window), sources_(sources) {
        for (QWidget* w : sources_)
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            if (hitAt(global) != watched)
                return false; // a press let through by another child
            pressed_ = watched;
            press_ = global;
            return false;
        }
        case QEvent::MouseMove: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (watched != pressed_ || e->buttons() == Qt::NoButton)
                return false;
            if ((e->globalPosition().toPoint() - press_).manhattanLength() <
                QApplication::startDragDistance())
                return false;
            pressed_ = nullptr;
            // The move that starts the drag already counts.
            if (MouseFollower* follower = startDrag(window_, press_))
                follower->follow(e->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease:
            pressed_ = nullptr;
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* hitAt(const QPoint& global) const {
        QWidget* hit = window_.childAt(window_.mapFromGlobal(global));
        return hit ? hit : &window_;
    }

    QWidget& window_;
    QList<QWidget*> sources_;
    QObject* pressed_ = nullptr;
    QPoint press_;
};

// The follower when this program moves the window, nothing when the system does.
MouseFollower* startDrag(QWidget& window, const QPoint& pressGlobal) {
    // On X11 the window is moved here: the system move there takes the first
    // press for a point offset by the window's own position and throws the
    // window away. Wayland lets only the compositor move windows.
    QWindow* handle = window.windowHandle();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && handle &&
        handle->startSystemMove())
        return nullptr;
    return new MouseFollower(window, pressGlobal);
}

} // namespace

void Start(QWidget& window, const QPoint& pressGlobal) {
    startDrag(window, pressGlobal);
}

void dragFrom(QWidget& window, std::initializer_list<QWidget*> sources) {
    new DragSource(window, sources);
}

} // namespace ui
