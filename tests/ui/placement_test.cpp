// SPDX-License-Identifier: GPL-3.0-or-later
// Windows open centred, frame included, and never with their top-left corner
// off the screen's available area.
#include "placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QSize outer;
    QRect target;
    QRect available;
    QPoint topLeft;
};

const QRect kScreen(0, 0, 1024, 768);
const QRect kSmall(0, 0, 800, 600);
const QRect kPanelAbove(0, 30, 1024, 738);

const Case kCases[] = {
    {"centred on the screen", {400, 300}, kScreen, kScreen, {312, 234}},
    {"centred below a panel", {400, 300}, kPanelAbove, kPanelAbove, {312, 249}},
    {"odd leftover rounds down", {401, 301}, kScreen, kScreen, {311, 233}},
    {"centred on an owner", {200, 100}, {100, 100, 600, 400}, kScreen, {300, 250}},
    {"owner near the right edge: kept inside",
     {400, 300},
     {800, 100, 200, 200},
     kScreen,
     {624, 50}},
    {"owner near the top-left: kept inside", {400, 300}, {-50, -40, 200, 200}, kScreen, {0, 0}},
    {"wider than the screen: left edge shown", {1000, 400}, kSmall, kSmall, {0, 100}},
    {"taller than the screen: top edge shown", {600, 700}, kSmall, kSmall, {100, 0}},
    {"larger both ways, below a panel", {1300, 900}, kPanelAbove, kPanelAbove, {0, 30}},
    {"larger than the screen over an owner", {900, 700}, {300, 200, 400, 300}, kSmall, {0, 0}},
    {"second screen to the right",
     {400, 300},
     {1024, 0, 800, 600},
     {1024, 0, 800, 600},
     {1224, 150}},
};

TEST(CentredTopLeft, Table) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::centredTopLeft(c.outer, c.target, c.available), c.topLeft);
    }
}

// The window's frame is that of the owner (the test platform frames windows
// with a few pixels), so the frame, not the client area, is centred.
TEST(CentreWindow, OnTheScreenAndOnAnOwner) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.setGeometry(available.x() + 10, available.y() + 20, 300, 200);
    owner.show();
    QWidget window;
    window.resize(100, 60);
    ui::centreWindow(window, &owner);
    window.show();
    EXPECT_EQ(window.frameGeometry().center(), owner.frameGeometry().center());

    QWidget alone;
    alone.resize(available.width() + 50, 80);
    ui::centreWindow(alone);
    alone.show();
    EXPECT_EQ(alone.frameGeometry().left(), available.left());
    EXPECT_EQ(alone.frameGeometry().center().y(), available.center().y());
}

} // namespace

namespace {

// A window manager that frames a borderless window reports its place in that
// frame, the screen's corner; the window is put back where it was placed.
TEST(CentreWindow, ABorderlessWindowReportedAtTheCornerIsPutBack) {
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 100);
    ui::centreWindow(window);
    window.show();
    const QPoint placed = window.pos();
    ASSERT_NE(placed, QPoint(0, 0));
    window.move(0, 0);
    EXPECT_EQ(window.pos(), placed);
    // Later moves are the user's.
    for (int i = 0; i < 4; ++i)
        window.move(placed + QPoint(i + 1, 0));
    window.move(0, 0);
    EXPECT_EQ(window.pos(), QPoint(0, 0));
}

} // namespace

// A window opens no larger than the screen's available area, its frame
// included, but never below its own minimum size.
TEST(FittedSize, Table) {
    const struct {
        const char* name;
        QSize size, minimum;
        QRect available;
        QMargins frame;
        QSize fitted;
    } cases[] = {
        {"fits", {625, 460}, {0, 0}, {0, 0, 1024, 768}, {4, 24, 4, 4}, {625, 460}},
        {"800 x 600 at 150 %", {625, 460}, {420, 310}, {0, 0, 533, 400}, {3, 19, 3, 3}, {527, 378}},
        {"too wide only", {900, 500}, {0, 0}, {0, 0, 800, 600}, {0, 0, 0, 0}, {800, 500}},
        {"kept at its minimum", {625, 460}, {600, 450}, {0, 0, 533, 400}, {0, 0, 0, 0}, {600, 450}},
        {"a panel takes the top", {442, 215}, {0, 0}, {0, 30, 400, 200}, {0, 0, 0, 0}, {400, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ui::fittedSize(c.size, c.minimum, c.available, c.frame), c.fitted);
    }
}
