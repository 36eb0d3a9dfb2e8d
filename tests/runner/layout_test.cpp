// SPDX-License-Identifier: GPL-3.0-or-later
#include "layout.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

using runner::MainLayout;
using runner::TwipsRect;

namespace {

// Single-precision arithmetic: a hundredth of a twip is far below a pixel.
void expectRect(const TwipsRect& r, TwipsRect want, const std::string& what) {
    // The four sides are checked separately and without stopping, so one run shows all that are
    // off, each labelled with the rectangle's name.
    EXPECT_NEAR(r.left, want.left, 0.01) << what << " left";
    EXPECT_NEAR(r.top, want.top, 0.01) << what << " top";
    EXPECT_NEAR(r.width, want.width, 0.01) << what << " width";
    EXPECT_NEAR(r.height, want.height, 0.01) << what << " height";
}

// Sizes are in twips. An absent layout is reported as a failure, but value_or then hands back an
// empty layout, so the caller goes on without reading an optional that holds nothing.
MainLayout at(float W, float H) {
    const auto l = runner::layoutMain(W, H);
    EXPECT_TRUE(l.has_value()) << W << " x " << H;
    return l.value_or(MainLayout{});
}

} // namespace

// The numbers fit together: the two upper frames end at 1500 + 3900 = 5400, where the counters
// begin. Counter columns are 2175 wide and 2280 apart, which leaves gaps of 105. The buttons end
// at 7800 + 1455 = 9255, which is 120 short of the window's 9375. Inner rectangles are relative to
// their own frame, which is why the four variant texts share one position.
TEST(MainLayout, WorkedExample) {
    const MainLayout l = at(9375, 6900);
    const struct {
        const char* name;
        TwipsRect got, want;
    } rows[] = {
        {"Frame1", l.questionFrame, {120, 0, 9135, 1500}},
        {"Frame2", l.variantsFrame, {120, 1500, 9135, 3900}},
        {"Text1", l.questionText, {240, 360, 8655, 960}},
        {"FramePos", l.numberFrame, {120, 5400, 2175, 615}},
        {"FrameTestTime", l.testTimeFrame, {2400, 5400, 2175, 615}},
        {"FrameTrue", l.rightFrame, {4680, 5400, 2175, 615}},
        {"FrameTime", l.elapsedFrame, {120, 6120, 2175, 615}},
        {"FrameQuestTime", l.questionTimeFrame, {2400, 6120, 2175, 615}},
        {"FrameFalse", l.wrongFrame, {4680, 6120, 2175, 615}},
        {"cmdNext", l.nextButton, {7800, 5500, 1455, 495}},
        {"cmdCancel", l.cancelButton, {7800, 5995, 1455, 495}},
        {"Frame3", l.variantFrameA, {120, 360, 8895, 800}},
        {"Frame4", l.variantFrameB, {120, 1220, 8895, 800}},
        {"Frame5", l.variantFrameC, {120, 2080, 8895, 800}},
        {"Frame6", l.variantFrameD, {120, 2940, 8895, 800}},
        {"txtA", l.variantTextA, {480, 240, 8295, 440}},
        {"txtB", l.variantTextB, {480, 240, 8295, 440}},
        {"txtC", l.variantTextC, {480, 240, 8295, 440}},
        {"txtD", l.variantTextD, {480, 240, 8295, 440}},
        {"Image3", l.hintIcon, {6975, 5520, 360, 360}},
    };
    // Each row is checked under its control's name, and a wrong row does not keep the rest from
    // being checked.
    for (const auto& r : rows)
        expectRect(r.got, r.want, r.name);
}

