// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms.h"
#include "twips.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

// Checks how windows get their rounded shape and how they are dragged by chosen widgets. The shape
// tests follow the path from twips to a pixel rectangle, from there to a region with cut corners,
// and then to a window's mask. The drag tests send hand-made press, move and release events to a
// DragWindow and compare its position before and after.
TEST(WindowShape, PixelRectangleOfEachWindow) {
    struct Case {
        const char* window;
        double height, width, perPixel;
        int pixelWidth, pixelHeight;
    };
    const Case cases[] = {
        {"start window at 96 dpi", 3225, 6630, 15, 442, 215},
        {"start window at 120 dpi", 3225, 6630, 12, 552, 269}, // 552.5 -> 552, 268.75 -> 269
        {"results window", 3285, 5565, 15, 371, 219},
        {"about box", 3660, 6075, 15, 405, 244},
    };
    for (const Case& c : cases) {
        // Height comes before width here, as in the table, while QSize takes the width first. For
        // the start window 6630 / 15 = 442 across and 3225 / 15 = 215 down.
        const QRect r = ui::windowShapeRect(0, 0, c.height, c.width, c.perPixel, c.perPixel);
        EXPECT_EQ(r.topLeft(), QPoint(0, 0)) << c.window;
        EXPECT_EQ(r.size(), QSize(c.pixelWidth, c.pixelHeight)) << c.window;
    }
}

TEST(WindowShape, EdgesRoundHalfToEvenOnTheirOwnAxis) {
    // 22.5 -> 2 and 37.5 -> 2 across at 15; 30 -> 2 down at 12 (2.5 -> 2).
    const QRect r = ui::windowShapeRect(30, 22.5, 1212, 1537.5, 15, 12);
    EXPECT_EQ(r.left(), 2);
    EXPECT_EQ(r.top(), 2);
    // QRect::right() is the last pixel inside, hence the + 1 to get the edge. The far edges are
    // measured from the origin, not from left and top: 1537.5 / 15 = 102.5 goes to the even 102,
    // and 1212 / 12 is exactly 101.
    EXPECT_EQ(r.right() + 1, 102); // 102.5 -> 102
    EXPECT_EQ(r.bottom() + 1, 101);
}

TEST(WindowShape, CornersAreCutByTheEllipse) {
    const QRect rect(0, 0, 442, 215);
    const QRegion region = ui::roundedRegion(rect, 50, 50);
    EXPECT_EQ(region.boundingRect(), rect);
    // With a 50 by 50 ellipse the corner's arc has radius 25 around (25, 25). (5, 5) is about 28
    // away and is cut, while (10, 10) is about 21 away and stays. (436, 209) mirrors (5, 5) in the
    // opposite corner.
    for (const QPoint corner : {QPoint(0, 0), QPoint(441, 0), QPoint(0, 214), QPoint(441, 214),
                                QPoint(5, 5), QPoint(436, 209)})
        EXPECT_FALSE(region.contains(corner)) << corner.x() << "," << corner.y();
    for (const QPoint inside : {QPoint(221, 107), QPoint(25, 0), QPoint(0, 25), QPoint(441, 107),
                                QPoint(221, 214), QPoint(10, 10)})
        EXPECT_TRUE(region.contains(inside)) << inside.x() << "," << inside.y();
}

TEST(WindowShape, MakeWindowShapeMasksTheWindow) {
    QWidget window;
    window.resize(ui::twipsSize(6630, 3225));
    ui::MakeWindowShape(0, 0, 3225, 6630, 50, 50, window);
    // Uses the current twips per pixel, so the expected rectangle follows the screen the test runs
    // on.
    const QRect expected =
        ui::windowShapeRect(0, 0, 3225, 6630, ui::twipsPerPixelX(), ui::twipsPerPixelY());
    EXPECT_EQ(window.mask().boundingRect(), expected);
    EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(window.mask().contains(expected.center()));
}

namespace {

void send(QWidget* target, QEvent::Type type, const QPoint& global, Qt::MouseButton button,
          Qt::MouseButtons buttons) {
    QMouseEvent e(type, target->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A window with two labels, of which handle is registered as a drag source and other is not. The
// window is declared first because the labels take it as their parent while the members are
// initialised; as their parent it also deletes them.
struct DragWindow {
    QWidget window;
    QLabel* handle = new QLabel(QStringLiteral("handle"), &window);
    QLabel* other = new QLabel(QStringLiteral("other"), &window);
    DragWindow() {
        window.setWindowFlag(Qt::FramelessWindowHint);
        window.setGeometry(100, 100, 300, 200);
        handle->setGeometry(10, 10, 100, 20);
        other->setGeometry(10, 50, 100, 20);
        ui::dragFrom(window, {&window, handle});
        window.show();
    }
    // Press on target with button, move by delta, release.
    void drag(QWidget* target, Qt::MouseButton button, QPoint delta) {
        // Kept in screen coordinates, so the pointer's path stays the same while the window moves
        // under it.
        const QPoint start = target->mapToGlobal(QPoint(5, 5));
        send(target, QEvent::MouseButtonPress, start, button, button);
        send(target, QEvent::MouseMove, start + delta, Qt::NoButton, button);
        send(target, QEvent::MouseButtonRelease, start + delta, button, Qt::NoButton);
    }
};

} // namespace

TEST(WindowDrag, PressOnASourceMovesTheWindowWithTheMouse) {
    struct Case {
        const char* what;
        bool onLabel;
        Qt::MouseButton button;
    };
    // The second row uses the right button, so dragging must not be tied to the left one.
    for (const Case c : {Case{"label, left", true, Qt::LeftButton},
                         Case{"background, right", false, Qt::RightButton}}) {
        DragWindow w;
        const QPoint before = w.window.pos();
        QWidget* target = c.onLabel ? static_cast<QWidget*>(w.handle) : &w.window;
        if (!c.onLabel) {
            // A spot of the background with no child on it.
            const QPoint start = w.window.mapToGlobal(QPoint(250, 150));
            send(target, QEvent::MouseButtonPress, start, c.button, c.button);
            send(target, QEvent::MouseMove, start + QPoint(30, 40), Qt::NoButton, c.button);
            send(target, QEvent::MouseButtonRelease, start + QPoint(30, 40), c.button,
                 Qt::NoButton);
        } else {
            w.drag(target, c.button, QPoint(30, 40));
        }
        EXPECT_EQ(w.window.pos(), before + QPoint(30, 40)) << c.what;
    }
}

TEST(WindowDrag, PressOnAnotherChildDoesNotDrag) {
    DragWindow w;
    const QPoint before = w.window.pos();
    // A plain label leaves the press unhandled and Qt passes it on to the parent, which is a drag
    // source here. The window must still stay put.
    w.drag(w.other, Qt::LeftButton, QPoint(30, 40));
    EXPECT_EQ(w.window.pos(), before);
}

TEST(WindowDrag, MovesAfterTheReleaseDoNotDrag) {
    DragWindow w;
    const QPoint before = w.window.pos();
    w.drag(w.handle, Qt::LeftButton, QPoint(30, 40));
    QApplication::processEvents(); // the follower goes with the release
    // Taken from the window's new place and well away from it: if something still followed the
    // mouse, the window would leave its +30, +40 position.
    const QPoint far = w.window.mapToGlobal(QPoint(5, 5)) + QPoint(100, 100);
    send(&w.window, QEvent::MouseMove, far, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(w.window.pos(), before + QPoint(30, 40));
}
