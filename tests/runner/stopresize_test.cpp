// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopResize.h"

#include <QWidget>
#include <gtest/gtest.h>

using runner::MinMaxInfo;
using runner::TrackLimits;

namespace {

// Checks how minimum and maximum tracking sizes are applied, first on a filled MinMaxInfo and then
// by a MinSizeHook on real widgets. In both a limit of 0 means no limit, so the value already
// there stays. The hook's limits include the window frame while QWidget::minimumSize() does not,
// so the widget tests add the frame margins before they compare.
MinMaxInfo filled() {
    MinMaxInfo info;
    info.ptReserved = {1, 2};
    info.ptMaxSize = {1920, 1080};
    info.ptMaxPosition = {-4, -4};
    info.ptMinTrackSize = {136, 39};
    info.ptMaxTrackSize = {1932, 1092};
    return info;
}

} // namespace

TEST(TrackingSize, LimitsSetTheirFieldsAndZeroLeavesThem) {
    struct Case {
        const char* what;
        TrackLimits limits;
        runner::TrackPoint minTrack, maxTrack;
    };
    // Fractions go to the nearest integer and halves to the even one: 640.5 gives 640, 641.5 gives
    // 642 and 700.5 gives 700, while 200.6 gives 201. Rounding halves up would fail the third and
    // fifth rows.
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0}, {136, 39}, {1932, 1092}},
        {"the test window", {641, 489, 0, 0}, {641, 489}, {1932, 1092}},
        {"halves to even", {640.5f, 641.5f, 0, 0}, {640, 642}, {1932, 1092}},
        {"maximum only", {0, 0, 800, 600}, {136, 39}, {800, 600}},
        {"all four", {300.4f, 200.6f, 1000, 700.5f}, {300, 201}, {1000, 700}},
    };
    for (const Case& c : cases) {
        const MinMaxInfo out = runner::applyTrackLimits(filled(), c.limits);
        EXPECT_EQ(out.ptMinTrackSize, c.minTrack) << c.what;
        EXPECT_EQ(out.ptMaxTrackSize, c.maxTrack) << c.what;
        // The first three points are never touched.
        EXPECT_EQ(out.ptReserved, filled().ptReserved) << c.what;
        EXPECT_EQ(out.ptMaxSize, filled().ptMaxSize) << c.what;
        EXPECT_EQ(out.ptMaxPosition, filled().ptMaxPosition) << c.what;
    }
}

TEST(TrackingSize, HookLimitsTheWindowAndUnhookGivesItsLimitsBack) {
    QWidget w;
    runner::MinSizeHook hook;
    w.setMinimumSize(10, 20);
    w.setMaximumSize(2000, 1500);
    hook.hook(w, {641, 489, 0, 0});
    const QSize margins = w.frameGeometry().size() - w.size();
    EXPECT_EQ(w.minimumSize() + margins, QSize(641, 489));
    EXPECT_EQ(w.maximumSize(), QSize(2000, 1500)); // no maximum: left as it was
    hook.unhook();
    EXPECT_EQ(w.minimumSize(), QSize(10, 20));
    EXPECT_EQ(w.maximumSize(), QSize(2000, 1500));
}

TEST(TrackingSize, AHookWithNoLimitsChangesNothing) {
    QWidget w;
    runner::MinSizeHook hook;
    w.setMinimumSize(10, 20);
    hook.hook(w, {0, 0, 0, 0});
    EXPECT_EQ(w.minimumSize(), QSize(10, 20));
    EXPECT_EQ(w.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    hook.unhook();
}

TEST(TrackingSize, AWindowGoneBeforeUnhookIsNoFault) {
    runner::MinSizeHook hook;
    {
        // The widget dies at the closing brace with the hook still on it, so unhook() runs with
        // its window gone. The hook must then still serve a second window.
        QWidget w;
        hook.hook(w, {641, 489, 0, 0});
    }
    hook.unhook();
    QWidget next;
    hook.hook(next, {300, 200, 0, 0});
    EXPECT_EQ(next.minimumSize() + (next.frameGeometry().size() - next.size()), QSize(300, 200));
    hook.unhook();
}