// No layout comes back when width and height are both zero or less. One positive size is enough
// for a layout, even a size of 1 by 1.
TEST(MainLayout, MinimisedWindowGetsNoLayout) {
    const struct {
        float W, H;
        bool laidOut;
    } cases[] = {
        {0, 0, false},
        {-120, 0, false},
        {0, -60, false},
        {-1, -1, false},
        // Only both sizes gone mean minimised.
        {0, 6900, true},
        {9375, 0, true},
        {1, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runner::layoutMain(c.W, c.H).has_value(), c.laidOut) << c.W << " x " << c.H;
}

TEST(MainLayout, WideningMovesOnlyTheButtonsAndGrowsTheAreas) {
    const MainLayout narrow = at(9375, 6900);
    const MainLayout wide = at(12375, 6900);
    // Both buttons hang on the right edge with a margin of 120, so their right side is at 12375 -
    // 120 = 12255.
    for (const auto* b : {&wide.nextButton, &wide.cancelButton})
        EXPECT_FLOAT_EQ(b->left + b->width, 12375 - 120);
    EXPECT_FLOAT_EQ(wide.nextButton.left - narrow.nextButton.left, 3000);
    // Counters and hint icon keep their place and size, because both widths are above the one
    // where the columns start to narrow.
    const struct {
        const char* name;
        TwipsRect before, after;
    } fixed[] = {
        {"FramePos", narrow.numberFrame, wide.numberFrame},
        {"FrameTime", narrow.elapsedFrame, wide.elapsedFrame},
        {"FrameTestTime", narrow.testTimeFrame, wide.testTimeFrame},
        {"FrameQuestTime", narrow.questionTimeFrame, wide.questionTimeFrame},
        {"FrameTrue", narrow.rightFrame, wide.rightFrame},
        {"FrameFalse", narrow.wrongFrame, wide.wrongFrame},
        {"Image3", narrow.hintIcon, wide.hintIcon},
    };
    for (const auto& f : fixed)
        expectRect(f.after, f.before, f.name);
    // The frames and the texts inside them take up the whole gain of 12375 - 9375 = 3000, while
    // the heights do not depend on the width.
    EXPECT_FLOAT_EQ(wide.questionFrame.width - narrow.questionFrame.width, 3000);
    EXPECT_FLOAT_EQ(wide.variantFrameD.width - narrow.variantFrameD.width, 3000);
    EXPECT_FLOAT_EQ(wide.variantTextD.width - narrow.variantTextD.width, 3000);
    EXPECT_FLOAT_EQ(wide.questionFrame.height, narrow.questionFrame.height);
}

TEST(MainLayout, HeightGoesAQuarterToTheQuestionThreeQuartersToTheAnswers) {
    // 920 / 4.6 = 200 goes to the question. The remaining 720 goes to the variants, which makes
    // 720 / 4 = 180 for each of the four frames.
    const float extra = 920; // 200 of it is 1/4.6
    const MainLayout low = at(9375, 6900);
    const MainLayout tall = at(9375, 6900 + extra);
    EXPECT_NEAR(tall.questionFrame.height - low.questionFrame.height, extra / 4.6f, 0.01);
    EXPECT_NEAR(tall.variantsFrame.height - low.variantsFrame.height, extra - extra / 4.6f, 0.01);
    EXPECT_NEAR(tall.questionText.height - low.questionText.height, 200, 0.01);
    const struct {
        const char* name;
        TwipsRect before, after;
    } variants[] = {{"Frame3", low.variantFrameA, tall.variantFrameA},
                    {"Frame4", low.variantFrameB, tall.variantFrameB},
                    {"Frame5", low.variantFrameC, tall.variantFrameC},
                    {"Frame6", low.variantFrameD, tall.variantFrameD}};
    for (const auto& v : variants)
        EXPECT_NEAR(v.after.height - v.before.height, 180, 0.01) << v.name;
    // The fourth frame moves down by the growth of the three above it, 3 * 180 = 540. Counters and
    // buttons lie below both areas and move by the full 920.
    EXPECT_NEAR(tall.variantFrameD.top - low.variantFrameD.top, 3 * 180, 0.01);
    EXPECT_NEAR(tall.numberFrame.top - low.numberFrame.top, extra, 0.01);
    EXPECT_NEAR(tall.cancelButton.top - low.cancelButton.top, extra, 0.01);
}

// Below the width the counter row was designed for (a window cut to a small
// screen) the counter columns narrow: the hint icon and both buttons stay
// inside the window and clear of them and of each other. From that width on
// the columns stay as designed.
TEST(MainLayout, ANarrowWindowNarrowsTheCountersAndKeepsTheButtonsClear) {
    const MainLayout design = at(9375, 6900);
    // 9030 is the narrowest width at which the designed columns fit: the icon ends at 6975 + 360 =
    // 7335, and with a gap of 120, a button of 1455 and a margin of 120 that makes 9030. The other
    // widths force the columns to narrow.
    for (const float W : {9030.0f, 8000.0f, 7000.0f, 6405.0f}) {
        SCOPED_TRACE(W);
        const MainLayout l = at(W, 5600);
        const TwipsRect* const columns[] = {&l.numberFrame,       &l.elapsedFrame, &l.testTimeFrame,
                                            &l.questionTimeFrame, &l.rightFrame,   &l.wrongFrame};
        float countersRight = 0;
        // The rightmost edge of all six counters is found first, so the gap to the icon holds
        // whichever column reaches furthest. At 0 width a counter would pass the gap check while
        // being unreadable, hence the check on width.
        for (const TwipsRect* c : columns) {
            EXPECT_GT(c->width, 0);
            countersRight = std::max(countersRight, c->left + c->width);
        }
        // The 0.01 allows for rounding in float, since at these widths the gap may be exactly 120.
        EXPECT_LE(countersRight + 120, l.hintIcon.left + 0.01f);
        EXPECT_LE(l.hintIcon.left + l.hintIcon.width + 120, l.nextButton.left + 0.01f);
        for (const TwipsRect* b : {&l.nextButton, &l.cancelButton}) {
            EXPECT_NEAR(b->left + b->width, W - 120, 0.01);
            EXPECT_LE(b->top + b->height, 5600);
        }
        // The columns keep their order and gaps, narrowed alike.
        EXPECT_NEAR(l.testTimeFrame.width, l.numberFrame.width, 0.01);
        EXPECT_LT(l.numberFrame.left + l.numberFrame.width, l.testTimeFrame.left);
        if (W == 9030.0f) {
            // The tops are taken from the layout under test, because this window is 5600 high and
            // the design one 6900. Left edge, width and height are what must agree.
            expectRect(l.rightFrame,
                       {design.rightFrame.left, l.rightFrame.top, design.rightFrame.width,
                        design.rightFrame.height},
                       "FrameTrue");
            expectRect(l.hintIcon,
                       {design.hintIcon.left, l.hintIcon.top, design.hintIcon.width,
                        design.hintIcon.height},
                       "Image3");
        } else {
            EXPECT_LT(l.rightFrame.width, design.rightFrame.width);
        }
    }
}
